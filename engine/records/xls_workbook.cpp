// The .xls reader on libfreexl.
#include "engine/records/xls_workbook.h"

#include <freexl.h>
#include <sys/stat.h>

#include <new>

#include "engine/records/sheet_cell_text.h"

using platform::UString;

XlsWorkbook::~XlsWorkbook() {
  if (m_handle != nullptr) freexl_close(m_handle);
}

bool XlsWorkbook::Open(const std::string& path, UString& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
    error = u"the workbook \"" + platform::FromUtf8(path) + u"\" is missing, not a regular file or too large";
    return false;
  }
  if (freexl_open(path.c_str(), &m_handle) != FREEXL_OK) {
    if (m_handle != nullptr) freexl_close(m_handle);
    m_handle = nullptr;
    error = u"the workbook \"" + platform::FromUtf8(path) + u"\" cannot be read as an .xls file";
    return false;
  }
  unsigned int count = 0;
  if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
    error = u"the workbook has no worksheet";
    return false;
  }
  for (unsigned int i = 0; i < count; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK) {
      error = u"the workbook's sheet names cannot be read";
      return false;
    }
    m_sheetNames.push_back(platform::FromUtf8(name != nullptr ? name : ""));
  }
  return true;
}

const std::vector<UString>& XlsWorkbook::SheetNames() const {
  return m_sheetNames;
}

bool XlsWorkbook::ReadSheet(std::size_t index, SheetGrid& grid, UString& error) {
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (m_handle == nullptr || index >= m_sheetNames.size() ||
      freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
      freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) {
    error = u"the sheet cannot be read";
    return false;
  }
  if (columns > 0 && rows > kMaxSheetCells / columns) {
    error = u"the sheet is too large";
    return false;
  }
  try {
    std::vector<SheetCell> cells;
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK) {
          error = u"a cell of the sheet cannot be read";
          return false;
        }
        UString text;
        switch (value.type) {
          case FREEXL_CELL_INT:
            text = platform::Format(u"%d", value.value.int_value);
            break;
          case FREEXL_CELL_DOUBLE:
            text = NumberText(value.value.double_value);
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            text = platform::FromUtf8(value.value.text_value != nullptr ? value.value.text_value : "");
            break;
          default:
            break;
        }
        if (!text.empty())
          cells.push_back(SheetCell{static_cast<long long>(r) + 1, c + 1LL, std::move(text)});
      }
    }
    return BuildSheetGrid(m_sheetNames[index], cells, grid, error);
  } catch (const std::bad_alloc&) {
    error = u"the sheet is too large to read";
    return false;
  }
}
