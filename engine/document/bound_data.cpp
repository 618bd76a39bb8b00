// The bound data of a document: loading the records of its data connection,
// the field values of a record, the record-bound variables, the move to the
// next records after a print, the record search and the resolution of a
// data file that has moved beside the template.
#include "engine/document/bound_data.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/path_helpers.h"
#include "engine/data/data_size_limits.h"
#include "engine/data/data_source_limits.h"
#include "engine/data/engine_helpers.h"
#include "engine/data/label_no.h"
#include "engine/data/text_rows.h"
#include "engine/data/variable.h"
#include "engine/document/bound_text_lines.h"
#include "engine/document/document.h"
#include "engine/format/database_format.h"
#include "engine/objects/label_layer.h"
#include "engine/records/record_source.h"
#include "engine/records/sheet_record_source.h"
#include "engine/records/text_record_source.h"
#include "platform/base/file_stamp.h"

using platform::UString;
using platform::UStringView;

namespace {

// Digits a record number may have: more than any int holds means out of
// range, and the value read never overflows.
constexpr std::size_t kMaxRecordDigits = 10;

// The connection keyword that keeps the SQLite driver from creating a
// database file that does not exist.
constexpr char16_t kNoCreateKeyword[] = u"NoCreat=1;";

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
// How long after its last change a data file counts as still being
// written: a writer that puts a line in two writes (a PLC, a logger)
// finishes it well within that, and an export that ends its last line
// without a line end is read whole once it is that old.
constexpr std::int64_t kStillBeingWrittenNs = 2 * kNanosecondsPerSecond;

std::atomic<DataFileClock> g_dataFileClock{nullptr};

std::int64_t NowNs() {
  if (const DataFileClock clock = g_dataFileClock.load()) return clock();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

// Whether a file modified at that time is still being written. A time
// ahead of the clock by less than the window counts too (a file server's
// clock a little ahead); one far ahead is a clock set wrong, and its file
// is read whole rather than never.
bool StillBeingWritten(std::int64_t modifiedNs) {
  const std::int64_t age = NowNs() - modifiedNs;
  return age < kStillBeingWrittenNs && age > -kStillBeingWrittenNs;
}

// Whether a line split at the separator holds a field that begins with a
// quote and holds no other.
bool LineOpensUnclosedQuote(platform::UStringView line, char16_t separator) {
  for (std::size_t start = 0;;) {
    std::size_t end = line.find(separator, start);
    if (end == platform::UStringView::npos) end = line.size();
    const platform::UStringView field = line.substr(start, end - start);
    if (!field.empty() && field.front() == u'"' && field.find(u'"', 1) == platform::UStringView::npos)
      return true;
    if (end == line.size()) return false;
    start = end + 1;
  }
}

// Raised inside a load when the source cannot be read; the load then ends
// with record count -2 and this reason.
struct BoundDataError {
  UString reason;
};

// Piece `index` of a text split at `sep`; empty past the last piece.
UStringView Piece(UStringView text, int index, char16_t sep) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const std::size_t at = text.find(sep, start);
    if (at == UStringView::npos) return UStringView();
    start = at + 1;
  }
  const std::size_t end = text.find(sep, start);
  return text.substr(start, end == UStringView::npos ? UStringView::npos : end - start);
}

bool IsSlash(char16_t c) {
  return c == u'/' || c == u'\\';
}

// True when a path root names an existing folder of this system. Only an
// absolute path ("/" or a "//name/name/" root) can; a bare name, a relative
// path, a drive ("C:\") or a "\\server\share\" root of another system never
// does.
bool RootExists(const UString& root) {
  if (root.empty() || root[0] != u'/') return false;
  struct stat st {};
  return stat(platform::ToUtf8(root).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What the search for a data file found.
enum class DataFileSearch {
  kFound,
  kMissing,  // nothing of that name: it may have moved with the template
  kRefused,  // there, but not to be read (the reason says why)
};

// The path of a data file to read when the path names a regular file; with
// userFoldersOnly only when it resolves into the user's own folders, and
// then the resolved path is the target. A device or a pipe named by a
// template (/dev/zero, a FIFO) would never end or never answer, so it is
// refused as a file that cannot be opened. The reason when not found.
DataFileSearch FindDataFile(const UString& path, bool userFoldersOnly, std::string& target, UString& reason) {
  target = platform::ToUtf8(path);
  struct stat st {};
  if (stat(target.c_str(), &st) != 0) {
    reason = u"the data file \"" + path + u"\" is missing";
    return DataFileSearch::kMissing;
  }
  if (userFoldersOnly && !ResolveUserDataPath(target, target, reason)) return DataFileSearch::kRefused;
  if (!S_ISREG(st.st_mode)) {
    reason = u"the data file \"" + path + u"\" is not a regular file";
    return DataFileSearch::kRefused;
  }
  if (!CheckDataFileSize(target, path, ConfiguredDataSizeLimits(), reason)) return DataFileSearch::kRefused;
  return DataFileSearch::kFound;
}

// Opens a data file found by FindDataFile, for lines of at most
// `maxLineUnits` units, their ends decided outside quotes with `quotes`.
DataFileSearch OpenDataFile(BoundTextLines& file, const UString& path, bool userFoldersOnly,
                            std::size_t maxLineUnits, bool quotes, UString& reason) {
  std::string target;
  const DataFileSearch found = FindDataFile(path, userFoldersOnly, target, reason);
  if (found != DataFileSearch::kFound) return found;
  if (file.Open(target, maxLineUnits, quotes)) return found;
  reason = u"the data file \"" + path + u"\" cannot be opened";
  return DataFileSearch::kRefused;
}

// Reads the bound data file at `path` with read(path, reason). A file that
// is missing may have moved together with the template: it is looked for
// under its name in the template's folder, within the same limits. A file
// that is there but refused (outside the user's folders, too large,
// damaged) is not looked for elsewhere, and its own reason is the reason.
// Each path is stamped in the document's m_boundFiles before it is read,
// so a print sees whether it changed since. The path read; throws
// BoundDataError when none was.
template <typename Read>
UString ReadBoundFile(CMVDocument& doc, const UString& path, Read read) {
  const auto readStamped = [&](const UString& file, UString& reason) {
    doc.m_boundFiles.push_back(platform::FileStamp::Of(platform::ToUtf8(file)));
    return read(file, reason);
  };
  UString reason;
  const DataFileSearch found = readStamped(path, reason);
  if (found == DataFileSearch::kFound) return path;
  if (found == DataFileSearch::kRefused) throw BoundDataError{reason};
  const UString resolved = doc.ResolveRelativePath(GetFileNamePart(path));
  if (resolved == path) throw BoundDataError{reason};
  UString besideReason;
  if (readStamped(resolved, besideReason) != DataFileSearch::kFound)
    throw BoundDataError{reason + u"; beside the template: " + besideReason};
  return resolved;
}

// Whether a text is empty or white space only (as Trim leaves it empty).
bool BlankValue(UStringView text) {
  return std::all_of(text.begin(), text.end(), platform::IsSpace);
}

// The value of a field that is not quoted (or of any field without
// quotes): white space trimmed; with quotes, one pair of enclosing quotes
// left after the trim goes too (white space before an opening quote).
UString PlainFieldValue(UStringView piece, const TextFileOptions& options) {
  UString value = platform::Trim(piece);
  if (options.Quotes() && value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
    value = value.substr(1, value.size() - 2);
  return value;
}

// Whether a row of a workbook or a table holds no value: every cell empty
// or white space. Such a row is no record, as a blank line of a text file
// is none.
bool BlankRow(const std::vector<UString>& row) {
  return std::all_of(row.begin(), row.end(), [](const UString& cell) { return BlankValue(cell); });
}

// Whether a record of a text file holds no value: every field, split as
// the options read fields, empty or white space (a blank line, a line of
// spaces, a line of separators as a spreadsheet writes an empty row). Most
// records tell at their first character.
bool BlankTextRecord(UStringView record, const TextFileOptions& options) {
  bool quoted = false;
  for (const char16_t c : record) {
    if (c == options.separator || platform::IsSpace(c)) continue;
    if (c != u'"' || !options.Quotes()) return false;
    quoted = true;
  }
  if (!quoted) return true;
  // Nothing but quotes, separators and white space: the fields' values
  // say, as SplitRecordField gives them.
  std::vector<QuotedField> fields;
  if (!SplitQuotedRecord(record, options.separator, &fields)) return false;
  return std::all_of(fields.begin(), fields.end(), [&options](const QuotedField& f) {
    return f.quoted ? BlankValue(f.text) : BlankValue(PlainFieldValue(f.text, options));
  });
}

// Whether every field of a record of a text file fits the profile's field
// limit. A record too short to hold a field beyond it (nearly every one) is
// not split.
bool TextFieldsFit(UStringView record, const TextFileOptions& options, const DataSizeLimits& limits) {
  if (options.fieldMode != 0 || platform::MaxUtf8Bytes(record.size()) <= limits.fieldBytes) return true;
  std::vector<QuotedField> fields;
  if (options.Quotes() && SplitQuotedRecord(record, options.separator, &fields)) {
    return std::all_of(fields.begin(), fields.end(),
                       [&](const QuotedField& f) { return limits.FieldFits(f.text); });
  }
  for (std::size_t start = 0;;) {
    std::size_t end = record.find(options.separator, start);
    if (end == UStringView::npos) end = record.size();
    if (!limits.FieldFits(record.substr(start, end - start))) return false;
    if (end == record.size()) return true;
    start = end + 1;
  }
}

// SplitQuotedRecord from the start of a record, or (insideQuotes) from
// inside a quoted field whose record went on over a line break.
bool ScanQuotedRecord(UStringView record, char16_t separator, bool insideQuotes,
                      std::vector<QuotedField>* fields) {
  enum class State { kFieldStart, kPlain, kQuoted, kAfterQuotes };
  State state = insideQuotes ? State::kQuoted : State::kFieldStart;
  QuotedField field;
  const auto end = [&] {
    if (fields != nullptr) fields->push_back(std::move(field));
    field = QuotedField();
    state = State::kFieldStart;
  };
  for (std::size_t i = 0; i < record.size(); ++i) {
    const char16_t c = record[i];
    if (state == State::kQuoted) {
      if (c != u'"') {
        field.text += c;
      } else if (i + 1 < record.size() && record[i + 1] == u'"') {
        field.text += c;  // a doubled quote stands for one
        ++i;
      } else {
        state = State::kAfterQuotes;
      }
      continue;
    }
    if (c == separator) {
      end();
      continue;
    }
    if (state == State::kFieldStart && c == u'"') {
      state = State::kQuoted;
      field.quoted = true;
      continue;
    }
    if (state == State::kFieldStart) state = State::kPlain;
    field.text += c;
  }
  const bool open = state == State::kQuoted;
  end();
  return !open;
}

// Why a text file gave no records; `held` when its only record is a last
// line still being written.
UString NoTextRecords(const UString& shown, bool held) {
  return shown +
         (held ? u" holds no records yet: its last line is still being written" : u" holds no records");
}

// Kind 1: every line of the text file after the field-name line (when the
// options have one) is a record, kept as read. A blank record (no field
// holds anything but white space) is no record, and a file without any
// record is refused: its labels would print blank. A read again of a file
// that changed since (`again`) leaves out its last record while it ends in
// a line without its line end and the file is still being written: a
// writer that puts a line in two writes has written half of it. In a file
// that has stopped changing such a line is a record (many exports end so).
void LoadTextRecords(CMVDocument& doc, bool again) {
  CDatabaseFormat& db = doc.m_databaseFormat;
  if (db.m_textFile.empty()) return;
  const DataSizeLimits limits = ConfiguredDataSizeLimits();
  BoundTextLines file;
  const bool userFoldersOnly = doc.m_fromTemplateAddress;
  const TextFileOptions options = TextFileOptions::Parse(db.m_textParameter);
  // A line is bounded by the file, whose size was checked: only fields
  // have a limit of their own. Every unit of a line comes from a byte.
  db.m_textFile = ReadBoundFile(doc, db.m_textFile, [&](const UString& path, UString& reason) {
    return OpenDataFile(file, path, userFoldersOnly, limits.fileBytes, options.Quotes(), reason);
  });
  const UString shown = u"the data file \"" + db.m_textFile + u"\"";
  // The file is still being written when it changed since it was stamped
  // or changed a moment ago. Asked only at a last line without its end.
  const std::int64_t stampedNs = doc.m_boundFiles.back().mtimeNs;
  bool held = false;
  const auto holdBack = [&] {
    if (!again) return false;
    const std::int64_t modifiedNs = file.ModifiedNs();
    if (modifiedNs == stampedNs && !StillBeingWritten(modifiedNs)) return false;
    held = true;
    doc.m_heldLineModifiedNs = modifiedNs;
    return true;
  };
  // A read that fails half-way is an error, not the end of the records;
  // so is a line longer than the file may be (it grew while it was read).
  int lineNumber = 0;
  const auto readLine = [&](UString& line) {
    if (file.Next(line)) {
      if (!file.LineEnded() && holdBack()) return false;
      ++lineNumber;
      return true;
    }
    if (file.TooLong()) throw BoundDataError{limits.FileTooLarge(shown)};
    if (file.Failed()) throw BoundDataError{shown + u" cannot be read"};
    return false;
  };
  // The next line that is not blank, and the number of its line.
  int recordLine = 0;
  const auto readRecordLine = [&](UString& line) {
    while (readLine(line)) {
      recordLine = lineNumber;
      if (!BlankTextRecord(line, options)) return true;
    }
    return false;
  };
  // With quotes a record runs on over the line breaks inside a quoted
  // field; a quote without its match is an error rather than a field that
  // takes in the rest of the file, unless the file is still being written.
  // Only the lines added are read again for the closing quote (a record
  // open at a line's end is inside quotes). False when the record is held
  // back.
  const bool quotes = options.Quotes();
  const auto wholeRecord = [&](UString& record) {
    if (!quotes || SplitQuotedRecord(record, options.separator, nullptr)) return true;
    UString next;
    do {
      if (!readLine(next)) {
        if (held || holdBack()) return false;
        throw BoundDataError{shown + u" has a quote without a closing quote before its end"};
      }
      next.insert(0, u"\r\n");
      record += next;
    } while (!ScanQuotedRecord(next, options.separator, true, nullptr));
    return true;
  };
  UString line;
  if (!readRecordLine(line) || !wholeRecord(line)) throw BoundDataError{NoTextRecords(shown, held)};
  CompactTextRows& rows = doc.m_textRows;
  // Every unit of the lines comes from at least one byte read: their text
  // is made room for at once instead of being copied as it grows.
  rows.Reserve(static_cast<std::size_t>(file.Bytes()));
  // The file's size was checked, so its lines fit; a file that grew while
  // it was read may not. Millions of empty lines would still take four
  // bytes each.
  RecordMemoryBudget budget(limits);
  auto append = [&](const UString& text) {
    if (!budget.Take(CompactTextRows::kLineBytes)) throw BoundDataError{limits.RecordsTooLarge(shown)};
    if (!rows.Append(text)) throw BoundDataError{shown + u" is too large"};
  };
  // Without quotes, a field that opens a quote it never closes fails the
  // file as it fails the record source (OpensUnclosedQuote): the two read a
  // file alike. A field longer than the profile allows fails it too,
  // naming the line its record begins on.
  int record = 0;
  const auto checkFields = [&](const UString& text) {
    ++record;
    if (!TextFieldsFit(text, options, limits))
      throw BoundDataError{
          limits.FieldTooLarge(platform::Format(u"line %d of %s", recordLine, shown.c_str()))};
    if (quotes || options.fieldMode != 0 || !LineOpensUnclosedQuote(text, options.separator)) return;
    throw BoundDataError{
        platform::Format(u"record %d of %s opens a quote it never closes", record, shown.c_str())};
  };
  checkFields(line);
  if (!options.headerLine) append(line);
  // Record numbers are ints: a file of more lines keeps the first INT_MAX.
  while (rows.size() < static_cast<std::size_t>(INT_MAX) && readRecordLine(line) && wholeRecord(line)) {
    checkFields(line);
    append(line);
  }
  if (rows.empty()) throw BoundDataError{NoTextRecords(shown, held)};
  doc.m_recordCount = static_cast<int>(rows.size());
}

// Reads the sheet of a workbook the data connection names: a workbook that
// does not read is refused, with the reason.
DataFileSearch ReadBoundSheet(const CMVDocument& doc, const UString& path, SheetGrid& grid, UString& reason) {
  std::string target;
  const DataFileSearch found = FindDataFile(path, doc.m_fromTemplateAddress, target, reason);
  if (found != DataFileSearch::kFound) return found;
  std::vector<UString> names;
  if (ReadWorkbookSheet(target, doc.m_databaseFormat.m_table, false, names, grid, reason)) return found;
  return DataFileSearch::kRefused;
}

// Kind 2: the rows of the sheet the data connection names (the first sheet
// when it names none) that are not blank, after the header row when the
// first line of the sheet parameter is 0. A workbook that has moved is
// looked for beside the template as a text file is.
void LoadSheetRecords(CMVDocument& doc) {
  CDatabaseFormat& db = doc.m_databaseFormat;
  if (db.m_sheetFile.empty()) return;
  SheetGrid grid;
  db.m_sheetFile = ReadBoundFile(doc, db.m_sheetFile, [&](const UString& path, UString& reason) {
    return ReadBoundSheet(doc, path, grid, reason);
  });
  const bool header = platform::Wtoi(Piece(db.m_sheetParameter, 0, u'\n')) == 0;
  std::vector<std::vector<UString>>& rows = doc.m_sheetRows;
  std::erase_if(grid.rows, BlankRow);
  const std::size_t first = header && !grid.rows.empty() ? 1 : 0;
  rows.assign(std::make_move_iterator(grid.rows.begin() + static_cast<std::ptrdiff_t>(first)),
              std::make_move_iterator(grid.rows.end()));
  // An empty sheet, or its header row alone, would print blank labels.
  if (rows.empty()) throw BoundDataError{u"the workbook \"" + db.m_sheetFile + u"\" holds no records"};
  doc.m_recordCount = static_cast<int>(rows.size());
  doc.m_columnCount = grid.columnCount;
}

// A connection text that asks a file database's driver not to create a
// missing file: the SQLite driver would otherwise leave an empty database
// where the template named one, though the connection is read-only. A
// driver that does not know the keyword ignores it.
UString WithoutCreating(UStringView connect) {
  UString text(connect);
  if (!text.empty() && text.back() != u';') text += u';';
  return text + kNoCreateKeyword;
}

// The names of the columns a template reads: its variables' fields, the
// quantity rule's field and the field the record search looks in.
std::vector<UString> TemplateColumns(const CMVDocument& doc) {
  std::vector<UString> columns;
  for (const auto& var : doc.m_variables) {
    UString field = var->BoundFieldName();
    if (!field.empty()) columns.push_back(std::move(field));
  }
  const CDatabaseFormat& db = doc.m_databaseFormat;
  CSameColumnRule rule;
  rule.Parse(db.m_colout);
  if (!db.m_colout.empty() && rule.m_enabled != 0 && !rule.m_fieldName.empty())
    columns.push_back(rule.m_fieldName);
  const UStringView search = Piece(db.m_config, 2, u'|');
  if (platform::Wtoi(Piece(db.m_config, 0, u'|')) == 1 && !search.empty()) columns.emplace_back(search);
  return columns;
}

// Kind 0: an ODBC table, read whole as a snapshot, without its blank rows.
// Without a connection text there is no data and no error. A connection
// that does not open, a database that does not answer within the
// profile's time-out, a table that cannot be read or named for its
// driver, a column a variable reads that the table lacks or that cannot be
// read as text, a table without records, and a downloaded template's
// connection that reaches beyond the user's folders (it is never tried)
// are errors.
void LoadOdbcRecords(CMVDocument& doc) {
  CDatabaseFormat& db = doc.m_databaseFormat;
  const UString connect = ReduceOdbcConnect(db.m_odbcFile);
  if (connect.empty()) return;
  const UString unusable = u"the table name \"" + db.m_table + u"\" cannot be used in a statement";
  // A name no quote can hold is refused before the connection is tried,
  // so nothing of it reaches the driver.
  if (OdbcTableStatement(db.m_table, u"\"").empty()) throw BoundDataError{unusable};
  UString refused;
  if (doc.m_fromTemplateAddress && !CheckUserOdbcConnect(connect, refused)) throw BoundDataError{refused};
  COdbcSnapshot& rows = doc.m_odbcRows;
  COdbcSnapshot::Request request;
  request.statement = [&db](UStringView quote) { return OdbcTableStatement(db.m_table, quote); };
  request.columns = TemplateColumns(doc);
  request.timeoutSeconds = ConfiguredDatabaseTimeout();
  // A source that does not open fails the load with the driver's reason:
  // labels printed from it would carry no data and look printed.
  switch (rows.Read(WithoutCreating(connect), request)) {
    case OdbcRead::kRead:
      break;
    case OdbcRead::kNotConnected:
      throw BoundDataError{u"the database connection did not open: " + platform::FromUtf8(rows.error())};
    case OdbcRead::kNoStatement:
      throw BoundDataError{unusable +
                           u": its driver quotes no names, so only ASCII letters, digits and \"_\" "
                           u"can name a table"};
    case OdbcRead::kNotRead:
      throw BoundDataError{u"the table \"" + db.m_table + u"\" cannot be read: " +
                           platform::FromUtf8(rows.error())};
  }
  // A field the labels take from a column the table no longer has (renamed
  // or dropped since the template was made) fails the load by its name.
  for (const auto& var : doc.m_variables) {
    const UString field = var->BoundFieldName();
    if (!field.empty() && rows.FindColumn(field) < 0)
      throw BoundDataError{u"the table \"" + db.m_table + u"\" has no column \"" + field + u"\""};
  }
  if (db.m_fields.empty()) {
    for (int c = 0; c < rows.ColumnCount(); ++c) {
      db.m_fields += platform::Format(u"%d\r%s\n", c, rows.ColumnName(c).c_str());
    }
  }
  // A table without records would print blank labels.
  rows.RemoveRowsIf(BlankRow);
  if (rows.RowCount() == 0) throw BoundDataError{u"the table \"" + db.m_table + u"\" holds no records"};
  doc.m_recordCount = rows.RowCount();
}

// The record a search text names by its number (white space around it
// allowed): 1 to count, or 0 when the text is no whole number in that range.
int RecordNumber(UStringView text, int count) {
  const UString number = platform::Trim(text);
  if (number.empty() || number.size() > kMaxRecordDigits) return 0;
  long long value = 0;
  for (const char16_t c : number) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c - u'0');
  }
  return value >= 1 && value <= count ? static_cast<int>(value) : 0;
}

// Whether a text is a decimal with a fraction and nothing else: an
// optional sign, digits, ".", digits (digits on at least one side).
bool IsPlainDecimal(UStringView text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  std::size_t digits = 0, points = 0;
  for (; i < text.size(); ++i) {
    if (text[i] == u'.') {
      if (++points > 1) return false;
    } else if (text[i] >= u'0' && text[i] <= u'9') {
      ++digits;
    } else {
      return false;
    }
  }
  return points == 1 && digits > 0;
}

// Ends a failed load: whatever went wrong (an unreadable or refused file,
// memory), the document stays usable to look at and the reason is kept; a
// print of it fails (PrintDocument) unless the source changed since. The
// files the load looked at stay stamped, a last line held back stays
// awaited, and the choice of the current record stays to be found again.
void FailBoundData(CMVDocument& doc, const UString& reason) {
  std::vector<platform::FileStamp> files = std::move(doc.m_boundFiles);
  RecordChoice choice = std::move(doc.m_recordChoice);
  const std::optional<std::int64_t> held = doc.m_heldLineModifiedNs;
  doc.ReleaseBoundData();
  doc.m_boundFiles = std::move(files);
  doc.m_recordChoice = std::move(choice);
  doc.m_heldLineModifiedNs = held;
  doc.m_recordCount = kBoundDataFailed;
  doc.m_boundDataError = reason;
}

// Reads the records of the data connection (`again`: a read of a source
// that changed since it was read last), then puts the current record where
// its choice says (SettleChosenRecord). The choice of the current record
// outlives the records it was made in.
void ReadBoundData(CMVDocument& doc, bool again) {
  RecordChoice choice = std::move(doc.m_recordChoice);
  try {
    doc.ReleaseBoundData();
    doc.m_recordChoice = std::move(choice);
    switch (doc.m_databaseFormat.m_type) {
      case 0:
        LoadOdbcRecords(doc);
        break;
      case 1:
        LoadTextRecords(doc, again);
        break;
      case 2:
        LoadSheetRecords(doc);
        break;
      default:
        break;  // an unknown kind loads nothing
    }
    if (doc.m_recordCount <= 0) return;
    SettleChosenRecord(doc);
    doc.RefreshRecordVariables();
  } catch (const BoundDataError& error) {
    FailBoundData(doc, error.reason);
  } catch (const std::exception& error) {
    FailBoundData(doc, platform::FromUtf8(error.what()));
  } catch (...) {
    FailBoundData(doc, u"the data could not be loaded");
  }
}

// Appends the objects of a variable to a list, each object once.
void GatherDependents(const CVariable& var, std::vector<CDrawObj*>& objects) {
  for (CVariableDependent* dependent : var.Dependents()) {
    CDrawObj* obj = DrawObjOf(dependent);
    if (std::find(objects.begin(), objects.end(), obj) == objects.end()) objects.push_back(obj);
  }
}

}  // namespace

TextFileOptions TextFileOptions::Parse(UStringView parameter) {
  TextFileOptions options;
  options.fieldMode = platform::Wtoi(Piece(parameter, 0, u'|'));
  options.headerLine = platform::Wtoi(Piece(parameter, 1, u'|')) == 0;
  options.separatorKind = platform::Wtoi(Piece(parameter, 2, u'|'));
  switch (options.separatorKind) {
    case 1:
      options.separator = u'\t';
      break;
    case 3: {
      const UStringView given = Piece(parameter, 3, u'|');
      options.separator = given.empty() ? u',' : given[0];
      break;
    }
    default:
      // Kinds 0 and 2 split at ","; a larger kind is the separator's own
      // code (a code beyond one UTF-16 unit keeps its low 16 bits, as the
      // one-unit separator it is stored in). A negative kind splits at ",".
      if (options.separatorKind > 3) options.separator = static_cast<char16_t>(options.separatorKind);
      break;
  }
  return options;
}

bool TextFileOptions::Quotes() const {
  return separatorKind == kQuotedComma;
}

bool SplitQuotedRecord(UStringView record, char16_t separator, std::vector<QuotedField>* fields) {
  return ScanQuotedRecord(record, separator, false, fields);
}

UString SplitRecordField(UStringView line, int column, const TextFileOptions& options) {
  if (options.fieldMode != 0 || column < 0) return UString();
  std::vector<QuotedField> fields;
  // A quote left open (which the loading never leaves in a record) makes
  // the record's quotes data.
  if (!options.Quotes() || !SplitQuotedRecord(line, options.separator, &fields))
    return PlainFieldValue(Piece(line, column, options.separator), options);
  if (static_cast<std::size_t>(column) >= fields.size()) return UString();
  QuotedField& field = fields[static_cast<std::size_t>(column)];
  return field.quoted ? std::move(field.text) : PlainFieldValue(field.text, options);
}

UString ReduceOdbcConnect(UStringView connect) {
  const UString dsn = GetKeyValue(connect, u"DSN");
  if (dsn.empty()) return UString(connect);
  // The data source names its driver; a DRIVER entry beside it would load
  // another one. Every other entry is the caller's (a database, a user,
  // an option of the driver) and the driver takes it over the data
  // source's own; a key given twice counts once, as drivers read it.
  UString out = u"DSN=" + dsn + u";";
  std::vector<UStringView> keys = {u"DSN", u"DRIVER"};
  for (const KeyValueEntry& entry : SplitKeyValues(connect)) {
    const bool seen = std::any_of(keys.begin(), keys.end(),
                                  [&](UStringView key) { return platform::EqualsNoCase(key, entry.key); });
    if (seen || entry.value.empty()) continue;
    keys.push_back(entry.key);
    out += entry.key;
    out += u'=';
    out += entry.value;
    out += u';';
  }
  return out;
}

UString TrimOdbcNumber(UStringView text, int sqlType) {
  UString value(text);
  const bool numeric = sqlType == 2 || sqlType == 3 || sqlType == 6 || sqlType == 7 || sqlType == 8;
  if (!numeric || !IsPlainDecimal(value)) return value;
  // Only the zeros that end a fraction go: an exponent ("1.0e+20") or a
  // text that is no number keeps every character the driver gave.
  while (!value.empty() && value.back() == u'0') value.pop_back();
  if (!value.empty() && value.back() == u'.') value.pop_back();
  if (value.empty() || value == u"-" || value == u"+") return UString(u"0");
  return value;
}

UString OdbcTableStatement(UStringView table, UStringView quote) {
  if (table.empty() || table.find(u'\0') != UStringView::npos) return UString();
  if (quote == u"\"" || quote == u"`") {
    // Inside the quotes only the quote itself means anything, and a doubled
    // one stands for itself.
    UString statement = u"Select * from " + UString(quote);
    for (const char16_t c : table) {
      statement += c;
      if (c == quote[0]) statement += c;
    }
    return statement + UString(quote);
  }
  // A driver that quotes no names takes the name as it is only when
  // nothing in it can end the name: a regular identifier of ASCII letters,
  // digits and "_" (a letter beyond ASCII could turn into punctuation on
  // its way to a narrow code page).
  const auto plain = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
  };
  if (table[0] >= u'0' && table[0] <= u'9') return UString();
  if (!std::all_of(table.begin(), table.end(), plain)) return UString();
  return u"Select * from " + UString(table);
}

void SetDataFileClock(DataFileClock clock) {
  g_dataFileClock.store(clock);
}

void CMVDocument::LoadBoundData() {
  // As a template opens: its start record is put into the records read.
  m_recordChoice = RecordChoice();
  ReadBoundData(*this, false);
}

void CMVDocument::RefreshBoundData(bool retryTable) {
  // Only a load stamps files or fails, so data never loaded (a caller's
  // record source, data an open skipped) is left alone. A source without
  // files to stamp (a table) is read again only when it did not load.
  const bool changed =
      m_boundFiles.empty()
          ? retryTable && m_recordCount == kBoundDataFailed
          : std::any_of(m_boundFiles.begin(), m_boundFiles.end(), [](const platform::FileStamp& file) {
              return !(platform::FileStamp::Of(file.path) == file);
            });
  // A last line held back is read once its file has stopped changing,
  // though its stamp is the same.
  const bool heldLineDue = m_heldLineModifiedNs && !StillBeingWritten(*m_heldLineModifiedNs);
  if (!changed && !heldLineDue) return;
  TakePendingChoice(*this);
  ReadBoundData(*this, true);
}

void CMVDocument::ReleaseBoundData() {
  m_boundFiles.clear();
  m_recordChoice = RecordChoice();
  m_heldLineModifiedNs.reset();
  m_recordSource = nullptr;
  m_ownedRecordSource.reset();
  m_textRows.Release();
  std::vector<std::vector<UString>>().swap(m_sheetRows);
  m_odbcRows.Clear();
  m_recordCount = -1;
  m_columnCount = 0;
  m_boundDataError.clear();
}

UString CMVDocument::GetRecordFieldValue(int record, UStringView fieldName, int column) const {
  if (m_recordCount <= 0 || record < 1 || record > m_recordCount) return UString();
  if (m_recordSource != nullptr) {
    // By name when the source has column names and one matches, else by
    // index.
    const CMVFieldTable& records = m_recordSource->Records();
    const int at = records.GetColumnCount() > 0 ? records.FindField(fieldName) : -1;
    UString text;
    if (at >= 0 && records.GetFieldText(record - 1, at, text)) return text;
    if (records.GetFieldText(record - 1, column, text)) return text;
    return UString();
  }
  if (m_databaseFormat.m_type == 2) {
    const std::size_t index = static_cast<std::size_t>(record) - 1;
    if (column < 0 || column >= m_columnCount || index >= m_sheetRows.size()) return UString();
    const std::vector<UString>& row = m_sheetRows[index];
    return static_cast<std::size_t>(column) < row.size() ? row[static_cast<std::size_t>(column)] : UString();
  }
  if (m_databaseFormat.m_type == 0) {
    // A table's field is found by its name.
    const int at = m_odbcRows.FindColumn(fieldName);
    UString text;
    if (at < 0 || !m_odbcRows.GetText(record - 1, at, text)) return UString();
    return TrimOdbcNumber(text, m_odbcRows.ColumnType(at));
  }
  if (m_databaseFormat.m_type != 1) return UString();
  const std::size_t index = static_cast<std::size_t>(record) - 1;
  if (index >= m_textRows.size()) return UString();
  return SplitRecordField(m_textRows[index], column,
                          TextFileOptions::Parse(m_databaseFormat.m_textParameter));
}

void CMVDocument::RefreshRecordVariables() {
  for (const auto& layer : m_layers) {
    for (const auto& var : m_variables) {
      if (var->m_kind == CVariable::kSerial && var->m_serealsrc == 2) {
        const CLabelNo first(0, 0, 0);
        var->m_data = var->GetSerialValue(&first);
      } else if (var->m_kind == CVariable::kDatabase) {
        var->m_data = var->GetDatabaseValue(nullptr);
      } else {
        continue;
      }
      for (CVariableDependent* dependent : var->Dependents()) DrawObjOf(dependent)->Refresh();
    }
    std::vector<CDrawObj*> changed;
    layer->EvaluateScript(&changed);
    for (CDrawObj* obj : changed) obj->Refresh();
  }
}

void CMVDocument::AfterPrintChange(int printed) {
  int& current = m_pageFormat.m_startrecord;
  // The record moved to is the one after those printed, by its number.
  m_recordChoice.bySearch = false;
  if (m_recordCount != -1) {
    long long next = static_cast<long long>(current) + printed;
    if (next > m_recordCount) next = m_recordCount;
    // Without records (count 0, or -2 after a failed load) or after a
    // negative count, the record would fall below the first one and be
    // saved so in the template: it stays at least 1.
    if (next < 1) next = 1;
    current = static_cast<int>(next);
  }
  const CLabelNo position(m_processor != nullptr ? m_processor->GetTotalLabelCount() : 0,
                          m_pageFormat.m_total, 0);
  std::vector<CDrawObj*> objects;
  for (const auto& var : m_variables) {
    if (var->m_kind == CVariable::kSerial) {
      var->m_data = var->GetSerialValue(&position);
    } else if (var->m_kind == CVariable::kDatabase) {
      var->m_data = var->GetDatabaseValue(nullptr);
    } else {
      continue;
    }
    GatherDependents(*var, objects);
  }
  if (m_currentLayer != nullptr) m_currentLayer->EvaluateScript(&objects);
  for (CDrawObj* obj : objects) obj->Refresh();
}

int FindSearchedRecord(const CMVDocument& doc, UStringView text, bool& byValue) {
  byValue = false;
  if (doc.m_recordCount <= 0) return 0;
  const UStringView config = doc.m_databaseFormat.m_config;
  const int mode = platform::Wtoi(Piece(config, 0, u'|'));
  // Only a record that exists is found: a number out of range, or a text
  // that is no number, finds none.
  if (mode == 0) return RecordNumber(text, doc.m_recordCount);
  // A mode the search does not know finds nothing.
  if (mode != 1) return 0;
  byValue = true;
  const UStringView name = Piece(config, 2, u'|');
  int column = -1;
  bool found = false;
  const UStringView fields = doc.m_databaseFormat.m_fields;
  for (std::size_t start = 0; start <= fields.size() && !found;) {
    std::size_t end = fields.find(u'\n', start);
    if (end == UStringView::npos) end = fields.size();
    const UStringView line = fields.substr(start, end - start);
    const std::size_t cr = line.find(u'\r');
    if (cr != UStringView::npos && line.substr(cr + 1) == name) {
      column = platform::Wtoi(line.substr(0, cr));
      found = true;
    }
    start = end + 1;
  }
  if (!found || column == -1) return 0;
  for (int record = 1; record <= doc.m_recordCount; ++record) {
    const UString value = doc.GetRecordFieldValue(record, name, column);
    if (value == text || platform::Trim(value) == text) return record;
  }
  return 0;
}

bool CMVDocument::SearchRecord(UStringView text) {
  // The search reads the data as a print would: a record written since the
  // last read is found, and the print prints the record found.
  RefreshBoundData();
  bool byValue = false;
  const int record = FindSearchedRecord(*this, text, byValue);
  // Not found leaves the current record (and how it was chosen) as it was.
  if (record == 0) return false;
  m_pageFormat.m_startrecord = record;
  m_recordChoice = RecordChoice();
  m_recordChoice.fromTemplate = false;
  if (byValue) {
    m_recordChoice.bySearch = true;
    m_recordChoice.searchText = UString(text);
  }
  RefreshRecordVariables();
  return true;
}

UString CMVDocument::ResolveRelativePath(UStringView path) const {
  UString root;
  GetPathRoot(path, root);
  if (RootExists(root)) return UString(path);
  std::size_t start = 0;
  while (path.size() - start > 1 && IsSlash(path[start])) ++start;
  const UStringView rest = path.substr(start);
  const UString base = GetDirectoryPart(m_path);
  return base.empty() ? UString(rest) : JoinPath(base, rest);
}
