// One-bit bitmaps in the row layout printers and the barcode encoder use:
// rows padded to 16-bit words, most significant bit first, a set bit light
// (paper) and a clear bit dark (ink).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/raster.h"

namespace platform {

class MonoBitmap {
 public:
  MonoBitmap() = default;
  // A bitmap of the given size, every pixel light. Negative sizes give an
  // empty bitmap.
  MonoBitmap(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }
  // Bytes per row: the width rounded up to whole 16-bit words.
  int stride() const { return stride_; }
  static int StrideFor(int width) { return width > 0 ? ((width + 15) / 16) * 2 : 0; }

  std::uint8_t* row(int y) { return bits_.data() + static_cast<size_t>(y) * stride_; }
  const std::uint8_t* row(int y) const { return bits_.data() + static_cast<size_t>(y) * stride_; }
  std::vector<std::uint8_t>& bits() { return bits_; }
  const std::vector<std::uint8_t>& bits() const { return bits_; }

  // Dark (ink) test and set; coordinates outside the bitmap read as light
  // and are ignored on write.
  bool IsDark(int x, int y) const;
  void SetDark(int x, int y, bool dark = true);
  // Fills a rectangle [x0, x1) x [y0, y1), clipped to the bitmap.
  void FillRect(int x0, int y0, int x1, int y1, bool dark);
  void Clear(bool dark = false);

  // Combines the w x h block of src at (sx, sy) into this bitmap at (dx, dy)
  // with a raster operation on the bits (set = light, so SRCAND keeps ink
  // from both). Both sides are clipped; source pixels outside src read as
  // light. src may be this bitmap.
  void BitBlt(int dx, int dy, int w, int h, const MonoBitmap& src, int sx, int sy, RasterOp rop);
  // Applies a raster operation without a source (DSTINVERT) to a block.
  void PatBlt(int x, int y, int w, int h, RasterOp rop);
  // Stretches the sw x sh block of src at (sx, sy) onto the dw x dh block at
  // (dx, dy). A negative width or height mirrors that axis (the signs of
  // source and destination combine). COLORONCOLOR takes the nearest source
  // pixel, BLACKONWHITE keeps a dark pixel when any merged pixel is dark,
  // HALFTONE averages and dithers.
  void StretchBlt(int dx, int dy, int dw, int dh, const MonoBitmap& src, int sx, int sy, int sw, int sh,
                  RasterOp rop, StretchMode mode);
  // Eight bits of row y starting at bit x (may be negative); bits outside
  // the row read as light.
  std::uint8_t Fetch8(int y, int x) const;

  bool operator==(const MonoBitmap& other) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<std::uint8_t> bits_;
};

// Threshold (0..255) of the ordered dither at pixel (x, y): a grey level at or
// below it becomes dark. Shared by every halftoning conversion.
int DitherThreshold(int x, int y);

}  // namespace platform
