// The length conversions between the engine's hundredths of a millimetre
// and printer dots or screen pixels, with the engine's 2540.2 to the inch.
#include "engine/core/label_units.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

TEST(LabelUnits, HundredthsAndDotsConvertWithTheEnginesInch) {
  struct Case {
    long long hundredths;
    int dpi, dots;
    const char* why;
  } to_dots[] = {
      {6000, 203, 479, "479.49: 25400 would give 480, and every golden job would change"},
      {2540, 600, 600, "a whole inch still gives whole dots (599.95)"},
      {-6000, 203, -479, "halves and fractions round away from zero, as MulDiv"},
      {0, 300, 0, "nothing stays nothing"},
      {1000, 0, 0, "no resolution, no dots"},
      {1, INT_MAX, 845399, "no 32-bit product of the resolution times 10 to overflow"},
      {INT_MAX, INT_MAX, INT_MAX, "a result beyond the int range is held at its end"},
      {INT_MIN, INT_MAX, INT_MIN, "and at the other end"},
      {LLONG_MAX, 203, INT_MAX, "the widest length saturates"},
      {2LL * INT_MAX, 203, 343232171, "a sum of two template sizes converts whole"},
  };
  for (const Case& c : to_dots) EXPECT_EQ(units::HimetricToDots(c.hundredths, c.dpi), c.dots) << c.why;

  // The dots a length reaches into: a dot covered in part counts.
  const Case reached[] = {
      {6000, 203, 480, "479.49: the last dot is half on the label"},
      {6000, 300, 709, "708.63 rounds up either way"},
      {25402, 100, 1000, "a length of whole dots reaches no further"},
      {1, 203, 1, "0.08 of a dot is in the first dot"},
      {0, 300, 0, "nothing stays nothing"},
      {-6000, 203, -479, "a negative length rounds as HimetricToDots"},
      {1000, 0, 0, "no resolution, no dots"},
      {LLONG_MAX, 203, INT_MAX, "the widest length saturates"},
      {INT_MAX, INT_MAX, INT_MAX, "a product past 64 bits keeps the held end"},
  };
  for (const Case& c : reached) EXPECT_EQ(units::HimetricToDotsReached(c.hundredths, c.dpi), c.dots) << c.why;

  const Case to_hundredths[] = {
      {1677, 600, 396, "1676.53: a designer's text box reads back as stored (25400 gives 1676)"},
      {2540, 600, 600, "an inch of dots is 2540 hundredths again"},
      {-1, 0, 100, "no resolution gives MulDiv's -1"},
  };
  for (const Case& c : to_hundredths) EXPECT_EQ(units::DotsToHimetric(c.dots, c.dpi), c.hundredths) << c.why;
}

TEST(LabelUnits, MicrometresAndScreenPixels) {
  // A driver's label top of 1 mm at 203 dpi: 7.99 dots.
  EXPECT_EQ(units::MicrometresToDots(1000, 203), 8);
  // 10 mm at 96 pixels per inch and 200 %: 75.58 pixels.
  EXPECT_EQ(units::HimetricToScreen(1000, 96, 200), 76);
  // Three screen pixels at 100 %: 79.38 hundredths.
  EXPECT_EQ(units::ScreenToHimetric(3, 96, 100), 79);
  // A length times resolution beyond the int range is taken wide instead of
  // wrapping negative, and a result beyond it is held at its end.
  EXPECT_EQ(units::HimetricToScreen(INT_MAX, 96, 1), 811583);
  EXPECT_EQ(units::HimetricToScreen(LLONG_MAX, INT_MAX, 400), INT_MAX);
}

}  // namespace
