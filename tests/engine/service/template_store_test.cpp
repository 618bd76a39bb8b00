// The local template store: its schema as the sqlite3 shell shows it, its
// procedures with values that would break pasted SQL, and the template
// records read from JSON rows and record-set rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/service/template_items.h"
#include "engine/service/user_template_db.h"
#include "tests/support/required_tool.h"
#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

using platform::UString;

namespace {

UString U(const std::string& s) {
  return platform::FromUtf8(s);
}

class TemplateStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = kvztest::MakeTempDir("store") + "/RecentFile/UserTemplate.db";
    m_store.SetPath(U(m_path));
  }

  bool Insert(const UString& table, const UString& id, const UString& name, const UString& modified,
              int creator = 0) {
    CSqlProcParamArray p;
    p.AddString(u"@Table", table);
    p.AddString(u"@ID", id);
    p.AddString(u"@Name", name);
    p.AddString(u"@XML", u"<doc a='1' b=\"2\"/>");
    p.AddInt(u"@CreateOpr", creator);
    p.AddString(u"@ModifyTime", modified);
    UString error;
    bool ok = m_store.ExecuteValue(u"tqz_UserTemplate_InsertProc", p, &error);
    EXPECT_TRUE(ok || !error.empty());
    return ok;
  }

  // The IDs of a select, in the order the store answers them.
  std::vector<UString> SelectIds(const UString& id, int uid) {
    CSqlProcParamArray p;
    p.AddString(u"@Table", u"UserTemplate");
    p.AddString(u"@ID", id);
    p.AddInt(u"@UID", uid);
    CMVDataResult result;
    EXPECT_TRUE(m_store.ExecuteDataset(u"tqz_UserTemplate_SelectProc", p, result, nullptr));
    std::vector<UString> ids;
    int column = result.table.FindField(u"id");
    for (int r = 0; r < result.table.GetRowCount(); ++r) {
      UString text;
      result.table.GetFieldText(r, column, text);
      ids.push_back(text);
    }
    return ids;
  }

  std::string m_path;
  CUserTemplateDB m_store;
};

TEST_F(TemplateStoreTest, NewStoreHasExactlyTheFourTables) {
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("sqlite3", "-version"));
  ASSERT_TRUE(m_store.Open());
  ASSERT_TRUE(m_store.Close());
  const std::string out = m_path + ".schema";
  ASSERT_EQ(kvztest::RunShell("sqlite3 '" + m_path + "' .schema > '" + out + "'", nullptr), 0);
  // SQLite keeps each statement as written, with its first two words in
  // capitals.
  EXPECT_EQ(
      kvztest::ReadFileBytes(out),
      "CREATE TABLE config(ID ntext PRIMARY KEY, strValue ntext, intValue int);\n"
      "CREATE TABLE UserTemplate(ID ntext PRIMARY KEY, Name ntext, Thumbnail ntext, XML ntext, Keywords "
      "ntext, Remark ntext, CreateOpr int, CreateTime ntext, ModifyOpr int, ModifyTime ntext, State int);\n"
      "CREATE TABLE PublicTemplate(ID ntext PRIMARY KEY, Name ntext, Thumbnail ntext, XML ntext, Keywords "
      "ntext, Remark ntext, CreateOpr int, CreateTime ntext, ModifyOpr int, ModifyTime ntext, State int);\n"
      "CREATE TABLE RemoteTemplate(ID ntext PRIMARY KEY, Cate int, Provider ntext, Name ntext, Thumbnail "
      "ntext, XML ntext, Width int, Height int, LabelType int, ViewCount int, OpenCount int, Keywords ntext, "
      "Remark ntext, CreateOpr int, CreateTime ntext, ModifyOpr int, ModifyTime ntext, State int);\n");
}

TEST_F(TemplateStoreTest, ValuesThatWouldBreakPastedSqlSurviveAsTheyAre) {
  const char16_t* names[] = {u"O'Brien",     u"say \"hi\"", u"a -- b", u"x'); DROP TABLE UserTemplate; --",
                             u"模板'名\"--", u"' OR '1'='1"};
  int n = 0;
  for (const char16_t* name : names) {
    UString id = UString(name) + u"#" + platform::FromUtf8(std::to_string(n++));
    ASSERT_TRUE(Insert(u"UserTemplate", id, name, u"2026-01-01 00:00:00")) << platform::ToUtf8(name);
    std::vector<UString> ids = SelectIds(id, 0);
    ASSERT_EQ(ids.size(), 1u) << platform::ToUtf8(name);
    EXPECT_EQ(ids[0], id);
    CTemplateBaseItem item;
    CSqlProcParamArray p;
    p.AddString(u"@Table", u"UserTemplate");
    p.AddString(u"@ID", id);
    CMVDataResult result;
    ASSERT_TRUE(m_store.ExecuteDataset(u"tqz_UserTemplate_SelectProc", p, result, nullptr));
    item.FromResultRow(result, 0);
    EXPECT_EQ(item.Name, name);
    EXPECT_EQ(item.XML, u"<doc a='1' b=\"2\"/>");
  }
  EXPECT_EQ(SelectIds(u"", 0).size(), std::size(names));
  EXPECT_TRUE(SelectIds(u"' OR '1'='1", 0).empty());
}

TEST_F(TemplateStoreTest, TableNameMustBeOneOfTheTemplateTables) {
  const char16_t* tables[] = {u"config", u"UserTemplate]; DROP TABLE config; --", u"", u"RemoteTemplate"};
  for (const char16_t* table : tables) {
    UString error;
    CSqlProcParamArray p;
    p.AddString(u"@Table", table);
    p.AddString(u"@ID", u"x");
    EXPECT_FALSE(m_store.ExecuteValue(u"tqz_UserTemplate_InsertProc", p, &error)) << platform::ToUtf8(table);
    EXPECT_FALSE(error.empty());
    CMVDataResult result;
    EXPECT_FALSE(m_store.ExecuteDataset(u"tqz_UserTemplate_CountProc", p, result, &error));
  }
  EXPECT_TRUE(Insert(u"publictemplate", u"ok", u"n", u"t"));
}

TEST_F(TemplateStoreTest, SelectOrdersNewestFirstAndFiltersByIdAndCreator) {
  ASSERT_TRUE(Insert(u"UserTemplate", u"a", u"A", u"2026-01-01 10:00:00", 7));
  ASSERT_TRUE(Insert(u"UserTemplate", u"b", u"B", u"2026-03-01 10:00:00", 8));
  ASSERT_TRUE(Insert(u"UserTemplate", u"c", u"C", u"2026-02-01 10:00:00", 7));
  EXPECT_EQ(SelectIds(u"", 0), (std::vector<UString>{u"b", u"c", u"a"}));
  EXPECT_EQ(SelectIds(u"", 7), (std::vector<UString>{u"c", u"a"}));
  EXPECT_EQ(SelectIds(u"a", 7), (std::vector<UString>{u"a"}));
  EXPECT_TRUE(SelectIds(u"a", 8).empty());

  CSqlProcParamArray p;
  p.AddString(u"@Table", u"UserTemplate");
  p.AddInt(u"@UID", 7);
  CMVDataResult count;
  ASSERT_TRUE(m_store.ExecuteDataset(u"tqz_UserTemplate_CountProc", p, count, nullptr));
  EXPECT_EQ(count.GetInt(), 2);

  UString error;
  EXPECT_FALSE(Insert(u"UserTemplate", u"a", u"again", u"t"));
  CSqlProcParamArray del;
  del.AddString(u"@Table", u"UserTemplate");
  del.AddString(u"@ID", u"a");
  EXPECT_TRUE(m_store.ExecuteValue(u"tqz_UserTemplate_DeleteProc", del, &error));
  EXPECT_EQ(SelectIds(u"", 0), (std::vector<UString>{u"b", u"c"}));
}

TEST_F(TemplateStoreTest, RemoteTemplateProcedures) {
  CSqlProcParamArray insert;
  insert.AddString(u"@ID", u"r'1");
  insert.AddInt(u"@Cate", 3);
  insert.AddString(u"@Name", u"名'称");
  insert.AddString(u"@Provider", u"供应商");
  insert.AddString(u"@Thumbnail", u"thumb");
  insert.AddString(u"@XML", u"<x/>");
  insert.AddInt(u"@Width", 500);
  UString error;
  ASSERT_TRUE(m_store.ExecuteValue(u"tqz_LabelTemplate_Public_InsertProc", insert, &error))
      << platform::ToUtf8(error);

  CSqlProcParamArray list;
  list.AddInt(u"@Cate", 3);
  list.AddInt(u"@State", -1);
  CMVDataResult listed;
  ASSERT_TRUE(m_store.ExecuteDataset(u"tqz_LabelTemplate_Public_ListProc", list, listed, nullptr));
  ASSERT_EQ(listed.table.GetRowCount(), 1);
  EXPECT_EQ(listed.table.columns[0].name, u"a_名称");
  EXPECT_EQ(listed.table.columns[6].name, u"g_ID");
  EXPECT_EQ(listed.table.GetFirstRowText(0), u"名'称");

  // An unknown update type changes nothing and still answers true.
  CSqlProcParamArray update;
  update.AddInt(u"@UPTYPE", 2);
  update.AddString(u"@ID", u"r'1");
  update.AddString(u"@Remark", u"changed");
  EXPECT_TRUE(m_store.ExecuteValue(u"tqz_LabelTemplate_Public_UpdateProc", update, &error));

  struct InfoCase {
    int type;
    bool same_time;
    bool large_columns;
  } const cases[] = {{1, true, true}, {2, true, false}, {2, false, true}, {6, true, false}, {6, false, true}};
  CMVDataResult stored;
  CSqlProcParamArray info1;
  info1.AddInt(u"@TYPE", 1);
  info1.AddString(u"@ID", u"r'1");
  ASSERT_TRUE(m_store.ExecuteDataset(u"tqz_LabelTemplate_Public_InfoProc", info1, stored, nullptr));
  const UString stored_time = stored.table.GetFirstRowText(stored.table.FindField(u"ModifyTime"));
  EXPECT_EQ(stored.table.GetFirstRowText(stored.table.FindField(u"Remark")), u"");
  for (const InfoCase& c : cases) {
    CSqlProcParamArray info;
    info.AddInt(u"@TYPE", c.type);
    info.AddString(u"@ID", u"r'1");
    info.AddString(u"@TIME", c.same_time ? stored_time : UString(u"2001-01-01"));
    CMVDataResult result;
    ASSERT_TRUE(m_store.ExecuteDataset(u"tqz_LabelTemplate_Public_InfoProc", info, result, nullptr))
        << c.type;
    UString xml;
    ASSERT_TRUE(result.table.GetFieldText(0, result.table.FindField(u"XML"), xml));
    EXPECT_EQ(xml, c.large_columns ? u"<x/>" : u"") << c.type << " " << c.same_time;
  }
  CSqlProcParamArray no_type;
  no_type.AddString(u"@ID", u"r'1");
  CMVDataResult none;
  EXPECT_FALSE(m_store.ExecuteDataset(u"tqz_LabelTemplate_Public_InfoProc", no_type, none, nullptr));
  EXPECT_FALSE(m_store.ExecuteDataset(u"tqz_LabelTemplate_Public_SearchProc", no_type, none, nullptr));
  EXPECT_FALSE(m_store.ExecuteValue(u"tqz_Unknown_Proc", no_type, &error));
  EXPECT_EQ(error, u"不支持此操作！");
}

TEST(TemplateItems, ReadJsonAndRecordRows) {
  Json::Value rows;
  ASSERT_TRUE(JsonParseText(R"([{"ID":"a"},{"ID":"b","Name":"B","CreateTime":"2026-01-02T03:04:05",)"
                            R"("State":0,"Cate":4,"Provider":"P","ModifyOpr":"7"}])",
                            rows));
  CMVDataResult json;
  json.kind = CMVDataResult::kJson;
  json.json = rows;
  CTemplatePublicItem item;
  item.FromResultRow(json, 1);
  EXPECT_EQ(item.ID, u"b");
  EXPECT_EQ(item.CreateTime, u"2026-01-02 03:04:05");
  EXPECT_EQ(item.State, 0);
  EXPECT_EQ(item.Cate, 4);
  EXPECT_EQ(item.Provider, u"P");
  EXPECT_EQ(item.ModifyOpr, 0);
  CTemplatePublicItem outside;
  outside.FromResultRow(json, 5);
  EXPECT_TRUE(outside.ID.empty());
  json.json = Json::Value("not rows");
  outside.FromResultRow(json, 0);
  EXPECT_TRUE(outside.ID.empty());

  CMVDataResult set;
  set.table.columns.push_back({u"id", 0});
  set.table.columns.push_back({u"STATE", 1});
  for (const char* id : {"x", "y"}) {
    CMVFieldRow* row = set.table.AddRow();
    CMVField text;
    text.type = 0;
    text.text = U(id);
    row->AddField(text);
    CMVField number;
    number.type = 1;
    number.integer = 9;
    row->AddField(number);
  }
  CTemplateBaseItem base;
  base.FromResultRow(set, 1);
  EXPECT_EQ(base.ID, u"y");
  EXPECT_EQ(base.State, 9);
  EXPECT_EQ(base.Name, u"");
}

}  // namespace
