// The used range of a sheet from its cells.
#include "engine/records/sheet_grid.h"

#include <algorithm>
#include <limits>

bool BuildSheetGrid(const platform::UString& name, std::vector<SheetCell>& cells, SheetGrid& grid,
                    platform::UString& error) {
  grid = SheetGrid();
  grid.name = name;
  if (cells.empty()) return true;
  long long top = std::numeric_limits<long long>::max();
  long long bottom = 0;
  long long left = std::numeric_limits<long long>::max();
  long long right = 0;
  for (const SheetCell& cell : cells) {
    top = std::min(top, cell.row);
    bottom = std::max(bottom, cell.row);
    left = std::min(left, cell.column);
    right = std::max(right, cell.column);
  }
  const long long height = bottom - top + 1;
  const long long width = right - left + 1;
  if (top < 1 || left < 1 || width > static_cast<long long>(kMaxSheetCells) ||
      height > static_cast<long long>(kMaxSheetCells) / width) {
    error = u"the used range of the sheet is too large";
    return false;
  }
  grid.firstRow = static_cast<int>(top);
  grid.firstColumn = static_cast<int>(left);
  grid.columnCount = static_cast<int>(width);
  grid.rows.assign(static_cast<std::size_t>(height),
                   std::vector<platform::UString>(static_cast<std::size_t>(width)));
  for (SheetCell& cell : cells) {
    grid.rows[static_cast<std::size_t>(cell.row - top)][static_cast<std::size_t>(cell.column - left)] =
        std::move(cell.text);
  }
  return true;
}
