#include "engine/objects/label_units.h"

#include "platform/base/muldiv.h"

namespace units {

namespace {

// dpi x 10 (or dpi x zoom) without overflow: a template's absurd
// resolution saturates instead of wrapping.
int Product(int a, int b) {
  return platform::SaturateToInt(static_cast<long long>(a) * b);
}

}  // namespace

int HimetricToDots(int hundredths, int dpi) {
  return platform::MulDiv(hundredths, Product(dpi, 10), kHimetricPerInchTimes10);
}

int DotsToHimetric(int dots, int dpi) {
  return platform::MulDiv(dots, kHimetricPerInchTimes10, Product(dpi, 10));
}

int MicrometresToDots(int micrometres, int dpi) {
  return platform::MulDiv(micrometres, dpi, kHimetricPerInchTimes10);
}

int HimetricToScreen(int hundredths, int dpi, int zoom) {
  return platform::MulDiv(Product(hundredths, dpi), zoom, kHimetricPerInchAtFullZoom);
}

int ScreenToHimetric(int pixels, int dpi, int zoom) {
  return platform::MulDiv(pixels, kHimetricPerInchAtFullZoom, Product(zoom, dpi));
}

}  // namespace units
