#include "tests/support/zxing_decode.h"

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>

#include <cstdint>

namespace kvztest {

GreyImage FramedGreyImage(const platform::MonoBitmap& symbol, int quiet_zone) {
  GreyImage image;
  image.width = symbol.width() + 2 * quiet_zone;
  image.height = symbol.height() + 2 * quiet_zone;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 255);
  for (int y = 0; y < symbol.height(); ++y)
    for (int x = 0; x < symbol.width(); ++x)
      if (symbol.IsDark(x, y))
        image.pixels[static_cast<std::size_t>(y + quiet_zone) * image.width + x + quiet_zone] = 0;
  return image;
}

// Runs the reader on the framed image with only the expected format enabled.
DecodedSymbol ZxingDecode(const platform::MonoBitmap& symbol, const std::string& format, int quiet_zone) {
  DecodedSymbol out;
  if (symbol.empty()) return out;
  const GreyImage image = FramedGreyImage(symbol, quiet_zone);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormatFromString(format));
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  ZXing::Result result =
      ZXing::ReadBarcode({image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum}, hints);
  if (!result.isValid()) return out;
  out.found = true;
  out.format = ZXing::ToString(result.format());
  out.bytes.assign(result.bytes().begin(), result.bytes().end());
  out.text = result.text();
  return out;
}

}  // namespace kvztest
