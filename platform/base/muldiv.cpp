#include "platform/base/muldiv.h"

#include <climits>

namespace platform {

namespace {

// A product of two 64-bit values needs 128 bits.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 WideUnsigned;

// product / denominator rounded to the nearest integer, halves away from
// zero. The denominator is not 0.
Wide RoundedQuotient(Wide product, long long denominator) {
  const WideUnsigned q = muldiv_detail::RoundedMagnitude<WideUnsigned>(product, denominator);
  return (product < 0) != (denominator < 0) ? -static_cast<Wide>(q) : static_cast<Wide>(q);
}

}  // namespace

int SaturatingMulDivWide(long long number, long long numerator, long long denominator) {
  if (denominator == 0) return -1;
  const Wide q = RoundedQuotient(static_cast<Wide>(number) * numerator, denominator);
  return q < INT_MIN ? INT_MIN : q > INT_MAX ? INT_MAX : static_cast<int>(q);
}

}  // namespace platform
