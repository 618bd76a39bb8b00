// The record source of workbooks: one worksheet of an .xlsx or .xls file
// read into a record set, read natively (no office program is driven).
#pragma once

#include <memory>
#include <string>

#include "engine/records/record_source.h"
#include "engine/records/sheet_grid.h"

// Opens a workbook file by its content (a zip archive is .xlsx, a compound
// document .xls); null with the reason when it is neither or is damaged.
std::unique_ptr<SheetWorkbook> OpenWorkbook(const std::string& path, platform::UString& error);

// Reads one sheet of a workbook file into `rows`: the one named `sheet`
// (exact comparison) or, when `sheet` is empty or `fallBack` is set and no
// sheet has that name, the first. The sheet names go into `names`, the name
// of the sheet read into `sheetRead`; `progress` may be null. False with
// the reason.
bool ReadWorkbookRows(const std::string& path, const platform::UString& sheet, bool fallBack,
                      std::vector<platform::UString>& names, platform::UString& sheetRead,
                      SheetRowsBuilder& rows, const SheetProgress* progress, platform::UString& error);
// ReadWorkbookRows into a grid of texts.
bool ReadWorkbookSheet(const std::string& path, const platform::UString& sheet, bool fallBack,
                       std::vector<platform::UString>& names, SheetGrid& grid, platform::UString& error);

// The name of a column without a header text: "字段 %d" with `number`.
platform::UString SheetColumnName(int number);

class CMVExcelDatabase : public CMVDatabase {
 public:
  CMVExcelDatabase() { m_kind = kSheet; }

  // Reads the sheet named by the sheet name (the first when it is empty or
  // not in the workbook) into the table (the source's own when null): with
  // first line holds names, the used range's first row names the columns
  // (an empty cell gives "字段 n" with its column's number in the sheet)
  // and the following rows are the records; otherwise every row is a
  // record and the columns are "字段 0", "字段 1", ... Progress is told
  // while the sheet is read; a stop keeps the records read so far. A
  // failure leaves the table, the file name, the sheet name and the sheet
  // names as they were.
  bool ImportFile(platform::UStringView fileName, CMVFieldTable* table, const RecordProgress* progress,
                  int maxRows, int flags) override;
  // Writes the records into a new workbook of one sheet (named by the sheet
  // name, or the library's default name when it is empty): a header row of
  // the column names (or the mapping's target names) when first line holds
  // names, then one row per record. Text values are written as text, so
  // codes keep their leading zeros and every digit; integer and real
  // fields as numbers. The file replaces the named one only when complete:
  // a failure or a stop keeps the old file, the file name and the sheet
  // name.
  bool Export(platform::UStringView fileName, const CMVFieldTable* table, const RecordProgress* progress,
              const CMVDatabaseFieldList* mapping, int flags) override;
  // "filename", "sheet", "startline", "firstlfname".
  bool ReadDefinition(pugi::xml_node element) override;
  bool WriteDefinition(pugi::xml_document& document, pugi::xml_node element) override;
};
