#include "platform/gdi/mono_bitmap.h"

#include <algorithm>
#include <climits>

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

void MonoBitmap::Clear(bool dark) {
  std::fill(bits_.begin(), bits_.end(), dark ? 0x00 : 0xFF);
}

}  // namespace platform

namespace platform {

namespace {

// Eight bits of a row `width` pixels wide from bit x on (x may be
// negative); bits outside the row, its padding included, read as light.
inline std::uint8_t RowBits8(const std::uint8_t* r, int width, int stride, int x) {
  if (x >= width || x <= -8) return 0xFF;
  unsigned v;
  if (x < 0) {
    const int shift = -x;
    v = (0xFFu << (8 - shift)) | (static_cast<unsigned>(r[0]) >> shift);
  } else {
    const int i = x >> 3, shift = x & 7;
    v = static_cast<unsigned>(r[i]) << shift;
    if (shift) v |= (i + 1 < stride ? r[i + 1] : 0xFFu) >> (8 - shift);
  }
  const int valid = width - x;
  if (valid < 8) v |= 0xFFu >> valid;
  return static_cast<std::uint8_t>(v);
}

}  // namespace

std::uint8_t MonoBitmap::Fetch8(int y, int x) const {
  if (y < 0 || y >= height_) return 0xFF;
  return RowBits8(row(y), width_, stride_, x);
}

namespace {

// Combines the clipped destination columns [x0, x1) of rows [y0, y1) with
// the source bits `off_x` pixels to the right and `off_y` rows below, a byte
// at a time; `op` combines a source byte with a destination byte.
template <class Op>
void BlitRows(MonoBitmap& dst, int x0, int y0, int x1, int y1, const MonoBitmap& src, int off_x, int off_y,
              Op op) {
  const int first = x0 >> 3, last = (x1 - 1) >> 3;
  const std::uint8_t head = static_cast<std::uint8_t>(0xFFu >> (x0 - first * 8));
  const std::uint8_t tail = static_cast<std::uint8_t>(0xFFu << (8 - (x1 - last * 8)));
  const int src_width = src.width(), src_stride = src.stride();
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* d = dst.row(y);
    const int src_y = y + off_y;
    const std::uint8_t* s = src_y >= 0 && src_y < src.height() ? src.row(src_y) : nullptr;
    for (int b = first; b <= last; ++b) {
      const std::uint8_t bits = s != nullptr ? RowBits8(s, src_width, src_stride, b * 8 + off_x) : 0xFF;
      std::uint8_t mask = 0xFF;
      if (b == first) mask &= head;
      if (b == last) mask &= tail;
      const std::uint8_t r = op(bits, d[b]);
      d[b] = static_cast<std::uint8_t>((d[b] & ~mask) | (r & mask));
    }
  }
}

}  // namespace

void MonoBitmap::BitBlt(int dx, int dy, int w, int h, const MonoBitmap& src, int sx, int sy, RasterOp rop) {
  // A blit onto itself reads a copy, not pixels it has already written.
  if (&src == this && RopUsesSource(rop)) return BitBlt(dx, dy, w, h, MonoBitmap(src), sx, sy, rop);
  // Clip the destination; the source offsets follow.
  const auto [x0, y0, x1, y1] = ClipBlit(dx, dy, w, h, width_, height_);
  if (x0 >= x1 || y0 >= y1) return;
  const int off_x = sx - dx, off_y = sy - dy;
  // The operations the drawing code uses get a loop of their own; the
  // rest go through the general one.
  switch (rop) {
    case RasterOp::kSrcCopy:
      BlitRows(*this, x0, y0, x1, y1, src, off_x, off_y, [](std::uint8_t s, std::uint8_t) { return s; });
      return;
    case RasterOp::kSrcAnd:
      BlitRows(*this, x0, y0, x1, y1, src, off_x, off_y,
               [](std::uint8_t s, std::uint8_t d) { return static_cast<std::uint8_t>(s & d); });
      return;
    default:
      BlitRows(*this, x0, y0, x1, y1, src, off_x, off_y,
               [rop](std::uint8_t s, std::uint8_t d) { return ApplyRop<std::uint8_t>(rop, s, d); });
      return;
  }
}

void MonoBitmap::PatBlt(int x, int y, int w, int h, RasterOp rop) {
  BitBlt(x, y, w, h, *this, 0, 0, rop);
}

namespace {

// The 8 x 8 ordered-dither thresholds (Bayer), scaled to 0..255.
constexpr std::uint8_t kBayer8[8][8] = {
    {0, 128, 32, 160, 8, 136, 40, 168},   {192, 64, 224, 96, 200, 72, 232, 104},
    {48, 176, 16, 144, 56, 184, 24, 152}, {240, 112, 208, 80, 248, 120, 216, 88},
    {12, 140, 44, 172, 4, 132, 36, 164},  {204, 76, 236, 108, 196, 68, 228, 100},
    {60, 188, 28, 156, 52, 180, 20, 148}, {252, 124, 220, 92, 244, 116, 212, 84}};

}  // namespace

int DitherThreshold(int x, int y) {
  return kBayer8[y & 7][x & 7];
}

void MonoBitmap::StretchBlt(int dx, int dy, int dw, int dh, const MonoBitmap& src, int sx, int sy, int sw,
                            int sh, RasterOp rop, StretchMode mode) {
  StretchRects r{dx, dy, dw, dh, sx, sy, sw, sh};
  if (!NormaliseStretch(r)) return;
  dx = r.dx, dy = r.dy, dw = r.dw, dh = r.dh, sx = r.sx, sy = r.sy, sw = r.sw, sh = r.sh;
  const bool flipX = r.flipX, flipY = r.flipY;
  if (!RopUsesSource(rop)) {
    PatBlt(dx, dy, dw, dh, rop);
    return;
  }
  // At the source's own size every mode takes each pixel as it is.
  if (sw == dw && sh == dh && !flipX && !flipY) {
    BitBlt(dx, dy, dw, dh, src, sx, sy, rop);
    return;
  }
  // Only the visible part of the destination is computed.
  int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
  int x1 = std::min(dx + dw, width_), y1 = std::min(dy + dh, height_);
  if (x0 >= x1 || y0 >= y1) return;
  const int cols = x1 - x0;
  MonoBitmap scaled(cols, y1 - y0);
  // Per destination column, the source columns it merges [first, end) and
  // the one COLORONCOLOR takes, counted from sx; the source columns used
  // are [lo, hi).
  std::vector<int> colFirst(static_cast<size_t>(cols)), colEnd(static_cast<size_t>(cols)),
      colPick(static_cast<size_t>(cols));
  int lo = INT_MAX, hi = INT_MIN;
  for (int x = x0; x < x1; ++x) {
    const size_t k = static_cast<size_t>(x - x0);
    int i = x - dx;
    if (flipX) i = dw - 1 - i;
    SourceSpan(i, sw, dw, colFirst[k], colEnd[k]);
    colPick[k] = static_cast<int>((2LL * i + 1) * sw / (2LL * dw));
    lo = std::min({lo, colFirst[k], colPick[k]});
    hi = std::max({hi, colEnd[k], colPick[k] + 1});
  }
  // The dark pixels of the source rows a destination row merges, counted
  // per source column in [lo, hi) (pixels outside the source read light).
  std::vector<int> darkRows(static_cast<size_t>(hi - lo));
  auto countRow = [&](int v) {
    const int y = sy + v;
    if (y < 0 || y >= src.height_) return;
    const std::uint8_t* bits = src.row(y);
    const int u0 = std::max(lo, -sx), u1 = std::min(hi, src.width_ - sx);
    for (int u = u0; u < u1; ++u) {
      const int px = sx + u;
      if ((bits[px >> 3] & (0x80 >> (px & 7))) == 0) ++darkRows[static_cast<size_t>(u - lo)];
    }
  };
  // A destination row depends only on the source rows it merges (and, in
  // HALFTONE, on its dither row): a row like the one before it is copied,
  // and so is one taken from a single source row whose bytes in use are
  // those of the row before (the rows of a barcode's bars).
  int lastFirst = -1, lastEnd = -1, lastY = -1;
  const std::uint8_t* lastSource = nullptr;
  const int byteFirst = std::max(sx + lo, 0) >> 3;
  const int byteEnd = (std::max(std::min(sx + hi, src.width_), 0) + 7) >> 3;
  auto sourceRow = [&](int first, int end) -> const std::uint8_t* {
    const int y = sy + first;
    if (end - first != 1 || y < 0 || y >= src.height_ || byteEnd <= byteFirst) return nullptr;
    return src.row(y) + byteFirst;
  };
  for (int y = y0; y < y1; ++y) {
    int j = y - dy;
    if (flipY) j = dh - 1 - j;
    int rowFirst, rowEnd;
    if (mode == StretchMode::kColorOnColor) {
      rowFirst = static_cast<int>((2LL * j + 1) * sh / (2LL * dh));
      rowEnd = rowFirst + 1;
    } else {
      SourceSpan(j, sh, dh, rowFirst, rowEnd);
    }
    std::uint8_t* out = scaled.row(y - y0);
    const std::uint8_t* source = sourceRow(rowFirst, rowEnd);
    const bool sameRows = (rowFirst == lastFirst && rowEnd == lastEnd) ||
                          (source != nullptr && lastSource != nullptr &&
                           std::equal(source, source + (byteEnd - byteFirst), lastSource));
    if (sameRows && lastY >= 0 && (mode != StretchMode::kHalftone || ((y - lastY) & 7) == 0)) {
      std::copy_n(scaled.row(lastY - y0), scaled.stride_, out);
      lastY = y;
      continue;
    }
    lastFirst = rowFirst, lastEnd = rowEnd, lastY = y, lastSource = source;
    std::fill(darkRows.begin(), darkRows.end(), 0);
    for (int v = rowFirst; v < rowEnd; ++v) countRow(v);
    const int rows = rowEnd - rowFirst;
    for (int x = x0; x < x1; ++x) {
      const size_t k = static_cast<size_t>(x - x0);
      bool dark;
      if (mode == StretchMode::kColorOnColor) {
        dark = darkRows[static_cast<size_t>(colPick[k] - lo)] != 0;
      } else {
        int darkCount = 0;
        for (int u = colFirst[k]; u < colEnd[k]; ++u) darkCount += darkRows[static_cast<size_t>(u - lo)];
        if (mode == StretchMode::kBlackOnWhite) {
          dark = darkCount > 0;
        } else {
          const int total = rows * (colEnd[k] - colFirst[k]);
          const int level = 255 - darkCount * 255 / total;  // 0 black .. 255 white
          dark = level != 255 && level <= DitherThreshold(x, y);
        }
      }
      if (dark) out[k >> 3] &= static_cast<std::uint8_t>(~(0x80u >> (k & 7)));
    }
  }
  BitBlt(x0, y0, x1 - x0, y1 - y0, scaled, 0, 0, rop);
}

}  // namespace platform
