#include "tests/support/zxing_decode.h"

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>

#include <cstdint>

namespace kvztest {

// Copies the bitmap into an 8-bit grey image inside a light border and runs
// the reader on it with only the expected format enabled.
DecodedSymbol ZxingDecode(const platform::MonoBitmap& symbol, const std::string& format, int quiet_zone) {
  DecodedSymbol out;
  if (symbol.empty()) return out;
  const int w = symbol.width() + 2 * quiet_zone;
  const int h = symbol.height() + 2 * quiet_zone;
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h, 255);
  for (int y = 0; y < symbol.height(); ++y)
    for (int x = 0; x < symbol.width(); ++x)
      if (symbol.IsDark(x, y)) grey[static_cast<std::size_t>(y + quiet_zone) * w + x + quiet_zone] = 0;
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormatFromString(format));
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  ZXing::Result result = ZXing::ReadBarcode({grey.data(), w, h, ZXing::ImageFormat::Lum}, hints);
  if (!result.isValid()) return out;
  out.found = true;
  out.format = ZXing::ToString(result.format());
  out.bytes.assign(result.bytes().begin(), result.bytes().end());
  out.text = result.text();
  return out;
}

}  // namespace kvztest
