// The start page built from a page template: placeholder lines, the recent
// block, the top links, the news with their red marks, and text from the
// service and from templates kept as text (checked with xmllint's HTML
// parser).
#include "client/startpage/start_page_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/startpage/html_text.h"
#include "client/startpage/interaction_db.h"
#include "tests/client_pages/pages_test_support.h"
#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

using platform::UString;

namespace {

constexpr char kSite[] = "https://www.example.test";
constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr int kMember = 5;

class StartPageBuilderTest : public ::testing::Test {
 protected:
  // Builds the page from the template text; the page's text without its
  // byte-order mark, or "(not built)".
  std::string Build(const std::string& template_text) {
    kvztest::WriteFileBytes(m_state.Folder() + "page.tmpl", template_text);
    CTqzStartPageBuilder builder(m_state.info, m_state.recent, platform::FromUtf8(kSite));
    if (!builder.Build(Files())) return "(not built)";
    const std::string page = kvztest::ReadFileBytes(m_state.Folder() + "page.html");
    EXPECT_EQ(page.rfind(kBom, 0), 0u) << "the page is UTF-8 with its byte-order mark";
    return page.substr(std::string(kBom).size());
  }

  CTqzStartPageFiles Files() const {
    const UString folder = platform::FromUtf8(m_state.Folder());
    return {folder + u"page.tmpl", folder + u"top.html", folder + u"page.html", folder + u"InterInfo.tml",
            folder + u"InterAction.db"};
  }

  pagestest::ClientState m_state;
};

// Who the client works for: nobody, a logged-in member, or the saved
// member while the service cannot be reached.
enum class Member { kNobody, kLoggedIn, kOffline };

// One placeholder line and the line it becomes.
struct MemberCase {
  const char* name;
  Member member;
  std::vector<std::pair<std::string, std::string>> user_info;
  std::string line;
  std::string expected;
};

TEST_F(StartPageBuilderTest, MemberPlaceholdersBecomeOneLineEach) {
  const MemberCase cases[] = {
      {"bare name, logged out", Member::kNobody, {}, "<p>{$USER_V_UNAME}</p>", "未登录\r\n"},
      {"bare name, logged in", Member::kLoggedIn, {}, "\t{$USER_V_UNAME}", "Ann\r\n"},
      {"bare figure without value", Member::kLoggedIn, {}, "{$USER_V_COIN}", "0\r\n"},
      {"figure with text around it",
       Member::kLoggedIn,
       {{"COIN", "12"}},
       "<td> x {$USER_COIN} y </td>",
       "<a href=\"mirovad:OpenULogin:https://www.example.test/member/account_coin_list.aspx\" "
       "title=\"会员积分\"><strong>12</strong>积分</a>\r\n"},
      {"figure without value",
       Member::kLoggedIn,
       {},
       "{$USER_COUPON}",
       "<a href=\"mirovad:OpenULogin:https://www.example.test/member/member_coupon.aspx\" "
       "title=\"优惠券\"><strong>0</strong>优惠券</a>\r\n"},
      {"orders of the second kind",
       Member::kLoggedIn,
       {{"ORDERS", "0_3_1"}},
       "{$USER_ORDERS}",
       "<a href=\"mirovad:OpenULogin:https://www.example.test/member/print_all.aspx\" "
       "title=\"全部订单\"><strong>0_3_1</strong>全部订单</a>\r\n"},
      {"licences are never delivered", Member::kLoggedIn, {{"ORDERSD", "0_0_2"}}, "{$USER_ORDERSD}", "\r\n"},
      {"name, logged out",
       Member::kNobody,
       {},
       "{$USER_UNAME}",
       "<a href = \"mirovad:UserLogin\" title = \"登录 Parvex\">未登录</a>\r\n"},
      {"picture, logged in",
       Member::kLoggedIn,
       {{"UIMG", "a.png"}},
       "{$USER_UIMG}",
       "<a href = \"mirovad:OpenULogin:https://www.example.test/member/index.aspx\" title = \"会员中心\">"
       "<img src = \"https://www.example.test/upload/member/a.png\" /></a>\r\n"},
      {"picture of nobody",
       Member::kNobody,
       {},
       "{$USER_UIMG}",
       "<a href = \"mirovad:UserLogin\" title = \"登录 Parvex\">"
       "<img src = \"https://www.example.test/images/member_default.png\" /></a>\r\n"},
      {"unknown key", Member::kLoggedIn, {}, "{$USER_NOSUCH}", ""},
      // Working offline, the saved member is the member shown.
      {"bare name, offline", Member::kOffline, {}, "{$USER_V_UNAME}", "Ann\r\n"},
      {"name, offline",
       Member::kOffline,
       {},
       "{$USER_UNAME}",
       "<a href = \"mirovad:OpenULogin:https://www.example.test/member/index.aspx\" title = \"会员中心\">"
       "Ann</a>\r\n"},
  };
  for (const MemberCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_state.info.m_userInfoList.clear();
    m_state.LogOut();
    m_state.info.m_offline = false;
    if (c.member == Member::kLoggedIn) m_state.LogIn(kMember, "Ann");
    if (c.member == Member::kOffline) {
      m_state.info.m_offline = true;
      m_state.info.m_userId = kMember;
      m_state.info.m_userName = u"Ann";
    }
    for (const auto& [name, value] : c.user_info) m_state.AddUserInfo(name, value);
    EXPECT_EQ(Build("<b>\r\n" + c.line + "\r\n</b>\r\n"), "<b>\r\n" + c.expected + "</b>\r\n");
  }
}

TEST_F(StartPageBuilderTest, RecentBlockListsTheMembersEntriesAndFillsTenLines) {
  m_state.LogIn(kMember, "Ann");
  m_state.AddRecent("t1", "Shelf", 1);
  m_state.AddRecent("t2", "Box", 2);
  m_state.AddRecent("t3", "Pallet", 3);
  m_state.recent.List(kMember);
  const auto& items = m_state.recent.Items();
  ASSERT_EQ(items.size(), 3u);
  std::string expected;
  for (const auto& item : items) {
    const std::string title = platform::ToUtf8(item->m_title);
    expected += "<li><a href=\"Mirovad:OpenRecent:" + std::to_string(item->m_id) + "\" title=\"" + title +
                "\">" + title + "</a></li>\r\n";
  }
  EXPECT_EQ(platform::ToUtf8(items.front()->m_title), "Pallet");
  EXPECT_EQ(Build("{$HISTORY}\r\n"), expected + "<br><br><br><br><br><br><br>");
  // Another member sees none of them.
  m_state.LogIn(kMember + 1, "Bob");
  EXPECT_EQ(Build("{$HISTORY}\r\n"), "<br><br><br><br><br><br><br><br><br><br>");
}

TEST_F(StartPageBuilderTest, TopLinksAreTheLinesBetweenTheMarks) {
  kvztest::WriteFileBytes(m_state.Folder() + "top.html",
                          "<html>\r\n<!--TOPSTART-->\r\n  <a href=\"#\">first</a>  \r\n"
                          "   <a href=\"#\">second</a>\t\r\n<!--TOPEND-->\r\n<p>after</p>\r\n");
  EXPECT_EQ(Build("<div>{$TOPLINK}</div>\r\n"),
            "  <a href=\"#\">first</a>  \r\n<a href=\"#\">second</a>\r\n");
  std::remove((m_state.Folder() + "top.html").c_str());
  EXPECT_EQ(Build("{$TOPLINK}\r\nrest\r\n"), "rest\r\n");
}

TEST_F(StartPageBuilderTest, NewsCarryARedMarkUntilOpenedAndTheBuilderAsksNoService) {
  m_state.provider->news = {{"Opened", "s1", "https://news.example.test/1", "2026-06-01 08:00:00"},
                            {"Fresh", "s2", "https://news.example.test/2?a=1&b=2", "2026-06-02 09:30:00"}};
  CMVInterActionDB history;
  history.SetPath(Files().history_path);
  ASSERT_TRUE(history.AddHistory(u"https://news.example.test/1"));
  const std::string expected =
      "<dl><dt><b><a href = \"Mirovad:OpenUrl:https://news.example.test/1\" "
      "title=\"https://news.example.test/1\">Opened</a></b>2026-06-01</dt>\r\n"
      "<dd>s1</dd></dl>\r\n"
      "<dl><dt><b><a href = \"Mirovad:OpenUrl:https://news.example.test/2?a=1&amp;b=2\" "
      "title=\"https://news.example.test/2?a=1&amp;b=2\">Fresh<font color=\"#EE0000\">&nbsp;●</font></a></b>"
      "2026-06-02</dt>\r\n"
      "<dd>s2</dd></dl>\r\n";
  // The start page fetches the news off the user-interface thread; the
  // builder shows the list the state has.
  ASSERT_TRUE(m_state.info.QueryInterActionInfo(m_state.info.m_interActionList));
  EXPECT_EQ(Build("{$INTERACTION}\r\n"), expected);
  EXPECT_EQ(kvztest::ReadFileBytes(m_state.Folder() + "InterInfo.tml"), kBom + expected);
  // Later builds reuse the list the first one fetched.
  m_state.provider->news.clear();
  EXPECT_EQ(Build("{$INTERACTION}\r\n"), expected);
  EXPECT_EQ(m_state.provider->news_calls, 1);
}

TEST_F(StartPageBuilderTest, NoNewsWritesNothing) {
  m_state.provider->news = {{"Unseen", "s", "https://news.example.test/u", "2026-06-01"}};
  EXPECT_EQ(Build("a\r\n{$INTERACTION}\r\nb\r\n"), "a\r\nb\r\n");
  EXPECT_EQ(m_state.provider->news_calls, 0) << "the builder asked the service on its thread";
}

TEST_F(StartPageBuilderTest, WithoutATemplateTheOldPageStays) {
  kvztest::WriteFileBytes(m_state.Folder() + "page.html", "old page");
  CTqzStartPageBuilder builder(m_state.info, m_state.recent, platform::FromUtf8(kSite));
  EXPECT_FALSE(builder.Build(Files()));
  EXPECT_EQ(kvztest::ReadFileBytes(m_state.Folder() + "page.html"), "old page");
}

TEST_F(StartPageBuilderTest, HistoryStoreRemembersEachLinkOnce) {
  KVZ_REQUIRE_TOOL(pagestest::HasCommand("sqlite3") ? "" : "sqlite3 is missing");
  CMVInterActionDB history;
  history.SetPath(Files().history_path);
  const UString link = u"https://news.example.test/?q=it's";
  EXPECT_FALSE(history.IsVisited(link));
  EXPECT_TRUE(history.AddHistory(link));
  EXPECT_FALSE(history.AddHistory(link));
  EXPECT_TRUE(history.IsVisited(link));
  EXPECT_FALSE(history.IsVisited(u"https://news.example.test/?q=it"));
  const std::string db = pagestest::ShellQuote(m_state.Folder() + "InterAction.db");
  EXPECT_EQ(kvztest::ShellOutput("sqlite3 " + db + " .schema"),
            "CREATE TABLE config(ID ntext PRIMARY KEY, strValue ntext, intValue int);\n"
            "CREATE TABLE history(url ntext, title ntext, viewtime ntext);\n"
            "CREATE INDEX [lf_url] on [history]([url]);\n");
  EXPECT_EQ(kvztest::ShellOutput("sqlite3 " + db + " 'SELECT url, title, length(viewtime) FROM history'"),
            "https://news.example.test/?q=it's||19\n");
}

TEST(HtmlText, EscapesMarkupCharacters) {
  EXPECT_EQ(EscapeHtml(u"<a href=\"x\">Tom's & Jerry's</a>"),
            u"&lt;a href=&quot;x&quot;&gt;Tom&#39;s &amp; Jerry&#39;s&lt;/a&gt;");
  EXPECT_EQ(EscapeHtml(u"标签 plain"), u"标签 plain");
}

// Every text from the service and from templates goes into the page as
// text: an HTML parser finds no script, and shows the characters.
TEST_F(StartPageBuilderTest, HostileTextsStayTextForAnHtmlParser) {
  KVZ_REQUIRE_TOOL(pagestest::HasCommand("xmllint") ? "" : "xmllint is missing (libxml2-utils)");
  const std::string hostile = "<script>alert(\"x\")</script> Tom's \"A&B\" &amp; </a><b>";
  m_state.LogIn(kMember, hostile);
  m_state.AddUserInfo("COIN", hostile);
  m_state.AddRecent("t1", hostile, 1);
  m_state.provider->news = {
      {hostile, hostile, "https://news.example.test/?q=\"><script>x</script>", hostile}};
  ASSERT_TRUE(m_state.info.QueryInterActionInfo(m_state.info.m_interActionList));
  const std::string page = Build(
      "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>t</title></head><body>\r\n"
      "<p id=\"name\">\r\n{$USER_V_UNAME}\r\n</p>\r\n<div id=\"member\">\r\n{$USER_UNAME}\r\n{$USER_COIN}\r\n"
      "</div>\r\n<ul>\r\n{$HISTORY}\r\n</ul>\r\n<div id=\"news\">\r\n{$INTERACTION}\r\n</div>\r\n"
      "</body></html>\r\n");
  ASSERT_NE(page, "(not built)");
  const std::string file = pagestest::ShellQuote(m_state.Folder() + "page.html");
  EXPECT_EQ(kvztest::ShellOutput("xmllint --html --noout " + file + " 2>&1"), "") << page;
  // What xmllint finds for an XPath expression, without its final line
  // feed.
  auto xpath = [&file](const std::string& expression) {
    std::string out = kvztest::ShellOutput("xmllint --html --xpath " + pagestest::ShellQuote(expression) +
                                           " " + file + " 2>/dev/null");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  EXPECT_EQ(xpath("count(//script)"), "0");
  EXPECT_EQ(xpath("count(//body//b)"), "1") << "only the news title's own <b>";
  EXPECT_EQ(xpath("normalize-space(//p[@id='name'])"), hostile);
  EXPECT_EQ(xpath("string(//div[@id='member']/a[1])"), hostile);
  EXPECT_EQ(xpath("string(//div[@id='member']/a[2]/strong)"), hostile);
  EXPECT_EQ(xpath("string(//li/a)"), hostile);
  EXPECT_EQ(xpath("string(//li/a/@title)"), hostile);
  EXPECT_EQ(xpath("string(//dt//a/@title)"), "https://news.example.test/?q=\"><script>x</script>");
  EXPECT_EQ(xpath("string(//dd)"), hostile);
}

}  // namespace
