// The base of every local SQLite store: one database file, created with its
// schema when missing, opened and closed around each piece of work. A store
// answers named procedures with local SQL in place of the web service and
// turns query rows into record sets. The base answers the two procedures of
// the "config" table that every store has.
#pragma once

#include "engine/service/cppsqlite3.h"
#include "engine/service/field_table.h"
#include "engine/service/proc_params.h"
#include "platform/text/ustring.h"

class CSQLiteDBBase {
 public:
  CSQLiteDBBase();
  // Closes a connection that is still open.
  virtual ~CSQLiteDBBase();
  CSQLiteDBBase(const CSQLiteDBBase&) = delete;
  CSQLiteDBBase& operator=(const CSQLiteDBBase&) = delete;

  // Creates the missing folders of the path and the file with the store's
  // tables in one transaction, then closes it again. A wrapper error while
  // creating the tables leaves as CppSQLite3Exception.
  virtual void CreateDatabase();
  // Opens the connection to the file (a non-null path replaces the stored
  // one), creating a missing file first. False with the last error set when
  // creating failed.
  virtual bool Open(const platform::UString* path = nullptr);
  // Closes the connection; false (last error set) when SQLite refuses.
  virtual bool Close();
  // Runs a named procedure that answers rows: the base answers
  // "tqz_Config_GetProc" only; others give "不支持此操作！" and false.
  virtual bool ExecuteDataset(platform::UStringView procedure, CSqlProcParamArray& params,
                              CMVDataResult& result, platform::UString* error);
  // Runs a named procedure that answers success: the base answers
  // "tqz_Config_WriteProc" only.
  virtual bool ExecuteValue(platform::UStringView procedure, CSqlProcParamArray& params,
                            platform::UString* error);
  // Runs the store's schema statements (the base: the config table). Throws
  // CppSQLite3Exception.
  virtual void CreateTables();

  // Runs one statement: its result code (0 success), or 1 with the error's
  // message as last error.
  int ExecuteSql(platform::UStringView sql, CppSQLite3Values values = {});
  // 0 with the number set, or 1 with the message stored.
  int ExecuteScalar(platform::UStringView sql, CppSQLite3Values values, int& number);
  // Fills the record set from the query: the number of rows, or -1 with the
  // message stored.
  int QueryDataset(platform::UStringView sql, CppSQLite3Values values, CMVFieldTable& table);
  // True when the file has a table named "config".
  bool HasConfigTable();
  // The read procedure of the config table: parameter "@ID".
  bool ReadConfigValue(CSqlProcParamArray& params, CMVDataResult& result, platform::UString* error);
  // The write procedure: "@ID", "@STRVALUE", "@INTVALUR" (0 when missing).
  bool WriteConfigValue(CSqlProcParamArray& params, platform::UString* error);

  const platform::UString& GetPath() const { return path_; }
  void SetPath(platform::UStringView path) { path_ = platform::UString(path); }
  const platform::UString& GetLastError() const { return last_error_; }
  bool IsOpen() const { return db_.IsOpen(); }

 protected:
  platform::UString path_;
  CppSQLite3DB db_;
  platform::UString last_error_;
};

// The file of a store: path itself when it ends in ".db" (ASCII case
// ignored), else file_name inside the folder path.
platform::UString StoreFilePath(platform::UStringView path, platform::UStringView file_name);

// The statement that creates the config table of every store.
inline constexpr char16_t kCreateConfigTableSql[] =
    u"create table config(ID ntext PRIMARY KEY, strValue ntext, intValue int);";
