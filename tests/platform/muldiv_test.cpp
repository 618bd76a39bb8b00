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

// The inline 64-bit path answers exactly as the 128-bit form over the edges
// where the two could part: signs, exact halves, products at and just past
// the 64-bit range, results at and just past the int range, the most
// negative values and the zero divisor.
TEST(MulDivTest, SixtyFourBitPathAgreesWithTheWideForm) {
  const long long edges[] = {0,
                             1,
                             -1,
                             2,
                             -2,
                             3,
                             7,
                             -7,
                             203,
                             254,
                             100000,
                             INT_MAX,
                             INT_MIN,
                             static_cast<long long>(INT_MAX) + 1,
                             static_cast<long long>(INT_MIN) - 1,
                             2LL * INT_MAX + 1,
                             3037000499LL,  // its square still fits in 64 bits
                             3037000500LL,  // its square does not
                             -3037000500LL,
                             LLONG_MAX / 2,
                             LLONG_MAX,
                             LLONG_MIN,
                             LLONG_MIN + 1};
  for (long long a : edges) {
    for (long long b : edges) {
      for (long long c : edges) {
        ASSERT_EQ(SaturatingMulDiv(a, b, c), c == 0 ? -1 : SaturatingMulDivWide(a, b, c))
            << a << "*" << b << "/" << c;
      }
    }
  }
  // Exact halves on both sides of zero, as the print path meets them.
  for (long long n = -1001; n <= 1001; ++n) {
    ASSERT_EQ(SaturatingMulDiv(n, 1, 2), SaturatingMulDivWide(n, 1, 2)) << n;
    ASSERT_EQ(SaturatingMulDiv(n, 203, -254), SaturatingMulDivWide(n, 203, -254)) << n;
    ASSERT_EQ(MulDiv(static_cast<int>(n), 5, 10), SaturatingMulDivWide(n, 5, 10)) << n;
  }
}

// MulDiv reports -1 exactly where the true result leaves the int range.
TEST(MulDivTest, IntFormReportsResultsOutsideTheIntRange) {
  struct Case {
    int number, numerator, denominator, expected;
  } cases[] = {
      {INT_MIN, 1, 1, INT_MIN},  // the most negative result still fits
      {INT_MIN, -1, 1, -1},      // its negation does not
      {INT_MIN, 1, -1, -1},       {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
      {INT_MAX, -1, 1, -INT_MAX}, {INT_MIN, 2, 2, INT_MIN},
      {INT_MIN, 3, 2, -1},        {-3, 1, 2, -2},  // -1.5 -> -2
  };
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << "*" << c.numerator << "/" << c.denominator;
}

}  // namespace
}  // namespace platform
