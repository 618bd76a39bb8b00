#include "engine/view/view_info.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/base/muldiv.h"

namespace {

using platform::Rect;
using platform::Rgb;

constexpr platform::ColorRef kWhite = Rgb(255, 255, 255);
constexpr platform::ColorRef kFace = Rgb(255, 255, 200);

class FakeLayer : public CViewLayer {
 public:
  ViewLabelFace face;
  int draws = 0;
  int highlight = -1;
  ViewLabelFace LabelFace() const override { return face; }
  void Draw(platform::DeviceContext& dc, CMVViewInfo& view, int h) override {
    ++draws;
    highlight = h;
    // One object: a black 10 x 10 mm square at (10 mm, 10 mm).
    Rect r{1000, 1000, 2000, 2000};
    view.ModelToDevice(r, false);
    dc.FillSolidRect(r, Rgb(0, 0, 0));
  }
};

ViewLabelFace Label(int w, int h) {
  ViewLabelFace f;
  f.width = w;
  f.height = h;
  f.corner = 0;
  f.faceColor = kFace;
  return f;
}

TEST(ViewTransformTest, ScalesAndFits) {
  CMVViewInfo view;
  EXPECT_EQ(view.zoom, 200);
  EXPECT_EQ(view.originX, 14);
  int w = 1000, h = 1000;
  view.ScaleSize(w, h);
  EXPECT_EQ(w, 76);
  EXPECT_EQ(h, 76);
  FakeLayer layer;
  layer.face = Label(10000, 7000);
  view.layer = &layer;
  view.ZoomToFit(200, 100);
  EXPECT_EQ(view.zoom, 37);
  EXPECT_EQ(view.originX, 30);
  EXPECT_EQ(view.originY, 1);
  // A quarter turn swaps the label's sides; a negative sum never does.
  layer.face.rotation = 1;
  view.ZoomToFit(100, 200);
  EXPECT_EQ(view.zoom, 37);
  EXPECT_EQ(view.originX, 1);
  EXPECT_EQ(view.originY, 30);
  layer.face.rotation = -1;
  int rw = 0, rh = 0;
  layer.face.GetRotatedSize(rw, rh);
  EXPECT_EQ(rw, 10000);
  // A label without size gets a defined zoom.
  layer.face = Label(0, 0);
  view.ZoomToFit(200, 100);
  EXPECT_EQ(view.zoom, 100);
  layer.face = Label(10000, 0);
  view.ZoomToFit(200, 100);
  EXPECT_EQ(view.zoom, 52);
  // A side near the int range does not overflow: the other side limits
  // the zoom as before, and the label lies inside the width.
  layer.face = Label(10000, 7000);
  view.ZoomToFit(INT_MAX, 100);
  EXPECT_EQ(view.zoom, 37);
  EXPECT_EQ(view.originY, 1);
  EXPECT_GT(view.originX, INT_MAX / 4);
  view.ZoomToFit(INT_MAX, INT_MAX);
  EXPECT_GT(view.zoom, 100);
  EXPECT_GE(view.originX, 0);
  EXPECT_GE(view.originY, 0);
}

class FakeScroller : public CViewScroller {
 public:
  platform::Point pos{5, 7};
  Rect invalid;
  platform::Point ScrollPosition() const override { return pos; }
  void InvalidateRect(const Rect& r) override { invalid = r; }
};

TEST(ViewTransformTest, ModelToDeviceNormalisesAndScrolls) {
  CMVViewInfo view;
  view.zoom = 100;
  view.originX = 10;
  view.originY = 20;
  Rect r{2540, 2540, 0, 0};  // reversed
  view.ModelToDevice(r, true);
  EXPECT_EQ(r, (Rect{10, 20, 10 + 96, 20 + 96}));
  FakeScroller scroller;
  view.scrollView = &scroller;
  r = {0, 0, 2540, 2540};
  view.ModelToDevice(r, true);
  EXPECT_EQ(r, (Rect{5, 13, 101, 109}));
  r = {0, 0, 2540, 2540};
  view.ModelToDevice(r, false);
  EXPECT_EQ(r.left, 10);
  view.InvalidateObject({0, 0, 2540, 2540}, false);
  EXPECT_EQ(scroller.invalid, (Rect{-3, 5, 109, 117}));
  view.InvalidateObject({0, 0, 2540, 2540}, true);
  EXPECT_EQ(scroller.invalid, (Rect{-11, -3, 117, 125}));
}

TEST(ViewPaintTest, WithoutALayerNothingIsPainted) {
  CMVViewInfo view;
  platform::Bitmap32 bmp(10, 10);
  bmp.Fill(kWhite);
  platform::DeviceContext dc(bmp);
  EXPECT_FALSE(view.Draw(dc, 0, 0, {0, 0, 10, 10}));
  EXPECT_EQ(bmp.GetPixel(5, 5), kWhite);
  EXPECT_EQ(view.RenderToBitmap(10, 10, 0, 0), nullptr);
}

TEST(ViewPaintTest, RendersTheLabelFaceWhereTheTransformPutsIt) {
  FakeLayer layer;
  layer.face = Label(5000, 3000);
  CMVViewInfo view;
  view.layer = &layer;
  view.zoom = 100;  // the label takes 189 x 113 pixels at (14, 14)
  Rect face{0, 0, 5000, 3000};
  view.ModelToDevice(face, false);
  platform::UniqueBitmap bmp(view.RenderToBitmap(300, 200, 0, 1));
  ASSERT_TRUE(bmp);
  const platform::Bitmap32& px = *bmp->color();
  EXPECT_EQ(px.width(), 300);
  EXPECT_EQ(layer.highlight, 1);
  EXPECT_EQ(px.GetPixel(face.left - 1, face.top + 10), kWhite);    // background
  EXPECT_EQ(px.GetPixel(face.left, face.top + 10), Rgb(0, 0, 0));  // black outline
  EXPECT_EQ(px.GetPixel(face.right - 1, face.bottom - 1), Rgb(0, 0, 0));
  EXPECT_EQ(px.GetPixel(face.right, face.bottom), kWhite);
  EXPECT_EQ(px.GetPixel(face.right - 3, face.bottom - 3), kFace);
  Rect obj{1000, 1000, 2000, 2000};
  view.ModelToDevice(obj, false);
  EXPECT_EQ(px.GetPixel(obj.left + 1, obj.top + 1), Rgb(0, 0, 0));
  // Size to the label, workspace background, grey outline.
  platform::UniqueBitmap sized(view.RenderToBitmap(0, 0, kViewSizeToLabel | kViewOutlineOnly, 0));
  EXPECT_EQ(sized->width(), face.Width());
  EXPECT_EQ(sized->height(), face.Height());
  EXPECT_EQ(sized->color()->GetPixel(0, 5), 0xACACACu);
  EXPECT_EQ(view.originX, face.left);  // the origin is restored
  platform::UniqueBitmap workspace(view.RenderToBitmap(300, 200, kViewWorkspaceBackground, 0));
  EXPECT_EQ(workspace->color()->GetPixel(0, 0), EngineViewSettings().workspaceColor);
}

TEST(ViewPaintTest, CornersAndHoles) {
  struct Case {
    int corner, hole, holesize;
    bool cornerPainted;  // the label's corner pixel is inked
    bool holeShown;      // the centre shows the workspace colour
  } cases[] =
      {
          {0, 0, 0, true, false},    {1, 0, 0, false, false},  {2, 0, 0, false, false},
          {0, 1, 1000, true, true},  {0, 2, 1000, true, true}, {0, 1, 0, true, false},
          {0, 2, 4000, true, false},                           // as wide as the label: no hole
          {0, 3, 1000, true, false}, {7, 0, 0, false, false},  // unknown corner: nothing drawn
      };
  for (const Case& c : cases) {
    FakeLayer layer;
    layer.face = Label(4000, 6000);
    layer.face.corner = c.corner;
    layer.face.hole = c.hole;
    layer.face.holesize = c.holesize;
    CMVViewInfo view;
    view.layer = &layer;
    view.ZoomToFit(200, 300);
    Rect face{0, 0, 4000, 6000};
    view.ModelToDevice(face, false);
    platform::UniqueBitmap bmp(view.RenderToBitmap(200, 300, 0, 0));
    const platform::Bitmap32& px = *bmp->color();
    SCOPED_TRACE(testing::Message() << "corner " << c.corner << " hole " << c.hole << " size " << c.holesize);
    EXPECT_EQ(px.GetPixel(face.left, face.top) != kWhite, c.cornerPainted);
    int cx = (face.left + face.right) / 2, cy = (face.top + face.bottom) / 2;
    EXPECT_EQ(px.GetPixel(cx, cy) == EngineViewSettings().workspaceColor, c.holeShown);
  }
}

// Where ruler tick pixels start: the y of the first ink pixel in column x of
// the top ruler, or -1.
int TickStart(const platform::Bitmap32& px, int x, int rulerSize) {
  for (int y = 0; y < rulerSize; ++y)
    if (px.GetPixel(x, y) == Rgb(0, 0, 0)) return y;
  return -1;
}

TEST(ViewPaintTest, RulerTicksFollowTheZoom) {
  struct Case {
    int zoom;
    int k;       // tick number
    int step;    // model units per tick
    int startY;  // 0 labelled, 6 long, 10 short
  } cases[] = {
      {100, 10, 200, 0}, {100, 5, 200, 6},  {100, 1, 200, 10}, {100, 20, 200, 0},
      {55, 4, 500, 0},   {55, 2, 500, 6},   {55, 1, 500, 10},  {49, 10, 1000, 0},
      {49, 5, 1000, 6},  {49, 3, 1000, 10}, {200, 10, 100, 0}, {200, 5, 100, 6},
  };
  for (const Case& c : cases) {
    FakeLayer layer;
    layer.face = Label(10000, 10000);
    CMVViewInfo view;
    view.layer = &layer;
    view.zoom = c.zoom;
    platform::Bitmap32 bmp(600, 100);
    bmp.Fill(kWhite);
    {
      platform::DeviceContext dc(bmp);
      view.DrawRulers(dc, 0, 0, {0, 0, 600, 100});
    }
    int x = view.originX + platform::MulDiv(c.k * c.step * 96, c.zoom, 254020);
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " tick " << c.k);
    EXPECT_EQ(TickStart(bmp, x, 14), c.startY);
    EXPECT_EQ(bmp.GetPixel(x, 14), kWhite);  // ticks end at the ruler's edge
  }
}

TEST(ViewPaintTest, DrawPaintsWorkspaceFaceObjectsAndRulers) {
  FakeLayer layer;
  layer.face = Label(3000, 2000);
  CMVViewInfo view;
  view.layer = &layer;
  view.zoom = 100;
  platform::Bitmap32 bmp(300, 200);
  {
    platform::DeviceContext dc(bmp);
    EXPECT_TRUE(view.Draw(dc, 0, 0, {0, 0, 300, 200}));
  }
  EXPECT_EQ(layer.draws, 1);
  EXPECT_EQ(bmp.GetPixel(299, 199), EngineViewSettings().workspaceColor);
  EXPECT_EQ(bmp.GetPixel(20, 20), kFace);
  EXPECT_EQ(bmp.GetPixel(13, 100), Rgb(0, 0, 0));  // inner edge of the left ruler
  EXPECT_EQ(bmp.GetPixel(5, 100), kWhite);
}

}  // namespace

namespace {

TEST(ViewPaintTest, RulerCornerShowsTheLabelOrientation) {
  std::vector<std::string> corners;
  for (int rotation : {0, 1, 2, 3, -1}) {
    FakeLayer layer;
    layer.face = Label(3000, 2000);
    layer.face.rotation = rotation;
    CMVViewInfo view;
    view.layer = &layer;
    view.zoom = 100;
    platform::Bitmap32 bmp(100, 100);
    {
      platform::DeviceContext dc(bmp);
      view.DrawRulers(dc, 0, 0, {0, 0, 100, 100});
    }
    std::string box;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x) box += bmp.GetPixel(x, y) == kWhite ? '.' : '#';
    corners.push_back(box);
  }
  // Four different frames; a negative turn leaves the box white.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(corners[i], corners[j]) << i << " " << j;
  EXPECT_EQ(corners[4], std::string(169, '.'));
}

}  // namespace
