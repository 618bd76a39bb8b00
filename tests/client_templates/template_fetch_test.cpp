// The template helper against the stand-in web service: lists, adding and
// updating, name checks, and fetching one template through the local cache
// with the cache's time rules.
#include <gtest/gtest.h>

#include <string>

#include "client/core/operator_helper.h"
#include "client/recent/recent_helper.h"
#include "client/templates/template_helper.h"
#include "tests/client/client_test_support.h"
#include "tests/client_templates/template_test_support.h"
#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"

namespace {

using platform::UString;

constexpr int kMember = 7;
constexpr char kOlder[] = "2024-05-01 10:00:00";
constexpr char kNewer[] = "2024-06-01 00:00:00";

class TemplateFetchTest : public kvztest::ClientServiceTest {
 protected:
  TemplateFetchTest() : ClientServiceTest("tmplfetch") {}

  // Starts the service with its template store seeded from store (a JSON
  // object text) and the procedures procs, logs the member in and binds
  // the helper to the client's state.
  void Start(const std::string& store, const std::string& procs = "{}") {
    ASSERT_NO_FATAL_FAILURE(StartClient(Script(store, procs)));
    ASSERT_TRUE(m_info->LoginToService(kvztest::kClientAccount, kvztest::kClientPassword));
    m_helper.OpenCache(*m_info);
  }

  static std::string Script(const std::string& store, const std::string& procs = "{}") {
    return kvztest::ScriptWith(kvztest::ClientScript(kMember, procs), R"("template_store":)" + store);
  }

  // The one call of a procedure the service saw, with its parameters.
  Json::Value OnlyCall(const std::string& proc) const {
    const auto calls = m_service->CallsOf(proc);
    EXPECT_EQ(calls.size(), 1u) << proc;
    return calls.empty() ? Json::Value() : calls.back()["params"];
  }

  CTqzTemplateItem Cached(const char16_t* id, int member = kMember) {
    CTqzTemplateItem item;
    EXPECT_TRUE(m_helper.CacheGet(member, id, item)) << platform::ToUtf8(id);
    return item;
  }

  CQvkTemplateHelper m_helper;
};

TEST_F(TemplateFetchTest, OlderCachedTimeIsSentAndANewerCopyReplacesTheRow) {
  ASSERT_NO_FATAL_FAILURE(Start(
      std::string(R"({"user":[{"ID":"u1","Name":"Server","XML":"<new/>","Thumbnail":"sth","CreateOpr":7,)") +
      R"("ModifyTime":")" + kNewer + R"("}]})"));
  // The thumbnail was never fetched, the XML later.
  ASSERT_TRUE(m_helper.CacheSave(kMember, u"u1", u"Cached", u"", u"<old/>", kCacheFloorTime,
                                 platform::FromUtf8(kOlder)));
  CTqzTemplateItem item;
  ASSERT_TRUE(m_helper.FetchTemplate(kMember, u"u1", item, true));
  const Json::Value params = OnlyCall("tqz_Qvk_Template_UserInfoProc");
  EXPECT_EQ(params["@TIME"].asString(), "2001-01-01");
  EXPECT_EQ(params["@TYPE"].asInt(), 2);
  EXPECT_EQ(params["@ID"].asString(), "u1");
  EXPECT_EQ(item.XML, u"<new/>");
  const CTqzTemplateItem row = Cached(u"u1");
  EXPECT_EQ(row.Name, u"Server");
  EXPECT_EQ(row.XML, u"<new/>");
  EXPECT_EQ(row.Thumbnail, u"sth");
  EXPECT_EQ(platform::ToUtf8(row.CreateTime), kNewer);
  EXPECT_EQ(platform::ToUtf8(row.ModifyTime), kNewer);
}

TEST_F(TemplateFetchTest, SameServerTimeKeepsTheCacheAndUsesItsXml) {
  ASSERT_NO_FATAL_FAILURE(Start(
      std::string(R"({"user":[{"ID":"u1","Name":"Server","XML":"<server/>","CreateOpr":7,"ModifyTime":")") +
      kOlder + R"("}]})"));
  const UString time = platform::FromUtf8(kOlder);
  ASSERT_TRUE(m_helper.CacheSave(kMember, u"u1", u"Cached", u"cth", u"<cached/>", time, time));
  CTqzTemplateItem item;
  ASSERT_TRUE(m_helper.FetchTemplate(kMember, u"u1", item, false));
  EXPECT_EQ(OnlyCall("tqz_Qvk_Template_UserInfoProc")["@TIME"].asString(), kOlder);
  EXPECT_EQ(item.XML, u"<cached/>");
  EXPECT_EQ(item.Thumbnail, u"cth");
  const CTqzTemplateItem row = Cached(u"u1");
  EXPECT_EQ(row.Name, u"Cached");
  EXPECT_EQ(row.XML, u"<cached/>");
}

TEST_F(TemplateFetchTest, FailedCallLeavesTheCacheUnused) {
  ASSERT_NO_FATAL_FAILURE(
      Start(R"({"user":[{"ID":"u1","XML":"<server/>","CreateOpr":7,"ModifyTime":"2030-01-01 00:00:00"}]})",
            R"({"tqz_Qvk_Template_UserInfoProc":{"resultcode":5}})"));
  ASSERT_TRUE(
      m_helper.CacheSave(kMember, u"u1", u"Cached", u"", u"<cached/>", kCacheFloorTime, kCacheFloorTime));
  CTqzTemplateItem item;
  EXPECT_FALSE(m_helper.FetchTemplate(kMember, u"u1", item, false));
  EXPECT_TRUE(item.XML.empty());
}

// A reply too large to read as a tree fails the call like any failed call:
// no exception may leave the helpers, which run inside the window's slots.
TEST_F(TemplateFetchTest, RepliesTooLargeAsATreeFailTheCallsWithoutAnException) {
  ASSERT_NO_FATAL_FAILURE(Start(R"({"user":[{"ID":"u1","XML":"<server/>","CreateOpr":7,"State":1}]})"));
  for (const char* mode : {"depth_bomb", "width_bomb"}) {
    m_service->stand_in().SetScript(
        kvztest::ScriptWith(Script(R"({"user":[]})"), R"("mode":")" + std::string(mode) + "\""));
    CTqzTemplateItem item;
    EXPECT_NO_THROW(EXPECT_FALSE(m_helper.GetUserTemplates(kMember, 1))) << mode;
    EXPECT_TRUE(m_helper.Templates().empty()) << mode;
    EXPECT_NO_THROW(EXPECT_FALSE(m_helper.FetchTemplate(kMember, u"u1", item, false))) << mode;
    std::vector<CTqzMemberGroupItem> groups;
    CTqzOperatorHelper operators(m_info.get());
    EXPECT_NO_THROW(EXPECT_EQ(operators.GetUserGroups(kMember, groups), 0)) << mode;
    CTqzRecentHelper recent;
    recent.Open(platform::FromUtf8(m_machine.folder), m_info->m_activeProvider);
    EXPECT_NO_THROW(EXPECT_EQ(recent.List(kMember), 0)) << mode;
  }
}

TEST_F(TemplateFetchTest, LinkedEntryFetchesItsGroupTemplateAndCachesAnotherMembersNameAsItIs) {
  const std::string hostile = R"(x', XML='…' WHERE 1=1 --)";
  ASSERT_NO_FATAL_FAILURE(Start(
      std::string(R"({"group":[{"ID":"g1","Name":")") + hostile +
      R"(","XML":"<g a='1'/>","Group":5,"CreateOpr":99,"ModifyTime":")" + kNewer +
      R"("}],"user":[{"ID":"e1","Name":"Entry","XML":"","Group":5,"Link":"g1","CreateOpr":7,"State":1}]})"));
  ASSERT_TRUE(
      m_helper.CacheSave(kMember, u"mine", u"Mine", u"", u"<mine/>", kCacheFloorTime, kCacheFloorTime));

  CTqzTemplateItem item;
  ASSERT_TRUE(tmpltest::FetchFirstPrintListEntry(m_helper, kMember, item));
  const Json::Value params = OnlyCall("tqz_Qvk_Template_GroupInfoProc");
  EXPECT_EQ(params["@ID"].asString(), "g1");
  EXPECT_EQ(params["@TIME"].asString(), "2001-01-01");
  EXPECT_EQ(item.ID, u"e1");
  EXPECT_EQ(item.Group, 5);
  EXPECT_EQ(item.Link, u"g1");
  EXPECT_EQ(item.XML, u"<g a='1'/>");

  // The cache holds the entry under its own id, the name as the other
  // member wrote it, and the member's other row as it was.
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("sqlite3", "-version"));
  EXPECT_EQ(
      kvztest::ShellOutput("sqlite3 '" + platform::ToUtf8(m_helper.GetCachePath()) +
                           "' 'SELECT ID,Name,XML,ThumbTime,XmlTime FROM LocalCacheTemplate ORDER BY ID'"),
      "e1_7|" + hostile + "|<g a='1'/>|" + kNewer + "|" + kNewer +
          "\nmine_7|Mine|<mine/>|2001-01-01|2001-01-01\n");
}

TEST_F(TemplateFetchTest, OwnTemplateIsCachedWithTheFloorThumbnailTimeAndRefreshedOnlyWhenNewer) {
  const std::string first =
      std::string(R"({"private":[{"ID":"p1","Name":"Mine","XML":"<p/>","Thumbnail":"t",)") +
      R"("CreateOpr":7,"ModifyTime":")" + kOlder + R"("}]})";
  ASSERT_NO_FATAL_FAILURE(Start(first));
  CTqzTemplateItem item;
  ASSERT_TRUE(m_helper.FetchPrivateTemplate(kMember, u"p1", item));
  EXPECT_EQ(OnlyCall("tqz_Qvk_Template_PrivateInfoProc")["@TIME"].asString(), "2001-01-01");
  EXPECT_EQ(item.XML, u"<p/>");
  CTqzTemplateItem row = Cached(u"p1");
  EXPECT_EQ(row.Name, u"Mine");
  EXPECT_TRUE(row.Thumbnail.empty());
  EXPECT_EQ(row.CreateTime, kCacheFloorTime);
  EXPECT_EQ(platform::ToUtf8(row.ModifyTime), kOlder);

  // Nothing newer: the server sends no XML and the cached one is used.
  CTqzTemplateItem again;
  ASSERT_TRUE(m_helper.FetchPrivateTemplate(kMember, u"p1", again));
  EXPECT_EQ(m_service->CallsOf("tqz_Qvk_Template_PrivateInfoProc").back()["params"]["@TIME"].asString(),
            kOlder);
  EXPECT_EQ(again.XML, u"<p/>");

  // A newer copy replaces the XML and its time, and keeps the cached name.
  m_service->stand_in().SetScript(Script(
      std::string(R"({"private":[{"ID":"p1","Name":"Renamed","XML":"<p2/>","CreateOpr":7,"ModifyTime":")") +
      kNewer + R"("}]})"));
  CTqzTemplateItem newer;
  ASSERT_TRUE(m_helper.FetchPrivateTemplate(kMember, u"p1", newer));
  EXPECT_EQ(newer.XML, u"<p2/>");
  row = Cached(u"p1");
  EXPECT_EQ(row.Name, u"Mine");
  EXPECT_EQ(row.XML, u"<p2/>");
  EXPECT_EQ(row.CreateTime, kCacheFloorTime);
  EXPECT_EQ(platform::ToUtf8(row.ModifyTime), kNewer);
}

TEST_F(TemplateFetchTest, ListsAddUpdateAndNameChecks) {
  ASSERT_NO_FATAL_FAILURE(
      Start(R"({"user":[{"ID":"a","Name":"A","XML":"<a/>","CreateOpr":7,"State":1,"Width":5000},
                   {"ID":"b","Name":"B","CreateOpr":7,"State":0},
                   {"ID":"c","Name":"C","CreateOpr":8,"State":1}],
            "group":[{"ID":"g","Name":"G","Group":3,"State":1}]})"));
  ASSERT_TRUE(m_helper.GetUserTemplates(kMember, kListStateActive));
  ASSERT_EQ(m_helper.Templates().size(), 1u);
  EXPECT_EQ(m_helper.Templates()[0].ID, u"a");
  EXPECT_EQ(m_helper.Templates()[0].Width, 5000);
  EXPECT_TRUE(m_helper.Templates()[0].XML.empty());
  ASSERT_TRUE(m_helper.GetUserTemplates(kMember, kListStateAll));
  ASSERT_EQ(m_helper.Templates().size(), 2u);
  EXPECT_EQ(m_helper.Templates()[1].GetStateText(), u"停用");

  CTqzTemplateItem added;
  added.ID = u"n1";
  added.Name = u"新的";
  added.XML = u"<n/>";
  added.Group = 3;
  added.Link = u"g";
  added.CreateOpr = added.ModifyOpr = kMember;
  ASSERT_TRUE(m_helper.AddUserTemplate(added));
  UString id = u"untouched";
  EXPECT_EQ(m_helper.UserTemplateExists(kMember, u"没有", id), CTqzNameCheck::kFree);
  EXPECT_EQ(id, u"untouched");
  ASSERT_EQ(m_helper.UserTemplateExists(kMember, u"新的", id), CTqzNameCheck::kTaken);
  EXPECT_EQ(id, u"n1");
  ASSERT_EQ(m_helper.GroupTemplateExists(3, u"G", id), CTqzNameCheck::kTaken);
  EXPECT_EQ(id, u"g");

  added.XML = u"<n2/>";
  ASSERT_TRUE(m_helper.UpdateUserTemplate(kUpdateWhole, added));
  const Json::Value store = m_service->TemplateStore();
  ASSERT_EQ(store["user"].size(), 4u);
  EXPECT_EQ(store["user"][3]["XML"].asString(), "<n2/>");
  EXPECT_EQ(store["user"][3]["Link"].asString(), "g");
  EXPECT_EQ(store["user"][3]["Group"].asInt(), 3);
  // The same ID twice is refused.
  EXPECT_FALSE(m_helper.AddUserTemplate(added));

  // A group list for a group without templates is empty; a failed list
  // leaves the list empty too.
  ASSERT_TRUE(m_helper.GetGroupTemplates(4));
  EXPECT_TRUE(m_helper.Templates().empty());
  ASSERT_TRUE(m_helper.GetGroupTemplates(3));
  EXPECT_EQ(m_helper.Templates().size(), 1u);
  m_service->stand_in().SetScript(Script("{}", R"({"tqz_Qvk_Template_GroupListProc":{"resultcode":5}})"));
  EXPECT_FALSE(m_helper.GetGroupTemplates(3));
  EXPECT_TRUE(m_helper.Templates().empty());
}

}  // namespace
