// Reading .xls workbooks (BIFF in a compound document) through libfreexl:
// numbers, texts and the dates and times of both date systems as the
// library gives them. The library does not read the results of formulas:
// formula cells of an .xls read as empty.
//
// The library does not survive every damaged file (a crafted string runs
// past its buffers), and the engine lives inside other people's programs:
// every read runs in a child process of its own that hands the sheet names
// or the cells over a pipe. A child that crashes, hangs past its time limit
// or sends more than a sheet can hold only fails the read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/records/sheet_grid.h"

class XlsWorkbook : public SheetWorkbook {
 public:
  // The largest .xls file read.
  static constexpr long long kMaxFileBytes = 256LL << 20;
  // The longest a child may take for one read.
  static constexpr int kChildSeconds = 60;

  XlsWorkbook() = default;
  ~XlsWorkbook() override = default;
  XlsWorkbook(const XlsWorkbook&) = delete;
  XlsWorkbook& operator=(const XlsWorkbook&) = delete;

  // Opens the workbook and reads its sheet names; false with the reason.
  bool Open(const std::string& path, platform::UString& error);

  const std::vector<platform::UString>& SheetNames() const override;
  // Reads the sheet whole in the child; no progress is told on the way.
  bool ReadSheet(std::size_t index, SheetRowsBuilder& rows, const SheetProgress* progress,
                 platform::UString& error) override;

 private:
  std::string m_path;
  std::vector<platform::UString> m_sheetNames;
};
