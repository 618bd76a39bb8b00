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
  for (const auto& c : cases) {
    EXPECT_EQ(WideToAnsi(c.wide), c.ansi) << ToUtf8(c.wide);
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

TEST(CodePageTest, SettingChangesTheAnsiCodePage) {
  EXPECT_FALSE(SetAnsiCodePage("NO-SUCH-CODEPAGE"));
  EXPECT_EQ(AnsiCodePage(), "CP936");
  ASSERT_TRUE(SetAnsiCodePage("CP1252"));
  EXPECT_EQ(WideToAnsi(u"é中"), "\xE9?");
  ASSERT_TRUE(SetAnsiCodePage("CP936"));
}

}  // namespace
}  // namespace platform
