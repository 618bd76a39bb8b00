#include "tests/support/zxing_decode.h"

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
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

GreyImage CropGrey(const GreyImage& image, int x, int y, int width, int height) {
  GreyImage part;
  const int left = std::clamp(x, 0, image.width), top = std::clamp(y, 0, image.height);
  part.width = std::clamp(x + width, 0, image.width) - left;
  part.height = std::clamp(y + height, 0, image.height) - top;
  for (int row = 0; row < part.height; ++row) {
    const std::uint8_t* from = image.pixels.data() + static_cast<std::size_t>(top + row) * image.width + left;
    part.pixels.insert(part.pixels.end(), from, from + part.width);
  }
  return part;
}

// Runs the reader with only the expected format enabled.
DecodedSymbol ZxingDecodeGrey(const GreyImage& image, const std::string& format) {
  DecodedSymbol out;
  if (image.width <= 0 || image.height <= 0) return out;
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

DecodedSymbol ZxingDecode(const platform::MonoBitmap& symbol, const std::string& format, int quiet_zone) {
  if (symbol.empty()) return {};
  return ZxingDecodeGrey(FramedGreyImage(symbol, quiet_zone), format);
}

}  // namespace kvztest
