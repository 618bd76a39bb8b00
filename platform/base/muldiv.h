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

namespace muldiv_detail {

// |product / denominator| rounded to the nearest integer, halves away from
// zero, in the unsigned type `Magnitude` as wide as the signed product; the
// denominator is not 0. The magnitudes come from unsigned negation, which
// is defined for the most negative value too, and the remainder is below
// |denominator| <= 2^63, so doubling it cannot wrap.
template <class Magnitude, class Signed>
inline Magnitude RoundedMagnitude(Signed product, long long denominator) {
  const Magnitude p =
      product < 0 ? Magnitude{0} - static_cast<Magnitude>(product) : static_cast<Magnitude>(product);
  const Magnitude d = denominator < 0 ? Magnitude{0} - static_cast<Magnitude>(denominator)
                                      : static_cast<Magnitude>(denominator);
  Magnitude q = p / d;
  if ((p % d) * 2 >= d) ++q;  // halves go away from zero
  return q;
}

// The largest magnitude of a negative int.
inline constexpr unsigned long long kNegativeIntLimit = static_cast<unsigned long long>(INT_MAX) + 1;

}  // namespace muldiv_detail

// number * numerator / denominator with a 64-bit intermediate product, the
// result rounded to the nearest integer with halves away from zero; -1 when
// the denominator is 0 or the result does not fit in an int. Inline (as
// SaturatingMulDiv) because every coordinate of every printed label is
// scaled with it; a product of two ints always fits in 64 bits.
inline int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(number) * numerator;
  const unsigned long long q = muldiv_detail::RoundedMagnitude<unsigned long long>(product, denominator);
  if ((product < 0) != (denominator < 0)) {
    return q > muldiv_detail::kNegativeIntLimit ? -1 : static_cast<int>(-static_cast<long long>(q));
  }
  return q > static_cast<unsigned long long>(INT_MAX) ? -1 : static_cast<int>(q);
}

// The 128-bit form of SaturatingMulDiv, for products beyond 64 bits; takes
// any arguments.
int SaturatingMulDivWide(long long number, long long numerator, long long denominator);

// number * numerator / denominator of any 64-bit values, rounded as MulDiv
// rounds, with a result beyond the int range held at its nearest end rather
// than reported as -1 (so a huge template number stays huge instead of
// turning into a small negative one); -1 when the denominator is 0. A
// product that fits in 64 bits (every real label value) is divided in 64
// bits inline; only larger ones take the 128-bit way.
inline int SaturatingMulDiv(long long number, long long numerator, long long denominator) {
  if (denominator == 0) return -1;
  long long product = 0;
  if (__builtin_mul_overflow(number, numerator, &product)) {
    return SaturatingMulDivWide(number, numerator, denominator);
  }
  const unsigned long long q = muldiv_detail::RoundedMagnitude<unsigned long long>(product, denominator);
  if ((product < 0) != (denominator < 0)) {
    return q >= muldiv_detail::kNegativeIntLimit ? INT_MIN : static_cast<int>(-static_cast<long long>(q));
  }
  return q > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(q);
}

}  // namespace platform
