#include "platform/base/muldiv.h"

#include <gtest/gtest.h>

#include <climits>

namespace platform {
namespace {

TEST(MulDivTest, RoundsHalvesAwayFromZero) {
  struct Case {
    int number, numerator, denominator, expected;
  } cases[] = {
      {10, 3, 4, 8},    // 7.5 -> 8
      {-10, 3, 4, -8},  // -7.5 -> -8
      {10, -3, 4, -8},
      {10, 3, -4, -8},
      {-10, -3, -4, -8},
      {7, 1, 3, 2},  // 2.33 -> 2
      {8, 1, 3, 3},  // 2.67 -> 3
      {-8, 1, 3, -3},
      {5, 1, 2, 3},  // 2.5 -> 3
      {-5, 1, 2, -3},
      {300, 203, 254, 240},  // 0.01 mm style scaling: 239.76 -> 240
      {100, 203, 100000, 0},
      {1000, 300, 100000, 3},
      {0, 5, 7, 0},
      {5, 7, 0, -1},                         // zero divisor
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // 64-bit product
      {INT_MAX, 2, 1, -1},                   // result beyond int
      {INT_MIN, 1, 1, INT_MIN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << "*" << c.numerator << "/" << c.denominator;
}

TEST(MulDivTest, SaturatingFormHoldsHugeResultsAtTheEnds) {
  struct Case {
    long long number, numerator, denominator;
    int expected;
  } cases[] = {
      {10, 3, 4, 8},  // ordinary values round as MulDiv does
      {-5, 1, 2, -3},
      {INT_MAX, 2, 1, INT_MAX},  // MulDiv gives -1 here
      {INT_MIN, 2, 1, INT_MIN},
      {LLONG_MAX, LLONG_MAX, 1, INT_MAX},  // 128-bit product
      {LLONG_MIN, LLONG_MAX, -1, INT_MAX},
      {LLONG_MIN, LLONG_MIN, LLONG_MIN, INT_MIN},
      {LLONG_MAX, LLONG_MAX, LLONG_MAX, INT_MAX},
      {6LL * INT_MAX, 1, 3, INT_MAX},
      {4LL * INT_MAX, 1, 8, 1073741824},  // a product beyond int, a quotient inside
      {5, 7, 0, -1},                      // zero divisor
  };
  for (const auto& c : cases)
    EXPECT_EQ(SaturatingMulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << "*" << c.numerator << "/" << c.denominator;
}

}  // namespace
}  // namespace platform
