#include "engine/barcode/module_image.h"

#include <cstring>
#include <new>
#include <utility>

// Builds the first pixel row of each module row bit by bit, then copies it
// to the module's remaining pixel rows.
bool DrawModuleImage(const std::uint8_t* modules, int columns, int rows, int module_width, int module_height,
                     platform::MonoBitmap* image) {
  if (!modules || columns < 1 || rows < 1 || module_width < 1 || module_height < 1) return false;
  const long long w = static_cast<long long>(columns) * module_width;
  const long long h = static_cast<long long>(rows) * module_height;
  if (w > kMaxSymbolPixels || h > kMaxSymbolPixels) return false;
  try {
    platform::MonoBitmap out(static_cast<int>(w), static_cast<int>(h));
    const std::size_t stride = static_cast<std::size_t>(out.stride());
    for (int r = 0; r < rows; ++r) {
      std::uint8_t* first = out.row(r * module_height);
      const std::uint8_t* mrow = modules + static_cast<std::size_t>(r) * columns;
      for (int c = 0; c < columns; ++c) {
        if (!mrow[c]) continue;
        int x = c * module_width;
        const int end = x + module_width;
        // Whole bytes where the run covers them, single bits at the ends.
        while (x < end && (x & 7)) {
          first[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
          ++x;
        }
        while (x + 8 <= end) {
          first[x >> 3] = 0;
          x += 8;
        }
        while (x < end) {
          first[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
          ++x;
        }
      }
      for (int k = 1; k < module_height; ++k) std::memcpy(out.row(r * module_height + k), first, stride);
    }
    *image = std::move(out);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
