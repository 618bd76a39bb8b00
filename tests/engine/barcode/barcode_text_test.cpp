// The human-readable line of the linear symbols against the platform's font
// layer: the face it resolves to, its measure against the font's extents,
// its ink against a device context drawing the same text (on paper and over
// bars, inside and across the image's edges, at kept and at large sizes),
// the em height of a negative size, and refused sizes.
#include "engine/barcode/barcode_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "platform/fonts/font.h"
#include "platform/fonts/font_library.h"
#include "platform/gdi/device_context.h"
#include "platform/text/codepage.h"

namespace {

// The font the line asks for at a size.
platform::Font LineFontOf(BarcodeFontSpec line_font) {
  platform::LogFont lf;
  lf.height = line_font.height;
  lf.width = line_font.width;
  lf.faceName = kBarcodeTextFace;
  return platform::Font::Create(lf);
}

// What a device context draws for the text onto a copy of base: the
// selected font, transparent background, black text, aligned by the cell's
// top left.
platform::MonoBitmap ContextLine(const platform::MonoBitmap& base, int x, int y, const std::string& text,
                                 BarcodeFontSpec line_font) {
  platform::MonoBitmap out = base;
  platform::DeviceContext dc(out, 96, 96);
  dc.SelectFont(LineFontOf(line_font));
  dc.SetBkMode(platform::kTransparent);
  dc.TextOut(x, y, platform::AnsiToWide(text));
  return out;
}

// Bars two pixels wide every five pixels, the paper between them light.
platform::MonoBitmap Bars(int width, int height) {
  platform::MonoBitmap bars(width, height);
  for (int x = 0; x < width; x += 5) bars.FillRect(x, 0, x + 2, height, true);
  return bars;
}

int InkRows(const platform::MonoBitmap& bitmap) {
  int top = bitmap.height(), bottom = -1;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x)
      if (bitmap.IsDark(x, y)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return bottom < top ? 0 : bottom - top + 1;
}

const char kPrice[] = "\xBC\xDB\xB8\xF1 12";  // "价格 12" in the ANSI code page

TEST(BarcodeText, FaceResolvesToTheRegularOcrB) {
  const platform::Font font = LineFontOf({24, 0});
  ASSERT_TRUE(font);
  EXPECT_EQ(font.ResolvedFamily(), u"OCR B");
  // Not one of the family's outline, sharp or inverted cuts.
  const std::string& file = font.face()->file;
  EXPECT_EQ(file.substr(file.rfind('/') + 1), "OCRB.otf");
}

TEST(BarcodeText, MeasureIsTheFontsTextExtent) {
  struct Case {
    std::string text;
    BarcodeFontSpec line_font;
  };
  const Case cases[] = {
      {"4006381333931", {24, 0}},
      {"4006381333931", {-24, 0}},
      {"Quorvel-128 0123456789", {-12, -6}},
      {"ABC xyz", {36, 10}},
      {"A", {-7, 0}},
      {kPrice, {-24, 0}},
      {"W|_j", {-600, 0}},  // drawn straight, not kept
  };
  for (const Case& c : cases) {
    const platform::Font font = LineFontOf(c.line_font);
    ASSERT_TRUE(font);
    const int expected = font.TextExtent(platform::AnsiToWide(c.text)).cx;
    EXPECT_GT(expected, 0) << c.text;
    // Twice: the first call may fill the glyph cache, the second reads it.
    EXPECT_EQ(MeasureBarcodeText(c.text, c.line_font), expected) << c.text << " " << c.line_font.height;
    EXPECT_EQ(MeasureBarcodeText(c.text, c.line_font), expected) << c.text << " " << c.line_font.height;
  }
}

TEST(BarcodeText, InkIsTheContextsOnPaperAndOverBars) {
  struct Case {
    std::string text;
    BarcodeFontSpec line_font;
    int x, y;
  };
  const Case cases[] = {
      {"4006381333931", {24, 0}, 4, 60},  // EAN digits: cell height, cell past the bottom
      {"Quorvel-128 0123456789", {-24, 0}, 0, 50},
      {"Quorvel-128 0123456789", {-24, -12}, 3, 50},
      {"gjpqy|_", {-30, 0}, -9, -6},            // across the top left corner
      {"8888888888888888", {-30, 0}, 150, 70},  // across the right and bottom edges
      {kPrice, {-24, 0}, 10, 20},               // Chinese text from a fallback face
      {"WM8", {-90, 0}, 5, -30},                // kept, but too wide for word rows
      {"Wj8", {-300, 0}, -40, -60},             // large: drawn straight
      {"12", {24, 0}, 400, 10},                 // wholly outside
  };
  for (const Case& c : cases) {
    // The odd width leaves padding bits in the last byte of every row.
    for (const platform::MonoBitmap& base : {platform::MonoBitmap(200, 90), Bars(200, 90), Bars(197, 90)}) {
      platform::MonoBitmap drawn = base;
      DrawBarcodeText(drawn, c.x, c.y, c.text, c.line_font);
      EXPECT_TRUE(drawn == ContextLine(base, c.x, c.y, c.text, c.line_font))
          << c.text << " at " << c.x << "," << c.y;
    }
  }
  // The cases draw ink where they should at all.
  platform::MonoBitmap paper(200, 90);
  DrawBarcodeText(paper, 4, 60, "4006381333931", {24, 0});
  EXPECT_GT(InkRows(paper), 10);
}

TEST(BarcodeText, PositiveHeightIsTheCellAndNegativeTheEm) {
  for (int h : {12, 24, 48}) {
    const platform::Font cell = LineFontOf({h, 0});
    const platform::Font em = LineFontOf({-h, 0});
    EXPECT_EQ(cell.Metrics().height, h);
    EXPECT_NEAR(em.emHeight(), h, 1e-9);
    EXPECT_GT(em.Metrics().height, h);  // the face's cell is taller than its em
    // All ink of a positive height stays in its cell; a negative height of
    // the same number draws taller glyphs.
    platform::MonoBitmap a(300, 3 * h), b(300, 3 * h);
    DrawBarcodeText(a, 0, h, "0|8", {h, 0});
    DrawBarcodeText(b, 0, h, "0|8", {-h, 0});
    int outside = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) outside += (y < h || y >= 2 * h) && a.IsDark(x, y);
    EXPECT_EQ(outside, 0) << h;
    EXPECT_GT(InkRows(a), h / 2) << h;
    EXPECT_GT(InkRows(b), InkRows(a)) << h;
  }
}

TEST(BarcodeText, NothingToDrawLeavesTheImageAlone) {
  const BarcodeFontSpec refused[] = {{0, 0},          {-20000, 0},        {12, 2000000},
                                     {2000000000, 0}, {INT_MIN, INT_MIN}, {24, INT_MIN}};
  const platform::MonoBitmap bars = Bars(120, 40);
  for (const BarcodeFontSpec& line_font : refused) {
    EXPECT_EQ(MeasureBarcodeText("0123", line_font), 0) << line_font.height << " " << line_font.width;
    platform::MonoBitmap drawn = bars;
    DrawBarcodeText(drawn, 0, 0, "0123", line_font);
    EXPECT_TRUE(drawn == bars) << line_font.height << " " << line_font.width;
  }
  EXPECT_EQ(MeasureBarcodeText("", {24, 0}), 0);
  platform::MonoBitmap empty;
  DrawBarcodeText(empty, 0, 0, "0123", {24, 0});
  EXPECT_TRUE(empty.empty());
}

// The kept glyphs are dropped when there are too many sizes or characters;
// lines drawn after that, and lines drawn from several threads at once,
// still match the context.
TEST(BarcodeText, KeptGlyphsStayRightUnderChurnAndThreads) {
  const platform::MonoBitmap base(160, 40);
  for (int h = 6; h < 60; ++h) {
    platform::MonoBitmap drawn = base;
    DrawBarcodeText(drawn, 2, 3, "0123456789", {h, 0});
    ASSERT_TRUE(drawn == ContextLine(base, 2, 3, "0123456789", {h, 0})) << h;
  }
  // Over three thousand distinct Chinese characters (GBK rows 0xB0 to 0xD6).
  std::string many;
  for (int lead = 0xB0; lead <= 0xD6; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail)
      many += {static_cast<char>(lead), static_cast<char>(trail)};
  for (std::size_t i = 0; i < many.size(); i += 2 * 12) {
    const std::string part = many.substr(i, 2 * 12);
    platform::MonoBitmap drawn(160, 20);
    DrawBarcodeText(drawn, 0, 0, part, {-12, 0});
    ASSERT_TRUE(drawn == ContextLine(platform::MonoBitmap(160, 20), 0, 0, part, {-12, 0})) << i;
  }
  const platform::MonoBitmap expected = ContextLine(base, 1, 2, "5901234123457", {-20, 0});
  std::vector<std::thread> threads;
  std::vector<int> same(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        platform::MonoBitmap drawn = base;
        DrawBarcodeText(drawn, 1, 2, "5901234123457", {-20, 0});
        platform::MonoBitmap scratch(40, 40);
        DrawBarcodeText(scratch, 0, 0, "x", {7 + t + i, 0});  // sizes coming and going meanwhile
        same[t] += drawn == expected;
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(same[t], 20) << t;
}

}  // namespace
