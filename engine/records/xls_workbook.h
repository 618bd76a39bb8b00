// Reading .xls workbooks (BIFF in a compound document) through libfreexl:
// numbers, texts and the dates and times of both date systems as the
// library gives them. The library does not read the results of formulas:
// formula cells of an .xls read as empty. A file larger than any sheet of the format can fill is
// refused before the library reads it, and a sheet whose declared size
// would span more than kMaxSheetCells cells is refused before its cells are
// asked for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/records/sheet_grid.h"

class XlsWorkbook : public SheetWorkbook {
 public:
  // The largest .xls file read.
  static constexpr long long kMaxFileBytes = 256LL << 20;

  XlsWorkbook() = default;
  ~XlsWorkbook() override;
  XlsWorkbook(const XlsWorkbook&) = delete;
  XlsWorkbook& operator=(const XlsWorkbook&) = delete;

  // Opens the workbook and reads its sheet names; false with the reason.
  bool Open(const std::string& path, platform::UString& error);

  const std::vector<platform::UString>& SheetNames() const override;
  bool ReadSheet(std::size_t index, SheetGrid& grid, platform::UString& error) override;

 private:
  const void* m_handle = nullptr;
  std::vector<platform::UString> m_sheetNames;
};
