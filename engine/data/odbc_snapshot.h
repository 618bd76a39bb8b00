// A table read through ODBC (unixODBC and the data source's driver): its
// column names and SQL types and every row as texts, read once into memory
// as a snapshot, so moving between records needs no cursor of the driver.
#pragma once

#include <string>
#include <vector>

#include "platform/text/ustring.h"

class COdbcSnapshot {
 public:
  COdbcSnapshot() = default;
  ~COdbcSnapshot() = default;
  COdbcSnapshot(const COdbcSnapshot&) = delete;
  COdbcSnapshot& operator=(const COdbcSnapshot&) = delete;

  // Connects with a connection text, read-only and without any prompt,
  // runs the statement and reads every row; the connection is closed
  // again. Result: 0 read; 1 the connection did not open (or ODBC itself,
  // the module that links it, cannot be loaded); 2 the statement
  // or the reading failed (the snapshot is then empty). The reason is in
  // error().
  int Read(platform::UStringView connect, platform::UStringView statement);
  // Empties the snapshot.
  void Clear();
  // Removes the rows `remove` is true for (it gets each row's texts); the
  // rows after them move up.
  template <typename Predicate>
  void RemoveRowsIf(Predicate remove) {
    std::erase_if(rows_, remove);
  }

  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColumnCount() const { return static_cast<int>(names_.size()); }
  const platform::UString& ColumnName(int column) const { return names_[static_cast<size_t>(column)]; }
  // The column's SQL data type (SQL_DOUBLE, SQL_VARCHAR, ...).
  int ColumnType(int column) const { return types_[static_cast<size_t>(column)]; }
  // The column whose name equals `name` exactly, else the first whose name
  // equals it but for the case of ASCII letters (as SQL compares names);
  // -1 when none.
  int FindColumn(platform::UStringView name) const;
  // The text of (row, column), both from 0; a null value is empty. False
  // when either is out of range.
  bool GetText(int row, int column, platform::UString& text) const;
  const std::string& error() const { return error_; }

 private:
  std::vector<platform::UString> names_;
  std::vector<int> types_;
  std::vector<std::vector<platform::UString>> rows_;
  std::string error_;
};
