// The workbook record source.
#include "engine/records/sheet_record_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>

#include "engine/core/xml_helpers.h"
#include "engine/records/xls_workbook.h"
#include "engine/records/xlsx_workbook.h"
#include "engine/records/xlsx_writer.h"

using platform::UString;
using platform::UStringView;

namespace {

constexpr unsigned char kZipMagic[] = {'P', 'K', 3, 4};
// The signature of a compound document, the container of .xls workbooks.
constexpr unsigned char kCompoundMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The first bytes of a regular file; false when it is no regular file or
// cannot be read.
bool ReadHead(const std::string& path, unsigned char* head, std::size_t size) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t got = pread(fd, head, size, 0);
  ::close(fd);
  return got == static_cast<ssize_t>(size);
}

}  // namespace

std::unique_ptr<SheetWorkbook> OpenWorkbook(const std::string& path, UString& error) {
  unsigned char head[sizeof kCompoundMagic] = {};
  if (!ReadHead(path, head, sizeof head)) {
    error = u"the workbook \"" + platform::FromUtf8(path) + u"\" is missing, not a regular file or empty";
    return nullptr;
  }
  if (std::memcmp(head, kZipMagic, sizeof kZipMagic) == 0) {
    auto workbook = std::make_unique<XlsxWorkbook>();
    if (!workbook->Open(path, error)) return nullptr;
    return workbook;
  }
  if (std::memcmp(head, kCompoundMagic, sizeof kCompoundMagic) == 0) {
    auto workbook = std::make_unique<XlsWorkbook>();
    if (!workbook->Open(path, error)) return nullptr;
    return workbook;
  }
  error = u"the file \"" + platform::FromUtf8(path) + u"\" is no workbook this engine reads";
  return nullptr;
}

bool ReadWorkbookRows(const std::string& path, const UString& sheet, bool fallBack,
                      std::vector<UString>& names, UString& sheetRead, SheetRowsBuilder& rows,
                      const SheetProgress* progress, UString& error) {
  std::unique_ptr<SheetWorkbook> workbook = OpenWorkbook(path, error);
  if (workbook == nullptr) return false;
  const std::vector<UString>& all = workbook->SheetNames();
  std::size_t index = 0;
  if (!sheet.empty()) {
    const auto found = std::find(all.begin(), all.end(), sheet);
    if (found == all.end() && !fallBack) {
      error = u"the workbook has no sheet \"" + sheet + u"\"";
      return false;
    }
    index = found == all.end() ? 0 : static_cast<std::size_t>(found - all.begin());
  }
  if (!workbook->ReadSheet(index, rows, progress, error)) return false;
  names = all;
  sheetRead = all[index];
  return true;
}

bool ReadWorkbookSheet(const std::string& path, const UString& sheet, bool fallBack,
                       std::vector<UString>& names, SheetGrid& grid, UString& error) {
  SheetRowsBuilder rows;
  UString sheetRead;
  if (!ReadWorkbookRows(path, sheet, fallBack, names, sheetRead, rows, nullptr, error)) return false;
  MoveRowsToGrid(sheetRead, rows, grid);
  return true;
}

UString SheetColumnName(int number) {
  return platform::Format(u"字段 %d", number);
}

bool CMVExcelDatabase::ImportFile(UStringView fileName, CMVFieldTable* table, const RecordProgress* progress,
                                  int maxRows, int flags) {
  if (!StartFileOperation(fileName, flags)) return false;
  const UString name(fileName);
  try {
    const std::size_t header = m_firstLineNames ? 1 : 0;
    SheetRowsBuilder rows(maxRows >= 0 ? static_cast<std::size_t>(maxRows) + header
                                       : SheetRowsBuilder::kAllRows);
    // Progress is told while the sheet is read, which is the long part.
    RecordProgressReporter reporter(progress);
    const SheetProgress told = [&](long long done, long long total) {
      const std::size_t records = rows.RowCount() > header ? rows.RowCount() - header : 0;
      return reporter.Report(static_cast<int>(std::min<std::size_t>(records, INT_MAX)), done, total);
    };
    std::vector<UString> names;
    UString sheetRead;
    if (!ReadWorkbookRows(platform::ToUtf8(name), m_sheetName, true, names, sheetRead, rows, &told,
                          m_lastError))
      return false;
    std::vector<std::vector<CMVField>>& sheetRows = rows.Rows();
    CMVFieldTable records;
    for (int k = 0; k < rows.ColumnCount(); ++k) {
      CMVFieldName column;
      if (m_firstLineNames && !sheetRows.empty())
        column.name = sheetRows[0][static_cast<std::size_t>(k)].text;
      if (column.name.empty()) column.name = SheetColumnName(m_firstLineNames ? rows.FirstColumn() + k : k);
      records.AddColumn(column);
    }
    for (std::size_t r = header; r < sheetRows.size() && records.GetRowCount() < INT_MAX; ++r)
      records.AddRow()->fields.assign(std::make_move_iterator(sheetRows[r].begin()),
                                      std::make_move_iterator(sheetRows[r].end()));
    (table != nullptr ? *table : m_records).Swap(records);
    m_sheetNames = std::move(names);
    m_sheetName = sheetRead;
    m_fileName = name;
    return true;
  } catch (const std::bad_alloc&) {
    m_lastError = u"the workbook \"" + name + u"\" is too large to read";
    return false;
  }
}

bool CMVExcelDatabase::Export(UStringView fileName, const CMVFieldTable* table,
                              const RecordProgress* progress, const CMVDatabaseFieldList* mapping,
                              int flags) {
  if (!StartFileOperation(fileName, flags)) return false;
  const UString name(fileName);
  const CMVFieldTable& records = table != nullptr ? *table : m_records;
  try {
    XlsxWriter writer;
    if (!writer.Begin(platform::ToUtf8(name), m_sheetName, m_lastError)) return false;
    const long long columns =
        mapping != nullptr ? static_cast<long long>(mapping->size()) : records.GetColumnCount();
    long long row = 0;
    if (m_firstLineNames) {
      for (long long k = 0; k < columns; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        const UString& header = mapping != nullptr ? (*mapping)[at].target_name : records.columns[at].name;
        if (!writer.WriteText(row, k, header, m_lastError)) return false;
      }
      ++row;
    }
    RecordProgressReporter reporter(progress);
    const int count = records.GetRowCount();
    for (int r = 0; r < count; ++r, ++row) {
      const CMVFieldRow* record = records.GetRow(r);
      const long long width = mapping != nullptr ? columns : record->GetSize();
      for (long long k = 0; k < width; ++k) {
        const int source =
            mapping != nullptr ? (*mapping)[static_cast<std::size_t>(k)].source_column : static_cast<int>(k);
        const UString& given =
            mapping != nullptr ? (*mapping)[static_cast<std::size_t>(k)].default_text : UString();
        const bool inside = source >= 0 && source < record->GetSize();
        if (!given.empty()) {
          if (!writer.WriteText(row, k, given, m_lastError)) return false;
          continue;
        }
        if (!inside) continue;
        const CMVField& field = record->fields[static_cast<std::size_t>(source)];
        bool written = true;
        if (field.type == 1)
          written = writer.WriteNumber(row, k, field.integer, m_lastError);
        else if (field.type == 2)
          written = writer.WriteNumber(row, k, field.real, m_lastError);
        else if (field.type == 0 && !field.text.empty())
          written = writer.WriteText(row, k, field.text, m_lastError);
        if (!written) return false;
      }
      if (!reporter.Report(r + 1, r + 1, count)) {
        m_lastError = u"the export was stopped";
        return false;
      }
    }
    if (!writer.Finish(m_lastError)) return false;
    m_fileName = name;
    m_sheetName = writer.SheetName();
    return true;
  } catch (const std::bad_alloc&) {
    m_lastError = u"the records are too large to write";
    return false;
  }
}

bool CMVExcelDatabase::ReadDefinition(pugi::xml_node element) {
  ReadCommonAttributes(element);
  XmlReadStringAttr(element, "sheet", m_sheetName);
  return true;
}

bool CMVExcelDatabase::WriteDefinition(pugi::xml_document&, pugi::xml_node element) {
  XmlSetAttr(element, "filetype", u"Excel");
  XmlSetAttr(element, "filename", m_fileName);
  XmlSetAttr(element, "sheet", m_sheetName);
  WriteLineAttributes(element);
  return true;
}
