// The thin SQLite wrapper under every local store: a connection
// (CppSQLite3DB), the cursor of one prepared statement (CppSQLite3Query) and
// the error the wrapper throws (CppSQLite3Exception). It speaks SQLite's
// UTF-16 interface, as the rest of the engine keeps its texts in UTF-16.
//
// Values from outside never become SQL text: every statement may carry '?'
// placeholders, filled from a list of bound values.
#pragma once

#include <sqlite3.h>

#include <span>
#include <variant>

#include "platform/text/ustring.h"

// Result code of an error of the wrapper itself.
inline constexpr int kCppSQLiteError = 1000;

class CppSQLite3Exception {
 public:
  // code: an SQLite result code or kCppSQLiteError; detail may be empty.
  CppSQLite3Exception(int code, platform::UStringView detail);
  virtual ~CppSQLite3Exception() = default;
  CppSQLite3Exception(const CppSQLite3Exception&) = default;
  CppSQLite3Exception& operator=(const CppSQLite3Exception&) = default;

  int errorCode() const { return code_; }
  // "<code name>[<code>]: <detail>".
  const platform::UString& errorMessage() const { return message_; }
  // The SQLite name of a result code ("SQLITE_OK" .. "SQLITE_RANGE",
  // "SQLITE_ROW", "SQLITE_DONE"), "CPPSQLITE_ERROR" for the wrapper's own,
  // else "UNKNOWN_ERROR".
  static const char16_t* CodeName(int code);

 private:
  int code_;
  platform::UString message_;
};

// One value bound to a '?' placeholder, in order.
using CppSQLite3Value = std::variant<platform::UString, int>;
using CppSQLite3Values = std::span<const CppSQLite3Value>;

class CppSQLite3Query {
 public:
  CppSQLite3Query() = default;
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool owning);
  // Finalizes an owned statement; an error of the finalize is dropped here
  // (Finalize reports it).
  virtual ~CppSQLite3Query();
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  // Finalizes the target's own statement (errors ignored), then takes over
  // the source's; the source is left without a statement.
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;

  bool eof() const { return eof_; }
  bool HasStatement() const { return stmt_ != nullptr; }
  int GetColumnCount() const { return columns_; }
  // SQLite's type code of a column of the current row (SQLITE_INTEGER ..
  // SQLITE_NULL). Throws for a bad column or no statement.
  int GetFieldType(int column) const;
  // Column 0 read as text, its optional sign and leading digits as an
  // integer (0 when none or null).
  int GetFirstFieldInt() const;
  platform::UString GetColumnName(int column) const;
  int GetInt(int column) const;
  double GetDouble(int column) const;
  platform::UString GetText(int column) const;
  // Steps to the next row; at the end eof() becomes true. Any other step
  // result finalizes the statement and throws.
  void NextRow();
  // Finalizes an owned statement; throws with the finalize code when it is
  // not 0.
  void Finalize();

 private:
  void CheckColumn(int column) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool eof_ = true;
  int columns_ = 0;
  bool owning_ = false;
};

class CppSQLite3DB {
 public:
  CppSQLite3DB() = default;
  // Closes an open connection, ignoring an error of the close.
  virtual ~CppSQLite3DB();
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

  // Opens the database file; with create false a missing file is not made
  // and false is returned (SQLite is not even loaded for it). A connection already open is closed first. Sets
  // the busy time-out on success. Never throws.
  bool Open(platform::UStringView path, bool create);
  // Closes the connection: SQLite's result code (0, and the connection is
  // forgotten; otherwise it stays recorded).
  int Close();
  bool IsOpen() const { return db_ != nullptr; }
  void SetBusyTimeout(int milliseconds) { busy_timeout_ = milliseconds; }

  // Runs one statement that returns no rows; the finalize code (0 on
  // success; a busy or locked database comes back as its code).
  int ExecuteStatement(platform::UStringView sql, CppSQLite3Values values = {});
  // A query positioned on its first row, or at end when there is none.
  CppSQLite3Query ExecuteQuery(platform::UStringView sql, CppSQLite3Values values = {});
  // The integer in the first column of the first row.
  int ExecuteScalar(platform::UStringView sql, CppSQLite3Values values = {});
  // The connection's latest SQLite message; without a connection, why the
  // last open failed when SQLite itself could not be loaded.
  platform::UString LastMessage() const;

 private:
  sqlite3_stmt* Prepare(platform::UStringView sql, CppSQLite3Values values);
  [[noreturn]] void Throw(int code) const;

  sqlite3* db_ = nullptr;
  int busy_timeout_ = 60000;
  // Why the last open failed before SQLite was reached (the module that
  // links it cannot be loaded); empty otherwise.
  platform::UString open_error_;
};
