/*
 * Answers the template procedures locally against the UserTemplate, PublicTemplate and
 * RemoteTemplate tables, and passes any other name to the base, which handles config. Writes go
 * through RunWrite and reads through RunRead, each of which opens the file, runs one statement and
 * closes it; PublicInfo instead keeps one connection open for both its time lookup and its query.
 * Only table names that TemplateTable has checked are written into statement text; every other
 * value is bound as a parameter. A missing number parameter takes the default of a freshly built
 * record, so it matches the record classes' own defaults.
 */
#include "engine/service/user_template_db.h"

#include "engine/service/data_provider.h"
#include "engine/service/http_rest.h"
#include "engine/service/template_items.h"

using platform::UString;
using platform::UStringView;

namespace {

constexpr char16_t kUserTable[] = u"UserTemplate";
constexpr char16_t kPublicTable[] = u"PublicTemplate";
// Error text given when "@Table" names neither template table.
constexpr char16_t kUnknownTableText[] = u"未知的模板表";

// "@UPTYPE" of a RemoteTemplate update: the description columns only, or
// also the template itself.
constexpr int kUpdateDescription = 0;
// Any other "@UPTYPE" makes UpdatePublic return true without writing.
constexpr int kUpdateWithTemplate = 1;

// "@State" of the list procedure that lists every state.
constexpr int kAnyState = -1;

// "@TYPE" of the information procedure.
enum InfoType {
  // Each "IfNewer" type chooses between two statements with the same columns, the second giving
  // NULL in place of the large ones; type 6 returns no Keywords column, unlike type 5.
  kInfoFull = 1,
  kInfoFullIfNewer = 2,
  kInfoThumbnail = 3,
  kInfoThumbnailIfNewer = 4,
  kInfoXml = 5,
  kInfoXmlIfNewer = 6,
};

constexpr char16_t kInfoFullSql[] =
    u"SELECT ID, Name, Thumbnail, XML, ModifyTime, [Provider], [Remark], [Keywords], [Cate], [State], "
    u"[CreateOpr] FROM[RemoteTemplate] where ID = ?";
// "NULL AS" keeps the large column's name and position, so readers that look it up by name still
// find it, holding empty text.
constexpr char16_t kInfoFullNoLargeSql[] =
    u"SELECT ID, Name, NULL AS Thumbnail, NULL AS XML, ModifyTime, [Provider], [Remark], [Keywords], [Cate], "
    u"[State], [CreateOpr] FROM[RemoteTemplate] where ID = ?";
constexpr char16_t kInfoThumbnailSql[] =
    u"SELECT ID, Name, Thumbnail, ModifyTime, [CreateOpr] FROM[RemoteTemplate] where ID = ?";
constexpr char16_t kInfoThumbnailNoLargeSql[] =
    u"SELECT ID, Name, NULL AS Thumbnail, ModifyTime, [CreateOpr] FROM[RemoteTemplate] where ID = ?";
constexpr char16_t kInfoXmlSql[] =
    u"SELECT ID, Name, XML, ModifyTime, [Provider], [Remark], [Keywords], [CreateOpr] FROM[RemoteTemplate] "
    u"where ID = ?";
constexpr char16_t kInfoXmlShortSql[] =
    u"SELECT ID, Name, XML, ModifyTime, [Provider], [Remark], [CreateOpr] FROM[RemoteTemplate] where ID = ?";
constexpr char16_t kInfoXmlShortNoLargeSql[] =
    u"SELECT ID, Name, NULL AS XML, ModifyTime, [Provider], [Remark], [CreateOpr] FROM[RemoteTemplate] where "
    u"ID = ?";

// The statement ends in the Cate condition, so ExecuteDataset can append " AND[State] = ?" when a
// state is given.
constexpr char16_t kListSql[] =
    u"SELECT [Name]a_名称,[Width]b_标签宽,[Height]c_标签高,[ModifyTime]d_最后更新时间,[Remark]e_说明,"
    u"[Provider]f_提供者,[ID]g_ID\tFROM[RemoteTemplate] WHERE[Cate] = ?";

// The template table "@Table" names, or empty when it names neither: a
// table name goes into the statement text, so only our own two may.
UString TemplateTable(const CSqlProcParamArray& params) {
  UString table = params.GetText(u"@Table");
  // The constant is returned rather than the caller's text, so any case variant accepted by
  // ProcNameEquals reaches the SQL in the canonical spelling.
  if (ProcNameEquals(table, kUserTable)) return kUserTable;
  if (ProcNameEquals(table, kPublicTable)) return kPublicTable;
  return UString();
}

// Always false, so a failure with a message fits into one return statement.
bool Fail(UString* error, UStringView text) {
  if (error != nullptr) *error = UString(text);
  return false;
}

// Clears rows and columns left from an earlier use of the same result, so a failing call hands
// back no stale data.
void MakeEmptyRecordSet(CMVDataResult& result) {
  result.kind = CMVDataResult::kRecordSet;
  result.table.RemoveAllRows();
  result.table.columns.clear();
}

}  // namespace

// Replaces the base schema: the base's config statement is not run here, and WriteConfigValue
// creates that table on demand when it is missing.
void CUserTemplateDB::CreateTables() {
  for (const char16_t* statement : kUserTemplateSchema) db_.ExecuteStatement(statement);
}

// A failed Open returns false without touching *error; the reason stays in GetLastError.
bool CUserTemplateDB::RunWrite(UStringView sql, CppSQLite3Values values, UString* error) {
  if (!Open()) return false;
  int code = ExecuteSql(sql, values);
  if (error != nullptr) *error = last_error_;
  Close();
  return code == 0;
}

// Rows are appended to result.table, so every caller first resets it with MakeEmptyRecordSet.
bool CUserTemplateDB::RunRead(UStringView sql, CppSQLite3Values values, CMVDataResult& result,
                              UString* error) {
  if (!Open()) return false;
  int rows = QueryDataset(sql, values, result.table);
  if (error != nullptr) *error = last_error_;
  Close();
  return rows >= 0;
}

bool CUserTemplateDB::ExecuteValue(UStringView procedure, CSqlProcParamArray& params, UString* error) {
  // A default-built item supplies the fallback for each missing number parameter, for example
  // State falls back to kTemplateStateActive.
  const CTemplatePublicItem fresh;
  auto text = [&params](const char16_t* name) -> CppSQLite3Value { return params.GetText(name); };
  auto number = [&params](const char16_t* name, int fallback) -> CppSQLite3Value {
    return params.GetInt(name, fallback);
  };
  if (ProcNameEquals(procedure, u"tqz_UserTemplate_InsertProc")) return WriteTemplate(true, params, error);
  if (ProcNameEquals(procedure, u"tqz_UserTemplate_UpdateProc")) return WriteTemplate(false, params, error);
  if (ProcNameEquals(procedure, u"tqz_UserTemplate_DeleteProc")) {
    UString table = TemplateTable(params);
    if (table.empty()) return Fail(error, kUnknownTableText);
    const CppSQLite3Value values[] = {text(u"@ID")};
    // Only the checked table name is concatenated into the statement; the ID is bound.
    return RunWrite(u"DELETE FROM [" + table + u"] WHERE ID = ?", values, error);
  }
  if (ProcNameEquals(procedure, u"tqz_LabelTemplate_SaveLocalCacheProc")) {
    const CppSQLite3Value values[] = {text(u"@XML"), text(u"@ID")};
    // Writes only the XML column of the PublicTemplate row with the given ID.
    return RunWrite(u"UPDATE [PublicTemplate] SET XML = ? WHERE ID = ?", values, error);
  }
  if (ProcNameEquals(procedure, u"tqz_LabelTemplate_Public_InsertProc")) {
    const UString now = FormatRestTimestamp();
    // The 18 values follow the column list in order. ViewCount and OpenCount start at 0, and
    // CreateTime and ModifyTime both receive the one timestamp taken above.
    const CppSQLite3Value values[] = {text(u"@ID"),
                                      number(u"@Cate", fresh.Cate),
                                      text(u"@Name"),
                                      text(u"@Provider"),
                                      text(u"@Thumbnail"),
                                      text(u"@XML"),
                                      number(u"@Width", fresh.Width),
                                      number(u"@Height", fresh.Height),
                                      number(u"@LabelType", fresh.LabelType),
                                      0,
                                      0,
                                      text(u"@Keywords"),
                                      text(u"@Remark"),
                                      number(u"@CreateOpr", fresh.CreateOpr),
                                      now,
                                      number(u"@ModifyOpr", fresh.ModifyOpr),
                                      now,
                                      number(u"@State", fresh.State)};
    return RunWrite(
        u"INSERT INTO [RemoteTemplate] (ID,Cate,Name,Provider,Thumbnail,XML,Width,Height,LabelType,ViewCount,"
        u"OpenCount, Keywords,Remark,CreateOpr,CreateTime,ModifyOpr,ModifyTime,State)VALUES "
        u"(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        values, error);
  }
  if (ProcNameEquals(procedure, u"tqz_LabelTemplate_Public_UpdateProc")) return UpdatePublic(params, error);
  // Changes only Cate; a missing "@Cate" writes the default of 0.
  if (ProcNameEquals(procedure, u"tqz_LabelTemplate_Public_UpdateCateProc")) {
    const CppSQLite3Value values[] = {number(u"@Cate", fresh.Cate), text(u"@ID")};
    return RunWrite(u"UPDATE [RemoteTemplate] SET[Cate] = ? WHERE[ID] = ?", values, error);
  }
  // Any other procedure name goes to the base, which answers the config write or gives the
  // unsupported text.
  return CSQLiteDBBase::ExecuteValue(procedure, params, error);
}

// Insert and update share one value list. For an insert, the ID goes first to fill the ID column,
// giving ID, Name … State; for an update, it goes last for the WHERE clause, giving Name … State,
// ID. Each list holds 11 values.
bool CUserTemplateDB::WriteTemplate(bool insert, CSqlProcParamArray& params, UString* error) {
  UString table = TemplateTable(params);
  if (table.empty()) return Fail(error, kUnknownTableText);
  const CTemplateBaseItem fresh;
  const CppSQLite3Value id = params.GetText(u"@ID");
  const CppSQLite3Value columns[] = {
      params.GetText(u"@Name"),       params.GetText(u"@Thumbnail"),
      params.GetText(u"@XML"),        params.GetText(u"@Keywords"),
      params.GetText(u"@Remark"),     params.GetInt(u"@CreateOpr", fresh.CreateOpr),
      params.GetText(u"@CreateTime"), params.GetInt(u"@ModifyOpr", fresh.ModifyOpr),
      params.GetText(u"@ModifyTime"), params.GetInt(u"@State", fresh.State)};
  std::vector<CppSQLite3Value> values;
  if (insert) values.push_back(id);
  values.insert(values.end(), std::begin(columns), std::end(columns));
  if (!insert) values.push_back(id);
  const UString sql =
      insert
          ? u"INSERT INTO [" + table +
                u"] (ID,Name,Thumbnail,XML,Keywords,Remark,CreateOpr,CreateTime,ModifyOpr,ModifyTime,State)"
                u"VALUES (?,?,?,?,?,?,?,?,?,?,?)"
          : u"UPDATE [" + table +
                u"] SET Name = ?,Thumbnail = ?,XML = ?, Keywords = ?,Remark = ?,CreateOpr = ?,CreateTime = ?,"
                u"ModifyOpr = ?,ModifyTime = ?,State = ? WHERE ID = ?";
  return RunWrite(sql, values, error);
}

// ModifyTime is always the current timestamp, never a parameter. Type 0 binds 5 description values
// plus the ID (6 in all); type 1 appends 5 template values before the ID (11 in all).
bool CUserTemplateDB::UpdatePublic(CSqlProcParamArray& params, UString* error) {
  const CTemplatePublicItem fresh;
  int type = params.GetInt(u"@UPTYPE", kUpdateDescription);
  if (type != kUpdateDescription && type != kUpdateWithTemplate) return true;
  std::vector<CppSQLite3Value> values{params.GetText(u"@Keywords"), params.GetText(u"@Remark"),
                                      params.GetInt(u"@State", fresh.State),
                                      params.GetInt(u"@ModifyOpr", fresh.ModifyOpr), FormatRestTimestamp()};
  UString sql =
      u"UPDATE[RemoteTemplate] SET[Keywords] = ?,[Remark] = ?,[State] = ?,[ModifyOpr] = ?,[ModifyTime] = ?";
  if (type == kUpdateWithTemplate) {
    sql += u",[Thumbnail] = ?,[XML] = ?,[Width] = ?,[Height] = ?,[LabelType] = ?";
    values.insert(
        values.end(),
        {params.GetText(u"@Thumbnail"), params.GetText(u"@XML"), params.GetInt(u"@Width", fresh.Width),
         params.GetInt(u"@Height", fresh.Height), params.GetInt(u"@LabelType", fresh.LabelType)});
  }
  sql += u" WHERE[ID] = ?";
  values.push_back(params.GetText(u"@ID"));
  return RunWrite(sql, values, error);
}

bool CUserTemplateDB::ExecuteDataset(UStringView procedure, CSqlProcParamArray& params, CMVDataResult& result,
                                     UString* error) {
  const bool select = ProcNameEquals(procedure, u"tqz_UserTemplate_SelectProc");
  // Select and count share one builder and differ only in the statement it writes.
  if (select || ProcNameEquals(procedure, u"tqz_UserTemplate_CountProc")) {
    return SelectTemplates(!select, params, result, error);
  }
  if (ProcNameEquals(procedure, u"tqz_LabelTemplate_Public_ListProc")) {
    MakeEmptyRecordSet(result);
    // Without "@State", templates of every state are listed.
    int state = params.GetInt(u"@State", kAnyState);
    std::vector<CppSQLite3Value> values{params.GetInt(u"@Cate", 0)};
    UString sql = kListSql;
    if (state != kAnyState) {
      sql += u" AND[State] = ?";
      values.push_back(state);
    }
    return RunRead(sql, values, result, error);
  }
  // Search is not answered locally: it returns an empty record set and false, without writing
  // *error.
  if (ProcNameEquals(procedure, u"tqz_LabelTemplate_Public_SearchProc")) {
    MakeEmptyRecordSet(result);
    return false;
  }
  if (ProcNameEquals(procedure, u"tqz_LabelTemplate_Public_InfoProc"))
    return PublicInfo(params, result, error);
  // State 1 is kTemplateStateActive, so only active templates are printed.
  if (ProcNameEquals(procedure, u"tqz_LabelTemplate_Public_PrintListProc")) {
    MakeEmptyRecordSet(result);
    return RunRead(
        u"SELECT [ID],[Provider],[Name],[Width],[Height],[Remark],[ModifyTime] FROM [RemoteTemplate] WHERE "
        u"[State] = 1",
        {}, result, error);
  }
  return CSQLiteDBBase::ExecuteDataset(procedure, params, result, error);
}

// With "@ID" "a" and "@UID" 7, the condition is "WHERE ID=? AND CreateOpr=?" with values [a, 7].
// With neither, there is no WHERE, and every row of the table is returned or counted. Count
// returns one column named CT.
bool CUserTemplateDB::SelectTemplates(bool count, CSqlProcParamArray& params, CMVDataResult& result,
                                      UString* error) {
  MakeEmptyRecordSet(result);
  UString table = TemplateTable(params);
  if (table.empty()) return Fail(error, kUnknownTableText);
  UString id = params.GetText(u"@ID");
  int uid = params.GetInt(u"@UID", 0);
  UString condition;
  std::vector<CppSQLite3Value> values;
  if (!id.empty()) {
    condition = u"WHERE ID=?";
    values.push_back(id);
  }
  if (uid != 0) {
    condition += condition.empty() ? u"WHERE CreateOpr=?" : u" AND CreateOpr=?";
    values.push_back(uid);
  }
  UString sql = count ? u"SELECT COUNT(ID) AS CT FROM [" + table + u"]  " + condition + u";"
                      : u"SELECT * FROM [" + table + u"] " + condition + u" ORDER BY ModifyTime DESC";
  return RunRead(sql, values, result, error);
}

// Needs an open connection, since it calls QueryDataset directly. Either no row or a query error
// gives the empty text.
UString CUserTemplateDB::StoredModifyTime(const UString& id) {
  CMVFieldTable table;
  const CppSQLite3Value values[] = {id};
  if (QueryDataset(u"SELECT ModifyTime FROM[RemoteTemplate] where ID = ?", values, table) <= 0)
    return UString();
  return table.GetFirstRowText(0);
}

bool CUserTemplateDB::PublicInfo(CSqlProcParamArray& params, CMVDataResult& result, UString* error) {
  MakeEmptyRecordSet(result);
  if (!Open()) return false;
  const UString id = params.GetText(u"@ID");
  const UString since = params.GetText(u"@TIME");
  // The large columns come only when the stored copy is newer than the
  // caller's (code-unit order of the time texts).
  auto newer = [&] { return StoredModifyTime(id) > since; };
  const char16_t* sql = nullptr;
  // An unknown or missing "@TYPE" runs no query and returns false, with *error set to the text
  // Open cleared.
  switch (params.GetInt(u"@TYPE", 0)) {
    case kInfoFull:
      sql = kInfoFullSql;
      break;
    case kInfoFullIfNewer:
      sql = newer() ? kInfoFullSql : kInfoFullNoLargeSql;
      break;
    case kInfoThumbnail:
      sql = kInfoThumbnailSql;
      break;
    case kInfoThumbnailIfNewer:
      sql = newer() ? kInfoThumbnailSql : kInfoThumbnailNoLargeSql;
      break;
    case kInfoXml:
      sql = kInfoXmlSql;
      break;
    case kInfoXmlIfNewer:
      sql = newer() ? kInfoXmlShortSql : kInfoXmlShortNoLargeSql;
      break;
    default:
      break;
  }
  int rows = -1;
  if (sql != nullptr) {
    const CppSQLite3Value values[] = {id};
    // The lookup and this query share the connection opened above, and it is closed only after
    // both.
    rows = QueryDataset(sql, values, result.table);
  }
  if (error != nullptr) *error = last_error_;
  Close();
  return rows >= 0;
}
