// What the .xlsx reader does with the XML events of its two large parts:
// the shared strings, kept all in one block of text, and a worksheet, whose
// cells go straight into rows of record fields as they are met.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/data_size_limits.h"
#include "engine/records/sheet_rows.h"
#include "engine/records/xml_part_stream.h"
#include "platform/text/ustring.h"

// The shared strings of a workbook: every text one after the other, and
// where each starts (one more entry than texts: the end of the last).
struct XlsxSharedStrings {
  platform::UString texts;
  std::vector<std::size_t> starts{0};

  std::size_t Count() const { return starts.size() - 1; }
  platform::UStringView Text(std::size_t index) const {
    return platform::UStringView(texts).substr(starts[index], starts[index + 1] - starts[index]);
  }
};

// A whole decimal number; false when the text is not one or overflows.
bool ParseWholeNumber(std::string_view text, long long& value);

// Appends UTF-8 bytes to a text as UTF-16.
void AppendUtf8(platform::UString& text, std::string_view utf8);

// Gathers the text of a string item (a shared string "si" or a cell's
// inline string "is") from the events inside it: the item's own "t", or
// the first "t" of each of its rich-text runs; phonetic runs are left out.
class StringItemText {
 public:
  // The item's element starts at `depth`.
  void Begin(int depth);
  // Events inside the item, with the depth of their element.
  void Start(const char* name, int depth);
  void End(int depth);
  void Text(const char* text, std::size_t length, int depth);
  bool Active() const { return m_itemDepth != 0; }
  // Ends the item; its text (UTF-8) stays until the next Begin.
  void Finish() { m_itemDepth = 0; }
  // Forgets the text of the last item.
  void Clear() {
    m_itemDepth = 0;
    m_text.clear();
  }
  const std::string& Value() const { return m_text; }

 private:
  int m_itemDepth = 0;
  bool m_inRun = false;
  bool m_runTextSeen = false;
  // The depth of the element whose own text is gathered; 0 for none.
  int m_textDepth = 0;
  std::string m_text;
};

// Reads the items ("si") of the shared-strings part: an item's text is its
// own "t" or the "t" of each of its rich-text runs; phonetic runs are left
// out. An item longer than a field may be, or more text in all than a data
// file may hold, fails the reading.
class XlsxSharedStringsHandler : public XmlStreamHandler {
 public:
  XlsxSharedStringsHandler(XlsxSharedStrings& strings, const DataSizeLimits& limits)
      : m_strings(strings), m_limits(limits) {}

  void Start(const char* name, const char** attributes) override;
  void End(const char* name) override;
  void Text(const char* text, std::size_t length) override;

 private:
  XlsxSharedStrings& m_strings;
  const DataSizeLimits& m_limits;
  int m_depth = 0;
  StringItemText m_item;
};

// What a worksheet's cells are read with: the shared strings, the number
// kind of each cell format, the date system and the size limits.
struct XlsxSheetContext {
  const XlsxSharedStrings& strings;
  const std::vector<int>& styleKinds;
  bool system1904;
  DataSizeLimits limits;
};

// Reads the cells of the first "sheetData" of a worksheet part into rows:
// shared, inline, boolean, error and formula strings and numbers (dates and
// times by their cell format). A row number, cell reference or shared
// string index out of range fails the reading, and so does a cell longer
// than a field may be or cells holding more text in all than a data file
// may: a shared string is copied into every cell that uses it, so a small
// workbook whose cells all use one long string would otherwise fill memory.
class XlsxSheetHandler : public XmlStreamHandler {
 public:
  XlsxSheetHandler(const XlsxSheetContext& context, SheetRowsBuilder& rows)
      : m_context(context), m_rows(rows) {}

  void Start(const char* name, const char** attributes) override;
  void End(const char* name) override;
  void Text(const char* text, std::size_t length) override;

 private:
  // What a cell's "t" says its value is.
  enum class CellKind { kShared, kInline, kBoolean, kString, kNumber };

  void StartRow(const char** attributes);
  void StartCell(const char** attributes);
  // The cell's text from its kind and value; adds it when not empty.
  void EndCell();
  // Fails the reading when a cell's gathered UTF-8 text is already longer
  // than any field may be.
  void CheckGathered(std::size_t bytes);
  // The text of a cell holding a number: plain, or a date or time by its
  // cell format.
  platform::UString NumberCellText() const;

  const XlsxSheetContext& m_context;
  SheetRowsBuilder& m_rows;
  int m_depth = 0;
  bool m_sheetDataSeen = false;
  bool m_inSheetData = false;
  bool m_inRow = false;
  bool m_inCell = false;
  bool m_valueSeen = false;
  bool m_inlineSeen = false;
  // The depth of the cell's value while its text is gathered; 0 otherwise.
  int m_valueDepth = 0;
  long long m_rowNumber = 0;
  long long m_column = 0;
  long long m_cellRow = 0;
  CellKind m_kind = CellKind::kNumber;
  long long m_style = -1;
  // The gathered text of the cell's value ("v") and its inline string.
  std::string m_value;
  StringItemText m_inline;
  // The text of the cell being ended, kept from cell to cell so that its
  // room is reused (the row builder copies it into the field).
  platform::UString m_cellText;
  platform::UString m_error;
  // The units of text of the cells added so far.
  std::size_t m_textUnits = 0;
};
