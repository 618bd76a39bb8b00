// Picture files as people meet them, made with the formats' own tools
// (libjpeg's cjpeg and jpegtran, netpbm, libtiff's tiffcp) and then changed
// as files out in the world are: JPEGs with stray bytes before a marker,
// odd scan parameters, an unknown JFIF version, no end marker, or cut short;
// TIFFs whose PackBits runs cross the ends of rows, with a fax line that
// makes no sense, or a strip cut short; pictures named by another format's
// extension. Each says whether every common reader shows it whole (it must
// print) or the decoder has to make up what the file does not hold (it must
// be refused).
#pragma once

#include <string>
#include <vector>

namespace kvztest {

enum class PictureVerdict {
  kWhole,        // every row comes from the file: it prints
  kDamaged,      // data cut short or made up: refused as damaged
  kNotAPicture,  // no format the engine reads: refused as such
};

struct PictureVariant {
  std::string name;  // what the file is
  std::string path;  // where it was written; its extension is part of the case
  PictureVerdict verdict;
};

// The picture every variant shows is 240 x 160: stripes over the upper
// part, a white band from row kBandTop, and a black bar (columns kBarLeft
// to kBarRight, rows kBarTop to kBarBottom, ends not included) with white
// below it, so that a picture whose lower rows were made up (grey, or
// garbled) shows no bar where it should be.
inline constexpr int kBarLeft = 40, kBarRight = 200, kBarTop = 110, kBarBottom = 150;
inline constexpr int kBandTop = 100;

// Empty when the tools the variants are made with, and GraphicsMagick's own
// command that shows them, are installed; otherwise what is missing.
std::string MissingPictureTools();

// The JPEG, TIFF and named-by-another-extension variants, written into
// folder. Empty (with a test failure) when a tool failed.
std::vector<PictureVariant> JpegVariants(const std::string& folder);
std::vector<PictureVariant> TiffVariants(const std::string& folder);
std::vector<PictureVariant> ExtensionVariants(const std::string& folder);
// All three, in that order.
std::vector<PictureVariant> AllPictureVariants(const std::string& folder);

}  // namespace kvztest
