// Drawing a two-dimensional module grid into the one-bit pixel image that the
// matrix and stacked symbologies hand to the reduction and to the bitmap.
#pragma once

#include <cstdint>

#include "platform/gdi/mono_bitmap.h"

// Limit on either side of a symbol image, in pixels: far above any printer's
// page, and small enough that the image size cannot overflow.
inline constexpr int kMaxSymbolPixels = 1 << 15;

// Draws a grid of columns x rows modules (row-major bytes, non-zero dark)
// with each module module_width x module_height pixels, light elsewhere.
// Returns false, leaving *image untouched, when a size is below 1, the image
// would exceed kMaxSymbolPixels on a side, or memory runs out.
bool DrawModuleImage(const std::uint8_t* modules, int columns, int rows, int module_width, int module_height,
                     platform::MonoBitmap* image);
