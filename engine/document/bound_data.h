// The pieces of a document's bound data that are plain text handling: the
// reading options of a delimited text file, the split of one of its lines
// into fields, the ODBC connection text of a data source and the statement
// that reads a table; and the clock that tells a data file still being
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

// The connection text of a data source ("DSN=" given) as it goes to the
// driver manager: "DSN=" first, then every other entry that has a value in
// the order given (a key given twice once, its first), each ended by ";";
// a DRIVER entry goes, since the data source names its driver. Keys are
// compared without regard to case, and a braced value ("PWD={a;b}") is
// kept whole, braces included. A text without a "DSN=" value comes back
// unchanged.
platform::UString ReduceOdbcConnect(platform::UStringView connect);

// A field of an ODBC table as the record's value: for the numeric SQL types
// (NUMERIC, DECIMAL, FLOAT, REAL, DOUBLE) a text with a "." loses its
// trailing "0" characters and then a trailing "." ("12.500" is "12.5",
// "3.000" is "3", and "0" when nothing is left); other texts as they are.
platform::UString TrimOdbcNumber(platform::UStringView text, int sqlType);

// The statement that reads an ODBC table, the name quoted with the driver's
// identifier quote (`quote`, its answer to SQL_IDENTIFIER_QUOTE_CHAR: "\""
// or "`"), every quote inside the name doubled: "Select * from \"Stock
// Items\"". A driver that answers anything else (" " or nothing: it quotes
// no names) gets the name as it is only when it is a regular identifier of
// ASCII letters, digits and "_" that does not begin with a digit. Empty (no
// statement) for any other name, for an empty name and for one holding a
// zero character: nothing of a table's name ever reads as statement text.
platform::UString OdbcTableStatement(platform::UStringView table, platform::UStringView quote);

// The wall clock a read of the bound data holds a file's modification time
// against (nanoseconds since the epoch) to tell whether the file is still
// being written; null puts back the system's clock. Tests set a clock of
// their own instead of waiting for a file to grow old.
using DataFileClock = std::int64_t (*)();
void SetDataFileClock(DataFileClock clock);
