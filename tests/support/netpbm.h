// Reference pictures from netpbm, an outside tool: reading its PBM, PGM and
// PPM files, and a grey picture reduced by pamscale, with its pixels mixed
// (each dot the area average of what it covers) or not (each dot the pixel
// nearest its corner, netpbm's own choice), to set beside what the engine
// printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/zpl_render.h"

namespace kvztest {

// A picture read from a netpbm file: 1 (grey) or 3 (red, green, blue)
// samples of 8 bits per pixel, rows top-down. Empty (width 0) when the file
// is not a raw PBM, PGM or PPM.
struct PnmImage {
  int width = 0;
  int height = 0;
  int channels = 1;
  std::vector<std::uint8_t> samples;
};
PnmImage ReadPnm(const std::string& bytes);

// A grey picture as a raw PGM file.
std::string GreyToPgm(const GreyImage& image);

// Empty when netpbm's pamscale is installed; otherwise what is missing.
std::string MissingNetpbm();

// `source` reduced or enlarged to width x height by pamscale (mixing the
// pixels unless `nearest`); empty when pamscale failed. Its files go into
// folder.
GreyImage PamScaled(const GreyImage& source, int width, int height, bool nearest, const std::string& folder);

}  // namespace kvztest
