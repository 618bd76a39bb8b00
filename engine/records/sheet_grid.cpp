// A sheet's rows as a grid of texts.
#include "engine/records/sheet_grid.h"

#include <utility>

void MoveRowsToGrid(const platform::UString& name, SheetRowsBuilder& rows, SheetGrid& grid) {
  grid = SheetGrid();
  grid.name = name;
  grid.firstRow = rows.FirstRow();
  grid.firstColumn = rows.FirstColumn();
  grid.columnCount = rows.ColumnCount();
  grid.rows.reserve(rows.Rows().size());
  for (std::vector<CMVField>& fields : rows.Rows()) {
    std::vector<platform::UString>& texts = grid.rows.emplace_back();
    texts.reserve(fields.size());
    for (const CMVField& field : fields) texts.push_back(field.text.str());
  }
  rows.Rows().clear();
}
