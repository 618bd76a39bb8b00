/*
 * Exercises CTextDataFile on real files in a temporary folder: raw bytes are written with the test
 * helpers and read back through OpenRead and ReadLine, or text goes out through SetCodePage,
 * OpenWrite, WriteLine and Close and is compared byte for byte. The read tests fix how the
 * encoding is chosen from a leading mark or from the bytes, how lines are split and cut, and which
 * code page CodePage reports. The write tests fix the mark and line ending for each code page, and
 * that the target file is replaced only once a write completes. SetFileName must come before
 * either open call can succeed.
 */
#include "engine/data/text_data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace {

using platform::UString;

// The folder comes from MakeTempDir; ReplacesTheOldFileOnlyWhenComplete counts the entries of that
// folder, so nothing else may be written into it.
std::string NewPath(const std::string& name) {
  return kvztest::MakeTempDir("tdf") + "/" + name;
}

// Every line ReadLine delivers, and the code page the file was opened with.
std::vector<UString> ReadAll(const std::string& path, int* code_page = nullptr) {
  CTextDataFile file;
  file.SetFileName(platform::FromUtf8(path));
  std::vector<UString> lines;
  EXPECT_TRUE(file.OpenRead());
  // CodePage is taken right after OpenRead and before any ReadLine, so the cases pin the code page
  // chosen when the file is opened.
  if (code_page) *code_page = file.CodePage();
  UString line;
  while (file.ReadLine(line)) lines.push_back(line);
  return lines;
}

TEST(TextDataFileTest, ReadsByByteOrderMark) {
  // A case with no lines, such as the empty file, expects ReadLine to fail at once. A final line
  // feed adds no empty line. A zero byte ends its line and drops the rest of it, so "ab\0cd\nx"
  // gives "ab" and then "x". Valid UTF-8 without a mark reports the same code page as with one,
  // other bytes report 0, and a file that is only the two bytes of a mark is not read as UTF-16.
  struct Case {
    const char* name;
    std::string bytes;
    int code_page;
    std::vector<UString> lines;
  } cases[] = {
      {"utf8 mark",
       "\xEF\xBB\xBF"
       "a\xE4\xB8\xAD\r\nb",
       65001,
       {u"a中", u"b"}},
      {"utf16le",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0\x2D\x4E",
                   10),
       65537,
       {u"a", u"中"}},
      {"utf16be", std::string("\xFE\xFF\0a\0\r\0\n\x4E\x2D\0\n", 12), 65538, {u"a", u"中"}},
      {"ansi", "\xD6\xD0\xCE\xC4\nx", 0, {u"中文", u"x"}},
      {"utf8 without mark", "a\xE4\xB8\xAD\r\nb", 65001, {u"a中", u"b"}},
      {"GBK after ASCII", "a\n\xD6\xD0", 0, {u"a", u"中"}},
      {"two bytes FF FE", "\xFF\xFE", 0, {u"\uFFFD\uFFFD"}},
      {"empty line between", "a\r\n\r\nb", 0, {u"a", u"", u"b"}},
      {"last line ends", "a\nb\n", 0, {u"a", u"b"}},
      {"empty file", "", 0, {}},
      {"zero inside ends the line", std::string("ab\0cd\nx", 7), 0, {u"ab", u"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = NewPath("in.txt");
    ASSERT_TRUE(kvztest::WriteFileBytes(path, c.bytes));
    int code_page = -1;
    EXPECT_EQ(ReadAll(path, &code_page), c.lines);
    EXPECT_EQ(code_page, c.code_page);
  }
}

// The 5000-byte line comes back as 4096 characters and then 904 more, since 4096 + 904 = 5000,
// before the CR LF ends it; the counts follow the 4096 limit.
TEST(TextDataFileTest, LongLinesComeInPiecesOf4096) {
  const std::string path = NewPath("long.txt");
  ASSERT_TRUE(kvztest::WriteFileBytes(path, std::string(5000, 'x') + "\r\nend"));
  const auto lines = ReadAll(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], UString(4096, u'x'));
  EXPECT_EQ(lines[1], UString(904, u'x'));
  EXPECT_EQ(lines[2], u"end");

  // UTF-16 lines longer than one 128-unit chunk are whole.
  std::string be = "\xFE\xFF";
  // There are 300 two-byte units after the mark, followed by a line feed and "z". The line spans
  // several 128-unit chunks yet must come back as a single line of 300 characters.
  for (int i = 0; i < 300; ++i) be += std::string("\x4E\x2D", 2);
  be += std::string("\0\n\0z", 4);
  ASSERT_TRUE(kvztest::WriteFileBytes(path, be));
  EXPECT_EQ(ReadAll(path), (std::vector<UString>{UString(300, u'中'), u"z"}));
}

// ReadAnsiLine returns the byte count and keeps the line feed, unlike ReadLine. "ab\n" gives 3,
// the unterminated "cd" gives 2, and 0 marks the end.
TEST(TextDataFileTest, RawReadersKeepTheLineFeed) {
  const std::string path = NewPath("raw.txt");
  ASSERT_TRUE(kvztest::WriteFileBytes(path, "ab\ncd"));
  CTextDataFile file;
  file.SetFileName(platform::FromUtf8(path));
  ASSERT_TRUE(file.OpenRead());
  std::string line;
  EXPECT_EQ(file.ReadAnsiLine(line), 3);
  EXPECT_EQ(line, "ab\n");
  EXPECT_EQ(file.ReadAnsiLine(line), 2);
  EXPECT_EQ(line, "cd");
  EXPECT_EQ(file.ReadAnsiLine(line), 0);
}

// Each case writes one line in the given code page and compares the whole file. Only the 65001 and
// 65537 cases start with a mark, and every line ends in CR LF. A character the code page has no
// form for becomes '?', and a zero inside the text ends what is written, so "ab\0cd" yields only
// "ab".
TEST(TextDataFileTest, WritesMarkAndEncoding) {
  struct Case {
    int code_page;
    UString text;
    std::string bytes;
  } cases[] = {
      {65001, u"a中",
       "\xEF\xBB\xBF"
       "a\xE4\xB8\xAD\r\n"},
      {65537, u"a中",
       std::string("\xFF\xFE"
                   "a\0\x2D\x4E\r\0\n\0",
                   10)},
      {0, u"a中€😀", "a\xD6\xD0\x80?\r\n"},
      {936, u"中", "\xD6\xD0\r\n"},
      {1252, u"é中", "\xE9?\r\n"},
      {65001, UString(u"ab\0cd", 5),
       "\xEF\xBB\xBF"
       "ab\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    const std::string path = NewPath("out.txt");
    CTextDataFile file;
    file.SetFileName(platform::FromUtf8(path));
    file.SetCodePage(c.code_page);
    ASSERT_TRUE(file.OpenWrite());
    EXPECT_TRUE(file.WriteLine(c.text));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(kvztest::ReadFileBytes(path), c.bytes);
  }
}

// While the write is in progress, the old bytes stay readable at the path. The destructor
// completes the file without a call to Close, and the new file keeps the old 0640 mode bits.
TEST(TextDataFileTest, ReplacesTheOldFileOnlyWhenComplete) {
  const std::string path = NewPath("keep.txt");
  ASSERT_TRUE(kvztest::WriteFileBytes(path, "old"));
  // An unusual mode, so that the stat check below shows the replacement carried it over.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  {
    CTextDataFile file;
    file.SetFileName(platform::FromUtf8(path));
    file.SetCodePage(65001);
    ASSERT_TRUE(file.OpenWrite());
    EXPECT_TRUE(file.WriteLine(u"new"));
    EXPECT_EQ(kvztest::ReadFileBytes(path), "old");  // not replaced while writing
  }                                                  // the destructor completes the file
  EXPECT_EQ(kvztest::ReadFileBytes(path), "\xEF\xBB\xBFnew\r\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A text the encoding cannot hold fails the write, and the old file stays.
  for (int code_page : {CTextDataFile::kUtf16Be, 99999}) {
    CTextDataFile file;
    file.SetFileName(platform::FromUtf8(path));
    file.SetCodePage(code_page);
    ASSERT_TRUE(file.OpenWrite());
    EXPECT_FALSE(file.WriteLine(u"lost"));
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(kvztest::ReadFileBytes(path), "\xEF\xBB\xBFnew\r\n");
  }
  // No unfinished new file is left beside it.
  const auto folder = std::filesystem::path(path).parent_path();
  // Counts every entry of the folder; 1 means only keep.txt is there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            1);
}

// Opening fails without a name, for a missing file, for a folder, and inside a missing folder. A
// file left unopened refuses both WriteLine and ReadLine.
TEST(TextDataFileTest, OpenFailures) {
  const std::string dir = kvztest::MakeTempDir("tdf");
  CTextDataFile file;
  EXPECT_FALSE(file.OpenWrite());  // no name, and no dialog to ask for one
  EXPECT_FALSE(file.OpenRead());
  file.SetFileName(platform::FromUtf8(dir + "/missing.txt"));
  EXPECT_FALSE(file.OpenRead());
  file.SetFileName(platform::FromUtf8(dir));
  EXPECT_FALSE(file.OpenRead());
  EXPECT_FALSE(file.OpenWrite());
  file.SetFileName(platform::FromUtf8(dir + "/no/such/folder.txt"));
  EXPECT_FALSE(file.OpenWrite());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.WriteLine(u"x"));
  UString line;
  EXPECT_FALSE(file.ReadLine(line));
}

}  // namespace
