// What a downloaded template's data connection may reach: data files
// resolved into the user's own folders (documents, desktop, the engine's data
// folders; "../" and symbolic links followed first), and ODBC connection
// texts that name only the user's data sources, registered drivers and file
// databases in those folders.
#include "engine/data/data_source_limits.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/downloaded_template.h"
#include "tests/support/test_env.h"

using platform::SpecialFolder;
using platform::UString;

namespace {

// The last part of a path.
std::string Leaf(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// A small file at path; its path.
std::string Touch(const std::string& path) {
  EXPECT_TRUE(kvztest::WriteFileBytes(path, "h\n1\n"));
  return path;
}

}  // namespace

TEST(UserDataPath, OnlyTheUserFoldersAfterResolving) {
  const kvztest::UserFolderScratch docs(SpecialFolder::kDocuments);
  const kvztest::UserFolderScratch desktop(SpecialFolder::kDesktop);
  const kvztest::UserFolderScratch data(SpecialFolder::kAppData, "/Mirovad/Mirovad");
  const kvztest::UserFolderScratch common(SpecialFolder::kCommonAppData, "/Mirovad/Mirovad");
  const kvztest::UserFolderScratch otherData(SpecialFolder::kAppData);  // another program's data
  const std::string outside = kvztest::MakeTempDir("outside");
  // Its name starts like the documents folder's, but it is beside it.
  const std::string lookalike = kvztest::MakeTempDir("documents");
  for (const std::string& folder :
       {docs.path(), desktop.path(), data.path(), common.path(), otherData.path(), outside, lookalike})
    Touch(folder + "/a.csv");
  ASSERT_EQ(symlink((outside + "/a.csv").c_str(), (docs.path() + "/out.csv").c_str()), 0);
  ASSERT_EQ(symlink((desktop.path() + "/a.csv").c_str(), (docs.path() + "/in.csv").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (docs.path() + "/outdir").c_str()), 0);

  struct Case {
    std::string path;
    const char16_t* reason;  // a part of the reason; null when allowed
  } cases[] = {
      {docs.path() + "/a.csv", nullptr},
      {desktop.path() + "/a.csv", nullptr},
      {data.path() + "/a.csv", nullptr},
      {common.path() + "/a.csv", nullptr},
      {docs.path(), nullptr},                                          // the folder itself
      {docs.path() + "/../" + Leaf(docs.path()) + "/a.csv", nullptr},  // ".." that stays inside
      {docs.path() + "/in.csv", nullptr},                              // a link to another user folder
      {otherData.path() + "/a.csv", u"outside the user's folders"},
      {outside + "/a.csv", u"outside the user's folders"},
      {lookalike + "/a.csv", u"outside the user's folders"},
      {docs.path() + "/../../" + Leaf(outside) + "/a.csv", u"outside the user's folders"},
      {docs.path() + "/out.csv", u"outside the user's folders"},
      {docs.path() + "/outdir/a.csv", u"outside the user's folders"},
      {"/etc/passwd", u"outside the user's folders"},
      {docs.path() + "/missing.csv", u"does not exist"},
      {"", u"does not exist"},
  };
  for (const Case& c : cases) {
    std::string resolved;
    UString reason;
    const bool allowed = ResolveUserDataPath(c.path, resolved, reason);
    EXPECT_EQ(allowed, c.reason == nullptr) << c.path;
    if (allowed) {
      EXPECT_EQ(resolved, ResolveRealPath(c.path)) << c.path;
    } else {
      EXPECT_NE(reason.find(c.reason), UString::npos) << c.path << ": " << platform::ToUtf8(reason);
    }
  }
}

TEST(UserOdbcConnect, OnlyDataSourcesDriversAndFilesOfTheUser) {
  const kvztest::UserFolderScratch docs(SpecialFolder::kDocuments);
  const UString inside = platform::FromUtf8(Touch(docs.path() + "/labels.db"));
  const std::string outsideDir = kvztest::MakeTempDir("outside");
  const UString outside = platform::FromUtf8(Touch(outsideDir + "/labels.db"));
  struct Case {
    UString connect;
    const char16_t* reason;  // a part of the reason; null when allowed
  } cases[] = {
      {u"", nullptr},
      {u"DSN=Labels;", nullptr},
      {u"DSN=Labels;;UID=u;PWD=p;DriverId=25;FIL=MS Access;", nullptr},
      {u"DSN=Labels;DBQ=" + inside + u";", nullptr},
      {u"DRIVER={SQLite3 ODBC Driver};Database=" + inside, nullptr},
      {u"Driver=SQLite3;Database={" + inside + u"}", nullptr},
      {u"DSN=Labels;Database=", nullptr},  // no file named
      {u"DSN=Labels;DBQ=" + outside + u";", u"outside the user's folders"},
      {u"DSN=Labels;DefaultDir=" + platform::FromUtf8(outsideDir), u"outside the user's folders"},
      {u"driver=SQLite3;database=" + outside, u"outside the user's folders"},
      {u"DRIVER=SQLite3;Database=" + inside + u";Database=/etc/passwd", u"outside the user's folders"},
      {u"DRIVER=SQLite3;Database=C:\\Labels\\labels.db", u"does not exist"},
      {u"DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database=" + inside, u"library path"},
      {u"DRIVER={" + platform::FromUtf8(outsideDir) + u"/evil.so}", u"library path"},
      {u"DRIVER=SQLite3;Database=" + inside + u";LoadExt=/tmp/evil.so", u"not allowed"},
      {u"FILEDSN=/tmp/x.dsn", u"not allowed"},
      {u"SAVEFILE=/tmp/x.dsn;DSN=Labels", u"not allowed"},
      {u"DRIVER={SQLite3;LoadExt=/tmp/evil.so};Database=" + inside, u"braces"},
      {u"DSN=Labels;Database={" + inside, u"braces"},
      {u"DSN=Labels;JustText", u"no value"},
      {u"DSN=Labels;=x", u"\"\" is not allowed"},
      // A braced value is read whole; braces that hide a ";" are refused,
      // and the reason names the key, never a piece of the value.
      {u"DSN=Labels;UID=u;PWD={Sec}", nullptr},
      {u"DSN=Labels;UID=u;PWD={Sec;ret}", u"entry \"PWD\" has braces"},
      {u"DSN=Labels;PWD={Sec;ret}};UID=u", u"entry \"PWD\" has braces"},
      {u"DSN=Labels;PWD=Sec}ret", u"entry \"PWD\" has braces"},
  };
  for (const Case& c : cases) {
    UString reason;
    EXPECT_EQ(CheckUserOdbcConnect(c.connect, reason), c.reason == nullptr) << platform::ToUtf8(c.connect);
    if (c.reason != nullptr) {
      EXPECT_NE(reason.find(c.reason), UString::npos)
          << platform::ToUtf8(c.connect) << ": " << platform::ToUtf8(reason);
    }
    EXPECT_EQ(reason.find(u"Sec"), UString::npos) << platform::ToUtf8(reason);
  }
}
