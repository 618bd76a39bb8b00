// One worksheet read into memory as texts (the form a document's workbook
// connection keeps its records in), and the workbook kinds the record
// sources read.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/records/sheet_rows.h"
#include "platform/text/ustring.h"

struct SheetGrid {
  platform::UString name;
  // Row and column (from 1) of the used range's top-left cell; 0 when the
  // sheet holds no cell.
  int firstRow = 0;
  int firstColumn = 0;
  int columnCount = 0;
  // Every row of the used range, each with columnCount texts.
  std::vector<std::vector<platform::UString>> rows;
};

// Makes the grid of a sheet from its finished rows, whose texts are moved.
void MoveRowsToGrid(const platform::UString& name, SheetRowsBuilder& rows, SheetGrid& grid);

// Told how far a sheet's reading has come (`done` out of `total`, in a
// measure of the reader's own); returning false stops the reading, which
// then ends as if the sheet ended there.
using SheetProgress = std::function<bool(long long done, long long total)>;

// A workbook kind the record sources read: the sheet names in workbook
// order, and one sheet at a time.
class SheetWorkbook {
 public:
  virtual ~SheetWorkbook() = default;
  // The names of the worksheets, in workbook order.
  virtual const std::vector<platform::UString>& SheetNames() const = 0;
  // Reads the cells of the sheet at `index` (from 0) into `rows` and
  // finishes them; `progress` may be null. False with the reason in
  // `error`.
  virtual bool ReadSheet(std::size_t index, SheetRowsBuilder& rows, const SheetProgress* progress,
                         platform::UString& error) = 0;
};
