// The column names and rows of a record set as texts, for comparisons.
#pragma once

#include <vector>

#include "engine/service/field_table.h"

namespace kvztest {

using TableRows = std::vector<std::vector<platform::UString>>;

// Every row's field texts, row by row.
inline TableRows RowsOf(const CMVFieldTable& table) {
  TableRows rows;
  for (int r = 0; r < table.GetRowCount(); ++r) {
    std::vector<platform::UString> row;
    for (const CMVField& field : table.GetRow(r)->fields) row.push_back(field.GetValueText());
    rows.push_back(row);
  }
  return rows;
}

// The column names in order.
inline std::vector<platform::UString> ColumnsOf(const CMVFieldTable& table) {
  std::vector<platform::UString> names;
  for (const CMVFieldName& column : table.columns) names.push_back(column.name);
  return names;
}

}  // namespace kvztest
