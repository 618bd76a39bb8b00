// The lines of a document's bound text data file, read through the
// delimited record reader the record sources use (large blocks, lines found
// a word at a time) and decoded as CTextDataFile::ReadLine decodes them:
// the byte-order mark or the bytes themselves tell the encoding (UTF-8,
// UTF-16 of either order, else the ANSI code page), a line longer than
// CTextDataFile::kMaxLineUnits comes in pieces of that many characters, and
// a line is its text up to its first zero character without its line
// break.
#pragma once

#include <optional>
#include <string>

#include "engine/records/delimited_line.h"
#include "platform/base/file_descriptor.h"
#include "platform/text/ustring.h"

class BoundTextLines {
 public:
  // Opens the file at `path` for reading (in place of any opened before);
  // false when it cannot be opened or read.
  bool Open(const std::string& path);
  // The next line; false at the end of the file or when it cannot be read
  // further (Failed).
  bool Next(platform::UString& line);
  bool Failed() const { return m_failed; }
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
  bool m_failed = false;
};
