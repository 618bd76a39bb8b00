// Reading .xlsx workbooks: a zip archive of XML parts. The shared strings,
// inline strings, cached formula values, the number formats that make dates
// and times, the 1900 and 1904 date systems and a used range that starts
// anywhere are understood.
//
// Hostile files fail with a reason and bounded memory: every part read is
// limited in its inflated size (a zip bomb stops at the limit, whatever its
// header claims), a shared-string index out of range or a cell reference
// beyond the sheet's limits is an error, the declared dimension is never
// trusted, and the XML parser expands no entities of a document type.
//
// The shared strings and the sheets are read as streams of XML events: a
// sheet's cells go straight into rows of record fields, and the shared
// strings are kept once, all in one block of text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/records/sheet_grid.h"
#include "engine/records/xlsx_sheet_events.h"

class XlsxWorkbook : public SheetWorkbook {
 public:
  // The largest inflated size of one part of the archive.
  static constexpr std::size_t kMaxPartBytes = 128u << 20;

  XlsxWorkbook();
  ~XlsxWorkbook() override;
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

  // Opens the workbook file and reads its sheet list, styles and shared
  // strings; false with the reason.
  bool Open(const std::string& path, platform::UString& error);
  // Opens a workbook held in memory (the bytes must outlive the workbook).
  bool OpenBytes(const void* bytes, std::size_t size, platform::UString& error);

  const std::vector<platform::UString>& SheetNames() const override;
  bool ReadSheet(std::size_t index, SheetRowsBuilder& rows, const SheetProgress* progress,
                 platform::UString& error) override;

 private:
  struct Archive;

  // Starts a new archive on the workbook libraries; false with the reason
  // when their module cannot be loaded.
  bool StartArchive(platform::UString& error);
  bool ReadParts(platform::UString& error);
  // Reads the number kinds of the cell formats; a workbook without styles
  // has none.
  bool ReadStyles(platform::UString& error);
  // Reads the shared strings, when the workbook has them.
  bool ReadSharedStrings(platform::UString& error);

  std::unique_ptr<Archive> m_archive;
  std::vector<platform::UString> m_sheetNames;
  // The archive path of each sheet's part, in workbook order.
  std::vector<std::string> m_sheetParts;
  XlsxSharedStrings m_sharedStrings;
  // How much text a cell and a sheet may hold, from the user's profile.
  DataSizeLimits m_limits = ConfiguredDataSizeLimits();
  // The number kind of each cell format (index = style "s" of a cell).
  std::vector<int> m_styleKinds;
  bool m_system1904 = false;
};
