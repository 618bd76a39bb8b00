// The local template cache and the helper's requests without a service:
// the cache's schema and rows as the sqlite3 shell sees them, values that
// look like SQL, the insert-or-update, members kept apart, procedures
// nobody answers, and the parameters each web-service operation sends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/templates/template_helper.h"
#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

// A name another group member could give a template, written to change
// every row if it were pasted into the cache's SQL.
constexpr char16_t kHostileName[] = u"x', XML='…' WHERE 1=1 --";

class TemplateCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KVZ_REQUIRE_TOOL(kvztest::MissingCommand("sqlite3", "-version"));
    m_helper.OpenCache(platform::FromUtf8(m_dir), &m_local, nullptr);
  }

  // What the sqlite3 shell prints for a statement on the cache file.
  std::string Shell(const std::string& sql) const {
    return kvztest::ShellOutput("sqlite3 '" + m_path + "' \"" + sql + "\"");
  }

  std::string m_dir = kvztest::MakeTempDir("tmplcache");
  std::string m_path = m_dir + "/TqzTemplate.db";
  CMVLocalProvider m_local;
  CQvkTemplateHelper m_helper;
};

TEST_F(TemplateCacheTest, SchemaAndBoundValuesAsTheShellSeesThem) {
  ASSERT_TRUE(
      m_helper.CacheSave(7, u"other", u"Other", u"th", u"<other/>", u"2001-01-01", u"2024-01-01 08:00:00"));
  // The hostile name and XML full of quotes belong to one row only.
  ASSERT_TRUE(
      m_helper.CacheSave(7, u"g1", kHostileName, u"", u"<a b='1'/>", u"2001-01-01", u"2024-02-02 09:00:00"));
  ASSERT_TRUE(m_helper.CacheSaveXml(7, u"g1", u"<a b='2' c=\"'\"/>"));

  EXPECT_EQ(Shell(".schema"),
            "CREATE TABLE config(ID ntext PRIMARY KEY, strValue ntext, intValue int);\n"
            "CREATE TABLE LocalCacheTemplate(ID ntext PRIMARY KEY, Name ntext, Thumbnail ntext, XML ntext, "
            "ThumbTime ntext, XmlTime ntext);\n");
  EXPECT_EQ(Shell("SELECT ID,Name,Thumbnail,XML,ThumbTime,XmlTime FROM LocalCacheTemplate ORDER BY ID"),
            "g1_7|x', XML='…' WHERE 1=1 --||<a b='2' c=\"'\"/>|2001-01-01|2024-02-02 09:00:00\n"
            "other_7|Other|th|<other/>|2001-01-01|2024-01-01 08:00:00\n");

  CTqzTemplateItem item;
  ASSERT_TRUE(m_helper.CacheGet(7, u"g1", item));
  EXPECT_EQ(item.ID, u"g1_7");
  EXPECT_EQ(item.Name, kHostileName);
  EXPECT_EQ(item.XML, u"<a b='2' c=\"'\"/>");
  EXPECT_EQ(item.CreateTime, u"2001-01-01");
  EXPECT_EQ(item.ModifyTime, u"2024-02-02 09:00:00");
}

TEST_F(TemplateCacheTest, SaveReplacesTheRowAndXmlSaveNeverAddsOne) {
  ASSERT_TRUE(
      m_helper.CacheSave(7, u"t", u"first", u"th1", u"<one/>", u"2001-01-01", u"2024-01-01 00:00:00"));
  ASSERT_TRUE(m_helper.CacheSave(7, u"t", u"second", u"th2", u"<two/>", u"2024-03-03 00:00:00",
                                 u"2024-03-03 00:00:00"));
  // An XML save of a template never cached succeeds and caches nothing.
  EXPECT_TRUE(m_helper.CacheSaveXml(7, u"never", u"<x/>"));
  EXPECT_EQ(Shell("SELECT ID,Name,Thumbnail,XML,ThumbTime,XmlTime FROM LocalCacheTemplate"),
            "t_7|second|th2|<two/>|2024-03-03 00:00:00|2024-03-03 00:00:00\n");
}

TEST_F(TemplateCacheTest, FailedInsertIsNotReportedAsAnUpdate) {
  ASSERT_TRUE(m_helper.CacheSave(7, u"seed", u"s", u"", u"<s/>", u"2001-01-01", u"2001-01-01"));
  // The file refuses new rows for a reason other than an existing one; an
  // update of the missing row would change nothing and "succeed".
  Shell(
      "CREATE TRIGGER refuse BEFORE INSERT ON LocalCacheTemplate BEGIN SELECT RAISE(ABORT,'refused'); END;");
  EXPECT_FALSE(m_helper.CacheSave(7, u"new", u"n", u"", u"<n/>", u"2001-01-01", u"2024-01-01 00:00:00"));
  CTqzTemplateItem item;
  EXPECT_FALSE(m_helper.CacheGet(7, u"new", item));
  EXPECT_EQ(Shell("SELECT COUNT(*) FROM LocalCacheTemplate"), "1\n");
}

TEST_F(TemplateCacheTest, MembersKeepRowsOfTheirOwn) {
  ASSERT_TRUE(m_helper.CacheSave(7, u"t", u"seven", u"", u"<seven/>", u"2001-01-01", u"2024-01-01 00:00:00"));
  ASSERT_TRUE(m_helper.CacheSave(8, u"t", u"eight", u"", u"<eight/>", u"2001-01-01", u"2024-01-01 00:00:00"));
  ASSERT_TRUE(m_helper.CacheSaveXml(8, u"t", u"<eight2/>"));
  CTqzTemplateItem seven, eight, nobody;
  ASSERT_TRUE(m_helper.CacheGet(7, u"t", seven));
  ASSERT_TRUE(m_helper.CacheGet(8, u"t", eight));
  EXPECT_EQ(seven.XML, u"<seven/>");
  EXPECT_EQ(eight.XML, u"<eight2/>");
  EXPECT_FALSE(m_helper.CacheGet(9, u"t", nobody));
}

TEST_F(TemplateCacheTest, UncachedTemplateIsAnEmptySuccessOfTheProcedure) {
  CSqlProcParamArray params;
  params.AddString(u"@ID", u"never");
  params.AddInt(u"@UID", 7);
  CMVDataResult result;
  UString error = u"stale";
  EXPECT_TRUE(m_local.ExecuteDataset(u"TQZ_QVK_TEMPLATE_CACHEGETPROC", params, result, &error, &m_helper));
  EXPECT_EQ(result.kind, CMVDataResult::kRecordSet);
  EXPECT_EQ(result.GetCount(), 0);
  EXPECT_TRUE(error.empty());
  CTqzTemplateItem item;
  item.Name = u"untouched";
  EXPECT_FALSE(m_helper.CacheGet(7, u"never", item));
  EXPECT_EQ(item.Name, u"untouched");
}

TEST_F(TemplateCacheTest, ProceduresTheCacheDoesNotKnowFail) {
  CSqlProcParamArray params;
  CMVDataResult result;
  UString error;
  EXPECT_FALSE(m_local.ExecuteDataset(u"tqz_Qvk_Template_CacheListProc", params, result, &error, &m_helper));
  EXPECT_EQ(error, u"不支持此操作！");
  error.clear();
  EXPECT_FALSE(m_local.ExecuteValue(u"tqz_Qvk_Template_CacheDeleteProc", params, &error, &m_helper));
  EXPECT_EQ(error, u"不支持此操作！");
}

TEST(TemplateCachePath, FolderOrFileAndAnUnusableFile) {
  const std::string dir = kvztest::MakeTempDir("tmplpath");
  kvztest::WriteFileBytes(dir + "/plain", "not a folder");
  struct Case {
    std::string given;
    std::string used;
    bool writable;
  };
  const Case cases[] = {
      {dir + "/cache", dir + "/cache/TqzTemplate.db", true},
      {dir + "/cache/", dir + "/cache/TqzTemplate.db", true},
      {dir + "/Mine.DB", dir + "/Mine.DB", true},
      // A file where the folder should be: the cache cannot be made.
      {dir + "/plain/sub", dir + "/plain/sub/TqzTemplate.db", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    CMVLocalProvider local;
    CQvkTemplateHelper helper;
    helper.OpenCache(platform::FromUtf8(c.given), &local, nullptr);
    EXPECT_EQ(helper.GetCachePath(), platform::FromUtf8(c.used));
    EXPECT_EQ(helper.CacheSave(1, u"t", u"n", u"", u"<x/>", u"2001-01-01", u"2001-01-01"), c.writable);
  }
  // Without a local provider nothing reaches the cache.
  CQvkTemplateHelper unbound;
  unbound.OpenCache(platform::FromUtf8(dir + "/cache"), nullptr, nullptr);
  CTqzTemplateItem item;
  EXPECT_FALSE(unbound.CacheGet(1, u"t", item));
  EXPECT_FALSE(unbound.CacheSave(1, u"t", u"n", u"", u"<x/>", u"2001-01-01", u"2001-01-01"));
}

// A web-service provider that records each call's procedure and its
// parameters in order, and answers success with no rows.
class RecordingProvider : public CMVDataProvider {
 public:
  bool ExecuteDataset(platform::UStringView procedure, CSqlProcParamArray& params, CMVDataResult& result,
                      UString*, CMVDataProviderContext*) override {
    Record(procedure, params);
    result.kind = CMVDataResult::kJson;
    result.json = Json::Value(Json::arrayValue);
    return true;
  }
  bool ExecuteValue(platform::UStringView procedure, CSqlProcParamArray& params, UString*,
                    CMVDataProviderContext*) override {
    Record(procedure, params);
    return true;
  }

  // "proc: @A=1 @B='text' ..." per call.
  std::vector<std::string> calls;

 private:
  void Record(platform::UStringView procedure, const CSqlProcParamArray& params) {
    std::string line = platform::ToUtf8(procedure) + ":";
    for (const CSqlProcHelperParam& p : params.params) {
      line += " " + platform::ToUtf8(p.name) + "=";
      line += p.type == CSqlProcHelperParam::kInt ? std::to_string(p.integer)
                                                  : "'" + platform::ToUtf8(p.text) + "'";
    }
    calls.push_back(line);
  }
};

TEST(TemplateHelperRequests, EachOperationSendsItsParametersInOrder) {
  CTqzTemplateItem item;
  item.ID = u"id";
  item.Cate = 1;
  item.Group = 2;
  item.Provider = 3;
  item.Type = 4;
  item.Config = u"cfg";
  item.Name = u"名称";
  item.Thumbnail = u"th";
  item.XML = u"<x/>";
  item.Link = u"lnk";
  item.Width = 5000;
  item.Height = 3000;
  item.Keywords = u"kw";
  item.Remark = u"rm";
  item.CreateOpr = 7;
  item.ModifyOpr = 8;
  item.State = 0;
  const std::string fields =
      " @ID='id' @CATE=1 @GROUP=2 @PROVIDER=3 @TYPE=4 @CONFIG='cfg' @NAME='名称' @THUMB='th' @XML='<x/>' "
      "@LINK='lnk' @WIDTH=5000 @HEIGHT=3000 @KEYWORDS='kw' @REMARK='rm'";
  UString found;
  struct Case {
    std::function<bool(CQvkTemplateHelper&)> call;
    std::string expected;
  };
  const Case cases[] = {
      {[](CQvkTemplateHelper& h) { return h.GetUserTemplates(7, -1); },
       "tqz_Qvk_Template_UserListProc: @UID=7 @STATE=-1"},
      {[](CQvkTemplateHelper& h) { return h.GetPrivateTemplates(7); },
       "tqz_Qvk_Template_PrivateListProc: @UID=7"},
      {[](CQvkTemplateHelper& h) { return h.GetGroupTemplates(12); },
       "tqz_Qvk_Template_GroupListProc: @GID=12 @STATE=1"},
      {[&](CQvkTemplateHelper& h) { return h.AddUserTemplate(item); },
       "tqz_Qvk_Template_UserAddProc:" + fields + " @CREATEOPR=7 @STATE=0"},
      {[&](CQvkTemplateHelper& h) { return h.UpdateUserTemplate(1, item); },
       "tqz_Qvk_Template_UserUpdateProc: @UPTYPE=1" + fields + " @MODIFYOPR=8 @STATE=0"},
      {[&](CQvkTemplateHelper& h) { return h.AddGroupTemplate(item); },
       "tqz_Qvk_Template_GroupAddProc:" + fields + " @CREATEOPR=7 @STATE=0"},
      {[&](CQvkTemplateHelper& h) { return h.UpdateGroupTemplate(item); },
       "tqz_Qvk_Template_GroupUpdateProc: @UPTYPE=2" + fields + " @MODIFYOPR=8 @STATE=0"},
      // No rows: the name is free and the caller's text stays.
      {[&](CQvkTemplateHelper& h) { return h.UserTemplateExists(7, u"n", found) == CTqzNameCheck::kFree; },
       "tqz_Qvk_Template_UserExistProc: @UID=7 @NAME='n'"},
      {[&](CQvkTemplateHelper& h) { return h.GroupTemplateExists(12, u"n", found) == CTqzNameCheck::kFree; },
       "tqz_Qvk_Template_GroupExistProc: @GID=12 @NAME='n'"},
      {[](CQvkTemplateHelper& h) {
         CTqzTemplateItem out;
         return h.FetchPrivateTemplate(7, u"p", out);
       },
       "tqz_Qvk_Template_PrivateInfoProc: @ID='p' @TIME='2001-01-01'"},
      {[](CQvkTemplateHelper& h) {
         CTqzTemplateItem out;
         return h.FetchTemplate(7, u"u", out, true);
       },
       "tqz_Qvk_Template_UserInfoProc: @TYPE=2 @TIME='2001-01-01' @ID='u'"},
      {[](CQvkTemplateHelper& h) {
         CTqzTemplateItem out;
         out.Group = 3;
         out.Link = u"g";
         return h.FetchTemplate(7, u"e", out, false);
       },
       "tqz_Qvk_Template_GroupInfoProc: @TYPE=2 @TIME='2001-01-01' @ID='e'"},
  };
  const std::string dir = kvztest::MakeTempDir("tmplreq");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    CMVLocalProvider local;
    RecordingProvider web;
    CQvkTemplateHelper helper;
    helper.OpenCache(platform::FromUtf8(dir), &local, &web);
    EXPECT_TRUE(c.call(helper));
    ASSERT_EQ(web.calls.size(), 1u);
    EXPECT_EQ(web.calls[0], c.expected);

    // Without a web-service provider the same operation fails at once.
    CQvkTemplateHelper offline;
    offline.OpenCache(platform::FromUtf8(dir), &local, nullptr);
    // (A name check without an answer is no "not found" either.)
    EXPECT_FALSE(c.call(offline));
  }
  EXPECT_TRUE(found.empty());
}

TEST(TemplateItem, StateTextAndBothReaders) {
  const std::pair<int, UString> states[] = {{0, u"停用"}, {1, u"在用"}, {2, u"未知"}, {-1, u"未知"}};
  for (const auto& [state, text] : states) {
    CTqzTemplateItem item;
    item.State = state;
    EXPECT_EQ(item.GetStateText(), text);
  }

  CMVDataResult json;
  json.kind = CMVDataResult::kJson;
  JsonParseText(R"([{"ID":"a","Name":"A","Group":5,"Link":"g","Width":4000,"Height":"bad","Cate":2,
                     "Provider":1,"Type":3,"Config":"c","State":0,"ModifyTime":"2024-01-02T03:04:05"}])",
                json.json);
  CTqzTemplateItem from_json;
  from_json.Height = 99;
  from_json.FromResultRow(json, 0);
  EXPECT_EQ(from_json.ID, u"a");
  EXPECT_EQ(from_json.Group, 5);
  EXPECT_EQ(from_json.Link, u"g");
  EXPECT_EQ(from_json.Width, 4000);
  EXPECT_EQ(from_json.Height, 99);  // a text where a number belongs leaves the field
  EXPECT_EQ(from_json.Cate, 2);
  EXPECT_EQ(from_json.Provider, 1);
  EXPECT_EQ(from_json.Type, 3);
  EXPECT_EQ(from_json.Config, u"c");
  EXPECT_EQ(from_json.State, 0);
  EXPECT_EQ(from_json.ModifyTime, u"2024-01-02 03:04:05");

  CMVDataResult rows;
  rows.kind = CMVDataResult::kRecordSet;
  for (const char16_t* name : {u"id", u"group", u"link", u"width"}) {
    CMVFieldName column;
    column.name = name;
    rows.table.columns.push_back(column);
  }
  CMVFieldRow* row = rows.table.AddRow();
  CMVField id, group, link, width;
  id.text = u"r";
  id.type = link.type = 0;
  group.type = width.type = 1;
  group.integer = 6;
  link.text = u"gl";
  width.integer = 1234;
  for (const CMVField& f : {id, group, link, width}) row->AddField(f);
  CTqzTemplateItem from_row;
  from_row.FromResultRow(rows, 0);
  EXPECT_EQ(from_row.ID, u"r");
  EXPECT_EQ(from_row.Group, 6);
  EXPECT_EQ(from_row.Link, u"gl");
  EXPECT_EQ(from_row.Width, 1234);
}

}  // namespace
