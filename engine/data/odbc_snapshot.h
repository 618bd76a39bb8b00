// A table read through ODBC (unixODBC and the data source's driver): its
// column names and SQL types and every row as texts, read once into memory
// as a snapshot, so moving between records needs no cursor of the driver.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/data/data_size_limits.h"
#include "platform/text/ustring.h"

// How a read of a table ended.
enum class OdbcRead {
  kRead,          // every row is in the snapshot
  kNotConnected,  // the connection did not open (or ODBC itself, the
                  // module that links it, cannot be loaded)
  kNotRead,       // the statement or the reading failed
  kNoStatement,   // the table cannot be named for this driver (nothing ran)
};

class COdbcSnapshot {
 public:
  // What a read asks of the database.
  struct Request {
    // The statement that reads the table, made for the driver's
    // identifier quote (its answer to SQL_IDENTIFIER_QUOTE_CHAR: empty or
    // " " when it quotes no names); empty when the table cannot be named
    // with that quote.
    std::function<platform::UString(platform::UStringView quote)> statement;
    // The columns the caller reads, by name as FindColumn finds them. A
    // column of binary data is read only when named here (as hexadecimal
    // digits, two a byte), and a column whose values cannot be read as text
    // fails the read only when named here: any other such column stays
    // empty, so that a photo beside the codes never stops a print.
    std::vector<platform::UString> columns;
    // The seconds the database may take to answer (to connect, to run the
    // statement, to send its rows).
    int timeoutSeconds = kDefaultDatabaseTimeout;
  };

  COdbcSnapshot() = default;
  ~COdbcSnapshot() = default;
  COdbcSnapshot(const COdbcSnapshot&) = delete;
  COdbcSnapshot& operator=(const COdbcSnapshot&) = delete;

  // Connects with a connection text, read-only and without any prompt,
  // within the request's time-out, runs its statement and reads every row;
  // the connection is closed again. Anything but kRead leaves the snapshot
  // empty, with the reason in error(): the driver's diagnostic, after
  // DatabaseTimeoutReason when the database did not answer in time.
  OdbcRead Read(platform::UStringView connect, const Request& request);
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
