/*
 * Implements the store base. Open makes sure the file exists, building its schema through the
 * virtual CreateTables inside one transaction, and then opens it. ExecuteSql, ExecuteScalar and
 * QueryDataset turn wrapper exceptions into return codes and keep the message in last_error_. Each
 * config procedure opens the file, runs its statement and closes it again, so no connection stays
 * open between procedures. QueryDataset copies SQLite rows into a CMVFieldTable, taking column
 * types from the first row and field types from each cell.
 */
#include "engine/service/sqlite_db_base.h"

#include <sys/stat.h>

#include "engine/service/data_provider.h"
#include "platform/folders/folders.h"

namespace {

constexpr char16_t kStoreExtension[] = u".db";

// Success of stat only means something exists at the path, so a folder with that name also counts
// as present.
bool PathExists(const platform::UString& path) {
  struct stat st {};
  return ::stat(platform::ToUtf8(path).c_str(), &st) == 0;
}

}  // namespace

// For example, "/data/stores" with "user.db" gives "/data/stores/user.db", while "/data/x.DB" is
// returned unchanged. An empty path gives file_name alone, since no slash is added to an empty
// string.
platform::UString StoreFilePath(platform::UStringView path, platform::UStringView file_name) {
  const platform::UStringView ext(kStoreExtension);
  // The length check comes before substr, so a path shorter than ".db" never reaches a negative
  // offset.
  const bool is_file =
      path.size() >= ext.size() && ProcNameEquals(path.substr(path.size() - ext.size()), ext);
  platform::UString full(path);
  if (!is_file) {
    if (!full.empty() && full.back() != u'/') full += u'/';
    full += file_name;
  }
  return full;
}

CSQLiteDBBase::CSQLiteDBBase() {
  db_.SetBusyTimeout(60000);
}

CSQLiteDBBase::~CSQLiteDBBase() {
  db_.Close();
}

// Only the folder part is created: a path without a slash, or with its only slash at position 0
// such as "/x.db", creates no folder.
void CSQLiteDBBase::CreateDatabase() {
  size_t slash = path_.find_last_of(u'/');
  if (slash != platform::UString::npos && slash > 0) {
    platform::CreateFolders(platform::ToUtf8(path_.substr(0, slash)));
  }
  // A failed open leaves no connection, and the first statement then fails
  // with "Database not open".
  db_.Open(path_, true);
  // The transaction makes CreateTables all or nothing: a derived schema with several statements is
  // either fully committed or fully rolled back.
  db_.ExecuteStatement(u" BEGIN TRANSACTION;");
  try {
    CreateTables();
    db_.ExecuteStatement(u"COMMIT TRANSACTION;");
  } catch (...) {
    // A half-made schema is not committed, so the next open tries again.
    try {
      // A failing rollback is swallowed so that the exception from CreateTables, not the
      // rollback's, is the one rethrown.
      db_.ExecuteStatement(u"ROLLBACK TRANSACTION;");
    } catch (...) {
    }
    db_.Close();
    throw;
  }
  // The connection opened for creation is closed, so Open then opens the finished file like any
  // existing one.
  db_.Close();
}

bool CSQLiteDBBase::Open(const platform::UString* path) {
  last_error_.clear();
  // A null path keeps the path set earlier through SetPath or a previous Open.
  if (path != nullptr) path_ = *path;
  try {
    if (!PathExists(path_)) CreateDatabase();
    // A file that exists but will not open is built again by CreateDatabase and then opened once
    // more.
    if (!db_.Open(path_, false)) {
      CreateDatabase();
      db_.Open(path_, false);
    }
  } catch (const CppSQLite3Exception& e) {
    last_error_ = e.errorMessage();
    return false;
  }
  return true;
}

bool CSQLiteDBBase::Close() {
  last_error_.clear();
  // Closing a store that is not open counts as success, so callers may close unconditionally.
  if (!db_.IsOpen()) return true;
  int code = db_.Close();
  if (code != SQLITE_OK) {
    // The exception object is built only so the refusal's message is formatted the same way as a
    // thrown error's.
    last_error_ = CppSQLite3Exception(code, db_.LastMessage()).errorMessage();
    return false;
  }
  return true;
}

bool CSQLiteDBBase::ExecuteDataset(platform::UStringView procedure, CSqlProcParamArray& params,
                                   CMVDataResult& result, platform::UString* error) {
  if (ProcNameEquals(procedure, u"tqz_Config_GetProc")) return ReadConfigValue(params, result, error);
  if (error != nullptr) *error = kUnsupportedOperationText;
  return false;
}

bool CSQLiteDBBase::ExecuteValue(platform::UStringView procedure, CSqlProcParamArray& params,
                                 platform::UString* error) {
  if (ProcNameEquals(procedure, u"tqz_Config_WriteProc")) return WriteConfigValue(params, error);
  if (error != nullptr) *error = kUnsupportedOperationText;
  return false;
}

void CSQLiteDBBase::CreateTables() {
  db_.ExecuteStatement(kCreateConfigTableSql);
}

// Failure is reported as 1; on success the statement's own return value is passed through.
int CSQLiteDBBase::ExecuteSql(platform::UStringView sql, CppSQLite3Values values) {
  last_error_.clear();
  try {
    return db_.ExecuteStatement(sql, values);
  } catch (const CppSQLite3Exception& e) {
    last_error_ = e.errorMessage();
    return 1;
  }
}

int CSQLiteDBBase::ExecuteScalar(platform::UStringView sql, CppSQLite3Values values, int& number) {
  last_error_.clear();
  try {
    number = db_.ExecuteScalar(sql, values);
    return 0;
  } catch (const CppSQLite3Exception& e) {
    last_error_ = e.errorMessage();
    return 1;
  }
}

int CSQLiteDBBase::QueryDataset(platform::UStringView sql, CppSQLite3Values values, CMVFieldTable& table) {
  last_error_.clear();
  try {
    CppSQLite3Query q = db_.ExecuteQuery(sql, values);
    // Column types come from the first row only, so an empty result leaves every column at -1, as
    // does a first row whose cell is NULL or a blob.
    for (int c = 0; c < q.GetColumnCount(); ++c) {
      CMVFieldName column;
      column.name = q.GetColumnName(c);
      column.type = -1;
      if (!q.eof()) {
        switch (q.GetFieldType(c)) {
          case SQLITE_INTEGER:
            column.type = 1;
            break;
          case SQLITE_FLOAT:
            column.type = 2;
            break;
          case SQLITE_TEXT:
            column.type = 0;
            break;
          default:
            break;
        }
      }
      table.columns.push_back(std::move(column));
    }
    int rows = 0;
    while (!q.eof()) {
      CMVFieldRow* row = table.AddRow();
      for (int c = 0; c < q.GetColumnCount(); ++c) {
        CMVField field;
        switch (q.GetFieldType(c)) {
          case SQLITE_INTEGER:
            field.type = 1;
            field.integer = q.GetInt(c);
            break;
          case SQLITE_FLOAT:
            field.type = 2;
            field.real = q.GetDouble(c);
            break;
          case SQLITE_TEXT:
            field.type = 0;
            field.text = q.GetText(c);
            break;
          // A NULL cell becomes a text field with no text, so readers see it as an empty text.
          case SQLITE_NULL:
            field.type = 0;
            break;
          default:
            // A row that holds a blob therefore carries fewer fields than the table has columns.
            continue;  // a blob adds no field
        }
        row->AddField(field);
      }
      ++rows;
      q.NextRow();
    }
    // Finalize runs before returning the count; the row count equals the number of rows added to
    // the table.
    q.Finalize();
    return rows;
  } catch (const CppSQLite3Exception& e) {
    last_error_ = e.errorMessage();
    return -1;
  }
}

bool CSQLiteDBBase::HasConfigTable() {
  int count = 0;
  // The table name is bound as a parameter rather than written into the statement.
  const CppSQLite3Value values[] = {platform::UString(u"config")};
  // A failed count query also gives false, so an unreadable file looks like one without the table.
  return ExecuteScalar(u"SELECT COUNT(*) FROM sqlite_master where type='table' and name=?;", values, count) ==
             0 &&
         count > 0;
}

bool CSQLiteDBBase::ReadConfigValue(CSqlProcParamArray& params, CMVDataResult& result,
                                    platform::UString* error) {
  // The result is reset before Open, so a failed open still hands back an empty record set.
  result.kind = CMVDataResult::kRecordSet;
  result.table.RemoveAllRows();
  result.table.columns.clear();
  if (!Open()) return false;
  const CppSQLite3Value values[] = {params.GetText(u"@ID")};
  int rows = QueryDataset(u"SELECT * FROM [config] WHERE ID = ?;", values, result.table);
  // The error is copied even on success, when it is the empty text QueryDataset left.
  if (error != nullptr) *error = last_error_;
  Close();
  // Zero matching rows still count as success; only -1 from QueryDataset is a failure.
  return rows >= 0;
}

bool CSQLiteDBBase::WriteConfigValue(CSqlProcParamArray& params, platform::UString* error) {
  if (!Open()) return false;
  // A file built by a derived schema without the config table gets that table before its first
  // write.
  if (!HasConfigTable()) ExecuteSql(kCreateConfigTableSql);
  platform::UString id = params.GetText(u"@ID");
  platform::UString str_value = params.GetText(u"@STRVALUE");
  int int_value = params.GetInt(u"@INTVALUR", 0);
  int count = 0;
  const CppSQLite3Value key[] = {id};
  int code;
  // A failed count query is treated like a missing row, so the value is inserted.
  if (ExecuteScalar(u"SELECT count(*) FROM [config] WHERE ID = ?;", key, count) != 0 || count == 0) {
    const CppSQLite3Value values[] = {id, str_value, int_value};
    code = ExecuteSql(u"INSERT INTO [config] (ID,strValue,intValue) VALUES (?,?,?);", values);
  } else {
    // The values follow the placeholder order: the two new values first, then the ID for the WHERE
    // clause.
    const CppSQLite3Value values[] = {str_value, int_value, id};
    code = ExecuteSql(u"UPDATE [config] SET strValue = ?,intValue = ? WHERE ID = ?;", values);
  }
  if (error != nullptr) *error = last_error_;
  Close();
  return code == 0;
}
