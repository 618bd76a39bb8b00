// The start page view on the offscreen platform: its links clicked with the
// mouse drive the main window's commands and open only web pages, through
// an opener the test replaces; a screenshot of the page is saved.
#include "client/startpage/html_view.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <string>
#include <vector>

#include "client/startpage/start_page_links.h"
#include "tests/client_pages/pages_test_support.h"
#include "tests/engine/dialogs/dialog_test_support.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kMember = 3;
constexpr int kViewWidth = 900;
constexpr int kViewHeight = 600;
constexpr char kRedMark[] = "●";
// Generous, for a machine busy with other work.
constexpr int kNewsWaitMs = kvztest::kLoadedMachineWaitMs;

// Remembers what the page asked to open instead of starting a browser.
class RecordingOpener : public CTqzUrlOpener {
 public:
  bool OpenUrl(const QUrl& url) override {
    opened.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    return true;
  }
  std::vector<std::string> opened;
};

constexpr char kTemplate[] =
    "<html><head><meta charset=\"utf-8\"></head><body>\r\n"
    "<p>\r\n{$USER_UNAME}\r\n</p>\r\n<ul>\r\n{$HISTORY}\r\n</ul>\r\n{$INTERACTION}\r\n</body></html>\r\n";

class HtmlViewTest : public ::testing::Test {
 protected:
  HtmlViewTest() {
    kvztest::WriteFileBytes(m_state.Folder() + "deftmplqvk.html", kTemplate);
    m_view.SetUrlOpener(&m_opener);
    m_view.SetRecentHelper(&m_state.recent);
    m_view.resize(kViewWidth, kViewHeight);
    m_view.show();
  }

  // The page's text as the view shows it.
  std::string Shown() const { return m_view.toPlainText().toStdString(); }

  // Clicks the anchor whose href is exactly href; fails when the page
  // shows none.
  void ClickLink(const std::string& href) {
    const QString wanted = QString::fromStdString(href);
    for (QTextBlock block = m_view.document()->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid() || fragment.charFormat().anchorHref() != wanted) continue;
        QTextCursor cursor(m_view.document());
        cursor.setPosition(fragment.position() + 1);
        m_view.ensureCursorVisible();
        const QRect rect = m_view.cursorRect(cursor);
        QTest::mouseClick(m_view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() - 1, rect.center().y()));
        return;
      }
    }
    ADD_FAILURE() << "no link " << href << " on the page";
  }

  QApplication& m_application = kvztest::TestApplication();
  // A site nobody answers at: downloads fail at once.
  pagestest::ClientState m_state{"http://127.0.0.1:1"};
  RecordingOpener m_opener;
  CTqzHtmlView m_view{&m_state.info};
};

TEST_F(HtmlViewTest, RecentAndLoginLinksSendTheirCommands) {
  m_state.LogIn(kMember, "Ann");
  m_state.AddRecent("t1", "Shelf", 1);
  m_state.AddRecent("t2", "Box", 2);
  ASSERT_TRUE(m_view.BuildPage());
  m_state.recent.List(kMember);
  const int box = m_state.recent.Items().front()->m_id;
  QSignalSpy commands(&m_view, &CTqzHtmlView::startPageCommand);
  ClickLink("Mirovad:OpenRecent:" + std::to_string(box));
  ASSERT_EQ(commands.count(), 1);
  EXPECT_EQ(commands[0][0].toInt(), kStartPageOpenRecent);
  EXPECT_EQ(commands[0][1].toLongLong(), box);

  m_state.LogOut();
  ASSERT_TRUE(m_view.BuildPage());
  EXPECT_NE(Shown().find("未登录"), std::string::npos) << "the view shows the rebuilt page";
  ClickLink("mirovad:UserLogin");
  ASSERT_EQ(commands.count(), 2);
  EXPECT_EQ(commands[1][0].toInt(), kStartPageLogin);
  EXPECT_EQ(commands[1][1].toLongLong(), 0);
  EXPECT_TRUE(m_opener.opened.empty());
}

TEST_F(HtmlViewTest, OpeningANewsLinkTakesItsMarkAwayOnce) {
  // As the service may send it: not encoded, with a blank after it.
  const std::string link = "https://news.example.test/标签 1?a=1&b=2 ";
  const std::string canonical = "https://news.example.test/%E6%A0%87%E7%AD%BE%201?a=1&b=2";
  m_state.provider->news = {{"Sale", "s", link, "2026-06-01"},
                            {"Other", "o", "https://news.example.test/o", "x"}};
  // The news come off the user-interface thread; the page is built again
  // when they are there.
  ASSERT_TRUE(m_view.BuildPage());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Shown().find("Sale") != std::string::npos; }, kNewsWaitMs))
      << Shown();
  EXPECT_NE(Shown().find(std::string("Sale") + " " + kRedMark), std::string::npos) << Shown();
  ClickLink("Mirovad:OpenUrl:" + canonical);
  ASSERT_EQ(m_opener.opened.size(), 1u);
  EXPECT_EQ(m_opener.opened[0], canonical);
  EXPECT_EQ(Shown().find(std::string("Sale") + " " + kRedMark), std::string::npos) << Shown();
  EXPECT_NE(Shown().find(std::string("Other") + " " + kRedMark), std::string::npos);
  // The second click opens the page again but changes nothing: the page is
  // not rebuilt (its file does not come back).
  const QString page = m_view.PagePath();
  ASSERT_TRUE(QFile::remove(page));
  ClickLink("Mirovad:OpenUrl:" + canonical);
  EXPECT_EQ(m_opener.opened.size(), 2u);
  EXPECT_FALSE(QFileInfo::exists(page));
}

// What each address the page might navigate to does.
struct NavigationCase {
  const char* address;
  const char* opened;  // null: nothing opened
  int command;         // 0: no command
  qint64 argument;
};

TEST_F(HtmlViewTest, OnlyTheProgramsOwnLinksAndWebPagesAct) {
  const NavigationCase cases[] = {
      {"mirovad:OpenUrl:https://news.example.test/a?b=1&c=2", "https://news.example.test/a?b=1&c=2", 0, 0},
      {"MIROVAD:openurl:HTTP://News.Example.test/x", "http://news.example.test/x", 0, 0},
      {"mirovad:OpenULogin:http://127.0.0.1:1/member/index.aspx", "http://127.0.0.1:1/member/index.aspx", 0,
       0},
      {"mirovad:OpenUrl:javascript:alert(1)", nullptr, 0, 0},
      {"mirovad:OpenUrl:file:///etc/passwd", nullptr, 0, 0},
      {"mirovad:OpenUrl:ftp://news.example.test/a", nullptr, 0, 0},
      {"mirovad:OpenUrl:https://", nullptr, 0, 0},
      {"mirovad:OpenUrl:https://news.example.test/a b", "https://news.example.test/a%20b", 0, 0},
      {"mirovad:OpenUrl:https://news.example.test/a\nb", nullptr, 0, 0},
      {"mirovad:OpenUrl", nullptr, 0, 0},
      {"mirovad:OpenRecent:12", nullptr, kStartPageOpenRecent, 12},
      {"Mirovad:openrecent:0012", nullptr, kStartPageOpenRecent, 12},
      {"mirovad:OpenRecent:12;rm", nullptr, 0, 0},
      {"mirovad:OpenRecent:-1", nullptr, 0, 0},
      {"mirovad:UserLogin", nullptr, kStartPageLogin, 0},
      {"mirovad:RunProgram:/bin/sh", nullptr, 0, 0},
      {"http://127.0.0.1:1/member/register.aspx", "http://127.0.0.1:1/member/register.aspx", 0, 0},
      {"https://127.0.0.1:1/", nullptr, 0, 0},
      {"http://127.0.0.1:2/", nullptr, 0, 0},
      {"https://www.other.test/", nullptr, 0, 0},
      {"javascript:alert(1)", nullptr, 0, 0},
      {"file:///etc/passwd", nullptr, 0, 0},
      {"page2.html", nullptr, 0, 0},
  };
  QSignalSpy commands(&m_view, &CTqzHtmlView::startPageCommand);
  for (const NavigationCase& c : cases) {
    SCOPED_TRACE(c.address);
    m_opener.opened.clear();
    commands.clear();
    m_view.Navigate(QString::fromUtf8(c.address));
    if (c.opened != nullptr) {
      EXPECT_EQ(m_opener.opened, std::vector<std::string>{c.opened});
    } else {
      EXPECT_TRUE(m_opener.opened.empty());
    }
    if (c.command != 0) {
      ASSERT_EQ(commands.count(), 1);
      EXPECT_EQ(commands[0][0].toInt(), c.command);
      EXPECT_EQ(commands[0][1].toLongLong(), c.argument);
    } else {
      EXPECT_EQ(commands.count(), 0);
    }
  }
}

// With no site to reach and no page template of its own yet, the view
// builds the page from its built-in template; a person can look at it.
TEST_F(HtmlViewTest, BuiltInTemplateServesWithoutTheSiteAndIsSavedAsAScreenshot) {
  std::remove((m_state.Folder() + "deftmplqvk.html").c_str());
  m_state.LogIn(kMember, "张三 <Zhang>");
  m_state.AddUserInfo("COIN", "120");
  m_state.AddRecent("t1", "货架标签 \"A&B\"", 1);
  m_state.AddRecent("t2", "<script>箱标</script>", 2);
  m_state.provider->news = {
      {"新版本发布", "支持更多打印机", "https://news.example.test/1", "2026-06-01 08:00"}};
  EXPECT_TRUE(m_view.RefreshStartPage());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(m_state.Folder() + "deftmplqvk.html")));
  // The news come off the user-interface thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Shown().find("新版本发布") != std::string::npos; }, kNewsWaitMs))
      << Shown();
  const std::string shown = Shown();
  for (const char* text :
       {"最近打印", "货架标签 \"A&B\"", "<script>箱标</script>", "张三 <Zhang>", "新版本发布", "欢迎使用"}) {
    EXPECT_NE(shown.find(text), std::string::npos) << text << " in " << shown;
  }
  kvztest::SaveScreenshot(m_view, "start_page");
}

TEST_F(HtmlViewTest, NoContextMenu) {
  ASSERT_TRUE(m_view.BuildPage());
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), m_view.mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(m_view.viewport(), &event);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

}  // namespace
