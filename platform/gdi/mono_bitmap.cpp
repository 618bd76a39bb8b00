#include "platform/gdi/mono_bitmap.h"

#include <algorithm>

namespace platform {

MonoBitmap::MonoBitmap(int width, int height) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  stride_ = StrideFor(width);
  bits_.assign(static_cast<size_t>(stride_) * height, 0xFF);
}

bool MonoBitmap::IsDark(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return (row(y)[x >> 3] & (0x80 >> (x & 7))) == 0;
}

void MonoBitmap::SetDark(int x, int y, bool dark) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
  if (dark)
    row(y)[x >> 3] &= static_cast<std::uint8_t>(~mask);
  else
    row(y)[x >> 3] |= mask;
}

void MonoBitmap::FillRect(int x0, int y0, int x1, int y1, bool dark) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) SetDark(x, y, dark);
}

void MonoBitmap::Clear(bool dark) { std::fill(bits_.begin(), bits_.end(), dark ? 0x00 : 0xFF); }

}  // namespace platform
