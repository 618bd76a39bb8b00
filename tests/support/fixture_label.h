// The full fixture label (tests/fixtures/templates/zpl_fixture_set.mvdx)
// as the print tests check it: its resolution, label, serial and values,
// and the conversions its checks need.
#pragma once

#include <string>

#include "platform/base/muldiv.h"

namespace kvztest {

inline constexpr int kFixtureDpi = 203;
inline constexpr int kFixtureFirstSerial = 98;
// The label: 100 x 70 mm.
inline constexpr double kFixtureWidthMm = 100;
inline constexpr double kFixtureHeightMm = 70;

// 0.01 mm to the fixture's printer dots.
inline int FixtureDots(int hundredths) {
  return platform::MulDiv(hundredths, kFixtureDpi * 10, 25402);
}

// The EAN-13 check digit of twelve digits: weights 1 and 3 from the left,
// the digit that rounds the sum up to a multiple of ten.
inline char Ean13CheckDigit(const std::string& twelve) {
  int sum = 0;
  for (size_t i = 0; i < twelve.size(); ++i) sum += (twelve[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

}  // namespace kvztest
