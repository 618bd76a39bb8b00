// Shared vocabulary of the raster core: colours, rectangles, raster
// operations and stretch modes, with the numeric values the drawing code and
// stored settings use.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/base/muldiv.h"

namespace platform {

// A colour as 0x00BBGGRR (red in the low byte).
using ColorRef = std::uint32_t;

// Builds a ColorRef from its three channels.
constexpr ColorRef Rgb(int r, int g, int b) {
  return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(ColorRef c) {
  return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(ColorRef c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(ColorRef c) {
  return static_cast<int>((c >> 16) & 0xFF);
}

// Raster operations of the blits, as their classic ternary codes, so that
// values written by older code keep their meaning.
enum class RasterOp : std::uint32_t {
  kSrcCopy = 0x00CC0020,     // D = S
  kSrcAnd = 0x008800C6,      // D = S & D
  kSrcInvert = 0x00660046,   // D = S ^ D
  kNotSrcCopy = 0x00330008,  // D = ~S
  kDstInvert = 0x00550009,   // D = ~D
};

// How a stretch blit treats the source pixels it drops or merges.
enum class StretchMode {
  kBlackOnWhite = 1,  // shrinking keeps dark pixels (AND of the merged ones)
  kColorOnColor = 3,  // nearest source pixel, the others are dropped
  kHalftone = 4,      // area average; dithered when the target is one-bit
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  bool operator==(const Size&) const = default;
};

// A rectangle with exclusive right and bottom edges.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  // Sizes and moves are held in the int range: rectangles carry template
  // coordinates, which may lie anywhere in it.
  int Width() const { return SaturateToInt(static_cast<long long>(right) - left); }
  int Height() const { return SaturateToInt(static_cast<long long>(bottom) - top); }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  // The same rectangle with left <= right and top <= bottom.
  Rect Normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  }
  Rect Intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
           std::min(bottom, o.bottom)};
    if (r.IsEmpty()) return {};
    return r;
  }
  void Offset(int dx, int dy) {
    left = SaturateToInt(static_cast<long long>(left) + dx);
    right = SaturateToInt(static_cast<long long>(right) + dx);
    top = SaturateToInt(static_cast<long long>(top) + dy);
    bottom = SaturateToInt(static_cast<long long>(bottom) + dy);
  }
  void Inflate(int dx, int dy) {
    left = SaturateToInt(static_cast<long long>(left) - dx);
    right = SaturateToInt(static_cast<long long>(right) + dx);
    top = SaturateToInt(static_cast<long long>(top) - dy);
    bottom = SaturateToInt(static_cast<long long>(bottom) + dy);
  }
  bool operator==(const Rect&) const = default;
};

// Applies a raster operation to one destination value with its source value;
// works on any unsigned word (bits of a one-bit row or 32-bit pixels).
template <typename T>
constexpr T ApplyRop(RasterOp rop, T src, T dst) {
  switch (rop) {
    case RasterOp::kSrcCopy:
      return src;
    case RasterOp::kSrcAnd:
      return static_cast<T>(src & dst);
    case RasterOp::kSrcInvert:
      return static_cast<T>(src ^ dst);
    case RasterOp::kNotSrcCopy:
      return static_cast<T>(~src);
    case RasterOp::kDstInvert:
      return static_cast<T>(~dst);
  }
  return dst;
}

// Whether a raster operation reads the source at all.
constexpr bool RopUsesSource(RasterOp rop) {
  return rop != RasterOp::kDstInvert;
}

// The pixels [x0, x1) x [y0, y1) of a width x height bitmap that a blit of
// w x h at (dx, dy) covers; none when x0 >= x1 or y0 >= y1.
struct BlitClip {
  int x0, y0, x1, y1;
};
constexpr BlitClip ClipBlit(int dx, int dy, int w, int h, int width, int height) {
  return {std::max(dx, 0), std::max(dy, 0), std::min(dx + w, width), std::min(dy + h, height)};
}

// The rectangles of a stretch blit with negative extents turned positive:
// a negative width or height mirrors, in the destination or the source
// alike. Returns false when either rectangle is empty.
struct StretchRects {
  int dx, dy, dw, dh, sx, sy, sw, sh;
  bool flipX = false;
  bool flipY = false;
};
inline bool NormaliseStretch(StretchRects& r) {
  auto fold = [](int& pos, int& extent, bool& flip) {
    if (extent < 0) {
      pos += extent;
      extent = -extent;
      flip = !flip;
    }
  };
  fold(r.dx, r.dw, r.flipX);
  fold(r.dy, r.dh, r.flipY);
  fold(r.sx, r.sw, r.flipX);
  fold(r.sy, r.sh, r.flipY);
  return r.dw != 0 && r.dh != 0 && r.sw != 0 && r.sh != 0;
}

// Source span [first, end) of destination index i when n source pixels map
// onto m destination pixels; at least one pixel wide.
inline void SourceSpan(int i, int n, int m, int& first, int& end) {
  first = static_cast<int>(static_cast<long long>(i) * n / m);
  end = static_cast<int>(static_cast<long long>(i + 1) * n / m);
  if (end <= first) end = first + 1;
}

}  // namespace platform
