// Rendering printer command streams the way a ZPL printer would print them
// (zpl-renderer-js, run with Node.js; scripts/setup installs it under
// tests/tools/node_modules) and decoding every barcode on the result with
// ZXing-C++.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvztest {

// An 8-bit grey image, 0 black.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  bool IsDark(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && pixels[static_cast<size_t>(y) * width + x] < 128;
  }
};

// Empty when Node.js and the renderer are installed; otherwise what is
// missing (for KVZ_REQUIRE_TOOL).
std::string MissingZplRenderer();

// Renders each label of the stream; empty when the renderer fails.
std::vector<GreyImage> RenderZpl(const std::string& zpl, double width_mm, double height_mm, int dots_per_mm);

struct FoundCode {
  std::string format;  // ZXing's name
  std::string text;
  int left = 0;  // bounding box of the symbol, pixels
  int top = 0;
};

// Every barcode ZXing finds on the image.
std::vector<FoundCode> DecodeAllCodes(const GreyImage& image);

}  // namespace kvztest
