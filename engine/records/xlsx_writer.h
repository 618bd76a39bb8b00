// Writing a one-sheet .xlsx workbook (libxlsxwriter, rows streamed to the
// file as they are written). The workbook goes into a new file beside the
// target that replaces it only when the whole workbook was written, so a
// failed or stopped export keeps the old file.
#pragma once

#include <string>

#include "platform/text/ustring.h"

struct lxw_workbook;
struct lxw_worksheet;

class XlsxWriter {
 public:
  XlsxWriter() = default;
  // Abandons an unfinished workbook: its file is removed.
  ~XlsxWriter();
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Starts the workbook for `path` with one sheet named `sheet` (the
  // library's default name when empty); false with the reason (a sheet
  // name the format does not allow, a folder that cannot be written).
  bool Begin(const std::string& path, const platform::UString& sheet, platform::UString& error);
  // Writes a text (kept as text: leading zeros and long digit codes stay)
  // or a number into a cell (row and column from 0); false with the reason
  // (a cell beyond the sheet, a text too long for a cell).
  bool WriteText(long long row, long long column, platform::UStringView text, platform::UString& error);
  bool WriteNumber(long long row, long long column, double value, platform::UString& error);
  // Finishes the workbook and puts it in place of the target; false with
  // the reason (the old file then stays).
  bool Finish(platform::UString& error);
  // The name the sheet was given.
  const platform::UString& SheetName() const { return m_sheetName; }

 private:
  // Checks a cell position; false with the reason when outside the sheet.
  bool CheckCell(long long row, long long column, platform::UString& error) const;

  lxw_workbook* m_workbook = nullptr;
  lxw_worksheet* m_worksheet = nullptr;
  std::string m_target;
  std::string m_temp;
  platform::UString m_sheetName;
};
