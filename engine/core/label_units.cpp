#include "engine/core/label_units.h"

#include <climits>

#include "platform/base/muldiv.h"

namespace units {

using platform::SaturatingMulDiv;

int HimetricToDots(long long hundredths, int dpi) {
  return SaturatingMulDiv(hundredths, static_cast<long long>(dpi) * 10, kHimetricPerInchTimes10);
}

int HimetricToDotsReached(long long hundredths, int dpi) {
  const int rounded = HimetricToDots(hundredths, dpi);
  // The rounded count falls short when the length is more than its dots:
  // hundredths x dpi x 10 against dots x 25402, both whole.
  long long length = 0, counted = 0;
  if (hundredths <= 0 || dpi <= 0 || rounded == INT_MAX ||
      __builtin_mul_overflow(hundredths, static_cast<long long>(dpi) * 10, &length) ||
      __builtin_mul_overflow(static_cast<long long>(rounded), kHimetricPerInchTimes10, &counted))
    return rounded;
  return length > counted ? rounded + 1 : rounded;
}

int DotsToHimetric(long long dots, int dpi) {
  return SaturatingMulDiv(dots, kHimetricPerInchTimes10, static_cast<long long>(dpi) * 10);
}

int MicrometresToDots(long long micrometres, int dpi) {
  return SaturatingMulDiv(micrometres, dpi, kHimetricPerInchTimes10);
}

int HimetricToScreen(long long hundredths, int dpi, int zoom) {
  // The length is held in the int range first, so that its product with
  // any resolution fits in 64 bits.
  return SaturatingMulDiv(static_cast<long long>(platform::SaturateToInt(hundredths)) * dpi, zoom,
                          kHimetricPerInchAtFullZoom);
}

int ScreenToHimetric(long long pixels, int dpi, int zoom) {
  return SaturatingMulDiv(pixels, kHimetricPerInchAtFullZoom, static_cast<long long>(zoom) * dpi);
}

}  // namespace units
