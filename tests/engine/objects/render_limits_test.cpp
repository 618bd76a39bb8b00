// The one size rule every object kind renders its bitmap by: a box with
// area, no side longer than the rasteriser takes, not too many pixels.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "engine/objects/draw_line.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/draw_picture.h"
#include "engine/objects/draw_rect.h"
#include "engine/core/label_units.h"
#include "platform/text/ustring.h"
#include "tests/engine/objects/object_test_support.h"
#include "tests/support/test_env.h"

namespace {

TEST(RenderLimits, TheRuleAtItsEdges) {
  const struct {
    long long w, h;
    bool renderable;
  } cases[] = {
      {1, 1, true},      {0, 5, false},     {5, 0, false},      {-3, 4, false},      {32767, 2048, true},
      {32768, 1, false}, {1, 32768, false}, {8192, 8192, true}, {8193, 8192, false}, {3000000000LL, 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRenderableSize(c.w, c.h), c.renderable) << c.w << " x " << c.h;

  // Box sides are taken in 64 bits: a box across the whole int range is
  // refused, not wrapped into a small positive size.
  int w = -1, h = -1;
  EXPECT_FALSE(RenderableBoxSize(LabelRect{INT_MIN, 0, INT_MAX, 1}, w, h));
  EXPECT_FALSE(RenderableBoxSize(LabelRect{10, 0, 0, 10}, w, h));  // reversed
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  ASSERT_TRUE(RenderableBoxSize(platform::Rect{-10, -20, 30, 40}, w, h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 60);
}

// Lines, rectangles and pictures at 600 dpi in a box long in one direction:
// every kind renders a box within the longest side and none renders a box
// past it (pictures once had no side limit of their own).
TEST(RenderLimits, EveryKindRefusesTheSameLongBox) {
  kvztest::ObjectHost host;
  host.doc.m_pageFormat.m_dpix = host.doc.m_pageFormat.m_dpiy = 600;
  const int withinDots = 30000, pastDots = 33000;
  for (const int dots : {withinDots, pastDots}) {
    const LabelRect box{0, 0, units::DotsToHimetric(dots, 600), 100};
    CDrawLine& line = host.Add(std::make_unique<CDrawLine>(box));
    CDrawRect& rect = host.Add(std::make_unique<CDrawRect>(box));
    CDrawPicture& picture = host.Add(std::make_unique<CDrawPicture>(box));
    picture.m_scaleMode = 2;
    picture.m_keep = 0;
    picture.m_file = platform::FromUtf8(kvztest::Fixture("images/rgb.bmp"));
    picture.ReloadContent();
    ASSERT_TRUE(picture.Bitmap().HasImage());
    for (CDrawObj* object :
         {static_cast<CDrawObj*>(&line), static_cast<CDrawObj*>(&rect), static_cast<CDrawObj*>(&picture)}) {
      const platform::UniqueBitmap bitmap = object->RenderBitmap(nullptr, 1);
      EXPECT_EQ(bitmap != nullptr, dots == withinDots) << object->m_kind << " at " << dots << " dots";
    }
  }
}

}  // namespace
