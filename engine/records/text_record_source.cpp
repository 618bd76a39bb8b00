// The delimited text record source: import, export and its definition.
#include "engine/records/text_record_source.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>

#include "engine/core/text_codecs.h"
#include "engine/core/xml_helpers.h"
#include "engine/data/data_size_limits.h"
#include "engine/data/text_data_file.h"
#include "platform/base/file_descriptor.h"
#include "platform/text/codepage.h"

using platform::UString;
using platform::UStringView;

namespace {

// Text in the ANSI code page; false when a character has no place in it
// (the converter would write "?").
bool TextToAnsi(const UString& text, std::string& bytes) {
  bool ascii = true;
  for (const char16_t c : text) ascii = ascii && c < 0x80;
  if (ascii) {
    bytes.assign(text.begin(), text.end());
    return true;
  }
  bytes = platform::WideToAnsi(text);
  return platform::AnsiToWide(bytes) == text;
}

// The two bytes of a UTF-16 unit, low one first.
constexpr unsigned kLowByte = 0xFF;
constexpr unsigned kByteBits = 8;

// A text field of the record set.
CMVField TextField(UStringView text) {
  CMVField field;
  field.type = 0;
  field.text = text;
  return field;
}

// A machine word of bytes, and the bit of each that marks a byte outside
// ASCII.
constexpr std::size_t kWordBytes = 8;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether every byte is ASCII; looked at a word at a time, as nearly every
// field of a data file is.
bool IsAscii(const unsigned char* bytes, std::size_t size) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + kWordBytes <= size; i += kWordBytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, kWordBytes);
    seen |= word;
  }
  // The last few bytes one by one: copying them into a word would cost a
  // call and a stalled load.
  for (; i < size; ++i) seen |= bytes[i];
  return (seen & kHighBits) == 0;
}

// How the bytes of a field are text: UTF-8 (checked already, as the whole
// of a file without a mark is when its encoding is found, or still to be
// checked), or the ANSI code page.
enum class FieldBytes { kUtf8, kUtf8Unchecked, kAnsi };

FieldBytes FieldBytesOf(TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8Mark) return FieldBytes::kUtf8Unchecked;
  return ReadsAsUtf8(encoding) ? FieldBytes::kUtf8 : FieldBytes::kAnsi;
}

// Whether a character is a control character that no text value holds: a
// line's tab and line breaks (inside a quoted field) are text, the other
// C0 controls, DEL and the C1 controls are not. Such bytes are no data: in
// a label they would reach the printer as commands.
constexpr bool IsControl(char32_t c) {
  constexpr char32_t kSpace = 0x20;
  constexpr char32_t kDelete = 0x7F;
  constexpr char32_t kLastC1 = 0x9F;
  return (c < kSpace && c != '\t' && c != '\n' && c != '\r') || (c >= kDelete && c <= kLastC1);
}

// The character the code page converter puts for bytes that are no
// character of it; no character of the ANSI code pages converts to it.
constexpr char16_t kReplacementCharacter = 0xFFFD;

// Sets a field to the text of bytes of UTF-8 or of the ANSI code page, in
// place; false when they are no text: a control character (IsControl), or
// bytes that are no character of the encoding. Plain ASCII, which most
// fields are, is widened directly into the field's own text (inside the
// field when short): no copy between, no allocation.
bool SetFieldText(CMVField& field, const DelimitedField& bytes, FieldBytes kind) {
  field.type = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.bytes);
  if (!IsAscii(in, bytes.size)) {
    const std::string_view text(bytes.bytes, bytes.size);
    if (kind == FieldBytes::kUtf8Unchecked) {
      Utf8Check check;
      if (!check.Feed(in, bytes.size) || !check.Complete()) return false;
    }
    field.text = kind == FieldBytes::kAnsi ? platform::AnsiToWide(text) : platform::FromUtf8(text);
    for (const char16_t unit : field.text.view()) {
      if (IsControl(unit) || (kind == FieldBytes::kAnsi && unit == kReplacementCharacter)) return false;
    }
    return true;
  }
  // A loop without exits, which the compiler turns into vector widening.
  char16_t* units = field.text.Overwrite(bytes.size);
  bool control = false;
  for (std::size_t i = 0; i < bytes.size; ++i) {
    units[i] = in[i];
    control |= IsControl(in[i]);
  }
  return !control;
}

// What a record of these fields takes held in the table apart from the
// text of its long fields: its row and its fields, both in the table's
// blocks.
std::size_t HeldBytes(const std::vector<DelimitedField>& fields) {
  return sizeof(CMVFieldRow) + fields.size() * sizeof(CMVField);
}

// The bytes `records` rows of `rowBytes` each take, but no more than the
// records of one file may take.
std::size_t RowBytesFor(long long records, std::size_t rowBytes, const DataSizeLimits& limits) {
  const std::size_t most = limits.fileBytes / std::max<std::size_t>(rowBytes, 1);
  return std::min(static_cast<std::size_t>(records), most) * rowBytes;
}

// Appends a row of the fields read; false when a field is no text.
bool AddFields(CMVFieldRow& row, const std::vector<DelimitedField>& fields, FieldBytes kind) {
  row.fields.resize(fields.size());
  bool text = true;
  for (std::size_t k = 0; k < fields.size(); ++k) text &= SetFieldText(row.fields[k], fields[k], kind);
  return text;
}

// Whether the reading ended well; false with the reason (empty when the
// file cannot be read).
bool ReadSucceeded(DelimitedReader::Result result, UString& error) {
  switch (result) {
    case DelimitedReader::Result::kTooLong:
      error = u"a record of the data file is too long";
      return false;
    case DelimitedReader::Result::kOpenQuote:
      error = u"a quote of the data file has no closing quote before the end of the file";
      return false;
    case DelimitedReader::Result::kReadError:
      return false;
    case DelimitedReader::Result::kRecord:
    case DelimitedReader::Result::kEnd:
      break;
  }
  return true;
}

// Why a reading that did not succeed failed.
CMVTextDatabase::ImportFailure FailureOf(DelimitedReader::Result result) {
  return result == DelimitedReader::Result::kOpenQuote ? CMVTextDatabase::ImportFailure::kOpenQuote
                                                       : CMVTextDatabase::ImportFailure::kOther;
}

// The encoding's name, as a reason gives it.
UString EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be:
      return u"UTF-16";
    case TextEncoding::kAnsi:
      return u"the code page " + platform::FromUtf8(platform::AnsiCodePage());
    default:
      return u"UTF-8";
  }
}

}  // namespace

DelimitedFormat CMVTextDatabase::Format(TextEncoding encoding) const {
  DelimitedFormat format;
  format.mode = m_fieldMode;
  format.separator = static_cast<unsigned char>(m_separator);
  // No byte of a UTF-8 character beyond ASCII is below 0x80: none is taken
  // for a separator or a quote.
  format.leadBytes = ReadsAsUtf8(encoding) ? LeadBytes::kNone : LeadBytesOf(platform::AnsiCodePage());
  return format;
}

bool CMVTextDatabase::ImportFile(UStringView fileName, CMVFieldTable* table, const RecordProgress* progress,
                                 int maxRows, int flags) {
  m_importFailure = ImportFailure::kOther;
  if (!StartFileOperation(fileName, flags)) return false;
  const UString name(fileName);
  struct stat st {};
  if (stat(platform::ToUtf8(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // A device or a pipe would never end or never answer.
    m_lastError = u"the data file \"" + name + u"\" is missing or not a regular file";
    return false;
  }
  if (!CheckDataFileSize(platform::ToUtf8(name), name, ConfiguredDataSizeLimits(), m_lastError)) return false;
  const platform::FileDescriptor fd(::open(platform::ToUtf8(name).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat opened {};
  if (!fd.valid() || fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    m_lastError = u"the data file \"" + name + u"\" cannot be opened";
    return false;
  }
  // The records are split as bytes: UTF-16 text is read as UTF-8 made of
  // it, and a UTF-8 mark is skipped.
  const TextEncoding encoding = DetectTextEncoding(fd.get());
  platform::FileDescriptor widened;
  int readFd = fd.get();
  if (encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be) {
    widened.reset(Utf16FileAsUtf8(fd.get(), encoding == TextEncoding::kUtf16Be));
    readFd = widened.get();
  } else if (lseek(readFd, static_cast<off_t>(MarkBytes(encoding)), SEEK_SET) < 0) {
    readFd = -1;
  }
  if (readFd < 0) {
    m_lastError = u"the data file \"" + name + u"\" cannot be read";
    return false;
  }
  try {
    CMVFieldTable records;
    if (!ReadRecords(readFd, encoding, records, progress, maxRows)) {
      m_lastError = m_lastError.empty() ? u"the data file \"" + name + u"\" cannot be read" : m_lastError;
      return false;
    }
    CMVFieldTable& target = table != nullptr ? *table : m_records;
    target.Swap(records);
  } catch (const std::bad_alloc&) {
    m_lastError = u"the data file \"" + name + u"\" is too large to read";
    return false;
  }
  m_fileName = name;
  m_encoding = encoding;
  m_importFailure = ImportFailure::kNone;
  return true;
}

bool CMVTextDatabase::ReadRecords(int fd, TextEncoding encoding, CMVFieldTable& table,
                                  const RecordProgress* progress, int maxRows) {
  const FieldBytes kind = FieldBytesOf(encoding);
  DelimitedReader reader(fd, Format(encoding), kMaxRecordBytes);
  for (int i = 0; i < m_startLine; ++i) {
    if (!reader.SkipLine(kMaxRecordBytes)) break;
  }
  // A blank line is no record. An empty file still gives a first line: an
  // empty one.
  DelimitedReader::Result result = reader.Next();
  while (result == DelimitedReader::Result::kRecord && reader.BlankLine()) result = reader.Next();
  if (!ReadSucceeded(result, m_lastError)) {
    m_importFailure = FailureOf(result);
    return false;
  }
  const std::vector<DelimitedField>& fields = reader.Fields();
  // The record read last (from 1, after the lines skipped): no text, or a
  // quote opened and never closed, fails the import there.
  int record = 1;
  const auto readable = [&](bool text) {
    if (!text) {
      m_importFailure = ImportFailure::kNotText;
      m_lastError = platform::Format(u"record %d of the data file holds bytes that are no text in %s", record,
                                     EncodingName(encoding).c_str());
      return false;
    }
    if (m_fieldMode == kSeparatorOnly &&
        std::any_of(fields.begin(), fields.end(), [](const DelimitedField& f) {
          return OpensUnclosedQuote(std::string_view(f.bytes, f.size));
        })) {
      m_importFailure = ImportFailure::kOpenQuote;
      m_lastError = platform::Format(u"record %d of the data file opens a quote it never closes", record);
      return false;
    }
    return true;
  };
  const DataSizeLimits limits = ConfiguredDataSizeLimits();
  RecordMemoryBudget budget(limits);
  const auto fits = [&] {
    if (budget.Take(HeldBytes(fields))) return true;
    m_lastError = limits.RecordsTooLarge(u"the data file");
    return false;
  };
  if (!fits()) return false;
  CMVFieldRow first;
  if (!readable(AddFields(first, fields, kind))) return false;
  for (std::size_t k = 0; k < first.fields.size(); ++k) {
    CMVFieldName column;
    column.name =
        m_firstLineNames ? first.fields[k].text.str() : platform::Format(u"字段%d", static_cast<int>(k + 1));
    table.AddColumn(column);
  }
  struct stat st {};
  const long long length = fstat(fd, &st) == 0 ? st.st_size : 0;
  if (!m_firstLineNames) *table.AddRow() = std::move(first);

  RecordProgressReporter reporter(progress);
  int lines = 0;
  long long before = reader.Position();
  while ((maxRows < 0 || table.GetRowCount() < maxRows) && table.GetRowCount() < INT_MAX) {
    result = reader.Next();
    if (result != DelimitedReader::Result::kRecord) break;
    if (reader.BlankLine()) continue;
    ++lines;
    record = lines + 1;
    if (!reporter.Report(lines, reader.Position(), length)) break;
    if (!fits()) return false;
    if (lines == 1) {
      // The rows of a file are alike: as many as the first one's bytes go
      // into the rest of the file are made room for in one block.
      const long long recordBytes = std::max(1LL, reader.Position() - before);
      const long long left = std::max(0LL, length - before);
      table.ReserveRowBytes(RowBytesFor(left / recordBytes + 1, HeldBytes(fields), limits));
    }
    if (!readable(AddFields(*table.AddRow(), fields, kind))) return false;
  }
  if (!ReadSucceeded(result, m_lastError)) {
    m_importFailure = FailureOf(result);
    return false;
  }
  return true;
}

bool CMVTextDatabase::Export(UStringView fileName, const CMVFieldTable* table, const RecordProgress* progress,
                             const CMVDatabaseFieldList* mapping, int flags) {
  if (!StartFileOperation(fileName, flags)) return false;
  const UString name(fileName);
  CTextDataFile file;
  file.SetFileName(name);
  // The mark of the encoding, where it has one; UTF-16 is written
  // little-endian.
  const bool utf16 = m_encoding == TextEncoding::kUtf16Le || m_encoding == TextEncoding::kUtf16Be;
  file.SetCodePage(m_encoding == TextEncoding::kUtf8Mark ? kCodePageUtf8
                   : utf16                               ? CTextDataFile::kUtf16Le
                                                         : 0);
  if (!file.OpenWrite()) {
    m_lastError = u"the data file \"" + name + u"\" cannot be created";
    return false;
  }
  bool written = false;
  try {
    written = WriteRecords(file, table != nullptr ? *table : m_records, progress, mapping);
  } catch (const std::bad_alloc&) {
    m_lastError = u"the records are too large to write";
  }
  if (!written) {
    file.Abandon();
    return false;
  }
  if (!file.Close()) {
    m_lastError = u"the data file \"" + name + u"\" cannot be written";
    return false;
  }
  m_fileName = name;
  return true;
}

bool CMVTextDatabase::BuildLine(const std::vector<const CMVField*>& fields,
                                const std::vector<UString>& defaults, std::string& line) {
  std::vector<DelimitedValue> values(fields.size());
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const CMVField* field = fields[k];
    const UString& given = k < defaults.size() ? defaults[k] : UString();
    const UString value = !given.empty() ? given : field != nullptr ? field->GetValueText() : UString();
    values[k].text = field != nullptr && field->type == 0;
    if (ReadsAsUtf8(m_encoding)) {
      values[k].bytes = platform::ToUtf8(value);
    } else if (!TextToAnsi(value, values[k].bytes)) {
      m_lastError = u"the value \"" + value + u"\" cannot be written in the code page " +
                    platform::FromUtf8(platform::AnsiCodePage());
      return false;
    }
  }
  if (!BuildDelimitedLine(values, Format(m_encoding), line)) {
    m_lastError =
        u"a value holds the separator or a line break, or begins with a quote it does not close, which only "
        u"the mode with quotes can write";
    return false;
  }
  line += "\r\n";
  if (m_encoding == TextEncoding::kUtf16Le || m_encoding == TextEncoding::kUtf16Be) {
    const UString text = platform::FromUtf8(line);
    line.clear();
    for (const char16_t unit : text) {
      line.push_back(static_cast<char>(unit & kLowByte));
      line.push_back(static_cast<char>(unit >> kByteBits));
    }
  }
  return true;
}

bool CMVTextDatabase::WriteRecords(CTextDataFile& file, const CMVFieldTable& table,
                                   const RecordProgress* progress, const CMVDatabaseFieldList* mapping) {
  std::vector<const CMVField*> fields;
  std::vector<UString> defaults;
  if (mapping != nullptr) {
    for (const CMVDatabaseField& entry : *mapping) defaults.push_back(entry.default_text);
  }
  // The fields of one line: through the mapping, or the row's own.
  const auto gather = [&](const auto& row) {
    fields.clear();
    if (mapping == nullptr) {
      for (const CMVField& field : row) fields.push_back(&field);
      return;
    }
    for (const CMVDatabaseField& entry : *mapping) {
      const bool inside =
          entry.source_column >= 0 && static_cast<std::size_t>(entry.source_column) < row.size();
      fields.push_back(inside ? &row[static_cast<std::size_t>(entry.source_column)] : nullptr);
    }
  };
  std::string line;
  if (m_firstLineNames) {
    std::vector<CMVField> names;
    for (const CMVFieldName& column : table.columns) names.push_back(TextField(column.name));
    gather(names);
    if (!BuildLine(fields, defaults, line) || !file.WriteRaw(line.data(), line.size())) return false;
  }
  RecordProgressReporter reporter(progress);
  const int count = table.GetRowCount();
  for (int r = 0; r < count; ++r) {
    const CMVFieldRow* row = table.GetRow(r);
    gather(row->fields);
    if (!BuildLine(fields, defaults, line)) return false;
    if (!file.WriteRaw(line.data(), line.size())) {
      m_lastError = u"the data file \"" + file.FileName() + u"\" cannot be written";
      return false;
    }
    if (!reporter.Report(r + 1, r + 1, count)) {
      m_lastError = u"the export was stopped";
      return false;
    }
  }
  return true;
}

bool CMVTextDatabase::ReadDefinition(pugi::xml_node element) {
  ReadCommonAttributes(element);
  int value = 0;
  if (XmlReadIntAttr(element, "fieldtype", value)) m_fieldMode = value;
  if (XmlReadIntAttr(element, "comparechar", value)) m_separator = value;
  return true;
}

bool CMVTextDatabase::WriteDefinition(pugi::xml_document&, pugi::xml_node element) {
  XmlSetAttr(element, "filetype", u"Text");
  XmlSetAttr(element, "filename", m_fileName);
  XmlSetIntAttr(element, "fieldtype", m_fieldMode);
  XmlSetIntAttr(element, "comparechar", m_separator);
  WriteLineAttributes(element);
  return true;
}
