// Integer scaling as the drawing code expects it.
#pragma once

#include <algorithm>
#include <climits>

namespace platform {

// A 64-bit intermediate held in the int range: template coordinates and
// counts may be huge, and sums and products of them must not wrap.
inline int SaturateToInt(long long v) {
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// number * numerator / denominator with a 64-bit intermediate product, the
// result rounded to the nearest integer with halves away from zero; -1 when
// the denominator is 0 or the result does not fit in an int.
int MulDiv(int number, int numerator, int denominator);

// number * numerator / denominator of any 64-bit values, rounded as MulDiv
// rounds, with a result beyond the int range held at its nearest end rather
// than reported as -1 (so a huge template number stays huge instead of
// turning into a small negative one); -1 when the denominator is 0.
int SaturatingMulDiv(long long number, long long numerator, long long denominator);

}  // namespace platform
