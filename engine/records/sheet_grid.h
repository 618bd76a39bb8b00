// One worksheet read into memory: its name and the texts of its used range.
#pragma once

#include <cstddef>
#include <vector>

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

// The most cells a sheet's used range may span: a workbook whose cells lie
// far apart (one at A1, one at XFD1048576) would otherwise ask for billions
// of empty texts.
inline constexpr std::size_t kMaxSheetCells = 4u << 20;

// One cell of a sheet that holds a value; row and column from 1.
struct SheetCell {
  long long row;
  long long column;
  platform::UString text;
};

// Makes the grid of a sheet from its cells: the used range is the smallest
// rectangle holding them all. False with the reason when it would span more
// than kMaxSheetCells cells. The cells' texts are moved into the grid.
bool BuildSheetGrid(const platform::UString& name, std::vector<SheetCell>& cells, SheetGrid& grid,
                    platform::UString& error);

// A workbook kind the record sources read: the sheet names in workbook
// order, and one sheet at a time.
class SheetWorkbook {
 public:
  virtual ~SheetWorkbook() = default;
  // The names of the worksheets, in workbook order.
  virtual const std::vector<platform::UString>& SheetNames() const = 0;
  // Reads the sheet at `index` (from 0); false with the reason in `error`.
  virtual bool ReadSheet(std::size_t index, SheetGrid& grid, platform::UString& error) = 0;
};
