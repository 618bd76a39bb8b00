#include "platform/text/codepage.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CodePageTest, Cp936RoundTripsAndMarksWhatGbkLacks) {
  ASSERT_EQ(AnsiCodePage(), "CP936");
  struct Case {
    std::u16string wide;
    std::string ansi;
  } cases[] = {
      {u"ABC123", "ABC123"},
      {u"中文", "\xD6\xD0\xCE\xC4"},
      {u"宋体", "\xCB\xCE\xCC\xE5"},
      {u"€", "\x80"},            // CP936 keeps the euro sign at 0x80
      {u"a\U0001F600b", "a?b"},  // outside GBK: one '?' per character
      {u"한국", "??"},           // Hangul syllables are not in GBK
      {u"", ""},
  };
  // One kept buffer converted into again and again holds only the last
  // text's bytes, whatever it held before.
  std::string kept = "left over from an earlier text";
  for (const auto& c : cases) {
    EXPECT_EQ(WideToAnsi(c.wide), c.ansi) << ToUtf8(c.wide);
    WideToAnsi(c.wide, kept);
    EXPECT_EQ(kept, c.ansi) << ToUtf8(c.wide);
    if (c.ansi.find('?') == std::string::npos) {
      EXPECT_EQ(AnsiToWide(c.ansi), c.wide);
    }
  }
}

TEST(CodePageTest, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(AnsiToWide("A\xFF"
                       "B"),
            u"A\uFFFDB");
  EXPECT_EQ(AnsiToWide("\xD6"), u"\uFFFD");  // lead byte without its trail
}

// The narrow text's UTF-8, decoded at once, is the UTF-8 of its UTF-16 form
// in every code page: GBK with an ASCII-range trail byte and broken
// sequences, a single-byte page, and EBCDIC, where ASCII bytes are other
// letters and cannot go straight through.
TEST(CodePageTest, AnsiToUtf8IsTheUtf8OfAnsiToWide) {
  const std::string texts[] = {"",
                               "plain ASCII <a b='1'/>",
                               "\xD6\xD0\xCE\xC4 names",
                               "\x81\x40 trail in ASCII range",
                               "A\xFF"
                               "B",
                               "\xD6",
                               "\x80\xE9\xC1\xC2"};
  for (const char* code_page : {"CP936", "CP1252", "CP037"}) {
    ASSERT_TRUE(SetAnsiCodePage(code_page));
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(code_page) + ": " + text);
      EXPECT_EQ(AnsiToUtf8(text), ToUtf8(AnsiToWide(text)));
    }
  }
  ASSERT_TRUE(SetAnsiCodePage("CP936"));
  EXPECT_EQ(AnsiToUtf8("\xD6\xD0\xFF"), "\xE4\xB8\xAD\xEF\xBF\xBD");  // 中, then U+FFFD
}

TEST(CodePageTest, SettingChangesTheAnsiCodePage) {
  EXPECT_FALSE(SetAnsiCodePage("NO-SUCH-CODEPAGE"));
  EXPECT_EQ(AnsiCodePage(), "CP936");
  ASSERT_TRUE(SetAnsiCodePage("CP1252"));
  EXPECT_EQ(WideToAnsi(u"é中"), "\xE9?");
  // ASCII is copied straight through only while the code page keeps it: an
  // EBCDIC page converts it, and the answer follows every change.
  EXPECT_EQ(WideToAnsi(u"AB"), "AB");
  ASSERT_TRUE(SetAnsiCodePage("CP037"));
  EXPECT_EQ(WideToAnsi(u"AB"), "\xC1\xC2");
  std::string kept = "ASCII";
  WideToAnsi(u"AB", kept);
  EXPECT_EQ(kept, "\xC1\xC2");
  ASSERT_TRUE(SetAnsiCodePage("CP936"));
  EXPECT_EQ(WideToAnsi(u"AB"), "AB");
  // Each thread keeps the name it converts with; a change reaches it at once.
  EXPECT_EQ(WideToAnsi(u"é中"), "\xA8\xA6\xD6\xD0");
}

// ASCII goes straight through and only the other characters are converted,
// one code point at a time from the initial state: the bytes are those of
// converting every code point on its own, in single-byte, double-byte,
// stateful and EBCDIC code pages alike.
TEST(CodePageTest, MixedTextGivesTheBytesOfEachCodePointConvertedAlone) {
  struct Case {
    const char* code_page;
    std::u16string wide;
    std::string bytes;
  } cases[] = {
      {"CP936", u"AB中文12",
       "AB\xD6\xD0\xCE\xC4"
       "12"},
      {"CP936", u"€1",
       "\x80"
       "1"},
      {"CP936", std::u16string(u"a") + char16_t{0xD800} + u"b", "a?b"},  // a lone high surrogate
      {"CP936", std::u16string(u"a") + char16_t{0xDC00}, "a?"},          // a lone low one at the end
      {"CP936", u"\U0001F600x", "?x"},                                   // a pair GBK lacks: one '?'
      {"CP936", std::u16string(u"x") + char16_t{0xDE00} + char16_t{0xD83D}, "x??"},  // a pair reversed
      {"CP936", u"", ""},
      {"CP1252", u"café €中", "caf\xE9 \x80?"},
      {"CP437", u"été", "\x82t\x82"},
      {"CP1251", u"Жорa",
       "\xC6\xEE\xF0"
       "a"},
      // Stateful: every converted character shifts in and back out.
      {"ISO-2022-JP", u"AあBい", "A\x1B$B$\"\x1B(BB\x1B$B$$\x1B(B"},
      // EBCDIC does not keep ASCII: everything is converted.
      {"CP037", u"ABé", "\xC1\xC2\x51"},
      {"UTF-8", std::u16string(u"aé") + char16_t{0xD800} + u"z", "a\xC3\xA9?z"},
      {"NO-SUCH-CODEPAGE", u"AB", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WideToCodePage(c.wide, c.code_page), c.bytes) << c.code_page << " " << ToUtf8(c.wide);
}

// Where nothing may be guessed, a byte sequence that is not valid in the
// code page, or is cut off, refuses the whole text; so does a code page
// iconv does not know.
TEST(CodePageTest, ExactDecodingRefusesWhatIsNotValid) {
  struct Case {
    const char* bytes;
    const char* code_page;
    bool valid;
    std::u16string wide;
  } cases[] = {
      {"Caf\xE9", "ISO-8859-1", true, u"Caf\u00E9"},
      {"\xA4", "ISO-8859-15", true, u"\u20AC"},
      {"Caf\xC3\xA9", "UTF-8", true, u"Caf\u00E9"},
      {"\xD6\xD0", "GB18030", true, u"\u4E2D"},
      {"", "no-such-code-page", true, u""},
      {"Caf\xE9", "UTF-8", false, u""},
      {"\xD6", "GB18030", false, u""},  // a lead byte without its trail
      {"abc", "no-such-code-page", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code_page) + ": " + c.bytes);
    UString text = u"before";
    EXPECT_EQ(CodePageToWideExact(c.bytes, c.code_page, text), c.valid);
    EXPECT_EQ(text, c.wide);
  }
}

}  // namespace
}  // namespace platform
