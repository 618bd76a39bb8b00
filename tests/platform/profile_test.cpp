/*
 * Tests Profile, a settings file of named sections and values held as UTF-16 text, and the special
 * folders placed under the test home. Names are matched without regard to case, and the first
 * spelling is kept. Values with any characters survive a reload, and hand-written backslashes read
 * as written. Two Profile objects on one path see each other's writes. A write that fails or is
 * killed midway leaves the earlier complete file in place.
 */
#include "platform/profile/profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>

#include "platform/folders/folders.h"
#include "tests/support/child_program.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

TEST(ProfileTest, NamesAreCaseInsensitiveAndFirstSpellingIsKept) {
  std::string path = kvztest::MakeTempDir("profile") + "/p.ini";
  Profile p(path);
  ASSERT_TRUE(p.WriteString(u"Settings", u"ParvexUID", u"17"));
  // This write differs from the first only in case, so it replaces that value rather than adding a
  // second key.
  ASSERT_TRUE(p.WriteString(u"settings", u"parvexuid", u"18"));
  ASSERT_TRUE(p.WriteInt(u"SETTINGS", u"autologin", 1));
  EXPECT_EQ(p.GetString(u"sEtTiNgS", u"PARVEXUID"), u"18");
  EXPECT_EQ(p.GetInt(u"Settings", u"AutoLogin", 0), 1);
  EXPECT_EQ(p.GetInt(u"Settings", u"missing", 42), 42);
  EXPECT_EQ(p.GetString(u"Other", u"x", u"dflt"), u"dflt");
  // The names keep their first spelling and come back here in the order they were first written.
  EXPECT_EQ(p.ValueNames(u"settings"), (std::vector<std::u16string>{u"ParvexUID", u"autologin"}));
  std::string text = kvztest::ReadFileBytes(path);
  EXPECT_NE(text.find("[Settings]"), std::string::npos);
  EXPECT_EQ(text.find("[settings]"), std::string::npos);
}

TEST(ProfileTest, ValuesSurviveReloadWithAnyCharacters) {
  std::string path = kvztest::MakeTempDir("profile") + "/p.ini";
  // Newline, carriage return, backslash, '=' and brackets would each break a line-based file if
  // stored raw, so the write must escape them.
  std::u16string odd = u"line1\nline2\r\\end = 中文 [x]";
  {
    Profile p(path);
    ASSERT_TRUE(p.WriteString(u"节", u"名字", odd));
  }
  // The inner scope has ended p, so this separate Profile reads the value back from the file
  // alone.
  Profile again(path);
  EXPECT_EQ(again.GetString(u"节", u"名字"), odd);
  ASSERT_TRUE(again.Remove(u"节", u"名字"));
  // A fresh Profile checks that the removal reached the file, not only the view held by again.
  EXPECT_FALSE(Profile(path).Find(u"节", u"名字").has_value());
}

// A file written by hand: a backslash that starts none of the escapes the
// profile writes stays a backslash, so a key such as
// "Software\Mirovad\Mirovad" reads as it is written.
TEST(ProfileTest, HandWrittenBackslashesReadAsWritten) {
  std::string path = kvztest::MakeTempDir("profile") + "/p.ini";
  ASSERT_TRUE(kvztest::WriteFileBytes(path,
                                      "[Software\\Mirovad\\Mirovad]\n"
                                      "InstallPath=/opt/x\\y\n"
                                      "Doubled=a\\\\b\n"
                                      "Escapes=1\\n2\\r3\n"
                                      "End=z\\\n"));
  Profile p(path);
  EXPECT_EQ(p.GetString(u"Software\\Mirovad\\Mirovad", u"InstallPath"), u"/opt/x\\y");
  EXPECT_EQ(p.GetString(u"Software\\Mirovad\\Mirovad", u"Doubled"), u"a\\b");
  // Only the escapes the writer produces are decoded: "\n", "\r" and a doubled backslash.
  EXPECT_EQ(p.GetString(u"Software\\Mirovad\\Mirovad", u"Escapes"), u"1\n2\r3");
  // A lone backslash at the end of a line is kept as it is.
  EXPECT_EQ(p.GetString(u"Software\\Mirovad\\Mirovad", u"End"), u"z\\");
}

TEST(ProfileTest, SeesChangesMadeByAnotherWriter) {
  std::string path = kvztest::MakeTempDir("profile") + "/p.ini";
  Profile a(path), b(path);
  ASSERT_TRUE(a.WriteString(u"S", u"k", u"one"));
  EXPECT_EQ(b.GetString(u"S", u"k"), u"one");
  // "two-longer" is longer than "one", so a must pick up a file whose size changed, not only its
  // bytes.
  ASSERT_TRUE(b.WriteString(u"S", u"k", u"two-longer"));
  EXPECT_EQ(a.GetString(u"S", u"k"), u"two-longer");
}

TEST(ProfileTest, FailedWriteKeepsTheStoredFile) {
  std::string dir = kvztest::MakeTempDir("profile");
  std::string path = dir + "/p.ini";
  Profile p(path);
  ASSERT_TRUE(p.WriteString(u"S", u"k", u"kept"));
  {
    // A full disk: the new file cannot grow past a few bytes.
    kvztest::ScopedFileSizeLimit full(4);
    ASSERT_TRUE(full.active());
    // The write must report failure and leave "kept" both in the file and in p's own answers.
    EXPECT_FALSE(p.WriteString(u"S", u"k", u"lost"));
  }
  EXPECT_EQ(Profile(path).GetString(u"S", u"k"), u"kept");
  EXPECT_EQ(p.GetString(u"S", u"k"), u"kept");
  // Only p.ini may remain in the directory, so a failed write must not leave a temporary file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
      << "the temporary file was left behind";
}

TEST(ProfileTest, ProcessKilledMidWriteLeavesACompleteFile) {
  std::string path = kvztest::MakeTempDir("profile") + "/p.ini";
  // Values of 200000 characters make each write long enough that the kill can land partway through
  // one.
  std::u16string big_a(200000, u'a'), big_b(200000, u'b');
  ASSERT_TRUE(Profile(path).WriteString(u"S", u"v", big_a));
  for (int round = 0; round < 5; ++round) {
    pid_t child = kvztest::ForkTiedChild();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Profile p(path);
      // The child never leaves this loop. It alternates between the two values until it is killed.
      for (int i = 0;; ++i) p.WriteString(u"S", u"v", i % 2 ? big_a : big_b);
    }
    // The delay grows by 7 ms each round (20, 27, 34, 41, 48 ms), so the kill lands at different
    // points in the writes.
    usleep(20000 + round * 7000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::u16string v = Profile(path).GetString(u"S", u"v");
    ASSERT_TRUE(v == big_a || v == big_b) << "size " << v.size();
  }
}

TEST(ProfileTest, UserProfileLivesInTheRelocatedHome) {
  std::string path = Profile::UserProfilePath();
  EXPECT_EQ(path, kvztest::TestHome() + "/config/Mirovad/profile.ini");
  ASSERT_TRUE(Profile::User().WriteString(u"Settings", u"x", u"1"));
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(FoldersTest, MirovadHomeRelocatesEveryFolder) {
  const std::string& home = kvztest::TestHome();
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::kAppData), home + "/data");
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::kCommonAppData), home + "/common");
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::kDocuments), home + "/documents");
  std::string temp = EnsureSpecialFolder(SpecialFolder::kTemp);
  ASSERT_EQ(temp, home + "/tmp");
  struct stat st {};
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace platform
