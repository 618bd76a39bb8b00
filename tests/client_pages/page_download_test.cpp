// Downloads of the start page's files from a loopback web server of the
// test's own: a newer copy replaces the local file and takes the server's
// time, an unchanged one is not fetched again, and error pages, cut bodies,
// bodies without a length and other kinds of addresses never touch the
// local file.
#include "client/startpage/page_download.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <filesystem>
#include <string>

#include "client/common/background_calls.h"
#include "client/startpage/html_view.h"
#include "tests/client_pages/pages_test_support.h"
#include "tests/engine/dialogs/dialog_test_support.h"
#include "tests/support/page_file_server.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// 2025-06-15 12:30:45 UTC and a day later.
constexpr std::time_t kJune15 = 1749990645;
constexpr std::time_t kJune16 = kJune15 + 24 * 60 * 60;

void SetFileTime(const std::string& path, std::time_t time) {
  const struct timespec times[2] = {{time, 0}, {time, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::time_t FileTime(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// The names in a folder, so that a leftover temporary file shows.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PageDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KVZ_REQUIRE_TOOL(pagestest::HasCommand("python3") ? "" : "python3 is missing");
    ASSERT_TRUE(m_server.running());
  }

  // Puts a file on the server with the given time.
  void Serve(const std::string& name, const std::string& bytes, std::time_t time) {
    kvztest::WriteFileBytes(m_root + "/" + name, bytes);
    SetFileTime(m_root + "/" + name, time);
  }

  std::string m_root = kvztest::MakeTempDir("site");
  std::string m_local = kvztest::MakeTempDir("local");
  kvztest::PageFileServer m_server{m_root};
};

TEST_F(PageDownloadTest, NewerCopyReplacesTheLocalFileWithTheServersTime) {
  const std::string local = m_local + "/page.html";
  Serve("page.html", "first version", kJune15);
  ASSERT_TRUE(DownloadIfNewer(m_server.url() + "/page.html", local));
  EXPECT_EQ(kvztest::ReadFileBytes(local), "first version");
  EXPECT_EQ(FileTime(local), kJune15);
  Serve("page.html", "second, longer version", kJune16);
  ASSERT_TRUE(DownloadIfNewer(m_server.url() + "/page.html", local));
  EXPECT_EQ(kvztest::ReadFileBytes(local), "second, longer version");
  EXPECT_EQ(FileTime(local), kJune16);
  // Same length, new time: fetched as well.
  Serve("page.html", "second, LONGER version", kJune16 + 1);
  ASSERT_TRUE(DownloadIfNewer(m_server.url() + "/page.html", local));
  EXPECT_EQ(kvztest::ReadFileBytes(local), "second, LONGER version");
  EXPECT_EQ(FolderNames(m_local), std::vector<std::string>{"page.html"});
}

TEST_F(PageDownloadTest, UnchangedCopyIsNotFetchedAgain) {
  const std::string local = m_local + "/page.html";
  Serve("page.html", "server bytes", kJune15);
  // A local file of the same length and time counts as the same file: its
  // content is kept, which shows that nothing was written.
  kvztest::WriteFileBytes(local, "local  bytes");
  SetFileTime(local, kJune15);
  EXPECT_TRUE(DownloadIfNewer(m_server.url() + "/page.html", local));
  EXPECT_EQ(kvztest::ReadFileBytes(local), "local  bytes");
  EXPECT_EQ(FolderNames(m_local), std::vector<std::string>{"page.html"});
}

TEST_F(PageDownloadTest, FailedDownloadsLeaveTheLocalFileAlone) {
  Serve("page.html", "a page the server has in full", kJune16);
  const std::string cases[] = {
      m_server.url() + "/missing.html",       // 404 with a page of its own
      m_server.url() + "/cut/page.html",      // the connection ends half-way
      m_server.url() + "/chunked/page.html",  // no length: completeness unknown
      "file://" + m_root + "/page.html",      // not a web address
      "ftp://127.0.0.1:1/page.html",          // not a web address
      "http://127.0.0.1:1/page.html",         // nobody answers
  };
  const std::string local = m_local + "/page.html";
  for (const std::string& url : cases) {
    SCOPED_TRACE(url);
    kvztest::WriteFileBytes(local, "old local page");
    SetFileTime(local, kJune15);
    EXPECT_FALSE(DownloadIfNewer(url, local));
    EXPECT_EQ(kvztest::ReadFileBytes(local), "old local page");
    EXPECT_EQ(FileTime(local), kJune15);
    EXPECT_EQ(FolderNames(m_local), std::vector<std::string>{"page.html"});
  }
  // Nothing is made where there was nothing.
  EXPECT_FALSE(DownloadIfNewer(m_server.url() + "/missing.html", m_local + "/new.html"));
  EXPECT_EQ(FolderNames(m_local), std::vector<std::string>{"page.html"});
}

TEST(HttpDate, ReadsTheRfc1123FormAsUtc) {
  const struct {
    const char* text;
    std::optional<std::time_t> time;
  } cases[] = {
      {"Sun, 15 Jun 2025 12:30:45 GMT", kJune15},
      {"Sunday,   15 jun 2025 12:30:45 GMT", kJune15},
      {"Mon, 16 JUN 2025 12:30:45 GMT", kJune16},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Sun Jun 15 12:30:45 2025", std::nullopt},  // asctime: no comma
      {"Sun, 15 Foo 2025 12:30:45 GMT", std::nullopt},
      {"Sun, 32 Jun 2025 12:30:45 GMT", std::nullopt},
      {"Sun, 15 Jun 2025 24:30:45 GMT", std::nullopt},
      {"Sun, 15 Jun 2025", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseHttpDate(c.text), c.time) << c.text;
  }
}

// The start page fetches its template and top frame from the site, and
// the member's picture when the page shows it.
TEST_F(PageDownloadTest, StartPageFetchesItsFilesAndPicturesFromTheSite) {
  QApplication& application = kvztest::TestApplication();
  (void)application;
  Serve("deftmplqvk.html",
        "<html><body>\r\n<div>{$TOPLINK}</div>\r\n<p>site template</p>\r\n{$USER_UIMG}\r\n</body></html>\r\n",
        kJune15);
  Serve("topFrameQvk.html", "<!--TOPSTART-->\r\n<b>from the top frame</b>\r\n<!--TOPEND-->\r\n", kJune15);
  const QImage face(4, 4, QImage::Format_RGB32);
  ASSERT_TRUE(face.save(QString::fromStdString(m_root + "/face.png")));
  pagestest::ClientState state(m_server.url());
  state.LogIn(2, "Ann");
  state.AddUserInfo("UIMG", "face.png");
  CTqzHtmlView view(&state.info);
  view.SetRecentHelper(&state.recent);
  EXPECT_TRUE(view.RefreshStartPage());
  // The downloads run off the user-interface thread; the page is built
  // again when they came (and the picture shows once it is there).
  QTRY_VERIFY_WITH_TIMEOUT(!view.background_calls()->Busy(), kvztest::kLoadedMachineWaitMs);
  const std::string shown = view.toPlainText().toStdString();
  EXPECT_NE(shown.find("site template"), std::string::npos) << shown;
  EXPECT_NE(shown.find("from the top frame"), std::string::npos) << shown;
  const QUrl picture(QString::fromStdString(m_server.url() + "/upload/member/face.png"));
  // The first look at the picture starts its download; it shows once there.
  view.document()->resource(QTextDocument::ImageResource, picture);
  QTRY_VERIFY_WITH_TIMEOUT(!view.background_calls()->Busy(), kvztest::kLoadedMachineWaitMs);
  const QVariant image = view.document()->resource(QTextDocument::ImageResource, picture);
  EXPECT_TRUE(image.isValid() && !image.value<QImage>().isNull());
  EXPECT_EQ(FolderNames(state.Folder() + "pictures").size(), 1u);
}

}  // namespace
