#include "platform/gdi/device_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>

namespace platform {
namespace {

constexpr ColorRef kWhite = Rgb(255, 255, 255);
constexpr ColorRef kBlack = Rgb(0, 0, 0);
constexpr ColorRef kRed = Rgb(255, 0, 0);

// Rows of a colour bitmap as text: '#' pen black, 'r' red, '.' white, '?'
// anything else.
std::string Picture(const Bitmap32& b) {
  std::string s;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      ColorRef c = b.GetPixel(x, y);
      s += c == kBlack ? '#' : c == kWhite ? '.' : c == kRed ? 'r' : '?';
    }
    s += '\n';
  }
  return s;
}

Bitmap32 White(int w, int h) {
  Bitmap32 b(w, h);
  b.Fill(kWhite);
  return b;
}

TEST(DeviceContextTest, RectanglesHaveExclusiveRightAndBottomEdges) {
  struct Case {
    const char* name;
    Pen pen;
    Brush brush;
    const char* expected;
  } cases[] = {
      {"one-pixel pen, red brush", Pen{}, Brush::Solid(kRed),
       "........\n"
       ".####...\n"
       ".#rr#...\n"
       ".####...\n"
       "........\n"
       "........\n"},
      {"null pen fills one pixel less", Pen::Null(), Brush::Solid(kRed),
       "........\n"
       ".rrr....\n"
       ".rrr....\n"
       "........\n"
       "........\n"
       "........\n"},
      {"inside frame stays in the box", Pen{PenStyle::kInsideFrame, 2, kBlack}, Brush::Null(),
       "........\n"
       ".####...\n"
       ".####...\n"
       ".####...\n"
       "........\n"
       "........\n"},
      {"wide pen centred on the edge", Pen::Solid(3, kBlack), Brush::Solid(kRed),
       "######..\n"
       "######..\n"
       "######..\n"
       "######..\n"
       "######..\n"
       "........\n"},
  };
  for (const Case& c : cases) {
    Bitmap32 bmp = White(8, 6);
    {
      DeviceContext dc(bmp);
      dc.SelectPen(c.pen);
      dc.SelectBrush(c.brush);
      dc.Rectangle(1, 1, 5, 4);
    }
    EXPECT_EQ(Picture(bmp), c.expected) << c.name;
  }
  // FillRect is exact; the viewport origin shifts logical coordinates.
  Bitmap32 bmp = White(6, 3);
  {
    DeviceContext dc(bmp);
    dc.SetViewportOrg(2, 1);
    dc.FillSolidRect({-1, 0, 1, 1}, kBlack);
    EXPECT_EQ(dc.GetClipBox(), (Rect{-2, -1, 4, 2}));
  }
  EXPECT_EQ(Picture(bmp), "......\n.##...\n......\n");
}

TEST(DeviceContextTest, LinesLeaveOutTheEndPointAndDotsAlternate) {
  Bitmap32 bmp = White(14, 3);
  {
    DeviceContext dc(bmp);
    dc.MoveTo(0, 0);
    dc.LineTo(4, 0);
    dc.SelectPen(Pen{PenStyle::kDot, 1, kBlack});
    dc.SetBkColor(kRed);
    dc.MoveTo(0, 1);
    dc.LineTo(14, 1);  // opaque: gaps in the background colour
    dc.SetBkMode(kTransparent);
    dc.MoveTo(0, 2);
    dc.LineTo(14, 2);
  }
  EXPECT_EQ(Picture(bmp),
            "####..........\n"
            "###rrr###rrr##\n"
            "###...###...##\n");
}

TEST(DeviceContextTest, EllipsesAndRoundRectsStayInTheirBox) {
  for (int shape = 0; shape < 2; ++shape) {
    Bitmap32 bmp = White(24, 20);
    {
      DeviceContext dc(bmp);
      dc.SelectBrush(Brush::Solid(kRed));
      if (shape == 0)
        dc.Ellipse(2, 3, 20, 17);
      else
        dc.RoundRect(2, 3, 20, 17, 8, 8);
    }
    int minX = 99, minY = 99, maxX = -1, maxY = -1;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x)
        if (bmp.GetPixel(x, y) == kBlack) {
          minX = std::min(minX, x), maxX = std::max(maxX, x);
          minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    EXPECT_EQ(minX, 2) << shape;
    EXPECT_EQ(maxX, 19) << shape;
    EXPECT_EQ(minY, 3) << shape;
    EXPECT_EQ(maxY, 16) << shape;
    EXPECT_EQ(bmp.GetPixel(11, 10), kRed) << shape;
    EXPECT_EQ(bmp.GetPixel(2, 3), kWhite) << shape;  // corners are round
  }
}

// Bounds [minX, minY, maxX, maxY] of the pixels of one colour; all -1 when
// there are none.
std::string Bounds(const Bitmap32& b, ColorRef color) {
  int minX = -1, minY = -1, maxX = -1, maxY = -1;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.GetPixel(x, y) == color) {
        if (minX < 0 || x < minX) minX = x;
        if (minY < 0) minY = y;
        maxX = std::max(maxX, x);
        maxY = y;
      }
  return std::to_string(minX) + "," + std::to_string(minY) + "," + std::to_string(maxX) + "," +
         std::to_string(maxY);
}

TEST(DeviceContextTest, EllipseAndRoundRectPensFrameLikeRectangles) {
  struct Case {
    const char* name;
    Pen pen;
    const char* ink;   // bounds of the pen's black
    const char* fill;  // bounds of the red brush
  } cases[] = {
      {"null pen fills one pixel less", Pen::Null(), "-1,-1,-1,-1", "2,3,18,15"},
      {"inside frame stays in the box", Pen{PenStyle::kInsideFrame, 3, kBlack}, "2,3,19,16", "5,6,16,13"},
      {"wide pen centred on the edge", Pen::Solid(3, kBlack), "1,2,20,17", "4,5,17,14"},
  };
  for (int shape = 0; shape < 2; ++shape) {
    for (const Case& c : cases) {
      Bitmap32 bmp = White(24, 20);
      {
        DeviceContext dc(bmp);
        dc.SelectPen(c.pen);
        dc.SelectBrush(Brush::Solid(kRed));
        if (shape == 0)
          dc.Ellipse(2, 3, 20, 17);
        else
          dc.RoundRect(2, 3, 20, 17, 8, 8);
      }
      EXPECT_EQ(Bounds(bmp, kBlack), c.ink) << c.name << " shape " << shape;
      EXPECT_EQ(Bounds(bmp, kRed), c.fill) << c.name << " shape " << shape;
      EXPECT_EQ(bmp.GetPixel(11, 10), kRed) << c.name << " shape " << shape;
    }
  }
}

TEST(DeviceContextTest, PolygonFillModes) {
  // A pentagram: its centre is covered twice, so only winding fills it.
  const Point star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
  for (int mode : {kAlternate, kWinding}) {
    Bitmap32 bmp = White(41, 40);
    {
      DeviceContext dc(bmp);
      dc.SelectPen(Pen::Null());
      dc.SelectBrush(Brush::Solid(kRed));
      dc.SetPolyFillMode(mode);
      dc.Polygon(star, 5);
    }
    EXPECT_EQ(bmp.GetPixel(20, 22), mode == kWinding ? kRed : kWhite);
    EXPECT_EQ(bmp.GetPixel(20, 6), kRed);
  }
}

TEST(DeviceContextTest, ClippingLimitsDrawingAndBlits) {
  Bitmap32 bmp = White(6, 4);
  MonoBitmap ink(6, 4);
  ink.Clear(true);
  {
    DeviceContext dc(bmp);
    dc.IntersectClipRect({1, 1, 3, 3});
    dc.SelectBrush(Brush::Solid(kRed));
    dc.SelectPen(Pen::Null());
    dc.Rectangle(0, 0, 7, 5);
    dc.BitBlt(3, 0, 3, 4, ink, 0, 0, RasterOp::kSrcCopy);  // outside the clip
    EXPECT_EQ(dc.GetClipBox(), (Rect{1, 1, 3, 3}));
  }
  EXPECT_EQ(Picture(bmp), "......\n.rr...\n.rr...\n......\n");
}

TEST(DeviceContextTest, OneBitSourcesTakeTextAndBackgroundColours) {
  MonoBitmap src(2, 1);
  src.SetDark(0, 0);
  Bitmap32 bmp = White(2, 1);
  {
    DeviceContext dc(bmp);
    dc.SetTextColor(kRed);
    dc.SetBkColor(kBlack);
    dc.BitBlt(0, 0, 2, 1, src, 0, 0, RasterOp::kSrcCopy);
  }
  EXPECT_EQ(Picture(bmp), "r#\n");
}

TEST(DeviceContextTest, DrawsOntoOneBitTargets) {
  MonoBitmap out(32, 8);
  {
    DeviceContext dc(out, 203, 203);
    EXPECT_EQ(dc.dpiX(), 203);
    dc.SetResolution(600, 600);
    EXPECT_EQ(dc.dpiY(), 600);
    dc.SelectBrush(Brush::Solid(Rgb(200, 0, 0)));  // dark red: ink
    dc.Rectangle(0, 0, 4, 4);
    dc.SelectBrush(Brush::Solid(Rgb(250, 250, 200)));  // pale: paper
    dc.SelectPen(Pen::Null());
    dc.Rectangle(8, 0, 12, 4);
    // A colour picture onto one bit: white stays paper, the rest is ink.
    Bitmap32 pic(2, 1);
    pic.SetPixel(0, 0, kWhite);
    pic.SetPixel(1, 0, Rgb(200, 200, 200));
    dc.BitBlt(20, 0, 2, 1, pic, 0, 0, RasterOp::kSrcCopy);
    // HALFTONE dithers a mid grey into about half ink.
    Bitmap32 grey(4, 4);
    grey.Fill(Rgb(128, 128, 128));
    dc.SetStretchBltMode(StretchMode::kHalftone);
    dc.StretchBlt(16, 4, 16, 4, grey, 0, 0, 4, 4, RasterOp::kSrcCopy);
  }
  EXPECT_TRUE(out.IsDark(0, 0));
  EXPECT_TRUE(out.IsDark(1, 1));
  EXPECT_FALSE(out.IsDark(9, 1));
  EXPECT_FALSE(out.IsDark(20, 0));
  EXPECT_TRUE(out.IsDark(21, 0));
  int dark = 0;
  for (int y = 4; y < 8; ++y)
    for (int x = 16; x < 32; ++x) dark += out.IsDark(x, y);
  EXPECT_GT(dark, 20);
  EXPECT_LT(dark, 44);
}

// On a one-bit target every colour is paper exactly when its grey level
// is 128 or more, in every column of a row that does not fill its last byte
// (the conversion packs eight pixels at a time and reuses the last answer).
TEST(DeviceContextTest, OneBitTargetsSplitColoursAtGreyLevel128) {
  const ColorRef colours[] = {Rgb(127, 127, 127), Rgb(128, 128, 128), Rgb(255, 0, 0),    Rgb(0, 255, 0),
                              Rgb(0, 0, 255),     Rgb(255, 255, 0),   Rgb(0, 200, 90),   Rgb(255, 255, 255),
                              Rgb(0, 0, 0),       Rgb(128, 128, 127), Rgb(60, 160, 200), Rgb(128, 128, 128),
                              Rgb(127, 127, 127)};
  const int width = static_cast<int>(std::size(colours));
  MonoBitmap out(width, 2);
  {
    DeviceContext dc(out, 203, 203);
    for (int x = 0; x < width; ++x) dc.FillRect(Rect{x, 0, x + 1, 2}, Brush::Solid(colours[x]));
  }
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < width; ++x)
      EXPECT_EQ(out.IsDark(x, y), GreyLevel(colours[x]) < 128)
          << "column " << x << " grey " << GreyLevel(colours[x]);
  }
}

TEST(DeviceContextTest, PatBltInvertsAndStretchMirrors) {
  Bitmap32 bmp = White(4, 1);
  MonoBitmap src(2, 1);
  src.SetDark(0, 0);
  {
    DeviceContext dc(bmp);
    dc.SetStretchBltMode(StretchMode::kColorOnColor);
    dc.StretchBlt(4, 0, -4, 1, src, 0, 0, 2, 1, RasterOp::kSrcCopy);  // mirrored
    dc.PatBlt(0, 0, 1, 1, RasterOp::kDstInvert);
  }
  EXPECT_EQ(Picture(bmp), "#.##\n");
}

// The same drawing at 203 dpi on a one-bit and on a colour bitmap.
struct DrawnBitmaps {
  MonoBitmap mono;
  Bitmap32 colour;
};
DrawnBitmaps DrawnOnBoth(int width, int height, const std::function<void(DeviceContext&)>& draw) {
  DrawnBitmaps out{MonoBitmap(width, height), Bitmap32(width, height)};
  {
    DeviceContext dc(out.mono, 203, 203);
    draw(dc);
  }
  {
    DeviceContext dc(out.colour, 203, 203);
    draw(dc);
  }
  return out;
}

// A one-bit context draws straight into its ink map; drawing the same onto a
// colour bitmap and splitting it at grey level 128 afterwards must give the
// same bits: cairo's shapes, pens and glyphs, raw fills and pixels, and an
// inversion after colours on both sides of the threshold and on it (a sum
// of exactly 127500 is paper, and so is its inverse).
TEST(DeviceContextTest, OneBitTargetsMatchColourDrawingSplitAfterwards) {
  constexpr int kWidth = 61, kHeight = 40;
  const ColorRef on_threshold = Rgb(1, 173, 225);
  ASSERT_EQ(GreyLevel(on_threshold), 128);
  ASSERT_EQ(GreyLevel(Rgb(254, 82, 30)), 128);  // its inverse
  const LogFont font{.height = -20, .weight = kFwBold, .faceName = u"Liberation Sans"};
  auto draw = [&](DeviceContext& dc) {
    dc.FillRect({0, 0, kWidth, kHeight}, Brush::Solid(kWhite));
    dc.FillRect({2, 2, 12, 12}, Brush::Solid(on_threshold));
    dc.FillRect({12, 2, 22, 12}, Brush::Solid(Rgb(120, 130, 127)));
    dc.FillRect({22, 2, 32, 12}, Brush::Solid(Rgb(60, 160, 200)));
    dc.SetPixel(40, 3, Rgb(127, 127, 127));
    dc.SelectPen(Pen::Solid(3, Rgb(90, 90, 90)));
    dc.MoveTo(30, 30);
    dc.LineTo(58, 14);
    dc.SelectPen({PenStyle::kDot, 1, kBlack});
    dc.SelectBrush(Brush::Solid(on_threshold));
    dc.Ellipse(34, 16, 58, 38);
    dc.SelectPen(Pen::Null());
    dc.SelectBrush(Brush::Solid(Rgb(20, 20, 20)));
    dc.RoundRect(2, 26, 16, 38, 6, 6);
    dc.SelectFont(Font::Create(font));
    dc.SetBkMode(kOpaque);
    dc.SetBkColor(on_threshold);
    dc.SetTextColor(Rgb(40, 0, 0));
    dc.TextOut(4, 12, u"Ag8");
    dc.PatBlt(0, 0, kWidth / 2, kHeight, RasterOp::kDstInvert);
  };
  const auto [mono, colour] = DrawnOnBoth(kWidth, kHeight, draw);
  int ink = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_EQ(mono.IsDark(x, y), GreyLevel(colour.GetPixel(x, y)) < 128) << x << "," << y;
      ink += mono.IsDark(x, y);
    }
  }
  EXPECT_GT(ink, 0);
}

// Glyphs on a one-bit target are stamped from masks cairo drew once for
// their fractions of a pixel; they must cover exactly what cairo covers
// drawing them in place, in every turn (whole and fractional positions,
// those near a half left to cairo), size, colour and clip, drawn again over
// themselves from the kept masks.
TEST(DeviceContextTest, StampedGlyphsCoverWhatCairoCovers) {
  constexpr int kSide = 90;
  const ColorRef on_threshold = Rgb(1, 173, 225);
  struct Case {
    int escapement;
    int height;
    ColorRef text;
    ColorRef background;
    int clip;  // 0 none, 1 the text's own rectangle cuts it, 2 the context's clip
  };
  const Case cases[] = {
      {0, -20, kBlack, kWhite, 0},    {0, -13, kBlack, kWhite, 1},       {900, -20, kBlack, kWhite, 0},
      {1800, -26, kBlack, kWhite, 2}, {2700, -20, kBlack, kWhite, 1},    {450, -20, kBlack, kWhite, 0},
      {300, -37, kBlack, kWhite, 2},  {1350, -17, kBlack, kWhite, 0},    {0, -20, kWhite, kBlack, 0},
      {450, -23, kWhite, kBlack, 1},  {0, -20, on_threshold, kBlack, 0}, {2250, -20, on_threshold, kBlack, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "turn " << c.escapement << " size " << c.height << " clip " << c.clip);
    const LogFont font{.height = c.height, .escapement = c.escapement, .faceName = u"Liberation Sans"};
    const Rect cut{20, 25, 61, 58};
    auto draw = [&](DeviceContext& dc) {
      dc.FillRect({0, 0, kSide, kSide}, Brush::Solid(c.background));
      if (c.clip == 2) dc.IntersectClipRect(cut);
      dc.SelectFont(Font::Create(font));
      dc.SetBkMode(kTransparent);
      dc.SetTextColor(c.text);
      const unsigned options = c.clip == 1 ? kEtoClipped : 0;
      dc.ExtTextOut(30, 40, options, &cut, u"Wg8%j", nullptr);
      // Again, moved and over the first: masks kept from the first drawing.
      dc.ExtTextOut(33, 47, options, &cut, u"8gW", nullptr);
    };
    const auto [mono, colour] = DrawnOnBoth(kSide, kSide, draw);
    int differ = 0, ink = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        differ += mono.IsDark(x, y) != (GreyLevel(colour.GetPixel(x, y)) < 128);
        ink += mono.IsDark(x, y) != (GreyLevel(c.background) < 128);
      }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(ink, 0);  // the text changed pixels
  }
}

// Text on a colour bitmap is stamped from the kept glyph masks; it must
// leave every pixel (its alpha byte included) as cairo leaves it showing
// the same glyphs at the same places in the same colour: turns, sizes, a
// face without some of the characters (the fallback face draws them),
// colours, the text's clip rectangle and the context's clip, and a second
// text over the first from the kept masks.
TEST(DeviceContextTest, ColourTextIsWhatCairoDrawsOfTheSameGlyphs) {
  constexpr int kSide = 90;
  struct Case {
    int escapement;
    int height;
    const char16_t* face;
    ColorRef text;
    int clip;  // 0 none, 1 the text's own rectangle cuts it, 2 the context's clip
  };
  const Case cases[] = {
      {0, -20, u"Liberation Sans", kBlack, 0},   {0, -13, u"Liberation Serif", Rgb(40, 90, 200), 1},
      {0, -24, u"Liberation Sans", kRed, 2},     {900, -20, u"Liberation Sans", kBlack, 0},
      {450, -23, u"Liberation Sans", kWhite, 1}, {2250, -17, u"Liberation Mono", Rgb(1, 173, 225), 2},
      {0, -18, u"Liberation Sans", kBlack, 0},  // Chinese characters from the fallback face below
  };
  const Rect cut{20, 25, 61, 58};
  const std::u16string texts[] = {u"Wg8%j", u"8gW", u"价格 12"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "turn " << c.escapement << " size " << c.height << " clip " << c.clip);
    const Font font =
        Font::Create(LogFont{.height = c.height, .escapement = c.escapement, .faceName = c.face});
    ASSERT_TRUE(font);
    const bool chinese = &c == &cases[std::size(cases) - 1];
    const std::u16string first = chinese ? texts[2] : texts[0];
    const Point at[] = {{30, 40}, {33, 47}};
    // A background that is not plain, so that untouched pixels show too.
    Bitmap32 background(kSide, kSide, Rgb(250, 240, 200));
    background.FillRect({0, 0, kSide / 2, kSide}, Rgb(30, 30, 60));
    Bitmap32 drawn = background;
    {
      DeviceContext dc(drawn, 96, 96);
      if (c.clip == 2) dc.IntersectClipRect(cut);
      dc.SelectFont(font);
      dc.SetBkMode(kTransparent);
      dc.SetTextColor(c.text);
      const unsigned options = c.clip == 1 ? kEtoClipped : 0;
      dc.ExtTextOut(at[0].x, at[0].y, options, &cut, first, nullptr);
      dc.ExtTextOut(at[1].x, at[1].y, options, &cut, texts[1], nullptr);
    }
    // cairo itself, the glyphs placed as the context places them: the
    // top of the cell at the point, the glyphs along the turned baseline.
    Bitmap32 expected = background;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(expected.data()),
                                            CAIRO_FORMAT_RGB24, kSide, kSide, expected.stride());
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (c.clip != 0) {
      cairo_rectangle(cr, cut.left, cut.top, cut.Width(), cut.Height());
      cairo_clip(cr);
    }
    cairo_set_source_rgb(cr, RedOf(c.text) / 255.0, GreenOf(c.text) / 255.0, BlueOf(c.text) / 255.0);
    const double a = font.angle(), cosine = std::cos(a), sine = std::sin(a);
    const double ascent = font.Metrics().ascent;
    int ink = 0;
    for (int k = 0; k < 2; ++k) {
      const std::u16string& text = k == 0 ? first : texts[1];
      const double bx = at[k].x + ascent * sine, by = at[k].y + ascent * cosine;
      for (const Font::Glyph& g : font.Layout(text)) {
        cairo_set_scaled_font(cr, font.ScaledFont(g.face));
        const cairo_glyph_t glyph{g.index, bx + g.x * cosine, by - g.x * sine};
        cairo_show_glyphs(cr, &glyph, 1);
        ++ink;
      }
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    EXPECT_GT(ink, 0);
    EXPECT_FALSE(drawn == background);  // the text changed pixels
    int differ = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) differ += drawn.row(y)[x] != expected.row(y)[x];
    EXPECT_EQ(differ, 0);
  }
}

// A driver's page stays an ink map while everything drawn on it is black
// or white and becomes a colour bitmap at the first drawing in another
// colour (a shape, a text, a one-bit blit in a colour, a picture); either
// way it ends holding the very pixels a white colour bitmap drawn the same
// way holds, drawing after the change included. Cleared, it is one bit
// deep and white again.
TEST(DeviceContextTest, PrintPagesHoldWhatColourBitmapsHold) {
  constexpr int kWidth = 120, kHeight = 80;
  const ColorRef grey = Rgb(128, 128, 128);
  const LogFont font{.height = -18, .faceName = u"Liberation Sans"};
  MonoBitmap bars(9, 4);
  for (int x = 0; x < 9; x += 2) bars.FillRect(x, 0, x + 1, 4, true);
  Bitmap32 picture = White(6, 5);
  picture.FillRect({1, 1, 4, 3}, kBlack);
  Bitmap32 photo = picture;
  photo.SetPixel(5, 4, grey);
  auto firstHalf = [&](DeviceContext& dc) {
    dc.SelectPen(Pen::Solid(3, kBlack));
    dc.SelectBrush(Brush::Null());
    dc.Rectangle(2, 2, 118, 78);
    dc.SelectPen({PenStyle::kDot, 1, kBlack});
    dc.SetBkMode(kOpaque);
    dc.SetBkColor(kWhite);
    dc.MoveTo(5, 40);
    dc.LineTo(115, 44);
    dc.SelectPen(Pen::Solid(2, kBlack));
    dc.SelectBrush(Brush::Solid(kWhite));
    dc.Ellipse(60, 10, 100, 36);
    dc.SelectFont(Font::Create(font));
    dc.SetTextColor(kBlack);
    dc.TextOut(8, 8, u"Ag8");
    const Rect box{8, 50, 50, 70};
    dc.ExtTextOut(10, 52, kEtoOpaque | kEtoClipped, &box, u"W1", nullptr);
  };
  auto secondHalf = [&](DeviceContext& dc) {
    dc.SetTextColor(kBlack);
    dc.SetBkColor(kWhite);
    dc.BitBlt(70, 50, 9, 4, bars, 0, 0, RasterOp::kSrcAnd);
    dc.SetStretchBltMode(StretchMode::kBlackOnWhite);
    dc.StretchBlt(100, 45, -18, 20, bars, 0, 0, 9, 4, RasterOp::kSrcCopy);
    dc.BitBlt(30, 30, 6, 5, picture, 0, 0, RasterOp::kSrcCopy);
    const Point triangle[] = {{40, 60}, {55, 75}, {30, 75}};
    dc.SelectPen(Pen::Solid(1, kBlack));
    dc.SelectBrush(Brush::Solid(kBlack));
    dc.Polygon(triangle, 3);
    dc.SetPixel(110, 70, kBlack);
    dc.PatBlt(50, 20, 30, 30, RasterOp::kDstInvert);
  };
  struct Case {
    const char* name;
    std::function<void(DeviceContext&)> step;
    bool colour;
  };
  const Case cases[] = {
      {"black and white", [](DeviceContext&) {}, false},
      {"a red box",
       [](DeviceContext& dc) {
         dc.FillRect({20, 20, 40, 30}, Brush::Solid(kRed));
       },
       true},
      {"grey text",
       [&](DeviceContext& dc) {
         dc.SetTextColor(grey);
         dc.TextOut(20, 20, u"8");
       },
       true},
      {"red bars",
       [&](DeviceContext& dc) {
         dc.SetTextColor(kRed);
         dc.BitBlt(20, 20, 9, 4, bars, 0, 0, RasterOp::kSrcCopy);
       },
       true},
      {"a photo", [&](DeviceContext& dc) { dc.BitBlt(20, 20, 6, 5, photo, 0, 0, RasterOp::kSrcCopy); }, true},
      {"a dotted pen on grey",
       [&](DeviceContext& dc) {
         dc.SelectPen({PenStyle::kDot, 1, kBlack});
         dc.SetBkColor(grey);
         dc.MoveTo(10, 25);
         dc.LineTo(60, 25);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](DeviceContext& dc) {
      firstHalf(dc);
      c.step(dc);
      secondHalf(dc);
    };
    PrintPage page(kWidth, kHeight);
    {
      DeviceContext dc(page, 203, 203);
      draw(dc);
    }
    Bitmap32 expected = White(kWidth, kHeight);
    {
      DeviceContext dc(expected, 203, 203);
      draw(dc);
    }
    EXPECT_EQ(page.colour(), c.colour);
    int differ = 0, ink = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const ColorRef got = page.colour() ? page.bitmap().GetPixel(x, y) : page.ink().GetPixel(x, y);
        differ += got != expected.GetPixel(x, y);
        ink += got == kBlack;
      }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(ink, 500);
    page.Clear();
    EXPECT_FALSE(page.colour());
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(page.ink().GetPixel(x, y), kWhite);
  }
}

}  // namespace
}  // namespace platform
