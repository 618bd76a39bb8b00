#include "platform/gdi/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/gdi/bitmap32.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/gdi/ink_map.h"
#include "platform/gdi/mono_bitmap.h"

namespace platform {
namespace {

// A 2 x 2 one-bit bitmap holding the four (source, destination) pairs of a
// truth table: pixel bits 1100 / 1010 (1 = light).
MonoBitmap FromPattern(const char* rows[], int w, int h) {
  MonoBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetDark(x, y, rows[y][x] == '#');
  return b;
}

std::string Pattern(const MonoBitmap& b) {
  std::string s;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) s += b.IsDark(x, y) ? '#' : '.';
    s += '|';
  }
  return s;
}

TEST(RasterOpTest, TruthTablesOnOneBitAndColourBitmaps) {
  // Source bits S = 1100, destination D = 1010 (1 = light); the result of each
  // operation as its four bits.
  struct Case {
    RasterOp rop;
    const char* result;  // 1 = light
  } cases[] = {
      {RasterOp::kSrcCopy, "1100"},    {RasterOp::kSrcAnd, "1000"},    {RasterOp::kSrcInvert, "0110"},
      {RasterOp::kNotSrcCopy, "0011"}, {RasterOp::kDstInvert, "0101"},
  };
  const char* srcBits = "1100";
  const char* dstBits = "1010";
  for (const Case& c : cases) {
    // One-bit: the four pairs spread over a row that crosses a byte border
    // at an odd offset, so the shifting paths are used.
    MonoBitmap src(40, 1), dst(40, 1);
    for (int i = 0; i < 4; ++i) {
      src.SetDark(3 + i, 0, srcBits[i] == '0');
      dst.SetDark(6 + i, 0, dstBits[i] == '0');
    }
    dst.BitBlt(6, 0, 4, 1, src, 3, 0, c.rop);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(!dst.IsDark(6 + i, 0), c.result[i] == '1')
          << std::hex << static_cast<unsigned>(c.rop) << " bit " << i;
    EXPECT_FALSE(dst.IsDark(5, 0));
    EXPECT_FALSE(dst.IsDark(10, 0));
    // Colour: white is all ones, black all zeros; the same table per pixel.
    Bitmap32 csrc(4, 1), cdst(4, 1);
    for (int i = 0; i < 4; ++i) {
      csrc.SetPixel(i, 0, srcBits[i] == '1' ? Rgb(255, 255, 255) : 0);
      cdst.SetPixel(i, 0, dstBits[i] == '1' ? Rgb(255, 255, 255) : 0);
    }
    cdst.BitBlt(0, 0, 4, 1, csrc, 0, 0, c.rop);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cdst.GetPixel(i, 0), c.result[i] == '1' ? Rgb(255, 255, 255) : 0u);
  }
  // Colour operations work per bit: XOR of two colours.
  Bitmap32 a(1, 1), b(1, 1);
  a.SetPixel(0, 0, Rgb(0x0F, 0xF0, 0x33));
  b.SetPixel(0, 0, Rgb(0xFF, 0x0F, 0x30));
  b.BitBlt(0, 0, 1, 1, a, 0, 0, RasterOp::kSrcInvert);
  EXPECT_EQ(b.GetPixel(0, 0), Rgb(0xF0, 0xFF, 0x03));
}

TEST(RasterOpTest, BlitsClipAndKeepPaddingAndNeighbours) {
  const char* rows[] = {"#..#", "####"};
  MonoBitmap src = FromPattern(rows, 4, 2);
  MonoBitmap dst(6, 3);
  dst.BitBlt(-1, 2, 4, 2, src, 0, 0, RasterOp::kSrcCopy);  // partly outside
  EXPECT_EQ(Pattern(dst), "......|......|..#...|");
  // Padding bits of a row stay light whatever lands next to them.
  MonoBitmap narrow(3, 1);
  narrow.BitBlt(0, 0, 16, 1, MonoBitmap(16, 1), 0, 0, RasterOp::kNotSrcCopy);
  EXPECT_EQ(narrow.row(0)[0], 0x1F);
  EXPECT_EQ(narrow.row(0)[1], 0xFF);
  // A blit onto itself reads the source before writing.
  const char* line[] = {"##......"};
  MonoBitmap self = FromPattern(line, 8, 1);
  self.BitBlt(1, 0, 7, 1, self, 0, 0, RasterOp::kSrcCopy);
  EXPECT_EQ(Pattern(self), "###.....|");
  self.PatBlt(0, 0, 4, 1, RasterOp::kDstInvert);
  EXPECT_EQ(Pattern(self), "...#....|");
}

// Random blocks of random bitmaps blitted with every operation, at every
// bit offset, reaching past the source and the destination on each side:
// every pixel is what the operation gives for that pixel alone, and the
// padding bits of the destination's rows stay light.
TEST(RasterOpTest, OneBitBlitsMatchThePixelByPixelReference) {
  std::uint32_t seed = 11;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  const RasterOp rops[] = {RasterOp::kSrcCopy, RasterOp::kSrcAnd, RasterOp::kSrcInvert, RasterOp::kNotSrcCopy,
                           RasterOp::kDstInvert};
  auto random_bitmap = [&](int w, int h) {
    MonoBitmap b(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetDark(x, y, next(2) == 0);
    return b;
  };
  for (int round = 0; round < 400; ++round) {
    const MonoBitmap src = random_bitmap(1 + next(90), 1 + next(12));
    MonoBitmap dst = random_bitmap(1 + next(90), 1 + next(12));
    const int w = next(100) - 2, h = next(16) - 2;
    const int dx = next(dst.width() + 20) - 10, dy = next(dst.height() + 6) - 3;
    const int sx = next(src.width() + 20) - 10, sy = next(src.height() + 6) - 3;
    const RasterOp rop = rops[round % 5];
    MonoBitmap expected = dst;
    for (int y = std::max(dy, 0); y < std::min(dy + h, dst.height()); ++y)
      for (int x = std::max(dx, 0); x < std::min(dx + w, dst.width()); ++x) {
        const unsigned s = src.IsDark(sx + x - dx, sy + y - dy) ? 0u : 1u;  // 1 = light
        const unsigned d = dst.IsDark(x, y) ? 0u : 1u;
        expected.SetDark(x, y, (ApplyRop<unsigned>(rop, s, d) & 1u) == 0);
      }
    dst.BitBlt(dx, dy, w, h, src, sx, sy, rop);
    EXPECT_TRUE(dst.bits() == expected.bits())
        << "round " << round << ": " << src.width() << "x" << src.height() << " (" << sx << "," << sy
        << ") onto " << dst.width() << "x" << dst.height() << " (" << dx << "," << dy << " " << w << "x" << h
        << ") rop " << std::hex << static_cast<std::uint32_t>(rop) << "\n"
        << Pattern(dst) << "\n"
        << Pattern(expected);
  }
}

TEST(StretchTest, OneBitStretchModes) {
  const char* rows[] = {"#.", ".#"};
  MonoBitmap src = FromPattern(rows, 2, 2);
  struct Case {
    int dw, dh;
    StretchMode mode;
    const char* expected;
  } cases[] = {
      {4, 4, StretchMode::kColorOnColor, "##..|##..|..##|..##|"},
      {-4, 2, StretchMode::kColorOnColor, "..##|##..|"},  // mirrored left to right
      {2, -2, StretchMode::kColorOnColor, ".#|#.|"},      // flipped top to bottom
      {1, 1, StretchMode::kBlackOnWhite, "#|"},
      {1, 2, StretchMode::kBlackOnWhite, "#|#|"},
  };
  for (const Case& c : cases) {
    MonoBitmap dst(std::abs(c.dw), std::abs(c.dh));
    dst.StretchBlt(c.dw < 0 ? -c.dw : 0, c.dh < 0 ? -c.dh : 0, c.dw, c.dh, src, 0, 0, 2, 2,
                   RasterOp::kSrcCopy, c.mode);
    EXPECT_EQ(Pattern(dst), c.expected) << c.dw << "x" << c.dh;
  }
  // HALFTONE of a half-dark area gives about half the pixels dark.
  MonoBitmap checker(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) checker.SetDark(x, y, (x + y) % 2 == 0);
  MonoBitmap half(16, 16);
  half.StretchBlt(0, 0, 16, 16, checker, 0, 0, 64, 64, RasterOp::kSrcCopy, StretchMode::kHalftone);
  int dark = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) dark += half.IsDark(x, y);
  EXPECT_NEAR(dark, 128, 8);
}

// The stretch as every destination pixel on its own works it out (how the
// stretch was first written): the reference the row-wise one must match.
MonoBitmap ReferenceStretch(const MonoBitmap& src, int width, int height, int dx, int dy, int dw, int dh,
                            int sx, int sy, int sw, int sh, StretchMode mode) {
  MonoBitmap out(width, height);
  StretchRects r{dx, dy, dw, dh, sx, sy, sw, sh};
  if (!NormaliseStretch(r)) return out;
  for (int y = std::max(r.dy, 0); y < std::min(r.dy + r.dh, height); ++y) {
    const int j = r.flipY ? r.dh - 1 - (y - r.dy) : y - r.dy;
    int rowFirst, rowEnd;
    SourceSpan(j, r.sh, r.dh, rowFirst, rowEnd);
    for (int x = std::max(r.dx, 0); x < std::min(r.dx + r.dw, width); ++x) {
      const int i = r.flipX ? r.dw - 1 - (x - r.dx) : x - r.dx;
      int colFirst, colEnd;
      SourceSpan(i, r.sw, r.dw, colFirst, colEnd);
      bool dark;
      if (mode == StretchMode::kColorOnColor) {
        const int cx = static_cast<int>((2LL * i + 1) * r.sw / (2LL * r.dw));
        const int cy = static_cast<int>((2LL * j + 1) * r.sh / (2LL * r.dh));
        dark = src.IsDark(r.sx + cx, r.sy + cy);
      } else {
        int darkCount = 0, total = 0;
        for (int v = rowFirst; v < rowEnd; ++v)
          for (int u = colFirst; u < colEnd; ++u) {
            ++total;
            darkCount += src.IsDark(r.sx + u, r.sy + v);
          }
        const int level = 255 - darkCount * 255 / total;
        dark = mode == StretchMode::kBlackOnWhite ? darkCount > 0
                                                  : level != 255 && level <= DitherThreshold(x, y);
      }
      out.SetDark(x, y, dark);
    }
  }
  return out;
}

// The stretch works row by row and copies a row that merges the same
// source rows as the one before; on random sources, every mode, mirrored
// either way, enlarged, shrunk and both, reaching past the source and the
// destination, it must give every pixel the reference gives.
TEST(StretchTest, RowWiseStretchMatchesThePixelByPixelReference) {
  std::uint32_t seed = 7;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  const StretchMode modes[] = {StretchMode::kColorOnColor, StretchMode::kBlackOnWhite,
                               StretchMode::kHalftone};
  for (int round = 0; round < 300; ++round) {
    const int srcW = 1 + next(40), srcH = 1 + next(30);
    MonoBitmap src(srcW, srcH);
    const int density = 1 + next(5);
    for (int y = 0; y < srcH; ++y)
      for (int x = 0; x < srcW; ++x) src.SetDark(x, y, next(density + 1) == 0);
    const int width = 1 + next(70), height = 1 + next(50);
    const int dw = (1 + next(80)) * (next(4) == 0 ? -1 : 1), dh = (1 + next(60)) * (next(4) == 0 ? -1 : 1);
    const int sw = (1 + next(srcW + 4)) * (next(5) == 0 ? -1 : 1);
    const int sh = (1 + next(srcH + 4)) * (next(5) == 0 ? -1 : 1);
    const int dx = next(20) - 10 + (dw < 0 ? -dw : 0), dy = next(20) - 10 + (dh < 0 ? -dh : 0);
    const int sx = next(srcW + 4) - 2 + (sw < 0 ? -sw : 0), sy = next(srcH + 4) - 2 + (sh < 0 ? -sh : 0);
    const StretchMode mode = modes[round % 3];
    MonoBitmap out(width, height);
    out.StretchBlt(dx, dy, dw, dh, src, sx, sy, sw, sh, RasterOp::kSrcCopy, mode);
    EXPECT_EQ(Pattern(out),
              Pattern(ReferenceStretch(src, width, height, dx, dy, dw, dh, sx, sy, sw, sh, mode)))
        << "round " << round << ": " << srcW << "x" << srcH << " (" << sx << "," << sy << " " << sw << "x"
        << sh << ") onto " << width << "x" << height << " (" << dx << "," << dy << " " << dw << "x" << dh
        << ") mode " << static_cast<int>(mode);
  }
}

// A one-bit block blitted straight onto an ink map leaves what the same
// block in black and white blitted as colour leaves: every operation, both
// colourings, over ink, paper and the threshold value, with the block
// reaching past the source and the map.
TEST(InkMapTest, OneBitBlitsMatchTheirColourBlits) {
  const RasterOp rops[] = {RasterOp::kSrcCopy, RasterOp::kSrcAnd, RasterOp::kSrcInvert, RasterOp::kNotSrcCopy,
                           RasterOp::kDstInvert};
  const ColorRef onThreshold = Rgb(1, 173, 225);
  MonoBitmap src(13, 9);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) src.SetDark(x, y, (x * 7 + y * 3) % 5 < 2);
  auto background = [&] {
    InkMap map(20, 14);
    map.FillRect({0, 0, 20, 5}, Rgb(0, 0, 0));
    map.FillRect({0, 5, 20, 9}, onThreshold);
    return map;
  };
  for (RasterOp rop : rops) {
    for (bool inverse : {false, true}) {
      const ColorRef dark = inverse ? Rgb(255, 255, 255) : Rgb(0, 0, 0);
      const ColorRef light = inverse ? Rgb(0, 0, 0) : Rgb(255, 255, 255);
      for (int shift : {-3, 0, 4}) {
        const int dx = 2 + shift, dy = 1 + shift, w = 15, h = 12, sx = shift, sy = -shift;
        InkMap direct = background(), viaColour = background();
        direct.BitBlt(dx, dy, w, h, src, sx, sy, rop, InkMap::ValueOf(dark), InkMap::ValueOf(light));
        MonoBitmap part(w, h);
        part.BitBlt(0, 0, w, h, src, sx, sy, RasterOp::kSrcCopy);
        viaColour.BitBlt(dx, dy, w, h, MonoToColor(part, dark, light), 0, 0, rop);
        for (int y = 0; y < direct.height(); ++y)
          for (int x = 0; x < direct.width(); ++x)
            ASSERT_EQ(direct.GetPixel(x, y), viaColour.GetPixel(x, y))
                << "rop " << std::hex << static_cast<std::uint32_t>(rop) << std::dec << " inverse " << inverse
                << " shift " << shift << " at " << x << "," << y;
      }
    }
  }
}

TEST(StretchTest, ColourStretchModes) {
  Bitmap32 src(2, 1);
  src.SetPixel(0, 0, Rgb(200, 0, 0));
  src.SetPixel(1, 0, Rgb(0, 0, 100));
  Bitmap32 wide(4, 1);
  wide.StretchBlt(0, 0, 4, 1, src, 0, 0, 2, 1, RasterOp::kSrcCopy, StretchMode::kColorOnColor);
  EXPECT_EQ(wide.GetPixel(1, 0), Rgb(200, 0, 0));
  EXPECT_EQ(wide.GetPixel(2, 0), Rgb(0, 0, 100));
  Bitmap32 one(1, 1);
  one.StretchBlt(0, 0, 1, 1, src, 0, 0, 2, 1, RasterOp::kSrcCopy, StretchMode::kHalftone);
  EXPECT_EQ(one.GetPixel(0, 0), Rgb(100, 0, 50));
  one.StretchBlt(0, 0, 1, 1, src, 0, 0, 2, 1, RasterOp::kSrcCopy, StretchMode::kBlackOnWhite);
  EXPECT_EQ(one.GetPixel(0, 0), Rgb(0, 0, 0));
}

TEST(ConversionTest, ColourAndMono) {
  const char* rows[] = {"#.", ".#"};
  MonoBitmap mono = FromPattern(rows, 2, 2);
  Bitmap32 colour = MonoToColor(mono, Rgb(255, 0, 0), Rgb(0, 0, 255));
  EXPECT_EQ(colour.GetPixel(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(colour.GetPixel(1, 0), Rgb(0, 0, 255));
  // Back against the light colour as background: the round trip is exact.
  EXPECT_EQ(ColorToMono(colour, Rgb(0, 0, 255)), mono);
  // Any colour other than the background becomes ink.
  Bitmap32 grey(1, 1);
  grey.SetPixel(0, 0, Rgb(250, 250, 250));
  EXPECT_TRUE(ColorToMono(grey).IsDark(0, 0));
  // Halftone keeps white white and black black; mid grey dithers to ~half.
  Bitmap32 ramp(16, 16);
  ramp.Fill(Rgb(128, 128, 128));
  ramp.SetPixel(0, 0, Rgb(255, 255, 255));
  ramp.SetPixel(1, 0, Rgb(0, 0, 0));
  MonoBitmap ht = HalftoneToMono(ramp);
  EXPECT_FALSE(ht.IsDark(0, 0));
  EXPECT_TRUE(ht.IsDark(1, 0));
  int dark = 0;
  for (int y = 1; y < 16; ++y)
    for (int x = 0; x < 16; ++x) dark += ht.IsDark(x, y);
  EXPECT_NEAR(dark, 120, 10);
}

TEST(BitmapHandleTest, HoldsEitherKindAndIsFreedByDelete) {
  HBitmap mono = CreateBitmapHandle(MonoBitmap(17, 3));
  HBitmap colour = CreateBitmapHandle(Bitmap32(5, 4));
  EXPECT_EQ(mono->bitsPerPixel(), 1);
  EXPECT_EQ(colour->bitsPerPixel(), 32);
  EXPECT_EQ(mono->width(), 17);
  EXPECT_EQ(colour->height(), 4);
  EXPECT_EQ(colour->color()->stride(), 20);
  EXPECT_TRUE(DeleteBitmap(mono));
  EXPECT_TRUE(DeleteBitmap(colour));
  EXPECT_FALSE(DeleteBitmap(nullptr));
  UniqueBitmap owned(CreateBitmapHandle(Bitmap32(1, 1)));
  EXPECT_NE(owned->color(), nullptr);
}

}  // namespace
}  // namespace platform
