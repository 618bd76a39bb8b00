// The one-bit image forms the printer languages download graphics in, all
// made from the engine's MonoBitmap (rows of whole 16-bit words, a set bit
// light): PCX and BMP file images, and the rows turned to "a set bit prints
// black" with the bits past the width cleared, the form the raw-row
// encodings start from.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/mono_bitmap.h"

namespace prn {

// Which file image BitmapToRows makes.
enum class ImageLayout { kPcx = 0, kBmp = 1 };

// A ZSoft PCX (version 5, run-length encoded, one plane of one bit) file
// image: bytes per line are the bitmap's stride, the bits past the width
// set (white). Empty for an empty bitmap.
std::vector<std::uint8_t> BitmapToPcx(const platform::MonoBitmap& bitmap);

// A Windows BMP file image of one bit per pixel, rows bottom-up with a
// stride of the bitmap's stride (2 more when that is not a multiple of 4),
// palette entry 0 black and 1 white. Empty for an empty bitmap.
std::vector<std::uint8_t> BitmapToBmpFile(const platform::MonoBitmap& bitmap);

// The file image of a layout; empty for an empty bitmap.
std::vector<std::uint8_t> BitmapToRows(const platform::MonoBitmap& bitmap, ImageLayout layout);

// The bitmap's rows as ink bits: every byte of every row inverted (a set bit
// prints black) and the bits past the width cleared; the stride's bytes per
// row, top row first.
std::vector<std::uint8_t> InkRows(const platform::MonoBitmap& bitmap);

}  // namespace prn
