// The lines of a bound text file read through the record reader are the
// lines the text data file gives: the same encodings, the same pieces of
// long lines, the same ends of lines, whatever block of the reader a line
// crosses.
#include "engine/document/bound_text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/text_data_file.h"
#include "engine/records/delimited_line.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

std::vector<UString> ByTextDataFile(const std::string& path) {
  CTextDataFile file;
  file.SetFileName(platform::FromUtf8(path));
  std::vector<UString> lines;
  EXPECT_TRUE(file.OpenRead());
  UString line;
  while (file.ReadLine(line)) lines.push_back(line);
  return lines;
}

std::vector<UString> ByBoundLines(const std::string& path) {
  BoundTextLines file;
  std::vector<UString> lines;
  EXPECT_TRUE(file.Open(path));
  UString line;
  while (file.Next(line)) lines.push_back(line);
  EXPECT_FALSE(file.Failed());
  EXPECT_GE(file.Bytes(), 0);
  return lines;
}

// UTF-16 little-endian bytes (with their mark) of a UTF-8 text.
std::string Utf16Le(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : platform::FromUtf8(utf8)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace

TEST(BoundTextLines, ReadsTheLinesTheTextDataFileReads) {
  const std::size_t block = DelimitedReader::kBlockBytes;
  std::string junk;
  for (int i = 0; i < 70000; ++i) junk += static_cast<char>((i * 7919 + 13) % 256);
  const struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"ASCII lines", "Code,Name\r\nKV-1,Anvil\r\nKV-2,Bellows\n\nlast"},
      {"UTF-8 with its mark", "\xEF\xBB\xBFid\tname\n7\t\xE5\x90\x8D\xE7\xA7\xB0\n"},
      {"UTF-8 without a mark", "a\xE4\xB8\xAD\r\nb"},
      {"GBK", "h\n\xC3\xFB\xB3\xC6;x\n"},
      {"UTF-16 little-endian", Utf16Le("h\r\na,\"b c\",d\r\n\xE4\xB8\xAD\xE6\x96\x87\n")},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0a\0\r\0\n\x4E\x2D\0\n", 12)},
      {"two bytes FF FE", "\xFF\xFE"},
      {"empty", ""},
      {"line breaks only", "\n\n\r\n\r\r\n"},
      {"a zero ends a line", std::string("ab\0cd\nx", 7)},
      {"a carriage return inside a line", "a\rb\nc\r"},
      {"invalid UTF-8 behind a mark", "\xEF\xBB\xBFh\n\xFF\xFE\xC3,ok\n"},
      {"a line of 5,000 letters", std::string(5000, 'x') + "\r\nend"},
      {"a line of 4,096 letters and its line feed", std::string(4096, 'x') + "\nnext"},
      {"a line of 4,095 letters and its line feed", std::string(4095, 'x') + "\nnext"},
      {"UTF-8 characters cut by a piece", "h\n" + Repeat("\xE4\xB8\xAD", 3000) + "\n"},
      {"a UTF-16 line of 5,000 characters", Utf16Le(Repeat("\xE4\xB8\xAD", 5000) + "\nz")},
      {"lines across the reader's blocks", Repeat("KV-12345,Item number 12345,3\r\n", 3 * block / 30 + 7)},
      {"a line longer than a block", "a\n" + std::string(block + 10, 'y') + "\nb"},
      {"binary junk", junk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = kvztest::MakeTempDir("lines") + "/data.csv";
    ASSERT_TRUE(kvztest::WriteFileBytes(path, c.bytes));
    EXPECT_EQ(ByBoundLines(path), ByTextDataFile(path));
  }
}

// A piece of a UTF-16 line is counted in units, and a character of two
// units that would be cut by the piece's end goes whole into the next one.
TEST(BoundTextLines, APieceKeepsASurrogatePairWhole) {
  const std::string path = kvztest::MakeTempDir("pair") + "/data.csv";
  // 4,095 letters, then U+20000 (two units), then a letter.
  ASSERT_TRUE(kvztest::WriteFileBytes(path, Utf16Le(std::string(4095, 'a') + "\xF0\xA0\x80\x80"
                                                                             "b")));
  const std::vector<UString> lines = ByBoundLines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], UString(4095, u'a'));
  EXPECT_EQ(lines[1], u"\U00020000b");
}

TEST(BoundTextLines, FilesThatCannotBeRead) {
  BoundTextLines file;
  EXPECT_FALSE(file.Open("/no/such/folder/data.csv"));
  EXPECT_FALSE(file.Open(kvztest::MakeTempDir("folder")));
  UString line;
  EXPECT_FALSE(file.Next(line));
}
