// Hit tests through the view, selection marks and screen drawing of the
// shape, group and RFID objects.
#include <gtest/gtest.h>

#include "engine/data/variable.h"
#include "engine/objects/draw_group.h"
#include "engine/objects/draw_rect.h"
#include "engine/objects/draw_rfid.h"
#include "engine/view/view_info.h"
#include "platform/gdi/device_context.h"
#include "tests/engine/data/variable_test_support.h"
#include "tests/engine/objects/object_test_support.h"

namespace {

using platform::Bitmap32;
using platform::Rgb;

// The tests draw objects onto white 32-bit canvases through a DeviceContext and then count or
// sample pixels to check what was drawn. MakeView gives a view at origin 0 and zoom 100, where
// 2540 units are 96 screen pixels, and hit tests and handle sizes go through the same view.
// CountColour counts the pixels that exactly match one colour over the whole canvas. Each
// DeviceContext sits in its own braces, so it is gone before the canvas is read. One test puts
// objects into an ObjectHost and switches in a FakeProcessor with ScopedServices, so the printer
// capabilities it reports change how shapes are drawn.
constexpr platform::ColorRef kWhite = Rgb(255, 255, 255);

CMVViewInfo MakeView() {
  CMVViewInfo view;
  view.originX = view.originY = 0;
  view.zoom = 100;
  return view;
}

int CountColour(const Bitmap32& bits, platform::ColorRef colour) {
  int n = 0;
  for (int y = 0; y < bits.height(); ++y) {
    for (int x = 0; x < bits.width(); ++x) n += bits.GetPixel(x, y) == colour ? 1 : 0;
  }
  return n;
}

TEST(ObjectHits, HandlesOrBodyThroughTheView) {
  const CMVViewInfo view = MakeView();
  CDrawObj obj;
  obj.m_rect = {1000, 1000, 5000, 3000};
  // Three screen pixels at 96 dots per inch and 100 percent.
  EXPECT_EQ(obj.GetHandleRect(1, &view), (LabelRect{997 - 79, 997 - 79, 997 + 79, 997 + 79}));
  // With handles on, a point in the body is reported as 0, meaning no handle; without handles, 1
  // means the body was hit.
  EXPECT_EQ(obj.HitTest({3000, 2000}, &view, true), 0);
  EXPECT_EQ(obj.HitTest({3000, 2000}, &view, false), 1);
  // The top-left corner is handle 1.
  EXPECT_EQ(obj.HitTest({1000, 1000}, &view, true), 1);
  // 5040 is 40 units right of the right edge, within the 79-unit half size of a handle, and y 2000
  // is the middle of the side, so handle 4.
  EXPECT_EQ(obj.HitTest({5040, 2000}, &view, true), 4);
  // Three units below the bottom edge at its middle hits handle 6; the cursor table below follows
  // the same clockwise order from the top-left.
  EXPECT_EQ(obj.HitTest({3000, 3003}, &view, true), 6);
  const int cursors[] = {kCursorSizeNWSE, kCursorSizeNS, kCursorSizeNESW, kCursorSizeWE,
                         kCursorSizeNWSE, kCursorSizeNS, kCursorSizeNESW, kCursorSizeWE};
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(obj.GetHandleCursor(n), cursors[n - 1]) << n;
  // Handle 0 gives the same cursor as handle 1.
  EXPECT_EQ(obj.GetHandleCursor(0), kCursorSizeNWSE);
}

TEST(ObjectMarks, TrackersAndFocusFrames) {
  const CMVViewInfo view = MakeView();
  CDrawObj obj;
  obj.m_rect = {2540, 2540, 12700, 7620};  // (96, 96) to (480, 288) on screen
  Bitmap32 canvas(600, 400);
  canvas.Fill(kWhite);
  {
    platform::DeviceContext dc(canvas);
    // State 1 draws no tracker at all.
    obj.DrawTracker(&view, dc, 1);
  }
  EXPECT_EQ(CountColour(canvas, kWhite), 600 * 400);  // no handles, no marker
  {
    platform::DeviceContext dc(canvas);
    obj.DrawTracker(&view, dc, 3);
  }
  EXPECT_EQ(CountColour(canvas, Rgb(0, 0, 255)), 8 * 36);  // eight blue 6 x 6 squares
  canvas.Fill(kWhite);
  {
    platform::DeviceContext dc(canvas);
    obj.DrawTracker(&view, dc, 2);
  }
  EXPECT_EQ(CountColour(canvas, Rgb(0, 0, 0)), 8 * 49);  // eight inverted 7 x 7 squares
  // The corner of the box on screen, (96, 96), lies inside one of the inverted squares.
  EXPECT_EQ(canvas.GetPixel(96, 96), Rgb(0, 0, 0));

  canvas.Fill(kWhite);
  {
    platform::DeviceContext dc(canvas);
    obj.DrawFocusRect(&view, dc, 3);
  }
  // The focus frame is drawn in orange along the outline only: the point (288, 200) inside the box
  // stays white.
  EXPECT_GT(CountColour(canvas, Rgb(0xFF, 0x80, 0)), 0);
  EXPECT_EQ(canvas.GetPixel(288, 200), kWhite);

  // The outlined tracker: red for printed objects, grey for the others.
  for (bool printed : {true, false}) {
    CDrawRfid rfid({2540, 2540, 12700, 7620});
    // kStyleNotPrinted alone chooses between the red and the grey outline; each run also checks
    // that the other colour is absent.
    rfid.m_style = printed ? 0 : CDrawObj::kStyleNotPrinted;
    canvas.Fill(kWhite);
    {
      platform::DeviceContext dc(canvas);
      rfid.DrawTracker(&view, dc, 2);
    }
    EXPECT_GT(CountColour(canvas, printed ? Rgb(255, 0, 0) : Rgb(0xA0, 0xA0, 0xA0)), 100) << printed;
    EXPECT_EQ(CountColour(canvas, printed ? Rgb(0xA0, 0xA0, 0xA0) : Rgb(255, 0, 0)), 0) << printed;
  }
}

TEST(ShapeScreen, ColoursAndShapesFollowTheStyleAndThePrinter) {
  kvztest::ObjectHost host;
  const CMVViewInfo view = MakeView();
  CDrawRect& rect = host.Add(std::make_unique<CDrawRect>(LabelRect{2540, 2540, 12700, 7620}));
  rect.m_shape = CDrawRect::kShapeEllipse;
  rect.m_lineColor = Rgb(255, 0, 0);
  rect.m_fill = 1;
  rect.m_fillColor = Rgb(0, 255, 0);
  auto draw = [&] {
    Bitmap32 canvas(600, 400);
    canvas.Fill(kWhite);
    platform::DeviceContext dc(canvas);
    rect.Draw(dc, &view);
    dc.Flush();
    return canvas;
  };
  // Neither colour shown nor a colour printer: a black rectangle, not filled.
  Bitmap32 plain = draw();
  // With no colour shown and no colour printer the ellipse is drawn as a rectangle, so its black
  // outline covers the box corner at (96, 96).
  EXPECT_EQ(plain.GetPixel(96, 96), Rgb(0, 0, 0));
  EXPECT_EQ(plain.GetPixel(288, 192), kWhite);
  EXPECT_EQ(CountColour(plain, Rgb(255, 0, 0)), 0);
  // Colour shown: the ellipse in its colours.
  rect.m_style = CDrawObj::kStyleShowColor;
  Bitmap32 shown = draw();
  // As a real ellipse the outline leaves the corner, so (97, 97) stays white.
  EXPECT_EQ(shown.GetPixel(97, 97), kWhite);
  EXPECT_EQ(shown.GetPixel(288, 192), Rgb(0, 255, 0));
  EXPECT_GT(CountColour(shown, Rgb(255, 0, 0)), 0);
  // A colour printer that draws no ellipses: colours, but a rectangle.
  rect.m_style = 0;
  kvztest::FakeProcessor processor;
  processor.answers[kCapColour] = 1;
  // The fake processor stays in place until the end of the test, so the group drawn below also
  // draws in colour.
  const kvztest::ScopedServices services(host.doc, {&processor, nullptr, nullptr});
  Bitmap32 printer = draw();
  // (96, 150) lies on the left edge of the box, so the red outline is drawn there even with no
  // colour style.
  EXPECT_EQ(printer.GetPixel(96, 150), Rgb(255, 0, 0));
  EXPECT_EQ(printer.GetPixel(288, 192), Rgb(0, 255, 0));

  // A group draws its children.
  CDrawGroup group;
  group.m_children.push_back(rect.Clone());
  // The clone gets the host's layer as Add would give it, so the child draws like the original.
  group.m_children.back()->m_layer = host.layer;
  Bitmap32 canvas(600, 400);
  canvas.Fill(kWhite);
  {
    platform::DeviceContext dc(canvas);
    group.Draw(dc, &view);
  }
  EXPECT_EQ(canvas.GetPixel(288, 192), Rgb(0, 255, 0));
}

TEST(RfidScreen, ValueInALightYellowBox) {
  kvztest::FakeVariableServices services;
  kvztest::ObjectHost host;
  const CMVViewInfo view = MakeView();
  // The box is a single unit at (96, 96) on screen, yet more than 50 pixels of the yellow box
  // appear, so the drawn box does not follow this tiny rectangle.
  CDrawRfid& rfid = host.Add(std::make_unique<CDrawRfid>(LabelRect{2540, 2540, 2541, 2541}));
  CVariable& value = host.AddVariable(CVariable::kConstant, u"E200");
  rfid.LinkVariable(&value);
  rfid.ReloadContent();
  Bitmap32 canvas(400, 200);
  canvas.Fill(kWhite);
  {
    platform::DeviceContext dc(canvas);
    rfid.Draw(dc, &view);
  }
  EXPECT_GT(CountColour(canvas, 0xC4FFFF), 50);
  EXPECT_GT(CountColour(canvas, 0x008000), 20);
  const kvztest::InkBox ink = kvztest::InkOf(canvas, kWhite);
  // All ink starts at or beyond the box's screen corner, with one pixel to spare.
  EXPECT_GE(ink.left, 95);
  EXPECT_GE(ink.top, 95);
}

}  // namespace
