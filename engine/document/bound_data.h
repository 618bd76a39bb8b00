// The pieces of a document's bound data that are plain text handling: the
// reading options of a delimited text file, the split of one of its lines
// into fields, and the reduction of an ODBC connection text to the entries
// a connection needs; and the clock that tells a data file still being
// written.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text/ustring.h"

// The reading options of a delimited text file, from the data connection's
// "parameter" text: pieces separated by "|", each read as a decimal integer
// from its leading digits (missing or non-numeric pieces count as 0).
struct TextFileOptions {
  // Piece 0: 0 splits lines into fields; any other value makes every field
  // value empty.
  int fieldMode = 0;
  // Piece 1 is 0: the first line names the fields and is not a record.
  bool headerLine = true;
  // Piece 2: 0 ",", 1 TAB, 2 "," with quoted fields, 3 the first
  // character of piece 3 ("," when it is empty), any larger number the
  // character of that code.
  static constexpr int kQuotedComma = 2;
  int separatorKind = 0;
  char16_t separator = u',';

  // The options of a parameter text.
  static TextFileOptions Parse(platform::UStringView parameter);
  // Whether fields may be quoted (as the record source's mode with quotes
  // reads them); otherwise quotes are data.
  bool Quotes() const;
};

// A field of a record with quotes: its text, and whether it was quoted.
struct QuotedField {
  platform::UString text;
  bool quoted = false;
};

// Splits a record whose fields may be quoted, as the delimited record source
// reads them with quotes: a field that begins with a double quote runs to
// the matching quote (separators and line breaks inside belong to it, a
// doubled quote stands for one) and what follows the closing quote up to
// the separator is added as it is. The fields go to `fields` when given;
// false when a quoted field is still open at the end of the record.
bool SplitQuotedRecord(platform::UStringView record, char16_t separator, std::vector<QuotedField>* fields);

// Field `column` (from 0) of a record split at the options' separator,
// with white space trimmed at both ends; with quotes a quoted field is
// taken as it is and an unquoted one loses one pair of enclosing quotes
// after the trim. Empty when the record has fewer fields, the column is
// negative, or the field mode is not 0.
platform::UString SplitRecordField(platform::UStringView line, int column, const TextFileOptions& options);

// The connection text reduced to its "DSN=" entry and, each when not empty
// and in this order, its "DBQ=", "DefaultDir=", "DriverId=", "FIL=", "UID="
// and "PWD=" entries, every entry ended by ";". A text without a "DSN="
// value comes back unchanged.
platform::UString ReduceOdbcConnect(platform::UStringView connect);

// A field of an ODBC table as the record's value: for the numeric SQL types
// (NUMERIC, DECIMAL, FLOAT, REAL, DOUBLE) a text with a "." loses its
// trailing "0" characters and then a trailing "." ("12.500" is "12.5",
// "3.000" is "3", and "0" when nothing is left); other texts as they are.
platform::UString TrimOdbcNumber(platform::UStringView text, int sqlType);

// The statement that reads an ODBC table: "Select * from [" table "]".
// Empty (no statement) when the name holds "]" or a zero character, which
// would end the bracketed name early and let the rest of the name be read
// as statement text.
platform::UString OdbcTableStatement(platform::UStringView table);

// The wall clock a read of the bound data holds a file's modification time
// against (nanoseconds since the epoch) to tell whether the file is still
// being written; null puts back the system's clock. Tests set a clock of
// their own instead of waiting for a file to grow old.
using DataFileClock = std::int64_t (*)();
void SetDataFileClock(DataFileClock clock);
