// The cells of one worksheet gathered straight into rows of record fields,
// as a reader meets them: the used range (the smallest rectangle holding
// every cell with a value) is found on the way, so no cell list and no grid
// of texts is built between the sheet's XML and the record table.
//
// Sheets list their rows top to bottom and the cells of a row left to right;
// such cells are appended in place. A sheet that goes back (a row or cell
// before one already read, which the format does not forbid readers to
// meet) is gathered as a cell list from then on and laid out at the end, so
// any order reads the same, only slower.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "engine/service/field_table.h"
#include "platform/text/ustring.h"

// The most cells a sheet's used range may span: a workbook whose cells lie
// far apart (one at A1, one at XFD1048576) would otherwise ask for billions
// of empty fields.
inline constexpr std::size_t kMaxSheetCells = 4u << 20;

class SheetRowsBuilder {
 public:
  static constexpr std::size_t kAllRows = std::numeric_limits<std::size_t>::max();

  // Keeps at most `rowLimit` rows of the used range (from its first row);
  // cells below only widen the range, as they would in the whole sheet.
  explicit SheetRowsBuilder(std::size_t rowLimit = kAllRows) : m_rowLimit(rowLimit) {}

  // Adds the cell at `row`, `column` (from 1) holding a text that is not
  // empty; a later cell at the same place replaces it. False with the
  // reason when the used range would span more than kMaxSheetCells cells.
  bool Add(long long row, long long column, platform::UStringView text, platform::UString& error);
  // Rows of the used range gathered so far (in reading order only).
  std::size_t RowCount() const { return m_rows.size(); }
  // Lays the rows out: every row gets the used range's columns, each field
  // a text (empty where the sheet has no value). False with the reason.
  bool Finish(platform::UString& error);

  // After Finish: row and column (from 1) of the used range's top-left cell
  // (0 when the sheet holds no value), its width and its rows.
  int FirstRow() const { return static_cast<int>(m_top); }
  int FirstColumn() const { return m_top > 0 ? static_cast<int>(m_left) : 0; }
  int ColumnCount() const {
    return m_right >= m_left && m_top > 0 ? static_cast<int>(m_right - m_left + 1) : 0;
  }
  std::vector<std::vector<CMVField>>& Rows() { return m_rows; }

 private:
  struct Cell {
    long long row;
    long long column;
    platform::UString text;
  };

  // Widens the used range by the cell; false when it becomes too large.
  bool Widen(long long row, long long column, platform::UString& error);
  // Turns the rows gathered so far into cells, for a sheet that goes back.
  void SwitchToCells();

  std::size_t m_rowLimit;
  long long m_top = 0;
  long long m_bottom = 0;
  long long m_left = std::numeric_limits<long long>::max();
  long long m_right = 0;
  // The cell added last while reading in order.
  long long m_lastRow = 0;
  long long m_lastColumn = 0;
  std::vector<std::vector<CMVField>> m_rows;
  // The sheet column of the first field of each row.
  std::vector<long long> m_rowStarts;
  bool m_unordered = false;
  std::vector<Cell> m_cells;
};
