// Reading .xls workbooks (BIFF in a compound document) through libfreexl:
// numbers, texts and the dates and times of both date systems as the
// library gives them. The library does not read the results of formulas:
// formula cells of an .xls read as empty.
//
// The library does not survive every damaged file (a crafted string runs
// past its buffers), and the engine lives inside other people's programs:
// every read runs in a child process of its own that hands the sheet names
// or the cells over a pipe. A child that crashes, hangs past its time limit
// (the profile's [Data] XlsReadSeconds, 15 seconds by default) or sends more
// than a sheet can hold only fails the read.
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
  ~XlsWorkbook() override = default;
  XlsWorkbook(const XlsWorkbook&) = delete;
  XlsWorkbook& operator=(const XlsWorkbook&) = delete;

  // Opens the workbook and reads its sheet names; false with the reason.
  bool Open(const std::string& path, platform::UString& error);

  const std::vector<platform::UString>& SheetNames() const override;
  // Reads the sheet whole in the child; no progress is told on the way.
  bool ReadSheet(std::size_t index, SheetRowsBuilder& rows, const SheetProgress* progress,
                 platform::UString& error) override;

  // True when the child of the last read died of a signal or ended with a
  // code of its own (a crash or a sanitizer report), rather than refusing
  // the file: a fault of the reader, which the fuzz target reports.
  bool ChildEndedAbnormally() const { return m_childAbnormal; }

 private:
  std::string m_path;
  bool m_childAbnormal = false;
  std::vector<platform::UString> m_sheetNames;
};
