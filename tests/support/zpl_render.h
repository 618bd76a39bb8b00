// Rendering printer command streams the way a ZPL printer would print them
// (zpl-renderer-js, run with Node.js; scripts/setup installs it under
// tests/tools/node_modules) and decoding every barcode on the result with
// ZXing-C++.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/zxing_decode.h"

namespace kvztest {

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
