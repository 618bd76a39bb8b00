// PNG encoding of the layer's bitmaps: one-bit bitmaps become one-bit grey
// PNGs (a set bit is white in both), 32-bit bitmaps 8-bit RGB PNGs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/bitmap_handle.h"

namespace platform {

// Appends the PNG form of the bitmap to out; false (out unchanged) for an
// empty bitmap or when the encoder fails.
bool EncodePng(const MonoBitmap& bitmap, std::vector<std::uint8_t>& out);
bool EncodePng(const Bitmap32& bitmap, std::vector<std::uint8_t>& out);
bool EncodePng(const GdiBitmap& bitmap, std::vector<std::uint8_t>& out);

}  // namespace platform
