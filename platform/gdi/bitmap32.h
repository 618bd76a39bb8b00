// 32-bit colour bitmaps: one plane, 32 bits per pixel, rows top-down, each
// pixel 0x00RRGGBB in a native-endian word (the layout cairo draws into),
// and the conversions between colour and one-bit bitmaps.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/mono_bitmap.h"
#include "platform/gdi/raster.h"

namespace platform {

class Bitmap32 {
 public:
  Bitmap32() = default;
  // A bitmap of the given size, every pixel black. Negative or zero sizes
  // give an empty bitmap.
  Bitmap32(int width, int height);
  // A bitmap of the given size, every pixel `color`: one pass over the
  // pixels where a black bitmap filled afterwards takes two.
  Bitmap32(int width, int height, ColorRef color);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }
  // Bytes per row (width x 4).
  int stride() const { return width_ * 4; }

  std::uint32_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const std::uint32_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  std::uint32_t* data() { return pixels_.data(); }
  const std::uint32_t* data() const { return pixels_.data(); }

  // Pixel access as a colour; outside pixels read black and are ignored on
  // write.
  ColorRef GetPixel(int x, int y) const;
  void SetPixel(int x, int y, ColorRef color);
  // Fills [left, right) x [top, bottom), clipped.
  void FillRect(const Rect& rect, ColorRef color);
  void Fill(ColorRef color);

  // Combines the w x h block of src at (sx, sy) into this bitmap at (dx, dy)
  // with a raster operation on the colour bits; clipped on both sides,
  // outside source pixels read black. src may be this bitmap.
  void BitBlt(int dx, int dy, int w, int h, const Bitmap32& src, int sx, int sy, RasterOp rop);
  // Applies a raster operation without a source (DSTINVERT) to a block.
  void PatBlt(int x, int y, int w, int h, RasterOp rop);
  // Stretches like MonoBitmap::StretchBlt: negative sizes mirror,
  // COLORONCOLOR takes the nearest pixel, HALFTONE averages the covered
  // source pixels, BLACKONWHITE keeps the darkest of them.
  void StretchBlt(int dx, int dy, int dw, int dh, const Bitmap32& src, int sx, int sy, int sw, int sh,
                  RasterOp rop, StretchMode mode);

  bool operator==(const Bitmap32& other) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// Converts between a stored pixel word and a ColorRef.
constexpr std::uint32_t ColorToPixel(ColorRef c) {
  return static_cast<std::uint32_t>((RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c));
}
constexpr ColorRef PixelToColor(std::uint32_t p) {
  return Rgb(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
             static_cast<int>(p & 0xFF));
}

// One-bit to colour as a blit does it: dark (clear) bits take darkColor (the
// text colour of the target), light bits lightColor (its background colour).
Bitmap32 MonoToColor(const MonoBitmap& mono, ColorRef darkColor = Rgb(0, 0, 0),
                     ColorRef lightColor = Rgb(255, 255, 255));
// Colour to one-bit as a blit does it: pixels equal to the background colour
// become light, every other pixel dark.
MonoBitmap ColorToMono(const Bitmap32& color, ColorRef background = Rgb(255, 255, 255));
// Colour to one-bit by grey level with the ordered dither, as a HALFTONE
// stretch to a one-bit target does (white stays white, black stays black).
MonoBitmap HalftoneToMono(const Bitmap32& color);
// Grey level (0..255) of a colour, ITU-R BT.601 weights.
int GreyLevel(ColorRef c);

}  // namespace platform
