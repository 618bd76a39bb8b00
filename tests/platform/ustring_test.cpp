#include "platform/text/ustring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/text/decimal_inline.h"

namespace platform {
namespace {

TEST(FormatTest, ConversionsAsInTheCLocale) {
  EXPECT_EQ(Format(u"%d|%5d|%-5d|%05d", 42, -42, 7, 3), u"42|  -42|7    |00003");
  EXPECT_EQ(Format(u"%x %X %08x %#x", 255, 255, 0xbeef, 16), u"ff FF 0000beef 0x10");
  EXPECT_EQ(Format(u"%u %o", 4294967295u, 8), u"4294967295 10");
  EXPECT_EQ(Format(u"%.2f %8.3f %-8.1f| %.0f", 1.005, -3.14159, 2.25, 2.5), u"1.00   -3.142 2.2     | 2");
  EXPECT_EQ(Format(u"%s=%s", u"键", u"值"), u"键=值");
  EXPECT_EQ(Format(u"[%6s][%-6s][%.2s]", u"ab", u"ab", u"abcdef"), u"[    ab][ab    ][ab]");
  EXPECT_EQ(Format(u"%hs", "utf8 ü"), u"utf8 ü");
  EXPECT_EQ(Format(u"%c%c", u'中', u'A'), u"中A");
  EXPECT_EQ(Format(u"100%%"), u"100%");
  EXPECT_EQ(Format(u"%I64d %lld", 1234567890123LL, -5LL), u"1234567890123 -5");
  EXPECT_EQ(Format(u"%*d|%-*d|", 4, 1, 3, 2), u"   1|2  |");
  EXPECT_EQ(Format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
}

TEST(FormatTest, DecimalPointIgnoresProcessLocale) {
  // A GUI toolkit may switch the process to a locale with a decimal comma.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  EXPECT_EQ(Format(u"%.1f", 0.5), u"0.5");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(CompareNoCaseTest, FoldsLettersOnly) {
  struct Case {
    std::u16string a, b;
    int sign;
  } cases[] = {
      {u"Settings", u"settings", 0}, {u"ABC", u"abd", -1}, {u"abc", u"ab", 1}, {u"ÄÖÜ", u"äöü", 0},
      {u"宋体", u"宋体", 0},         {u"", u"", 0},        {u"a_", u"A_", 0},  {u"[", u"a", -1},
  };
  for (const auto& c : cases) {
    int r = CompareNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << ToUtf8(c.a) << " vs " << ToUtf8(c.b);
  }
  EXPECT_TRUE(EqualsNoCase(u"Mirovad", u"MIROVAD"));
  EXPECT_EQ(ToUpper(u"abcäz1"), u"ABCÄZ1");
}

TEST(WtoiTest, ParsesLikeTheCRuntime) {
  struct Case {
    std::u16string text;
    long long value;
  } cases[] = {
      {u"123", 123},
      {u"  -45xyz", -45},
      {u"+7", 7},
      {u"abc", 0},
      {u"", 0},
      {u"12 34", 12},
      {u"-", 0},
      {u"\t\n9", 9},
      {u"0x10", 0},
      {u"99999999999", INT_MAX},
      {u"-99999999999", INT_MIN},
      {u"\u00a012", 0},  // only ASCII white space is skipped
      {u"12\u4e2d3", 12},
      {u"\uff11", 0},  // a full-width digit is no digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Wtoi(c.text), c.value) << ToUtf8(c.text);
    // The UTF-8 form reads the same number without decoding the text.
    EXPECT_EQ(AtoiUtf8(ToUtf8(c.text)), c.value) << ToUtf8(c.text);
  }
  EXPECT_EQ(Wtoi64(u"-9223372036854775808"), LLONG_MIN);
  EXPECT_EQ(Wtoi64(u"99999999999999999999999"), LLONG_MAX);
  EXPECT_DOUBLE_EQ(Wtof(u" 2.5e1abc"), 25.0);
  EXPECT_DOUBLE_EQ(Wtof(u"x"), 0.0);
}

// The short numbers read inline must give what the full parse gives for
// every text: every text of up to four characters from signs, white space,
// digits and a letter, and digit runs around the nine digits read inline
// and the limits of int, signed and not. The 64-bit parse is the reference.
TEST(WtoiTest, InlineReadingGivesTheFullParsesAnswer) {
  const std::u16string alphabet = u"-+ 079x";
  std::vector<std::u16string> texts = {u""};
  for (std::size_t from = 0, length = 1; length <= 4; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i) {
      for (char16_t c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  for (const char16_t* digits : {u"9", u"1", u"0"}) {
    std::u16string run;
    for (int n = 1; n <= 12; ++n) {
      run += digits;
      for (const char16_t* sign : {u"", u"-", u"+"}) texts.push_back(sign + run + u"5x");
    }
  }
  for (const char16_t* limit : {u"2147483647", u"2147483648", u"-2147483648", u"-2147483649", u"999999999",
                                u"-999999999", u"1000000000", u"-1000000000", u"000000000012"}) {
    texts.push_back(limit);
  }
  for (const std::u16string& text : texts) {
    const long long wide = Wtoi64(text);
    const int expected = static_cast<int>(std::clamp<long long>(wide, INT_MIN, INT_MAX));
    const std::string utf8 = ToUtf8(text);
    EXPECT_EQ(Wtoi(text), expected) << utf8;
    EXPECT_EQ(WtoiInline(text), expected) << utf8;
    EXPECT_EQ(AtoiUtf8(utf8), expected) << utf8;
    EXPECT_EQ(AtoiUtf8Inline(utf8.c_str()), expected) << utf8;
    EXPECT_EQ(AtoiUtf8Inline(std::string_view(utf8)), expected) << utf8;
    // Empty text is the only text left unread, its value untouched.
    int value = 12345;
    EXPECT_EQ(AtoiUtf8InlineUnlessEmpty(utf8.c_str(), value), !utf8.empty()) << utf8;
    EXPECT_EQ(value, utf8.empty() ? 12345 : expected) << utf8;
  }
  // A view ends where it says, not at a NUL.
  EXPECT_EQ(WtoiInline(std::u16string_view(u"12345", 2)), 12);
  EXPECT_EQ(AtoiUtf8Inline(std::string_view("12345", 2)), 12);
}

TEST(Utf8Test, RoundTripsAndReplacesMalformedInput) {
  std::u16string text = u"A中\U0001F600é";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(u"中"), "\xE4\xB8\xAD");
  EXPECT_EQ(FromUtf8("a\xFF"
                     "b"),
            u"a\uFFFDb");
  EXPECT_EQ(FromUtf8("\xE4\xB8"), u"\uFFFD");        // truncated sequence
  EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// Every length of encoding at its edges, surrogates paired, alone, at the
// end and in the wrong order.
TEST(Utf8Test, EveryEncodedLengthAndUnpairedSurrogates) {
  struct Case {
    std::u16string text;
    std::string utf8;
  } cases[] = {
      {u"", ""},
      {std::u16string(1, u'\0'), std::string(1, '\0')},
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U00010000", "\xF0\x90\x80\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string{0xDC00, u'a'},
       "\xEF\xBF\xBD"
       "a"},
      {std::u16string{u'a', 0xD83D}, "a\xEF\xBF\xBD"},
      {std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::u16string{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {u"<a b='中文'>\U0001F600</a>", "<a b='\xE4\xB8\xAD\xE6\x96\x87'>\xF0\x9F\x98\x80</a>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.text), c.utf8) << ::testing::PrintToString(c.utf8);
  // ASCII runs are taken a block of units at a time: a wider character at
  // every place within and after two such blocks, the last ASCII character
  // and the first wider one among them.
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij";
  for (size_t before = 0; before < letters.size(); ++before) {
    const std::string ascii = letters.substr(0, before);
    const std::u16string text = std::u16string(ascii.begin(), ascii.end()) + u"\u0080é\u4E2Dxyz\u007F";
    EXPECT_EQ(ToUtf8(text), ascii + "\xC2\x80\xC3\xA9\xE4\xB8\xAD" + "xyz\x7F") << before;
    // What ToUtf8Into writes is the same, within the room it is given.
    std::string room(MaxUtf8Bytes(text.size()), '#');
    room.resize(ToUtf8Into(text, room.data()));
    EXPECT_EQ(room, ToUtf8(text)) << before;
    // Decoding takes ASCII runs a block of bytes at a time too: a wider or
    // malformed character at every place within and after two such blocks.
    EXPECT_EQ(FromUtf8(ascii + "\xC2\x80\xC3\xA9\xE4\xB8\xAD" + "xyz\x7F"), text) << before;
    EXPECT_EQ(FromUtf8(ascii + "\xF0\x9F\x98\x80\xFF" + letters + "\xE4\xB8"),
              std::u16string(ascii.begin(), ascii.end()) + u"\U0001F600\uFFFD" +
                  std::u16string(letters.begin(), letters.end()) + u"\uFFFD")
        << before;
  }
}

TEST(CodePointAtTest, JoinsSurrogatePairsOnly) {
  struct Case {
    std::u16string text;
    size_t index;
    char32_t code_point;
    size_t units;
  } cases[] = {
      {u"A\U0001F600", 0, U'A', 1},
      {u"A\U0001F600", 1, 0x1F600, 2},
      {u"A\U0001F600", 2, 0xDE00, 1},                       // the low half alone
      {std::u16string(1, char16_t(0xD83D)), 0, 0xD83D, 1},  // high half at the end
      {std::u16string{char16_t(0xD83D), u'x'}, 0, 0xD83D, 1},
      {u"\u4E2D", 0, 0x4E2D, 1},
  };
  for (const Case& c : cases) {
    size_t units = 0;
    EXPECT_EQ(CodePointAt(c.text, c.index, units), c.code_point) << c.index;
    EXPECT_EQ(units, c.units) << c.index;
  }
}

TEST(TrimTest, RemovesWhiteSpaceAtBothEnds) {
  EXPECT_EQ(Trim(u" \t a b \r\n"), u"a b");
  EXPECT_EQ(TrimLeft(u"  x "), u"x ");
  EXPECT_EQ(TrimRight(u"  x "), u"  x");
  EXPECT_EQ(Trim(u"   "), u"");
}

}  // namespace
}  // namespace platform
