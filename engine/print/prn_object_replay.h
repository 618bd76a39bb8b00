// The commands each job object wrote on the label before (CPrnObjectReplay),
// kept for the job and written again byte for byte on the next label when
// nothing they were made from has changed: the frame, the rules and the
// constant texts of a label are then not laid out and formatted again.
//
// What an object's commands are made from, and so what each kept entry is
// checked against on every label:
// - the object itself: a copy of it compared field by field (its class's
//   own comparison), its id, output mode, variation class and variables;
// - its value on this label, as the label body read it;
// - where the label goes: the label column it is placed in and the print
//   mode the walker gave the row;
// - the job: the print processor's format and printer settings, the
//   document page's resolution, language and flags, the layer's label
//   format. A label whose job differs from the last one forgets every
//   entry.
// The print processor decides which objects may be kept at all (objects
// whose commands depend on nothing else) and clears the entries when a job
// begins or ends.
//
// An object whose value changed but whose layout did not (a serial number
// counting on in a fixed-cell printer font) differs from its kept commands
// only in its data commands. An entry therefore also keeps where those sit
// in its commands and the layout shape of its value (what the object's
// layout reads of the value, as the print processor works it out): a value
// of the same shape is written as the kept commands with fresh data
// commands in their places. When the object's layout reads no more of a
// value than where its digits are (a serial number in a fixed-cell font, a
// Code 128 of it), the entry says so: a value that only has other digits
// in those places than the kept value (in its characters and its bytes)
// then has the kept shape without being laid out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/format/label_format.h"
#include "engine/objects/draw_obj.h"
#include "engine/print/job_settings.h"
#include "engine/print/printer.h"
#include "engine/print/prn_job_format.h"
#include "platform/text/ustring.h"

class CVariable;

class CPrnObjectReplay {
 public:
  // What every object's commands on a label depend on beyond the object,
  // its value and its place.
  struct JobContext {
    PrnJobFormat format;
    JobSettings job;
    int print_mode = 0;
    int page_dpix = 0;
    int page_dpiy = 0;
    int page_language = 0;
    std::uint32_t page_flags = 0;
    LabelFormatFields label_format;
    bool operator==(const JobContext&) const = default;
  };

  // Which of an object's fields a data command carries: a printer-font
  // text (a text's value or a barcode's human-readable line) or a
  // printer-drawn barcode's data.
  enum class ValueField : std::uint8_t { kText, kBarcode };
  // Where a data command made from the object's value sits in its commands.
  struct ValueSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    ValueField field = ValueField::kText;
  };

  // Where the pending buffer stood before an object wrote its commands.
  struct Mark {
    std::size_t pending = 0;
    std::uint64_t flushes = 0;
  };

  // Forgets every entry (a job begins or ends).
  void Clear();
  // Starts a label of a job: a job context unlike the last label's forgets
  // every entry. True when an earlier label had another context.
  bool BeginLabel(const JobContext& context);
  // Appends the commands kept for the object at `index` of the job's
  // objects when they were made from the object as it is now, the same
  // value, placement and mode; false (nothing written) otherwise.
  bool Replay(CPrinter& sink, std::size_t index, const CDrawObj& object, platform::UStringView value,
              int placement, int mode) const;
  // Where the pending buffer stands now.
  static Mark MarkOf(CPrinter& sink);
  // Keeps the commands the object at `index` appended since `mark` for the
  // labels after this one. Nothing is kept when the buffer was sent in the
  // meantime (the commands are no longer all in it) or the job failed.
  // `spans` are the data commands made from the value (offsets in the
  // pending buffer, in order) and `shape` the value's layout shape; no
  // spans: the commands are written again only for the same value.
  // `shape_by_digits`: every value with other ASCII digits where `value`
  // has them, and `bytes` (the value as WideToAnsiCString gives it)
  // likewise, has the layout shape `shape`.
  void Keep(CPrinter& sink, const Mark& mark, std::size_t index, const CDrawObj& object,
            platform::UStringView value, int placement, int mode, const std::vector<ValueSpan>& spans,
            std::string_view shape, bool shape_by_digits, std::string_view bytes);

  // One object's commands and what they were made from.
  struct Entry {
    const CDrawObj* object = nullptr;
    std::unique_ptr<CDrawObj> copy;
    int id = 0;
    int output_mode = 0;
    int variation_class = 0;
    std::vector<CVariable*> variables;
    platform::UString value;
    int placement = 0;
    int mode = 0;
    std::string bytes;
    // The data commands in `bytes` (offsets from its start, in order) and
    // the layout shape of `value`; no spans: never written with another
    // value.
    std::vector<ValueSpan> spans;
    std::string shape;
    // True when every value that differs from `value` only in which ASCII
    // digits stand where it has digits, and whose bytes differ from
    // `value_bytes` the same way, has the layout shape `shape`.
    bool shape_by_digits = false;
    std::string value_bytes;
  };

  // The entry of the object at `index` when it was made from the object as
  // it is now, at the same placement and mode, from another value, and it
  // knows its data commands: its commands may then be written with the
  // data of a value of the entry's shape. Null otherwise.
  const Entry* Spliceable(std::size_t index, const CDrawObj& object, platform::UStringView value,
                          int placement, int mode) const;
  // True when the entry says a value has its shape without a layout: the
  // value and its bytes (as WideToAnsiCString gives them) differ from the
  // kept ones only in ASCII digits standing where the kept ones have digits.
  static bool KeepsShapeOf(const Entry& entry, platform::UStringView value, std::string_view bytes);
  // True when `b` is `a` with other ASCII digits in some of the places
  // where `a` has digits, and nothing else changed.
  static bool SameDigitPlaces(platform::UStringView a, platform::UStringView b);
  static bool SameDigitPlaces(std::string_view a, std::string_view b);

 private:
  // True when the entry was made from the object as it is now.
  static bool SameObject(const Entry& entry, const CDrawObj& object);

  std::vector<Entry> entries_;
  std::optional<JobContext> context_;
};
