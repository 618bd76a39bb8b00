// The lines of a document's bound text data file, read through the
// delimited record reader the record sources use (large blocks, lines found
// a word at a time) and decoded as CTextDataFile::ReadLine decodes them:
// the byte-order mark or the bytes themselves tell the encoding (UTF-8,
// UTF-16 of either order, else the ANSI code page), a line ends as the
// reader decides once for the file (DelimitedReader: at a line feed, or in
// a file of carriage returns alone at a carriage return; for a file whose
// fields may be quoted, from the line ends outside quotes), it is read whole
// up to the longest line the caller allows (a longer one ends the lines:
// TooLong), and a line is its text up to its first zero character without
// its line break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/records/delimited_line.h"
#include "platform/base/file_descriptor.h"
#include "platform/text/ustring.h"

class BoundTextLines {
 public:
  // Opens the file at `path` for reading (in place of any opened before),
  // for lines of at most `maxLineUnits` UTF-16 units, its line ends
  // decided outside quoted fields (split at ",") when `quotes` is set;
  // false when it cannot be opened or read.
  bool Open(const std::string& path, std::size_t maxLineUnits, bool quotes = false);
  // The next line; false at the end of the file, when it cannot be read
  // further (Failed) or at a line longer than allowed (TooLong).
  bool Next(platform::UString& line);
  // Whether the line Next gave last ended with a line end (only the last
  // line of a file may end without one).
  bool LineEnded() const { return m_lineEnded; }
  // The modification time of the file opened, in nanoseconds since the
  // epoch, as it is now; -1 when it cannot be told.
  std::int64_t ModifiedNs() const;
  bool Failed() const { return m_failed; }
  bool TooLong() const { return m_tooLong; }
  // The bytes the lines are read from: at least as many as the UTF-16
  // units of all the lines together.
  long long Bytes() const { return m_bytes; }

 private:
  platform::FileDescriptor m_file;
  // A UTF-16 file's text as UTF-8, which the reader splits.
  platform::FileDescriptor m_widened;
  std::optional<DelimitedReader> m_reader;
  unsigned m_codePage = 0;
  DelimitedReader::LineUnits m_units = DelimitedReader::LineUnits::kBytes;
  long long m_bytes = 0;
  std::size_t m_maxLineUnits = 0;
  bool m_failed = false;
  bool m_tooLong = false;
  bool m_lineEnded = false;
};
