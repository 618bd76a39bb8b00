/*
 * Checks that GUIDs print as 36 upper-case characters, read back from their other text form, and
 * differ across fifty draws. Also checks that a one-bit bitmap pads rows to 16-bit words, keeps
 * the first pixel in the high bit, and clears a bit for a dark pixel.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/gdi/mono_bitmap.h"
#include "platform/guid/guid.h"

namespace platform {
namespace {

TEST(GuidTest, TextFormRoundTrips) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 50; ++i) {
    Guid g = NewGuid();
    std::u16string text = GuidToString(g);
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text, ToUpper(text));
    Guid back{};
    ASSERT_TRUE(ParseGuid(GuidToString(g, true), back));
    EXPECT_EQ(back, g);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 50u);
  Guid dummy{};
  // A non-hex digit or an opening brace with no closing one is refused.
  EXPECT_FALSE(ParseGuid(u"00000000-0000-0000-0000-00000000000G", dummy));
  EXPECT_FALSE(ParseGuid(u"{00000000-0000-0000-0000-000000000000", dummy));
  EXPECT_TRUE(ParseGuid(u"00000000-0000-0000-0000-000000000000", dummy));
}

TEST(MonoBitmapTest, RowsArePaddedToWordsMsbFirstSetIsLight) {
  MonoBitmap bmp(17, 2);
  // 17 pixels take 3 bytes, which round up to two words, so 4 bytes.
  EXPECT_EQ(bmp.stride(), 4);
  EXPECT_EQ(bmp.bits().size(), 8u);
  bmp.SetDark(0, 0);
  bmp.SetDark(9, 1);
  bmp.SetDark(17, 0);  // outside: ignored
  // Dark pixel 0 clears the high bit of 0xFF, giving 0x7F. Pixel 9 is bit 6 of byte 1, giving
  // 0xBF.
  EXPECT_EQ(bmp.row(0)[0], 0x7F);
  EXPECT_EQ(bmp.row(1)[1], 0xBF);
  EXPECT_TRUE(bmp.IsDark(9, 1));
  EXPECT_FALSE(bmp.IsDark(-1, 0));
  bmp.FillRect(-5, -5, 100, 100, true);
  EXPECT_EQ(bmp.row(1)[0], 0x00);
  EXPECT_TRUE(MonoBitmap(0, 5).empty());
  EXPECT_EQ(MonoBitmap::StrideFor(16), 2);
  EXPECT_EQ(MonoBitmap::StrideFor(1), 2);
}

}  // namespace
}  // namespace platform
