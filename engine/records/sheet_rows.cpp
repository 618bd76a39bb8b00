// Gathering a sheet's cells into rows of record fields.
#include "engine/records/sheet_rows.h"

#include <algorithm>
#include <utility>

using platform::UString;

namespace {

// A text field; empty where the sheet has no value.
CMVField TextField(platform::UStringView text = {}) {
  CMVField field;
  field.type = 0;
  field.text = text;
  return field;
}

}  // namespace

bool SheetRowsBuilder::Widen(long long row, long long column, UString& error) {
  const long long top = m_top == 0 ? row : std::min(m_top, row);
  const long long bottom = std::max(m_bottom, row);
  const long long left = std::min(m_left, column);
  const long long right = std::max(m_right, column);
  const long long height = bottom - top + 1;
  const long long width = right - left + 1;
  if (top < 1 || left < 1 || width > static_cast<long long>(kMaxSheetCells) ||
      height > static_cast<long long>(kMaxSheetCells) / width) {
    error = u"the used range of the sheet is too large";
    return false;
  }
  m_top = top;
  m_bottom = bottom;
  m_left = left;
  m_right = right;
  return true;
}

bool SheetRowsBuilder::Add(long long row, long long column, platform::UStringView text, UString& error) {
  const bool first = m_top == 0;
  const bool inOrder = first || row > m_lastRow || (row == m_lastRow && column > m_lastColumn);
  // The rows so far are laid out from the range's top as it was.
  if (!inOrder && !m_unordered) SwitchToCells();
  if (!Widen(row, column, error)) return false;
  if (m_unordered) {
    if (m_cells.size() >= kMaxSheetCells) {
      error = u"the sheet has too many cells";
      return false;
    }
    m_cells.push_back(Cell{row, column, UString(text)});
    return true;
  }
  const bool newRow = first || row != m_lastRow;
  const long long rowsBefore = first ? 0 : m_lastRow - m_top + 1;
  m_lastRow = row;
  m_lastColumn = column;
  if (static_cast<unsigned long long>(row - m_top) >= m_rowLimit) return true;
  if (newRow) {
    // Rows between hold no value: they stay empty records of the range.
    for (long long gap = rowsBefore; gap < row - m_top; ++gap) {
      m_rows.emplace_back();
      m_rowStarts.push_back(column);
    }
    m_rows.emplace_back();
    m_rows.back().reserve(static_cast<std::size_t>(m_right - column + 1));
    m_rowStarts.push_back(column);
  }
  std::vector<CMVField>& fields = m_rows.back();
  const std::size_t at = static_cast<std::size_t>(column - m_rowStarts.back());
  while (fields.size() < at) fields.push_back(TextField());
  fields.push_back(TextField(text));
  return true;
}

void SheetRowsBuilder::SwitchToCells() {
  for (std::size_t r = 0; r < m_rows.size(); ++r) {
    const long long row = m_top + static_cast<long long>(r);
    for (std::size_t k = 0; k < m_rows[r].size(); ++k) {
      const FieldText& text = m_rows[r][k].text;
      if (!text.empty()) m_cells.push_back(Cell{row, m_rowStarts[r] + static_cast<long long>(k), text.str()});
    }
  }
  m_rows.clear();
  m_rowStarts.clear();
  m_unordered = true;
}

bool SheetRowsBuilder::Finish(UString& error) {
  if (m_top == 0) return true;
  const std::size_t width = static_cast<std::size_t>(m_right - m_left + 1);
  if (m_unordered) {
    const std::size_t height = std::min(static_cast<std::size_t>(m_bottom - m_top + 1), m_rowLimit);
    if (height * width > kMaxSheetCells) {
      error = u"the used range of the sheet is too large";
      return false;
    }
    m_rows.assign(height, std::vector<CMVField>(width, TextField()));
    for (Cell& cell : m_cells) {
      const auto r = static_cast<std::size_t>(cell.row - m_top);
      if (r < height) m_rows[r][static_cast<std::size_t>(cell.column - m_left)].text = std::move(cell.text);
    }
    m_cells.clear();
    return true;
  }
  for (std::size_t r = 0; r < m_rows.size(); ++r) {
    std::vector<CMVField>& fields = m_rows[r];
    const auto shift = static_cast<std::size_t>(m_rowStarts[r] - m_left);
    if (shift > 0) fields.insert(fields.begin(), shift, TextField());
    fields.resize(width, TextField());
  }
  m_rowStarts.clear();
  return true;
}
