// One line of text justified or fitted into a box, text measuring and the
// marker glyphs.
#include <gtest/gtest.h>

#include "engine/fonts/fonts_enum.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/marker_glyphs.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/device_context.h"
#include "tests/engine/objects/object_test_support.h"

namespace {

using kvztest::InkBox;
using kvztest::InkOf;
using platform::Bitmap32;
using platform::DeviceContext;
using platform::Rgb;

// The tests below pass this colour to InkOf as the canvas background, so the ink box covers only
// pixels the drawing changed away from white.
constexpr platform::ColorRef kWhite = Rgb(255, 255, 255);

// The default of 2400 hundredths is 24 points, which is 32 pixels at 96 dots per inch; only the
// height and face are set, and every other field keeps the LogFont default.
platform::LogFont Arial(int size = 2400) {
  platform::LogFont font;
  font.height = size;  // hundredths of a point
  font.faceName = u"Arial";
  return font;
}

// Draws text into a box of a white 400 x 400 canvas at 96 dots per inch and
// returns the canvas.
Bitmap32 DrawBox(const CDrawObj& obj, std::u16string_view text, const platform::LogFont& font,
                 const platform::Rect& box, int fit, int align) {
  Bitmap32 canvas(400, 400);
  canvas.Fill(kWhite);
  {
    DeviceContext dc(canvas);
    // A transparent background mode keeps the text's background from painting the box, so only
    // glyph pixels differ from white.
    dc.SetBkMode(platform::kTransparent);
    obj.DrawTextInBox(nullptr, dc, text, font, box, fit, align);
    // The inner scope ends the device context before the canvas is returned, and the flush before
    // it puts the drawn pixels into the canvas.
    dc.Flush();
  }
  return canvas;
}

// Natural extent of a text in the font at 96 dots per inch.
int NaturalWidth(const CDrawObj& obj, std::u16string_view text, const platform::LogFont& font) {
  CFontsEnum fonts;
  platform::Font made;
  Bitmap32 canvas(1, 1);
  DeviceContext dc(canvas);
  // The one-pixel canvas only supplies a device context for creating the font; the test expects
  // CreateFontObject to answer 1 before the extent is taken.
  EXPECT_EQ(fonts.CreateFontObject(made, font, &dc, 100), 1);
  return made.TextExtent(text).cx;
}

TEST(TextInBox, FittedTextKeepsItsSpacingAndSitsByAlignment) {
  CDrawObj obj;
  const auto font = Arial();
  const std::u16string_view text = u"HIH";
  const int w = NaturalWidth(obj, text, font);
  ASSERT_GT(w, 20);
  // The box is 40 pixels longer than the text, so fit mode 3 should put the ink 0, 20 and 40
  // pixels from the box start for alignments 1, 2 and 3.
  const int length = w + 40;
  const platform::Rect box{50, 100, 50 + length, 160};
  const InkBox left = InkOf(DrawBox(obj, text, font, box, 3, 1), kWhite);
  const InkBox centre = InkOf(DrawBox(obj, text, font, box, 3, 2), kWhite);
  const InkBox right = InkOf(DrawBox(obj, text, font, box, 3, 3), kWhite);
  ASSERT_FALSE(left.empty);
  EXPECT_EQ(centre.left - left.left, 20);
  EXPECT_EQ(right.left - left.left, 40);
  EXPECT_EQ(centre.right - centre.left, left.right - left.left);  // natural spacing kept
  // Alignment 0 spreads the text over the box like justification.
  const InkBox spread = InkOf(DrawBox(obj, text, font, box, 3, 0), kWhite);
  // With alignment 0 the ink must widen by more than 30 of the 40 spare pixels, which kept spacing
  // cannot give.
  EXPECT_GT(spread.right - spread.left, left.right - left.left + 30);
}

TEST(TextInBox, EveryFitModeFillsTheBox) {
  CDrawObj obj;
  const auto font = Arial();
  const std::u16string_view text = u"HIIH";
  const int w = NaturalWidth(obj, text, font);
  struct {
    int fit;
    int length;  // box length
  } cases[] = {{0, w + 120}, {0, w / 2}, {3, w / 2}, {3, w - 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fit " << c.fit << " length " << c.length);
    const platform::Rect box{20, 100, 20 + c.length, 180};
    const InkBox ink = InkOf(DrawBox(obj, text, font, box, c.fit, 0), kWhite);
    ASSERT_FALSE(ink.empty);
    // "H" has side bearings of a few pixels at this size; the ink starts
    // at the box start and ends at its end within them.
    EXPECT_GE(ink.left, box.left);
    EXPECT_LE(ink.left, box.left + 4);
    EXPECT_LE(ink.right, box.right + 1);
    // The end may fall up to 6 pixels short or 1 pixel over, which allows for the right side
    // bearing and rounding.
    EXPECT_GE(ink.right, box.right - 6);
  }
  // Other fit modes write nothing.
  for (int fit : {1, 2, 4, -1}) {
    // Each of these fit values leaves the 280-pixel box blank.
    EXPECT_TRUE(InkOf(DrawBox(obj, text, font, {20, 100, 300, 180}, fit, 0), kWhite).empty) << fit;
  }
}

TEST(TextInBox, SqueezedTextFillsExactlyTheBox) {
  CDrawObj obj;
  const auto font = Arial();
  const std::u16string_view text = u"HHHHHH";
  const int w = NaturalWidth(obj, text, font);
  // For example, text 180 pixels wide gets a 120-pixel box.
  const int length = w * 2 / 3;
  const platform::Rect box{10, 100, 10 + length, 180};
  const InkBox squeezed = InkOf(DrawBox(obj, text, font, box, 3, 2), kWhite);
  ASSERT_FALSE(squeezed.empty);
  EXPECT_GE(squeezed.left, box.left);
  EXPECT_LE(squeezed.right, box.right + 1);
  EXPECT_GE(squeezed.right - squeezed.left, length - 8);
  // Narrower glyphs, not overlapping ones: the ink is as high as before.
  const InkBox natural = InkOf(DrawBox(obj, text, font, {10, 100, 10 + w + 10, 180}, 3, 1), kWhite);
  EXPECT_EQ(squeezed.bottom - squeezed.top, natural.bottom - natural.top);
}

TEST(TextInBox, TurnedTextReadsAlongTheBox) {
  const auto base = Arial();
  for (int rotation = 0; rotation < 4; ++rotation) {
    SCOPED_TRACE(rotation);
    CDrawObj obj;
    obj.m_rotation = rotation;
    auto font = base;
    // Escapement and orientation are in tenths of a degree, so each quarter turn of m_rotation
    // adds 900.
    font.escapement = font.orientation = rotation * 900;
    const bool sideways = rotation % 2 == 1;
    const platform::Rect box =
        sideways ? platform::Rect{100, 60, 160, 340} : platform::Rect{60, 100, 340, 160};
    const InkBox ink = InkOf(DrawBox(obj, u"HIIH", font, box, 0, 0), kWhite);
    ASSERT_FALSE(ink.empty);
    EXPECT_GE(ink.left, box.left - 1);
    EXPECT_GE(ink.top, box.top - 1);
    EXPECT_LE(ink.right, box.right + 1);
    EXPECT_LE(ink.bottom, box.bottom + 1);
    // Justified: the ink spans the box length in reading direction.
    const int span = sideways ? ink.bottom - ink.top : ink.right - ink.left;
    EXPECT_GE(span, 280 - 10);
  }
}

TEST(TextInBox, MirroredTextIsTheTurnedOverText) {
  const auto base = Arial();
  for (int rotation = 0; rotation < 4; ++rotation) {
    for (int mirror : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "rotation " << rotation << " mirror " << mirror);
      CDrawObj plain, mirrored;
      plain.m_rotation = mirrored.m_rotation = rotation;
      // The mirror value sits from bit 4 of m_style up: 1 gives 0x10 and 2 gives 0x20.
      mirrored.m_style = mirror << 4;
      auto font = base;
      font.escapement = rotation * 900;
      const platform::Rect box{40, 40, 340, 340};
      Bitmap32 a = DrawBox(plain, u"R中F", font, box, 0, 0);
      Bitmap32 b = DrawBox(mirrored, u"R中F", font, box, 0, 0);
      const bool sideways = rotation % 2 == 1;
      // The flip axis swaps for sideways turns, so mirror 1 flips left to right on the page only
      // when the text is upright or upside down.
      const bool horizontal = mirror == 1 ? !sideways : sideways;
      int differing = 0;
      for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
          // For example, in the box from 40 to 340, column 40 of one canvas pairs with column 339
          // of the other.
          const int fx = horizontal ? box.left + box.right - 1 - x : x;
          const int fy = horizontal ? y : box.top + box.bottom - 1 - y;
          // Only ink versus white is compared, so differences in edge colour between the two
          // drawings do not count.
          if ((a.GetPixel(x, y) == kWhite) != (b.GetPixel(fx, fy) == kWhite)) ++differing;
        }
      }
      EXPECT_EQ(differing, 0);
      // This rules out two blank canvases passing the pixel comparison.
      EXPECT_FALSE(InkOf(b, kWhite).empty);
    }
  }
}

TEST(TextInBox, MirroredTextLeavesTheBackgroundUnlessOpaque) {
  CDrawObj obj;
  obj.m_style = 0x10;
  Bitmap32 canvas(200, 100);
  // With a blue canvas and a white background colour, pixel (11, 11) shows whether the box
  // background was painted; the text is not expected to reach that corner.
  canvas.Fill(Rgb(0, 0, 255));
  {
    DeviceContext dc(canvas);
    dc.SetBkColor(kWhite);
    obj.DrawTextInBox(nullptr, dc, u"A", Arial(1200), {10, 10, 190, 90}, 0, 0);
    dc.Flush();
  }
  EXPECT_EQ(canvas.GetPixel(11, 11), Rgb(0, 0, 255));  // white was transparent
  // The opaque style bit is the only change between the two drawings.
  obj.m_style |= CDrawObj::kStyleOpaque;
  {
    DeviceContext dc(canvas);
    dc.SetBkColor(kWhite);
    obj.DrawTextInBox(nullptr, dc, u"A", Arial(1200), {10, 10, 190, 90}, 0, 0);
    dc.Flush();
  }
  EXPECT_EQ(canvas.GetPixel(11, 11), kWhite);
}

TEST(TextInBox, ChineseTextRendersOnOneBitOutput) {
  CDrawObj obj;
  platform::MonoBitmap bits(300, 80);
  {
    // A one-bit bitmap at 203 dots per inch in each direction.
    DeviceContext dc(bits, 203, 203);
    platform::LogFont font = Arial(1800);
    font.faceName = u"宋体";
    obj.DrawTextInBox(nullptr, dc, u"中文标签", font, {0, 0, 300, 80}, 3, 2);
    dc.Flush();
  }
  const InkBox ink = InkOf(bits);
  ASSERT_FALSE(ink.empty);
  // Fit 3 with alignment 2 must leave more than a third of the 300 dots inked.
  EXPECT_GT(ink.right - ink.left, 100);
}

TEST(TextMeasure, ExtentsInDotsAndHundredthsOfAMillimetre) {
  kvztest::ObjectHost host;
  host.doc.m_pageFormat.m_dpix = host.doc.m_pageFormat.m_dpiy = 300;
  CDrawObj& obj = host.Add(std::make_unique<CDrawObj>());
  // An installed face under the name the catalogue lists it by.
  auto font = Arial(1000);
  // The face is named as the platform resolves Arial, so the lookup by name finds it.
  font.faceName =
      platform::Font::Create(platform::LogFont{.height = -12, .faceName = u"Arial"}).ResolvedFamily();
  const LabelSize dots = obj.MeasureTextExtent(u"ABC", font, 0);
  ASSERT_GT(dots.cx, 0);
  // 10 points at 300 dots per inch: a line of about 41.7 dots plus leading.
  EXPECT_NEAR(dots.cy, 46, 4);
  const LabelSize mm = obj.MeasureText(u"ABC", font, 0);
  // The dot extent is scaled by 25402/3000; for example, 120 dots give 1016.
  EXPECT_EQ(mm.cx, platform::MulDiv(dots.cx, 25402, 3000));
  EXPECT_EQ(mm.cy, platform::MulDiv(dots.cy, 25402, 3000));
  // Extra spacing of 1 mm per character, for a face of the catalogue.
  const LabelSize spaced = obj.MeasureTextExtent(u"ABC", font, 100);
  // The 100 hundredths of a millimetre are converted to dots once and added once for each of the
  // three characters.
  EXPECT_EQ(spaced.cx, dots.cx + 3 * platform::MulDiv(100, 3000, 25402));
  const auto unknown = [] {
    platform::LogFont f = Arial(1000);
    f.faceName = u"No Such Face 123";
    return f;
  }();
  const LabelSize plain = obj.MeasureTextExtent(u"ABC", unknown, 0);
  EXPECT_EQ(obj.MeasureTextExtent(u"ABC", unknown, 100), plain);  // not in the catalogue: no spacing
}

TEST(MarkerGlyphs, TransparentPixelsLeaveTheTarget) {
  const Bitmap32& strip = MarkerGlyphStrip();
  // The strip holds glyphs 16 pixels wide, so glyph 2 starts at column 32.
  EXPECT_EQ(strip.width(), 176);
  EXPECT_EQ(strip.height(), 15);
  // The top-left pixel of the strip is taken as the transparent key colour.
  const platform::ColorRef key = strip.GetPixel(0, 0);
  Bitmap32 canvas(40, 40);
  canvas.Fill(Rgb(10, 200, 30));
  {
    DeviceContext dc(canvas);
    // Glyph 2 is drawn with its top-left corner at (5, 6), so strip pixel (32 + x, y) lands on
    // canvas pixel (5 + x, 6 + y).
    DrawMarkerGlyph(dc, 5, 6, 2);
    dc.Flush();
  }
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 16; ++x) {
      const platform::ColorRef glyph = strip.GetPixel(32 + x, y);
      EXPECT_EQ(canvas.GetPixel(5 + x, 6 + y), glyph == key ? Rgb(10, 200, 30) : glyph) << x << "," << y;
    }
  }
  // The column just left of the glyph keeps the fill, so nothing is drawn outside the glyph cell.
  EXPECT_EQ(canvas.GetPixel(4, 6), Rgb(10, 200, 30));
}

}  // namespace
