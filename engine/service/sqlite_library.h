// SQLite is reached through a module of its own (libkorvane-sqlite.so,
// beside the platform library), opened when a local store first opens its
// file: a program that never uses a store never maps SQLite.
#pragma once

#include <sqlite3.h>

#include <string>

// The SQLite calls of the store wrapper (cppsqlite3.cpp), named as SQLite
// names them without the "sqlite3_" prefix.
struct SqliteCalls {
  decltype(&sqlite3_open16) open16;
  decltype(&sqlite3_close) close;
  decltype(&sqlite3_busy_timeout) busy_timeout;
  decltype(&sqlite3_errmsg16) errmsg16;
  decltype(&sqlite3_prepare16) prepare16;
  decltype(&sqlite3_bind_text16) bind_text16;
  decltype(&sqlite3_bind_int) bind_int;
  decltype(&sqlite3_step) step;
  decltype(&sqlite3_finalize) finalize;
  decltype(&sqlite3_column_count) column_count;
  decltype(&sqlite3_column_type) column_type;
  decltype(&sqlite3_column_name16) column_name16;
  decltype(&sqlite3_column_int) column_int;
  decltype(&sqlite3_column_double) column_double;
  decltype(&sqlite3_column_text16) column_text16;
};

inline constexpr char kSqliteModule[] = "libkorvane-sqlite.so";
inline constexpr char kSqliteCallsEntry[] = "KvzSqliteCalls";

// The calls, the module loaded on the first use; null, with the reason in
// *error when given, when it cannot be loaded.
const SqliteCalls* SqliteLibrary(std::string* error = nullptr);
