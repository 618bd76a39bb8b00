// The lines of a bound text file read through the record reader: the
// encodings the text data file reads, whatever block of the reader a line
// crosses; a file of carriage returns alone ends its lines there, a file of
// line feeds keeps a bare carriage return inside its line; a long line is read
// whole up to the limit the caller sets, and a longer one ends the lines.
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

// The default limit of a line: the profile's field limit.
constexpr std::size_t kLineUnits = 512 * 1024;

std::vector<UString> ByBoundLines(const std::string& path, std::size_t maxUnits = kLineUnits,
                                  bool tooLong = false) {
  BoundTextLines file;
  std::vector<UString> lines;
  EXPECT_TRUE(file.Open(path, maxUnits));
  UString line;
  while (file.Next(line)) lines.push_back(line);
  EXPECT_FALSE(file.Failed());
  EXPECT_EQ(file.TooLong(), tooLong);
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
  // Junk with carriage returns among its line feeds: as in the text data
  // file, they are data inside their lines.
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
      {"line feeds only", "\n\n\r\n\n"},
      {"a zero ends a line", std::string("ab\0cd\nx", 7)},
      {"invalid UTF-8 behind a mark", "\xEF\xBB\xBFh\n\xFF\xFE\xC3,ok\n"},
      {"a line of 4,095 letters and its line feed", std::string(4095, 'x') + "\nnext"},
      {"lines across the reader's blocks", Repeat("KV-12345,Item number 12345,3\r\n", 3 * block / 30 + 7)},
      {"binary junk", junk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = kvztest::MakeTempDir("lines") + "/data.csv";
    ASSERT_TRUE(kvztest::WriteFileBytes(path, c.bytes));
    EXPECT_EQ(ByBoundLines(path), ByTextDataFile(path));
  }
}

// Where the text data file would cut a line into pieces, the bound lines
// keep a long line whole, and a file of carriage returns alone has its
// lines end there; a line longer than the limit ends the lines.
TEST(BoundTextLines, LineEndsAndLongLines) {
  const std::size_t block = DelimitedReader::kBlockBytes;
  const UString chinese3000(3000, u'中');
  const struct Case {
    const char* name;
    std::string bytes;
    std::size_t maxUnits;
    std::vector<UString> lines;
    bool tooLong;
  } cases[] = {
      {"carriage returns alone", "a\rb\r\rc", kLineUnits, {u"a", u"b", u"", u"c"}, false},
      // A file of line feeds keeps a bare carriage return inside its line.
      {"a bare carriage return among line feeds", "a\rb\nc\r\nd\r", kLineUnits, {u"a\rb", u"c", u"d"}, false},
      {"line breaks only", "\n\n\r\n\r\r\n", kLineUnits, {u"", u"", u"", u""}, false},
      // The first block read decides: a line feed past it in a file of
      // carriage returns is data.
      {"a line feed past the first block of carriage returns",
       "a\r" + std::string(block, 'x') + "\ny\rz",
       kLineUnits,
       {u"a", UString(block, u'x') + u"\ny", u"z"},
       false},
      {"a carriage return at a block's end",
       std::string(block - 1, 'x') + "\r\ny",
       kLineUnits,
       {UString(block - 1, u'x'), u"y"},
       false},
      {"UTF-16 with carriage returns alone", Utf16Le("a\rb\r"), kLineUnits, {u"a", u"b"}, false},
      {"a line of 5,000 letters",
       std::string(5000, 'x') + "\r\nend",
       kLineUnits,
       {UString(5000, u'x'), u"end"},
       false},
      {"a line of 4,096 letters and its line feed",
       std::string(4096, 'x') + "\nnext",
       kLineUnits,
       {UString(4096, u'x'), u"next"},
       false},
      {"a line longer than a block",
       "a\n" + std::string(block + 10, 'y') + "\nb",
       kLineUnits,
       {u"a", UString(block + 10, u'y'), u"b"},
       false},
      {"UTF-8 characters beyond a piece",
       "h\n" + Repeat("\xE4\xB8\xAD", 3000) + "\n",
       kLineUnits,
       {u"h", chinese3000},
       false},
      {"a UTF-16 line of 3,000 characters",
       Utf16Le(Repeat("\xE4\xB8\xAD", 3000) + "\nz"),
       kLineUnits,
       {chinese3000, u"z"},
       false},
      {"a line at the limit",
       "a\n" + std::string(100, 'x') + "\nb",
       100,
       {u"a", UString(100, u'x'), u"b"},
       false},
      {"a line over the limit", "a\n" + std::string(101, 'x') + "\nb", 100, {u"a"}, true},
      {"the last line over the limit", "a\n" + std::string(101, 'x'), 100, {u"a"}, true},
      {"UTF-8 at the limit", Repeat("\xE4\xB8\xAD", 100) + "\n", 100, {UString(100, u'中')}, false},
      {"UTF-8 over the limit", Repeat("\xE4\xB8\xAD", 101) + "\n", 100, {}, true},
      {"a pair of UTF-16 units over the limit",
       Utf16Le(std::string(99, 'a') + "\xF0\xA0\x80\x80"),
       100,
       {},
       true},
      {"a pair of UTF-16 units at the limit",
       Utf16Le(std::string(98, 'a') + "\xF0\xA0\x80\x80"),
       100,
       {UString(98, u'a') + u"\U00020000"},
       false},
      {"over the limit past a block", "a\n" + std::string(3 * block, 'x') + "\nb", 2 * block, {u"a"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = kvztest::MakeTempDir("ends") + "/data.csv";
    ASSERT_TRUE(kvztest::WriteFileBytes(path, c.bytes));
    EXPECT_EQ(ByBoundLines(path, c.maxUnits, c.tooLong), c.lines);
  }
}

TEST(BoundTextLines, FilesThatCannotBeRead) {
  BoundTextLines file;
  EXPECT_FALSE(file.Open("/no/such/folder/data.csv", kLineUnits));
  EXPECT_FALSE(file.Open(kvztest::MakeTempDir("folder"), kLineUnits));
  UString line;
  EXPECT_FALSE(file.Next(line));
}
