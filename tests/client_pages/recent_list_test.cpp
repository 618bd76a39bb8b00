// The recent list: entries a member printed, kept per member in a local
// SQLite store through the local data provider, at most ten of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/recent/recent_helper.h"
#include "client/recent/recent_item.h"
#include "engine/service/data_provider.h"
#include "platform/text/ustring.h"
#include "tests/client_pages/pages_test_support.h"
#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

using platform::UString;

namespace {

constexpr int kMember = 7;
constexpr int kOtherMember = 8;

UString U(const std::string& s) {
  return platform::FromUtf8(s);
}

// "2026-01-01 10:00:SS" for a small second count, so that entries get
// distinct times in a known order.
UString TimeAt(int second) {
  return platform::Format(u"2026-01-01 10:%02d:%02d", second / 60, second % 60);
}

class RecentListTest : public ::testing::Test {
 protected:
  void SetUp() override { m_helper.Open(U(m_dir + "/RecentFile"), &m_provider); }

  // Records a print of template_id under title for the member.
  bool Print(int uid, const std::string& template_id, const std::string& title, int second) {
    CTqzRecentItem item;
    EXPECT_TRUE(item.SetTemplateId(U(template_id)));
    item.m_title = U(title);
    item.m_updateTime = TimeAt(second);
    return m_helper.Add(uid, item);
  }

  // The template ids of the member's list, the latest first.
  std::vector<std::string> TemplateIds(int uid) {
    std::vector<std::string> ids;
    m_helper.List(uid);
    for (const auto& item : m_helper.Items()) {
      CTqzRecentItem copy = *item;
      EXPECT_TRUE(copy.ReadTemplateId());
      ids.push_back(platform::ToUtf8(copy.m_templateId));
    }
    return ids;
  }

  std::string m_dir = kvztest::MakeTempDir("recent");
  CMVLocalProvider m_provider;
  CTqzRecentHelper m_helper;
};

TEST(RecentItem, StateTexts) {
  const CTqzRecentItem item;
  const struct {
    int state;
    const char16_t* text;
  } cases[] = {{0, u"停用"}, {1, u"启用"}, {2, u"未知状态"}, {-1, u"未知状态"}};
  for (const auto& c : cases) EXPECT_EQ(item.GetStateText(c.state), c.text) << c.state;
}

TEST_F(RecentListTest, StoreFileLiesInTheNamedFolderWithTheListSchema) {
  KVZ_REQUIRE_TOOL(pagestest::HasCommand("sqlite3") ? "" : "sqlite3 is missing");
  EXPECT_EQ(m_helper.GetDatabasePath(), U(m_dir + "/RecentFile/RecentDB.db"));
  ASSERT_TRUE(Print(kMember, "t1", "first", 1));
  const std::string db = pagestest::ShellQuote(m_dir + "/RecentFile/RecentDB.db");
  EXPECT_EQ(kvztest::ShellOutput("sqlite3 " + db + " .schema"),
            "CREATE TABLE config(ID ntext PRIMARY KEY, strValue ntext, intValue int);\n"
            "CREATE TABLE Recent(ID INTEGER PRIMARY KEY AUTOINCREMENT, cKey ntext, cTitle ntext, nUid int, "
            "cContext ntext, dUpdatetime ntext);\n"
            "CREATE TABLE sqlite_sequence(name,seq);\n");
  EXPECT_EQ(kvztest::ShellOutput("sqlite3 " + db +
                                 " 'SELECT cKey, cTitle, nUid, cContext, dUpdatetime FROM Recent'"),
            "printtemplate|first|7|<item id=\"t1\"/>|2026-01-01 10:00:01\n");
}

TEST_F(RecentListTest, PathEndingInDbIsTheStoreItself) {
  m_helper.Open(U(m_dir + "/own.DB"), &m_provider);
  EXPECT_EQ(m_helper.GetDatabasePath(), U(m_dir + "/own.DB"));
  ASSERT_TRUE(Print(kMember, "t1", "first", 1));
  EXPECT_EQ(m_helper.List(kMember), 1);
}

TEST_F(RecentListTest, EleventhTemplateReplacesTheOldestEntry) {
  for (int i = 0; i < kRecentCap; ++i) ASSERT_TRUE(Print(kMember, "t" + std::to_string(i), "title", 10 + i));
  // Printed again, t0 is the newest; the oldest by time is now t1.
  ASSERT_TRUE(Print(kMember, "t0", "title", 20));
  ASSERT_EQ(m_helper.List(kMember), kRecentCap);
  const int oldest_row = m_helper.Items().back()->m_id;
  ASSERT_TRUE(Print(kMember, "new", "title", 21));
  std::vector<std::string> ids = TemplateIds(kMember);
  ASSERT_EQ(ids.size(), static_cast<size_t>(kRecentCap));
  EXPECT_EQ(ids.front(), "new");
  EXPECT_EQ(ids[1], "t0");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "t1"), 0);
  EXPECT_EQ(m_helper.Items().front()->m_id, oldest_row) << "the oldest row is reused, not a new one added";
}

TEST_F(RecentListTest, PrintingAgainRefreshesTheEntryAndMovesItFirst) {
  ASSERT_TRUE(Print(kMember, "a", "Shelf label", 1));
  ASSERT_TRUE(Print(kMember, "b", "Box label", 2));
  ASSERT_TRUE(Print(kMember, "a", "Shelf label (renamed)", 3));
  ASSERT_EQ(m_helper.List(kMember), 2);
  const CTqzRecentItem& first = *m_helper.Items().front();
  EXPECT_EQ(first.m_title, u"Shelf label (renamed)");
  EXPECT_EQ(first.m_updateTime, TimeAt(3));
  EXPECT_EQ(TemplateIds(kMember), (std::vector<std::string>{"a", "b"}));
}

TEST_F(RecentListTest, TemplatesSharingATitleKeepTheirOwnEntries) {
  ASSERT_TRUE(Print(kMember, "a", "Label", 1));
  ASSERT_TRUE(Print(kMember, "b", "Label", 2));
  EXPECT_EQ(TemplateIds(kMember), (std::vector<std::string>{"b", "a"}));
}

TEST_F(RecentListTest, MembersKeepSeparateLists) {
  for (int i = 0; i < kRecentCap; ++i) ASSERT_TRUE(Print(kOtherMember, "o" + std::to_string(i), "x", 20 + i));
  ASSERT_TRUE(Print(kMember, "mine", "x", 1));
  // The other member's full list takes nothing from this one's.
  ASSERT_TRUE(Print(kMember, "o0", "x", 2));
  EXPECT_EQ(TemplateIds(kMember), (std::vector<std::string>{"o0", "mine"}));
  EXPECT_EQ(m_helper.List(kOtherMember), kRecentCap);
}

TEST_F(RecentListTest, TitlesAndIdsHoldingQuotesAndSqlAreStoredAsTheyAre) {
  const std::string titles[] = {"O'Brien's \"best\" label", "'); DROP TABLE Recent; --", "a & b < c"};
  int second = 0;
  for (const std::string& title : titles) ASSERT_TRUE(Print(kMember, "id'" + title, title, ++second));
  ASSERT_EQ(m_helper.List(kMember), 3);
  for (size_t i = 0; i < 3; ++i) {
    const CTqzRecentItem& listed = *m_helper.Items()[2 - i];
    EXPECT_EQ(listed.m_title, U(titles[i]));
    CTqzRecentItem fetched;
    ASSERT_TRUE(m_helper.Get(listed.m_id, fetched));
    EXPECT_EQ(fetched.m_title, U(titles[i]));
    ASSERT_TRUE(fetched.ReadTemplateId());
    EXPECT_EQ(fetched.m_templateId, U("id'" + titles[i]));
  }
  // Printing the first again finds its entry.
  ASSERT_TRUE(Print(kMember, "id'" + titles[0], titles[0], 9));
  EXPECT_EQ(m_helper.List(kMember), 3);
}

TEST_F(RecentListTest, EmptyListAndUnknownIds) {
  ASSERT_TRUE(Print(kMember, "a", "x", 1));
  ASSERT_EQ(m_helper.List(kMember), 1);
  EXPECT_EQ(m_helper.List(kOtherMember), 0);
  EXPECT_TRUE(m_helper.Items().empty());
  CTqzRecentItem item;
  EXPECT_FALSE(m_helper.Get(12345, item));
}

TEST_F(RecentListTest, WithoutAProviderNothingIsAsked) {
  CTqzRecentHelper helper;
  helper.Open(U(m_dir + "/none"), nullptr);
  CTqzRecentItem item;
  item.m_title = u"x";
  EXPECT_FALSE(helper.Add(kMember, item));
  EXPECT_EQ(helper.List(kMember), 0);
  EXPECT_FALSE(helper.Get(1, item));
}

TEST_F(RecentListTest, AddWithoutATimeStampsNow) {
  CTqzRecentItem item;
  ASSERT_TRUE(item.SetTemplateId(u"a"));
  item.m_title = u"x";
  ASSERT_TRUE(m_helper.Add(kMember, item));
  ASSERT_EQ(m_helper.List(kMember), 1);
  const UString& time = m_helper.Items().front()->m_updateTime;
  ASSERT_EQ(time.size(), 19u);
  EXPECT_EQ(time[4], u'-');
  EXPECT_EQ(time[10], u' ');
  EXPECT_EQ(time[13], u':');
}

TEST_F(RecentListTest, StoreAnswersOnlyItsProcedures) {
  CTqzRecentDB store;
  store.SetPath(U(m_dir + "/direct.db"));
  CSqlProcParamArray params;
  CMVDataResult result;
  UString error;
  EXPECT_FALSE(store.ExecuteDataset(u"tqz_base_Recent_OtherProc", params, result, &error));
  EXPECT_EQ(error, kUnsupportedOperationText);
  error.clear();
  EXPECT_FALSE(store.ExecuteValue(u"tqz_base_Recent_OtherProc", params, &error));
  EXPECT_EQ(error, kUnsupportedOperationText);
  // Procedure names are compared without regard to case; deleting works.
  params.AddInt(u"@UID", kMember);
  params.AddString(u"@KEY", kRecentPrintKey);
  params.AddString(u"@TITLE", u"t");
  params.AddString(u"@CONTEXT", u"<item id=\"a\"/>");
  params.AddString(u"@TIME", TimeAt(1));
  ASSERT_TRUE(store.ExecuteValue(u"TQZ_BASE_RECENT_ADDPROC", params, &error));
  ASSERT_TRUE(store.ExecuteDataset(u"tqz_base_recent_listproc", params, result, &error));
  ASSERT_EQ(result.GetCount(), 1);
  CSqlProcParamArray del;
  del.AddInt(u"@ID", result.GetInt());
  EXPECT_TRUE(store.ExecuteValue(u"tqz_base_Recent_DelProc", del, &error));
  ASSERT_TRUE(store.ExecuteDataset(u"tqz_base_Recent_ListProc", params, result, &error));
  EXPECT_EQ(result.GetCount(), 0);
}

// The context that names the template, built and read back.
TEST(RecentItem, ContextCarriesTheTemplateIdAsXml) {
  CTqzRecentItem item;
  ASSERT_TRUE(item.SetTemplateId(u"a\"b&c<d'"));
  EXPECT_EQ(item.m_context, u"<item id=\"a&quot;b&amp;c&lt;d'\"/>");
  CTqzRecentItem back;
  back.m_context = item.m_context;
  ASSERT_TRUE(back.ReadTemplateId());
  EXPECT_EQ(back.m_templateId, u"a\"b&c<d'");
  for (const char16_t* broken : {u"", u"<item", u"<item other=\"x\"/>"}) {
    CTqzRecentItem bad;
    bad.m_templateId = u"kept";
    bad.m_context = broken;
    EXPECT_FALSE(bad.ReadTemplateId()) << platform::ToUtf8(broken);
    EXPECT_EQ(bad.m_templateId, u"kept");
  }
}

TEST(RecentItem, ReadsJsonRowsAndIgnoresWrongKinds) {
  CMVDataResult result;
  result.kind = CMVDataResult::kJson;
  Json::Value row;
  row["ID"] = 4;
  row["cTitle"] = "t";
  row["cContext"] = 5;  // of the wrong kind: left as it was
  row["dUpdatetime"] = "2026-01-01 00:00:00";
  result.json.append(row);
  CTqzRecentItem item;
  item.m_context = u"old";
  item.FromResult(result, 0);
  EXPECT_EQ(item.m_id, 4);
  EXPECT_EQ(item.m_title, u"t");
  EXPECT_EQ(item.m_context, u"old");
  EXPECT_EQ(item.m_updateTime, u"2026-01-01 00:00:00");
  item.FromResult(result, 3);  // outside the array: nothing read
  EXPECT_EQ(item.m_id, 4);
}

}  // namespace
