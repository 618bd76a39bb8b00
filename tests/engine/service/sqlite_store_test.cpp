// The SQLite wrapper, the store base with its config table, and the
// installation record built on them. The schema a store creates is checked
// with the sqlite3 command-line shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/env/runtime_info.h"
#include "engine/service/cppsqlite3.h"
#include "engine/service/data_provider.h"
#include "engine/service/sqlite_db_base.h"
#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

using platform::UString;

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

UString U(const std::string& s) {
  return platform::FromUtf8(s);
}

}  // namespace

// Open with create false must fail on a missing file and leave nothing on disk; only the second
// Open, with create true, makes the file.
TEST(CppSQLite3, OpenWithoutCreateLeavesMissingFileAlone) {
  std::string path = kvztest::MakeTempDir("sq") + "/none.db";
  CppSQLite3DB db;
  EXPECT_FALSE(db.Open(U(path), false));
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(db.Open(U(path), true));
  EXPECT_TRUE(Exists(path));
}

// Every message has the form NAME[code]: detail. The wrapper's own errors use kCppSQLiteError, and
// SQLite's errors keep SQLite's code and name. Codes 101 and 25 get their SQLite names, while code
// 26 is shown as UNKNOWN_ERROR.
TEST(CppSQLite3, ErrorsCarryCodeNameCodeAndDetail) {
  std::string path = kvztest::MakeTempDir("sq") + "/e.db";
  CppSQLite3DB db;
  try {
    // Running a statement before Open throws instead of returning a status.
    db.ExecuteStatement(u"select 1;");
    FAIL() << "no exception";
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.errorCode(), kCppSQLiteError);
    EXPECT_EQ(e.errorMessage(), u"CPPSQLITE_ERROR[1000]: Database not open");
  }
  ASSERT_TRUE(db.Open(U(path), true));
  // The config table makes ID its primary key, so a second insert with ID 'a' must fail.
  db.ExecuteStatement(kCreateConfigTableSql);
  EXPECT_EQ(db.ExecuteStatement(u"insert into config values('a','x',1);"), 0);
  try {
    db.ExecuteStatement(u"insert into config values('a','y',2);");
    FAIL() << "no exception";
  } catch (const CppSQLite3Exception& e) {
    // The constraint failure arrives as code 1 with the SQLITE_ERROR prefix, and SQLite's own text
    // follows it as the detail.
    EXPECT_EQ(e.errorCode(), 1);
    EXPECT_EQ(e.errorMessage().rfind(u"SQLITE_ERROR[1]: ", 0), 0u);
    EXPECT_NE(e.errorMessage().find(u"UNIQUE constraint failed"), UString::npos)
        << platform::ToUtf8(e.errorMessage());
  }
  try {
    // A scalar query that finds no row throws instead of returning a default value.
    db.ExecuteScalar(u"select intValue from config where ID='none';");
    FAIL() << "no exception";
  } catch (const CppSQLite3Exception& e) {
    EXPECT_EQ(e.errorMessage(), u"CPPSQLITE_ERROR[1000]: Invalid scalar query");
  }
  // These exceptions are built directly, so only the code-to-name table is exercised.
  EXPECT_EQ(CppSQLite3Exception(26, u"x").errorMessage(), u"UNKNOWN_ERROR[26]: x");
  EXPECT_EQ(CppSQLite3Exception(101, u"").errorMessage(), u"SQLITE_DONE[101]: ");
  EXPECT_EQ(CppSQLite3Exception(25, u"r").errorMessage(), u"SQLITE_RANGE[25]: r");
}

TEST(CppSQLite3, QueryFieldAccessChecksColumns) {
  CppSQLite3DB db;
  ASSERT_TRUE(db.Open(U(kvztest::MakeTempDir("sq") + "/q.db"), true));
  // One row with three columns, typed text, float and null.
  CppSQLite3Query q = db.ExecuteQuery(u"select '-42x', 2.5, NULL;");
  ASSERT_FALSE(q.eof());
  EXPECT_EQ(q.GetColumnCount(), 3);
  // The text '-42x' reads as -42. The leading integer is taken and the trailing character is
  // dropped.
  EXPECT_EQ(q.GetFirstFieldInt(), -42);
  EXPECT_EQ(q.GetFieldType(1), SQLITE_FLOAT);
  EXPECT_EQ(q.GetFieldType(2), SQLITE_NULL);
  // Valid indexes are 0 to column count minus one, so -1 and 3 (of 3 columns) both throw.
  for (int bad : {-1, 3}) {
    try {
      q.GetFieldType(bad);
      FAIL() << bad;
    } catch (const CppSQLite3Exception& e) {
      EXPECT_EQ(e.errorMessage(), u"CPPSQLITE_ERROR[1000]: Invalid field index requested");
    }
  }
  CppSQLite3Query other;
  // Move assignment hands the prepared statement over, and the moved-from query no longer holds
  // one.
  other = std::move(q);
  EXPECT_FALSE(q.HasStatement());
  EXPECT_TRUE(other.HasStatement());
  // With a single row, one step reaches eof.
  other.NextRow();
  EXPECT_TRUE(other.eof());
}

// Values bound to ? placeholders are stored as data. The text meant to end the statement becomes
// an ordinary ID, the table survives, and a count of 1 proves nothing else ran.
TEST(CppSQLite3, BoundValuesNeverBecomeSql) {
  CppSQLite3DB db;
  ASSERT_TRUE(db.Open(U(kvztest::MakeTempDir("sq") + "/b.db"), true));
  db.ExecuteStatement(kCreateConfigTableSql);
  const UString hostile = u"x'); drop table config; --";
  // The values convert implicitly from UString and int and are bound in column order: ID,
  // strValue, intValue.
  const CppSQLite3Value values[] = {hostile, UString(u"值"), 7};
  EXPECT_EQ(db.ExecuteStatement(u"insert into config values(?,?,?);", values), 0);
  const CppSQLite3Value key[] = {hostile};
  EXPECT_EQ(db.ExecuteScalar(u"select intValue from config where ID=?;", key), 7);
  EXPECT_EQ(db.ExecuteScalar(u"select count(*) from config;"), 1);
}

// Each test gets its own temporary folder, so store files never collide.
class SQLiteStoreTest : public ::testing::Test {
 protected:
  std::string dir_ = kvztest::MakeTempDir("store");
};

// Open makes the missing parent folders a/b/c and the config table. The sqlite3 shell then sees
// exactly that one table and a file that passes its integrity check.
TEST_F(SQLiteStoreTest, OpenCreatesFoldersAndSchemaInOneTransaction) {
  std::string path = dir_ + "/a/b/c/store.db";
  CSQLiteDBBase store;
  UString p = U(path);
  ASSERT_TRUE(store.Open(&p));
  EXPECT_TRUE(store.IsOpen());
  EXPECT_TRUE(store.HasConfigTable());
  // Closed before the shell reads the file.
  EXPECT_TRUE(store.Close());
  EXPECT_TRUE(Exists(path));
  // The schema as the sqlite3 shell sees it.
  EXPECT_EQ(kvztest::ShellOutput("sqlite3 '" + path + "' .schema"),
            "CREATE TABLE config(ID ntext PRIMARY KEY, strValue ntext, intValue int);\n");
  EXPECT_EQ(kvztest::ShellOutput("sqlite3 '" + path + "' 'PRAGMA integrity_check;'"), "ok\n");
}

// Procedure names and parameter names match regardless of ASCII case. A write to an existing ID
// updates that row instead of adding a second one. @INTVALUR is the name as the procedure takes
// it, and the shell check shows its value lands in intValue.
TEST_F(SQLiteStoreTest, ConfigProceduresInsertUpdateAndRead) {
  CSQLiteDBBase store;
  // SetPath only records the path; the store is opened for each procedure call and closed again.
  store.SetPath(U(dir_ + "/cfg.db"));
  // The error starts non-empty so the test can show that a successful call clears it.
  UString error = u"stale";
  {
    CSqlProcParamArray params;
    params.AddString(u"@ID", u"InstallPath");
    params.AddString(u"@STRVALUE", u"/opt/设计器");
    params.AddInt(u"@INTVALUR", 3);
    ASSERT_TRUE(store.ExecuteValue(u"tqz_Config_WriteProc", params, &error));
    EXPECT_EQ(error, u"");
  }
  {
    CSqlProcParamArray params;
    params.AddString(u"@id", u"InstallPath");  // parameter names ignore ASCII case
    params.AddString(u"@STRVALUE", u"/opt/two");
    params.AddInt(u"@INTVALUR", 9);
    // A null error pointer is accepted.
    ASSERT_TRUE(store.ExecuteValue(u"TQZ_CONFIG_WRITEPROC", params, nullptr));
  }
  EXPECT_FALSE(store.IsOpen());  // closed after every procedure
  EXPECT_EQ(
      kvztest::ShellOutput("sqlite3 '" + dir_ + "/cfg.db' 'select ID, strValue, intValue from config;'"),
      "InstallPath|/opt/two|9\n");

  CSqlProcParamArray params;
  params.AddString(u"@ID", u"InstallPath");
  CMVDataResult result;
  // The get procedure returns the row as a table whose columns follow the schema order ID,
  // strValue, intValue.
  ASSERT_TRUE(store.ExecuteDataset(u"TQZ_CONFIG_GETPROC", params, result, &error));
  EXPECT_EQ(result.table.GetRowCount(), 1);
  ASSERT_EQ(result.table.GetColumnCount(), 3);
  EXPECT_EQ(result.table.columns[1].name, u"strValue");
  // Type codes come from the row's values: 0 for the text ID and 1 for the integer intValue.
  EXPECT_EQ(result.table.columns[0].type, 0);
  EXPECT_EQ(result.table.columns[2].type, 1);
  // GetString returns strValue of the first row.
  EXPECT_EQ(result.GetString(), u"/opt/two");
  std::int32_t n = 0;
  // GetFieldInt takes a row and a column, fills n and reports success.
  EXPECT_TRUE(result.table.GetFieldInt(0, 2, n));
  EXPECT_EQ(n, 9);
}

// A missing key is not an error. The get succeeds with zero rows but still reports three columns,
// each typed -1 because no value exists to type.
TEST_F(SQLiteStoreTest, MissingKeyGivesEmptyTypedColumns) {
  CSQLiteDBBase store;
  store.SetPath(U(dir_ + "/empty.db"));
  CSqlProcParamArray params;
  params.AddString(u"@ID", u"nothing");
  CMVDataResult result;
  ASSERT_TRUE(store.ExecuteDataset(u"tqz_Config_GetProc", params, result, nullptr));
  EXPECT_EQ(result.table.GetRowCount(), 0);
  ASSERT_EQ(result.table.GetColumnCount(), 3);
  for (const CMVFieldName& c : result.table.columns) EXPECT_EQ(c.type, -1);
}

// Each procedure works only through its own call. The write procedure called through
// ExecuteDataset fails, and so does a near-miss name through ExecuteValue; both give the same
// fixed message.
TEST_F(SQLiteStoreTest, UnknownProceduresAreRefused) {
  CSQLiteDBBase store;
  store.SetPath(U(dir_ + "/u.db"));
  CSqlProcParamArray params;
  CMVDataResult result;
  UString error;
  EXPECT_FALSE(store.ExecuteDataset(u"tqz_Config_WriteProc", params, result, &error));
  EXPECT_EQ(error, u"不支持此操作！");
  error.clear();
  EXPECT_FALSE(store.ExecuteValue(u"tqz_Config_GetProcX", params, &error));
  EXPECT_EQ(error, u"不支持此操作！");
}

// Quotes in the key and the value survive a write and a read unchanged, and exactly one row is
// stored.
TEST_F(SQLiteStoreTest, QuotesInKeysAndValuesAreStoredAsTheyAre) {
  CSQLiteDBBase store;
  store.SetPath(U(dir_ + "/q.db"));
  const UString key = u"it's'; DROP TABLE config; --";
  CSqlProcParamArray w;
  w.AddString(u"@ID", key);
  w.AddString(u"@STRVALUE", u"O'Brien");
  ASSERT_TRUE(store.ExecuteValue(u"tqz_Config_WriteProc", w, nullptr));
  CSqlProcParamArray r;
  r.AddString(u"@ID", key);
  CMVDataResult result;
  ASSERT_TRUE(store.ExecuteDataset(u"tqz_Config_GetProc", r, result, nullptr));
  EXPECT_EQ(result.GetString(), u"O'Brien");
  EXPECT_EQ(kvztest::ShellOutput("sqlite3 '" + dir_ + "/q.db' 'select count(*) from config;'"), "1\n");
}

// A file of 4096 'x' bytes is not a database. The get fails with an error carrying SQLite code 26,
// and the file is left byte for byte as it was rather than replaced by a new store.
TEST_F(SQLiteStoreTest, UnreadableFileFailsWithSqliteMessage) {
  std::string path = dir_ + "/garbage.db";
  ASSERT_TRUE(kvztest::WriteFileBytes(path, std::string(4096, 'x')));
  CSQLiteDBBase store;
  store.SetPath(U(path));
  CSqlProcParamArray params;
  params.AddString(u"@ID", u"k");
  CMVDataResult result;
  UString error;
  EXPECT_FALSE(store.ExecuteDataset(u"tqz_Config_GetProc", params, result, &error));
  EXPECT_NE(error.find(u"[26]"), UString::npos) << platform::ToUtf8(error);
  EXPECT_EQ(kvztest::ReadFileBytes(path), std::string(4096, 'x'));  // nothing overwritten
}

// The helper places Mirovad.db in the given folder and routes every call through the provider.
// Building the helper opens nothing. A get of a missing key fails, leaves the value untouched and
// creates no file. An empty folder gives an empty path on which both set and get fail. A null
// provider makes a get fail even after the value exists.
TEST(RuntimeInfo, ValuesGoThroughTheLocalProvider) {
  std::string folder = kvztest::MakeTempDir("rt") + "/common";
  CMVLocalProvider provider;
  CRuntimeInfoHelper helper(U(folder), &provider);
  EXPECT_EQ(helper.store().GetPath(), U(folder + "/Mirovad.db"));
  EXPECT_FALSE(helper.store().IsOpen());
  UString value = u"unchanged";
  EXPECT_FALSE(helper.GetConfigValue(u"Version", value));
  EXPECT_EQ(value, u"unchanged");
  EXPECT_FALSE(std::filesystem::exists(folder + "/Mirovad.db")) << "a read makes no record";
  CRuntimeInfoHelper nowhere(u"", &provider);
  EXPECT_TRUE(nowhere.store().GetPath().empty());
  EXPECT_FALSE(nowhere.SetConfigValue(u"Version", u"1"));
  EXPECT_FALSE(nowhere.GetConfigValue(u"Version", value));
  // The first set creates the file and its table.
  ASSERT_TRUE(helper.SetConfigValue(u"Version", u"5.21.1625.36"));
  EXPECT_TRUE(helper.GetConfigValue(u"Version", value));
  EXPECT_EQ(value, u"5.21.1625.36");
  EXPECT_EQ(kvztest::ShellOutput("sqlite3 '" + folder +
                                 "/Mirovad.db' \"select strValue from config where ID='Version';\""),
            "5.21.1625.36\n");
  CRuntimeInfoHelper without(U(folder), nullptr);
  EXPECT_FALSE(without.GetConfigValue(u"Version", value));
}

// Unlike CSQLiteDBBase, which passes SQLite's message through for an unreadable file, this store
// reports the same fixed refusal for every failure, and the local provider passes that text on
// unchanged.
TEST(RuntimeInfo, EveryFailureReportsUnsupportedOperation) {
  std::string folder = kvztest::MakeTempDir("rt");
  ASSERT_TRUE(kvztest::WriteFileBytes(folder + "/Mirovad.db", std::string(2048, 'z')));
  CRuntimeInfoDB store;
  store.SetPath(U(folder + "/Mirovad.db"));
  CSqlProcParamArray params;
  params.AddString(u"@ID", u"k");
  CMVDataResult result;
  UString error;
  EXPECT_FALSE(store.ExecuteDataset(u"tqz_Config_GetProc", params, result, &error));
  EXPECT_EQ(error, u"不支持此操作！");
  error.clear();
  EXPECT_FALSE(store.ExecuteValue(u"other", params, &error));
  EXPECT_EQ(error, u"不支持此操作！");
  CMVLocalProvider provider;
  error.clear();
  EXPECT_FALSE(provider.ExecuteDataset(u"tqz_Config_GetProc", params, result, &error, nullptr));
  EXPECT_EQ(error, u"不支持此操作！");
}
