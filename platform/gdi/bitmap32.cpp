/*
 * Keeps a colour bitmap as a row-major vector of width x height pixel words and draws into it:
 * clipped pixel access and fills, blits that combine a source block with a raster operation, and
 * stretches that build the visible part of the destination in a temporary bitmap and then blit it
 * with the operation. Wherever a blit samples a source pixel outside its bitmap, it reads black.
 * The free functions convert between colour and one-bit bitmaps, either by matching a background
 * colour or by dithering a grey level.
 */
#include "platform/gdi/bitmap32.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The colour bits of a pixel word. Blit results are masked with it, and ColorToMono ignores the
// top byte when it compares with the background.
constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

}  // namespace

Bitmap32::Bitmap32(int width, int height) {
  // Non-positive sizes leave width_, height_ and pixels_ empty, so empty() is true; the size_t
  // cast keeps width x height from overflowing int.
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * height, 0);
}

Bitmap32::Bitmap32(int width, int height, ColorRef color) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * height, ColorToPixel(color));
}

ColorRef Bitmap32::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return PixelToColor(row(y)[x]);
}

void Bitmap32::SetPixel(int x, int y, ColorRef color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  row(y)[x] = ColorToPixel(color);
}

void Bitmap32::FillRect(const Rect& rect, ColorRef color) {
  // Clipping to the bitmap first keeps every row pointer below inside pixels_; a rectangle wholly
  // outside leaves nothing to fill.
  Rect r = rect.Intersect({0, 0, width_, height_});
  if (r.IsEmpty()) return;
  // The first row is filled word by word and copied to the others, a copy
  // the C library does far faster than a loop of stores.
  const std::uint32_t p = ColorToPixel(color);
  std::uint32_t* first = row(r.top) + r.left;
  const size_t count = static_cast<size_t>(r.Width());
  std::fill_n(first, count, p);
  for (int y = r.top + 1; y < r.bottom; ++y)
    std::memcpy(row(y) + r.left, first, count * sizeof(std::uint32_t));
}

void Bitmap32::Fill(ColorRef color) {
  std::fill(pixels_.begin(), pixels_.end(), ColorToPixel(color));
}

void Bitmap32::BitBlt(int dx, int dy, int w, int h, const Bitmap32& src, int sx, int sy, RasterOp rop) {
  // A blit onto itself reads a copy, not pixels it has already written.
  if (&src == this && RopUsesSource(rop)) return BitBlt(dx, dy, w, h, Bitmap32(src), sx, sy, rop);
  // ClipBlit gives destination columns [x0, x1) and rows [y0, y1) inside this bitmap. Source
  // coordinates move with them by the same offset: destination x = dx + 3 reads u = sx + 3.
  const auto [x0, y0, x1, y1] = ClipBlit(dx, dy, w, h, width_, height_);
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* d = row(y);
    int v = sy + (y - dy);
    bool rowInside = v >= 0 && v < src.height_;
    for (int x = x0; x < x1; ++x) {
      int u = sx + (x - dx);
      std::uint32_t s = (rowInside && u >= 0 && u < src.width_) ? src.row(v)[u] : 0;
      d[x] = ApplyRop<std::uint32_t>(rop, s, d[x]) & kRgbMask;
    }
  }
}

void Bitmap32::PatBlt(int x, int y, int w, int h, RasterOp rop) {
  // This bitmap stands in as the source; BitBlt makes its self-copy only for operations that read
  // the source.
  BitBlt(x, y, w, h, *this, 0, 0, rop);
}

void Bitmap32::StretchBlt(int dx, int dy, int dw, int dh, const Bitmap32& src, int sx, int sy, int sw, int sh,
                          RasterOp rop, StretchMode mode) {
  StretchRects r{dx, dy, dw, dh, sx, sy, sw, sh};
  // NormaliseStretch turns mirrored axes into the flip flags, or refuses the arguments, and then
  // nothing is drawn.
  if (!NormaliseStretch(r)) return;
  dx = r.dx, dy = r.dy, dw = r.dw, dh = r.dh, sx = r.sx, sy = r.sy, sw = r.sw, sh = r.sh;
  const bool flipX = r.flipX, flipY = r.flipY;
  if (!RopUsesSource(rop)) {
    PatBlt(dx, dy, dw, dh, rop);
    return;
  }
  int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
  int x1 = std::min(dx + dw, width_), y1 = std::min(dy + dh, height_);
  if (x0 >= x1 || y0 >= y1) return;
  auto sample = [&](int u, int v) -> std::uint32_t {
    u += sx;
    v += sy;
    if (u < 0 || v < 0 || u >= src.width_ || v >= src.height_) return 0;
    return src.row(v)[u];
  };
  // Only the visible part of the destination is scaled, so the work follows the clipped area and
  // the final BitBlt applies the operation once.
  Bitmap32 scaled(x1 - x0, y1 - y0);
  for (int y = y0; y < y1; ++y) {
    int j = y - dy;
    if (flipY) j = dh - 1 - j;
    int rf, re;
    // SourceSpan gives the half-open source row range [rf, re) that destination row j covers;
    // columns get theirs the same way.
    SourceSpan(j, sh, dh, rf, re);
    for (int x = x0; x < x1; ++x) {
      int i = x - dx;
      if (flipX) i = dw - 1 - i;
      std::uint32_t out;
      if (mode == StretchMode::kColorOnColor) {
        // Nearest pixel by the centre of the destination pixel: with sw = 10 and dw = 4, i = 0
        // reads column (1 x 10) / 8 = 1 and i = 3 reads (7 x 10) / 8 = 8.
        out = sample(static_cast<int>((2LL * i + 1) * sw / (2LL * dw)),
                     static_cast<int>((2LL * j + 1) * sh / (2LL * dh)));
      } else {
        int cf, ce;
        SourceSpan(i, sw, dw, cf, ce);
        if (mode == StretchMode::kHalftone) {
          long long r = 0, g = 0, b = 0, n = 0;
          for (int v = rf; v < re; ++v)
            for (int u = cf; u < ce; ++u) {
              std::uint32_t p = sample(u, v);
              r += (p >> 16) & 0xFF;
              g += (p >> 8) & 0xFF;
              b += p & 0xFF;
              ++n;
            }
          // Each channel is averaged with rounding: two pixels whose red is 255 and 0 give (255 +
          // 1) / 2 = 128.
          out = static_cast<std::uint32_t>(((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 |
                                           ((b + n / 2) / n));
        } else {
          out = kRgbMask;  // AND of the merged pixels keeps the dark ones
          for (int v = rf; v < re; ++v)
            for (int u = cf; u < ce; ++u) out &= sample(u, v);
        }
      }
      scaled.row(y - y0)[x - x0] = out;
    }
  }
  BitBlt(x0, y0, x1 - x0, y1 - y0, scaled, 0, 0, rop);
}

int GreyLevel(ColorRef c) {
  // Adding 500 rounds the thousandths: white gives 255500 / 1000 = 255, and pure red gives (76245
  // + 500) / 1000 = 76.
  return (RedOf(c) * 299 + GreenOf(c) * 587 + BlueOf(c) * 114 + 500) / 1000;
}

Bitmap32 MonoToColor(const MonoBitmap& mono, ColorRef darkColor, ColorRef lightColor) {
  Bitmap32 out(mono.width(), mono.height());
  std::uint32_t dark = ColorToPixel(darkColor), light = ColorToPixel(lightColor);
  for (int y = 0; y < mono.height(); ++y) {
    const std::uint8_t* s = mono.row(y);
    std::uint32_t* d = out.row(y);
    // Bits run from the high bit of each byte: x = 9 tests byte 1 with mask 0x40. A set bit is
    // light.
    for (int x = 0; x < mono.width(); ++x) d[x] = (s[x >> 3] & (0x80 >> (x & 7))) ? light : dark;
  }
  return out;
}

MonoBitmap ColorToMono(const Bitmap32& color, ColorRef background) {
  MonoBitmap out(color.width(), color.height());
  std::uint32_t bk = ColorToPixel(background);
  for (int y = 0; y < color.height(); ++y) {
    const std::uint32_t* s = color.row(y);
    for (int x = 0; x < color.width(); ++x)
      if ((s[x] & kRgbMask) != bk) out.SetDark(x, y);
  }
  return out;
}

MonoBitmap HalftoneToMono(const Bitmap32& color) {
  MonoBitmap out(color.width(), color.height());
  for (int y = 0; y < color.height(); ++y) {
    const std::uint32_t* s = color.row(y);
    for (int x = 0; x < color.width(); ++x) {
      int level = GreyLevel(PixelToColor(s[x]));
      // Level 255 is never dark, so white stays white whatever the threshold. Darker levels are
      // dark where they do not exceed the threshold for (x, y).
      if (level < 255 && level <= DitherThreshold(x, y)) out.SetDark(x, y);
    }
  }
  return out;
}

}  // namespace platform
