// Decoding finished symbol bitmaps with the ZXing-C++ reader, so tests can
// check every symbol we draw against an independent decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/mono_bitmap.h"

namespace kvztest {

struct DecodedSymbol {
  bool found = false;
  std::string format;                // ZXing's name of the symbology read
  std::vector<unsigned char> bytes;  // the raw content, no character set conversion
  std::string text;                  // the content as UTF-8 (ZXing's own guess/ECI)
};

// An 8-bit grey image, 0 black: a symbol for the reader, a rendered label
// or a page.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  bool IsDark(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && pixels[static_cast<size_t>(y) * width + x] < 128;
  }
};

// A symbol bitmap as a grey image (dark 0, light 255) framed by quiet_zone
// light pixels on every side: what the reader is given.
GreyImage FramedGreyImage(const platform::MonoBitmap& symbol, int quiet_zone);

// Reads one symbol of the named ZXing format from a grey image.
DecodedSymbol ZxingDecodeGrey(const GreyImage& image, const std::string& format);

// The part of a grey image from (x, y), width x height, clipped to it.
GreyImage CropGrey(const GreyImage& image, int x, int y, int width, int height);

// Reads one symbol of the named ZXing format ("QRCode", "DataMatrix",
// "PDF417", ...) from a symbol bitmap, with quiet_zone light pixels added on
// every side.
DecodedSymbol ZxingDecode(const platform::MonoBitmap& symbol, const std::string& format, int quiet_zone);

}  // namespace kvztest
