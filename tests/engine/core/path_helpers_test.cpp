/*
 * Checks path string helpers against tables of inputs and expected outputs, then checks
 * CreateDirectoryPath on a fresh temporary folder by inspecting the file system with IsFolder.
 */
#include "engine/core/path_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/test_env.h"

namespace {

using platform::UString;

// Gives false when stat fails as well as for anything that is not a folder, so a missing path and
// a plain file read alike.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(PathHelpersTest, JoinPathBuildsLinuxPaths) {
  // Backslashes become slashes and the separators meeting at the join collapse to one; an empty
  // part leaves the other part alone, with its separators converted.
  struct Case {
    UString folder, name, path;
  } cases[] = {
      {u"/home/u/data", u"\\RecentFile", u"/home/u/data/RecentFile"},
      {u"/home/u/data/", u"RecentFile\\UserTemplate.db", u"/home/u/data/RecentFile/UserTemplate.db"},
      {u"/home/u/data\\", u"\\\\x", u"/home/u/data/x"},
      {u"/", u"etc", u"/etc"},
      {u"", u"a\\b", u"a/b"},
      {u"a\\b", u"", u"a/b"},
      {u"rel", u"文件.txt", u"rel/文件.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinPath(c.folder, c.name), c.path)
        << platform::ToUtf8(c.folder) << " + " << platform::ToUtf8(c.name);
  }
}

TEST(PathHelpersTest, FileAndDirectoryParts) {
  // A drive colon also ends the directory part, and that part keeps its trailing separator and its
  // original separator characters, so "/a\b/" stays mixed.
  struct Case {
    UString path, file, directory;
  } cases[] = {
      {u"C:\\labels\\a.mvdx", u"a.mvdx", u"C:\\labels\\"},
      {u"/home/x/y.txt", u"y.txt", u"/home/x/"},
      {u"C:a.txt", u"a.txt", u"C:"},
      {u"dir\\", u"", u"dir\\"},
      {u"name.txt", u"name.txt", u""},
      {u"", u"", u""},
      {u"/a\\b/c", u"c", u"/a\\b/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFileNamePart(c.path), c.file) << platform::ToUtf8(c.path);
    EXPECT_EQ(GetDirectoryPart(c.path), c.directory) << platform::ToUtf8(c.path);
  }
}

TEST(PathHelpersTest, PathRoots) {
  struct Case {
    UString path, root;
  } cases[] = {
      {u"C:\\labels\\a.mvdx", u"C:\\"},
      {u"\\\\server\\share\\dir\\f.txt", u"\\\\server\\share\\"},
      {u"\\\\server\\share", u"\\\\server\\share"},
      {u"\\\\server", u"\\\\server"},
      {u"//server/share/x", u"//server/share/"},
      {u"/home/x/y", u"/"},
      {u"/home//x/y", u"/"},
      {u"/", u"/"},
      {u"relative", u"relative"},
      {u"rel/x", u"rel/"},
      {UString(600, u'a') + u"\\b", UString(600, u'a') + u"\\"},  // longer than 260 characters
  };
  for (const auto& c : cases) {
    // Seeding with "junk" shows the output is overwritten in every case, even when the root is the
    // whole input.
    UString root = u"junk";
    GetPathRoot(c.path, root);
    EXPECT_EQ(root, c.root) << platform::ToUtf8(c.path);
  }
}

TEST(PathHelpersTest, CreateDirectoryPathMakesTheFoldersOfAPath) {
  const std::string base = kvztest::MakeTempDir("mk");
  // Surrounding whitespace is trimmed and the last component is taken as a file name, so folders
  // up to c are made but file.txt is not.
  EXPECT_TRUE(CreateDirectoryPath(platform::FromUtf8("  " + base + "/a/b\\c/file.txt \t")));
  EXPECT_TRUE(IsFolder(base + "/a/b/c"));
  EXPECT_FALSE(IsFolder(base + "/a/b/c/file.txt"));
  EXPECT_TRUE(CreateDirectoryPath(platform::FromUtf8(base + "/a//d/")));
  EXPECT_TRUE(IsFolder(base + "/a/d"));
  EXPECT_TRUE(CreateDirectoryPath(platform::FromUtf8(base + "/a/b/c/file.txt")));  // all there already
  EXPECT_TRUE(CreateDirectoryPath(u"no-separator"));
  EXPECT_FALSE(IsFolder("no-separator"));

  // A network path and a plain file in the way both fail, and nothing is made beneath the file.
  EXPECT_FALSE(CreateDirectoryPath(u"\\\\server\\share\\x"));  // a network path
  ASSERT_TRUE(kvztest::WriteFileBytes(base + "/plain", "x"));
  EXPECT_FALSE(CreateDirectoryPath(platform::FromUtf8(base + "/plain/sub/f")));
  EXPECT_FALSE(IsFolder(base + "/plain/sub"));
}

}  // namespace
