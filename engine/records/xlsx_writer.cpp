// The .xlsx writer on libxlsxwriter.
#include "engine/records/xlsx_writer.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "engine/records/workbook_library.h"

using platform::UString;

namespace {

// Rows and columns are counted from 0 here, so the last row that fits is 1048575 and the last
// column 16383.
constexpr long long kRowLimit = 1048576;
constexpr long long kColumnLimit = 16384;

// The library's calls once its module is loaded: a workbook is begun only
// then.
const XlsxWriterCalls& Writer() {
  return WorkbookLibrary()->writer;
}

// The reason of a library error.
UString LibraryError(lxw_error code) {
  return platform::FromUtf8(Writer().strerror(code));
}

}  // namespace

// An unfinished workbook is closed to release the library's resources, and its temporary file is
// deleted, so the target file is left as it was.
XlsxWriter::~XlsxWriter() {
  if (m_workbook != nullptr) {
    Writer().close(m_workbook);
    std::remove(m_temp.c_str());
  }
}

bool XlsxWriter::Begin(const std::string& path, const UString& sheet, UString& error) {
  std::string unloaded;
  if (WorkbookLibrary(&unloaded) == nullptr) {
    error = u"no .xlsx workbook can be written: " + platform::FromUtf8(unloaded);
    return false;
  }
  // The process id and the counter give each writer its own temporary file, e.g.
  // "out.xlsx.tmp-4321-0" and then "-1", within one process and across processes.
  static std::atomic<unsigned> counter{0};
  m_target = path;
  m_temp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  lxw_workbook_options options = {};
  // The library's constant-memory mode writes each row out as the next one begins, so cells are
  // expected row by row in order.
  options.constant_memory = LXW_TRUE;
  m_workbook = Writer().new_opt(m_temp.c_str(), &options);
  if (m_workbook == nullptr) {
    error = u"the workbook cannot be started";
    return false;
  }
  const std::string name = platform::ToUtf8(sheet);
  // An empty name is not checked: the library then gives the sheet its own default name.
  if (!sheet.empty()) {
    const lxw_error valid = Writer().validate_sheet_name(m_workbook, name.c_str());
    if (valid != LXW_NO_ERROR) {
      error = u"the sheet name \"" + sheet + u"\" cannot be used: " + LibraryError(valid);
      return false;
    }
  }
  m_worksheet = Writer().add_worksheet(m_workbook, sheet.empty() ? nullptr : name.c_str());
  if (m_worksheet == nullptr) {
    error = u"the sheet cannot be added";
    return false;
  }
  // The name is read back from the worksheet, so it is the name the library chose, default
  // included.
  m_sheetName = platform::FromUtf8(m_worksheet->name != nullptr ? m_worksheet->name : "");
  return true;
}

bool XlsxWriter::CheckCell(long long row, long long column, UString& error) const {
  if (m_worksheet == nullptr) {
    error = u"no workbook is being written";
    return false;
  }
  // Row 1048576 or column 16384 fails here before any library call.
  if (row < 0 || row >= kRowLimit || column < 0 || column >= kColumnLimit) {
    error = u"the records do not fit into one sheet";
    return false;
  }
  return true;
}

bool XlsxWriter::WriteText(long long row, long long column, platform::UStringView text, UString& error) {
  if (!CheckCell(row, column, error)) return false;
  // The library takes UTF-8; a null format writes the cell with the default format.
  const std::string bytes = platform::ToUtf8(text);
  const lxw_error written = Writer().write_string(m_worksheet, static_cast<lxw_row_t>(row),
                                                  static_cast<lxw_col_t>(column), bytes.c_str(), nullptr);
  if (written == LXW_NO_ERROR) return true;
  error = u"a value cannot be written: " + LibraryError(written);
  return false;
}

bool XlsxWriter::WriteNumber(long long row, long long column, double value, UString& error) {
  if (!CheckCell(row, column, error)) return false;
  const lxw_error written = Writer().write_number(m_worksheet, static_cast<lxw_row_t>(row),
                                                  static_cast<lxw_col_t>(column), value, nullptr);
  if (written == LXW_NO_ERROR) return true;
  error = u"a value cannot be written: " + LibraryError(written);
  return false;
}

bool XlsxWriter::Finish(UString& error) {
  if (m_workbook == nullptr) {
    error = u"no workbook is being written";
    return false;
  }
  const lxw_error closed = Writer().close(m_workbook);
  // The pointers are cleared before the rename, so the destructor neither closes the workbook
  // again nor deletes a file that has already been moved.
  m_workbook = nullptr;
  m_worksheet = nullptr;
  // The file is written under its temporary name and renamed only after a successful close, so a
  // failed write never replaces an existing target. The library's reason is added only when the
  // close itself failed.
  if (closed != LXW_NO_ERROR || std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    std::remove(m_temp.c_str());
    error = u"the workbook \"" + platform::FromUtf8(m_target) + u"\" cannot be written" +
            (closed != LXW_NO_ERROR ? u": " + LibraryError(closed) : UString());
    return false;
  }
  return true;
}
