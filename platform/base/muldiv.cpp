#include "platform/base/muldiv.h"

#include <climits>
#include <cstdlib>

namespace platform {

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long product = static_cast<long long>(number) * numerator;
  bool negative = (product < 0) != (denominator < 0);
  unsigned long long p = product < 0 ? 0ULL - static_cast<unsigned long long>(product) : product;
  unsigned long long d = denominator < 0 ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(denominator))
                                         : static_cast<unsigned long long>(denominator);
  unsigned long long q = p / d;
  unsigned long long r = p % d;
  if (r * 2 >= d) ++q;  // halves go away from zero
  if (q > static_cast<unsigned long long>(INT_MAX) + (negative ? 1 : 0)) return -1;
  return negative ? static_cast<int>(0 - static_cast<long long>(q)) : static_cast<int>(q);
}

}  // namespace platform
