// Line and rectangle objects: XML, geometry, hit tests, copies, drawing and
// one-bit rendering.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/xml_helpers.h"
#include "engine/objects/draw_line.h"
#include "engine/objects/draw_rect.h"
#include "engine/objects/draw_text.h"
#include "engine/view/view_info.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/device_context.h"
#include "tests/engine/objects/object_test_support.h"

namespace {

using kvztest::InkOf;
using platform::Rgb;

// The tests cover line and rectangle objects: their XML, the band that a diagonal line covers, hit
// tests, rotation and handles, copies and comparison, screen and preview drawing, and one-bit
// rendering at printer resolution. SavedText saves an object under a scratch "drawobj" element and
// returns the text of only the first element written there. Load parses a string and hands its
// root to LoadXml. Render returns the one-bit bitmap that RenderBitmap makes, or an empty bitmap
// when it makes none or the result is not one-bit. Rendering tests place objects in an ObjectHost
// so they have a layer, and switch printer capabilities on with a FakeProcessor through
// ScopedServices.
std::string SavedText(const CDrawObj& obj) {
  pugi::xml_document out;
  obj.SaveXml(out.append_child("drawobj"));
  return XmlDocumentText(out.first_child().first_child(), false);
}

void Load(CDrawObj& obj, const char* xml) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml));
  obj.LoadXml(doc.document_element());
}

platform::MonoBitmap Render(CDrawObj& obj) {
  platform::UniqueBitmap handle = obj.RenderBitmap(nullptr, 1);
  // An empty bitmap lets a failed render show up as a size or ink mismatch instead of a crash.
  if (!handle || handle->mono() == nullptr) return {};
  return *handle->mono();
}

TEST(LineObject, BandOffsetsOfTheWorkedExamples) {
  struct {
    platform::Rect box;
    int width;
    platform::Point offsets;
  } cases[] = {
      {{0, 0, 300, 400}, 50, {20, 15}},
      {{0, 0, 1000, 30}, 30, {0, 15}},
      {{300, 400, 0, 0}, 50, {20, 15}},
      {{0, 0, 0, 0}, 50, {0, 0}},
  };
  // For the 300 x 400 box the diagonal is 500, and the expected offsets equal 25 * 400 / 500 = 20
  // and 25 * 300 / 500 = 15, half the width of 50 spread across the two axes. A reversed box gives
  // the same offsets, and an empty box gives none.
  for (const auto& c : cases) EXPECT_EQ(DiagonalBandOffsets(c.box, c.width), c.offsets);
  const auto band = DiagonalBand({0, 0, 300, 400}, 50, CDrawLine::kDiagonalDown);
  // The five points close the band: the two corners (0, 0) and (300, 400) shifted by (20, -15) on
  // one side and by (-20, 15) on the other, then the first point again.
  const platform::Point down[5] = {{20, -15}, {320, 385}, {280, 415}, {-20, 15}, {20, -15}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(band[i], down[i]) << i;
  const auto up = DiagonalBand({0, 0, 300, 400}, 50, CDrawLine::kDiagonalUp);
  // For the rising diagonal the same offsets apply to the corners (0, 400) and (300, 0): (0 - 20,
  // 400 - 15) and (300 - 20, 0 - 15).
  EXPECT_EQ(up[0], (platform::Point{-20, 385}));
  EXPECT_EQ(up[1], (platform::Point{280, -15}));

  CDrawLine line({0, 0, 1000, 30});
  line.m_way = CDrawLine::kHorizontal;
  EXPECT_EQ(line.GetRect(), (LabelRect{0, -15, 1000, 45}));
}

TEST(LineObject, XmlAttributesInOrderAndReadingRules) {
  CDrawLine line;
  Load(line,
       "<drawobj type='drawline' id='3' left='0' top='0' right='500' bottom='0'>"
       "<line way='5' linewidth='45' linecolor='255,0,0'/></drawobj>");
  EXPECT_EQ(line.m_kind, CDrawObj::kLine);
  EXPECT_EQ(line.m_way, 5);
  EXPECT_EQ(line.m_color, Rgb(255, 0, 0));
  // Saved attributes come in a fixed order: way, linewidth, linecolor.
  EXPECT_EQ(SavedText(line), "<line way=\"5\" linewidth=\"45\" linecolor=\"255,0,0\"/>");
  // A second load onto the same object shows which fields a partial element leaves alone.
  Load(line, "<drawobj><line linewidth='10'/></drawobj>");
  EXPECT_EQ(line.m_way, 5);               // missing way keeps the way
  EXPECT_EQ(line.m_color, Rgb(0, 0, 0));  // missing colour makes it black
  Load(line, "<drawobj/>");
  EXPECT_EQ(line.m_lineWidth, 10);  // no "line" element: nothing changes
}

TEST(LineObject, RotationHandlesAndCopies) {
  CDrawLine line({100, 100, 400, 500});
  line.m_way = CDrawLine::kDiagonalDown;
  line.Rotate(1, 0, 0, nullptr);
  // A quarter turn swaps a falling diagonal into a rising one, and three quarters swap it back.
  EXPECT_EQ(line.m_way, CDrawLine::kDiagonalUp);
  line.Rotate(3, 0, 0, nullptr);
  EXPECT_EQ(line.m_way, CDrawLine::kDiagonalDown);
  line.Rotate(2, 0, 0, nullptr);
  // A half turn keeps the diagonal's direction.
  EXPECT_EQ(line.m_way, CDrawLine::kDiagonalDown);
  line.Rotate(2, 0, 0, nullptr);
  // The turns so far add up to eight quarters about the origin, so the box is back where it
  // started.
  EXPECT_EQ(line.m_rect, (LabelRect{100, 100, 400, 500}));

  struct {
    int way;
    LabelPoint one, two;
  } handles[] = {{0, {250, 100}, {250, 500}},
                 {1, {100, 300}, {400, 300}},
                 {2, {100, 100}, {400, 500}},
                 {3, {400, 100}, {100, 500}}};
  for (const auto& h : handles) {
    line.m_way = h.way;
    EXPECT_EQ(line.GetHandlePoint(1, 0, 0), h.one) << h.way;
    EXPECT_EQ(line.GetHandlePoint(2, 0, 0), h.two) << h.way;
  }
  EXPECT_EQ(line.GetHandleCount(), 2);
  line.m_way = 0;
  EXPECT_EQ(line.GetHandleCursor(1), kCursorSizeNS);
  // Moving handle 1 of a way-0 line to (0, 0) leaves the box as it was.
  line.MoveHandleTo(1, 0, 0);
  EXPECT_EQ(line.m_rect, (LabelRect{100, 100, 400, 500}));
  EXPECT_EQ(line.GetValueVariation(), 0);

  line.m_reserved = 7;
  line.m_color = Rgb(1, 2, 3);
  // m_reserved and the colour are set first so the copy is shown to carry them.
  auto copy = line.Clone();
  EXPECT_EQ(copy->m_kind, CDrawObj::kLine);
  EXPECT_EQ(copy->IsEqual(line), 1);
  static_cast<CDrawLine&>(*copy).m_reserved = 8;
  // A change of m_reserved alone makes the copy differ, so IsEqual compares it.
  EXPECT_EQ(copy->IsEqual(line), 0);
}

// A job compares each kept object with its copy on every label: a copy
// equals its object both ways; a change of a shared or an own setting
// makes it differ; an object of another class never equals it, even with
// every shared setting (the kind included) the same.
TEST(ObjectComparison, CopiesEqualAndOtherClassesNever) {
  const LabelRect rect{100, 200, 900, 400};
  std::vector<std::unique_ptr<CDrawObj>> objects;
  objects.push_back(std::make_unique<CDrawLine>(rect));
  objects.push_back(std::make_unique<CDrawRect>(rect));
  objects.push_back(std::make_unique<CDrawText>(rect));
  struct Change {
    const char* what;
    std::function<void(CDrawObj&)> change;
  };
  const Change changes[] = {
      {"moved", [](CDrawObj& o) { o.m_rect.left += 10; }},
      {"turned", [](CDrawObj& o) { o.m_rotation = 1; }},
      {"caption", [](CDrawObj& o) { o.m_caption = u"other"; }},
      {"own setting",
       [](CDrawObj& o) {
         if (auto* line = dynamic_cast<CDrawLine*>(&o)) line->m_lineWidth += 10;
         if (auto* box = dynamic_cast<CDrawRect*>(&o)) box->m_fillColor = 0;
         if (auto* text = dynamic_cast<CDrawText*>(&o)) text->m_facename = u"Zebra Font A";
       }},
  };
  for (const auto& object : objects) {
    SCOPED_TRACE(object->m_kind);
    const std::unique_ptr<CDrawObj> copy = object->Clone();
    EXPECT_EQ(copy->IsEqual(*object), 1);
    // Equality is checked in both directions, as a job may compare either way round.
    EXPECT_EQ(object->IsEqual(*copy), 1);
    for (const Change& c : changes) {
      SCOPED_TRACE(c.what);
      const std::unique_ptr<CDrawObj> changed = object->Clone();
      c.change(*changed);
      EXPECT_EQ(changed->IsEqual(*object), 0);
      EXPECT_EQ(object->IsEqual(*changed), 0);
    }
    for (const auto& other : objects) {
      if (other == object) continue;
      const std::unique_ptr<CDrawObj> alike = other->Clone();
      // The qualified call runs the base CopyFrom without virtual dispatch, so only the shared
      // settings are copied into an object of another class.
      alike->CDrawObj::CopyFrom(*object);
      ASSERT_EQ(alike->m_kind, object->m_kind);
      EXPECT_EQ(alike->IsEqual(*object), 0);
      EXPECT_EQ(object->IsEqual(*alike), 0);
    }
  }
}

TEST(LineObject, HitTestFollowsTheBand) {
  CDrawLine diagonal({0, 0, 1000, 1000});
  diagonal.m_way = CDrawLine::kDiagonalDown;
  diagonal.m_lineWidth = 40;
  // A small box on the diagonal at the centre is a hit.
  EXPECT_TRUE(diagonal.Intersects({495, 495, 505, 505}));
  EXPECT_FALSE(diagonal.Intersects({800, 100, 810, 110}));  // inside the box, off the line
  diagonal.m_way = CDrawLine::kDiagonalUp;
  // The rising diagonal runs from (0, 1000) to (1000, 0) and passes (800, 200), so this box
  // touches it.
  EXPECT_TRUE(diagonal.Intersects({800, 190, 810, 200}));
  CDrawLine flat({0, 500, 1000, 500});
  flat.m_way = CDrawLine::kHorizontal;
  EXPECT_TRUE(flat.Intersects({400, 495, 410, 505}));
  // 100 units above or below the line is outside its band.
  EXPECT_FALSE(flat.Intersects({400, 600, 410, 610}));
}

TEST(LineObject, ScreenAndPreviewDrawingChooseThinLinesOrFills) {
  kvztest::ObjectHost host;
  CDrawLine& line = host.Add(std::make_unique<CDrawLine>(LabelRect{0, 0, 2540, 79}));
  line.m_way = CDrawLine::kHorizontal;
  line.m_color = Rgb(255, 0, 0);
  line.m_style = CDrawObj::kStyleShowColor;
  CMVViewInfo view;
  view.originX = view.originY = 0;
  view.zoom = 100;  // 79 units are 2.99 pixels: a 2-pixel pen line through the middle
  platform::Bitmap32 canvas(200, 40);
  canvas.Fill(Rgb(255, 255, 255));
  {
    platform::DeviceContext dc(canvas);
    line.Draw(dc, &view);
  }
  auto ink = InkOf(canvas, Rgb(255, 255, 255));
  ASSERT_FALSE(ink.empty);
  // The middle row of the ink is red because the style shows colour.
  EXPECT_EQ(canvas.GetPixel(50, (ink.top + ink.bottom) / 2), Rgb(255, 0, 0));
  // The ink is at most three pixels tall, as 79 units are just under three pixels.
  EXPECT_LE(ink.bottom - ink.top, 3);

  // Preview: below 1 mm a pen line, from 1 mm a filled box; printing fills.
  for (int width : {99, 100}) {
    for (bool preview : {true, false}) {
      // 99 and 100 units lie either side of 1 mm, so each width is drawn by a different path.
      line.m_lineWidth = width;
      platform::Bitmap32 page(300, 60);
      page.Fill(Rgb(255, 255, 255));
      {
        // The page context works at 96 dots per inch.
        platform::DeviceContext dc(page, 96, 96);
        line.DrawOutput(dc, nullptr, {10, 10}, preview);
      }
      auto out = InkOf(page, Rgb(255, 255, 255));
      ASSERT_FALSE(out.empty);
      // The output is placed at the given offset of 10, give or take one pixel.
      EXPECT_NEAR(out.left, 10, 1) << width << preview;
      // Without a colour printer the output is black.
      EXPECT_EQ(page.GetPixel(50, out.top), Rgb(0, 0, 0));
    }
  }
}

TEST(RectObject, XmlKindsAndFill) {
  struct {
    int shape, square;
    const char* written;
  } kinds[] = {
      {0, 0, "<rect type=\"rect\" linewidth=\"30\" linecolor=\"0,0,0\"/>"},
      {1, 0, "<rect type=\"roundrect\" roundness=\"200,200\" linewidth=\"30\" linecolor=\"0,0,0\"/>"},
      {2, 0, "<rect type=\"ellipse\" linewidth=\"30\" linecolor=\"0,0,0\"/>"},
      {0, 1, "<rect type=\"square\" linewidth=\"30\" linecolor=\"0,0,0\"/>"},
      {1, 1, "<rect type=\"roundsquare\" roundness=\"200,200\" linewidth=\"30\" linecolor=\"0,0,0\"/>"},
      {2, 1, "<rect type=\"circle\" linewidth=\"30\" linecolor=\"0,0,0\"/>"},
  };
  for (const auto& k : kinds) {
    CDrawRect rect;
    rect.m_shape = k.shape;
    rect.m_square = k.square;
    const std::string text = SavedText(rect);
    EXPECT_EQ(text, k.written);
    CDrawRect back;
    // Roundness is cleared first, so the 200 read back must come from the XML.
    back.m_roundness[0] = back.m_roundness[1] = 0;
    Load(back, ("<drawobj>" + text + "</drawobj>").c_str());
    EXPECT_EQ(back.m_shape, k.shape);
    EXPECT_EQ(back.m_square, k.square);
    EXPECT_EQ(back.m_roundness[0], k.shape == 1 ? 200 : 0);
  }
  CDrawRect rect;
  // The type is matched without regard to case.
  Load(rect, "<drawobj><rect type='RoundRect'/></drawobj>");
  EXPECT_EQ(rect.m_shape, 1);
  EXPECT_EQ(rect.m_roundness[0], 0);  // missing roundness reads 0, 0
  // An unknown type reads as a plain rectangle, not a square.
  Load(rect, "<drawobj><rect type='hexagon'/></drawobj>");
  EXPECT_EQ(rect.m_shape, 0);
  EXPECT_EQ(rect.m_square, 0);

  rect.m_fill = 1;
  rect.m_fillColor = Rgb(0, 128, 255);
  // Fill and fill colour are written only when the rectangle is filled.
  EXPECT_EQ(
      SavedText(rect),
      "<rect type=\"rect\" linewidth=\"30\" linecolor=\"0,0,0\" fill=\"solid\" fillcolor=\"0,128,255\"/>");
  // m_fillReserved is set to 9 so the next load shows that it resets it.
  rect.m_fillReserved = 9;
  Load(rect, "<drawobj><rect type='rect' fill='none'/></drawobj>");
  EXPECT_EQ(rect.m_fill, 0);
  EXPECT_EQ(rect.m_fillReserved, 0);
  EXPECT_EQ(rect.m_fillColor, Rgb(0, 128, 255));  // kept when not filled
  Load(rect, "<drawobj><rect type='rect' fill='SOLID'/></drawobj>");
  EXPECT_EQ(rect.m_fillColor, Rgb(0, 0, 0));  // filled without a colour: black
}

TEST(RectObject, ShiftKeepsTheSidesEqual) {
  struct {
    int handle, x, y;
    LabelRect result;
  } cases[] = {{5, 300, 200, {0, 0, 200, 200}},
               {4, 300, 0, {0, 0, 300, 100}},
               {1, -100, -50, {-50, -50, 100, 100}},
               {7, 50, 300, {-200, 0, 100, 300}},
               {3, 200, -100, {0, -100, 200, 100}}};
  for (const auto& c : cases) {
    CDrawRect rect({0, 0, 100, 100});
    rect.MoveHandleTo(c.handle, c.x, c.y, kKeyShift, nullptr);
    // Corner handles 1, 3, 5 and 7 give equal sides with the opposite corner held still; side
    // handle 4 changes only the width, even with Shift.
    EXPECT_EQ(rect.m_rect, c.result) << c.handle;
  }
  CDrawRect free({0, 0, 100, 100});
  // Without Shift the dragged corner goes exactly where it is moved.
  free.MoveHandleTo(5, 300, 200, 0, nullptr);
  EXPECT_EQ(free.m_rect, (LabelRect{0, 0, 300, 200}));
}

TEST(RectObject, HitTestOutlineOrArea) {
  for (int shape : {0, 1, 2}) {
    SCOPED_TRACE(shape);
    CDrawRect rect({0, 0, 1000, 600});
    rect.m_shape = shape;
    rect.m_lineWidth = 30;
    const LabelRect centre{500, 300, 501, 301};
    // Without a fill only the outline counts, so the centre is a miss for every shape.
    EXPECT_FALSE(rect.Intersects(centre));
    rect.m_fill = 1;
    EXPECT_TRUE(rect.Intersects(centre));
    rect.m_fill = 0;
    EXPECT_FALSE(rect.Intersects({2000, 2000, 2001, 2001}));
  }
  CDrawRect rect({0, 0, 1000, 600});
  EXPECT_TRUE(rect.Intersects({10, 300, 11, 301}));  // on the outline band
  rect.m_shape = 2;
  EXPECT_TRUE(rect.Intersects({10, 300, 11, 301}));
  EXPECT_FALSE(rect.Intersects({5, 5, 6, 6}));  // outside the ellipse's corner
  // A shape number outside 0 to 2 is hit nowhere, not even on its outline.
  rect.m_shape = 7;
  EXPECT_FALSE(rect.Intersects({10, 300, 11, 301}));
}

TEST(RectObject, PrinterWithoutColourOrShapes) {
  kvztest::ObjectHost host;
  host.doc.m_pageFormat.m_dpix = host.doc.m_pageFormat.m_dpiy = 254;  // 1 dot = 0.1 mm
  CDrawRect& rect = host.Add(std::make_unique<CDrawRect>(LabelRect{0, 0, 2000, 1000}));
  rect.m_fill = 1;
  rect.m_fillColor = Rgb(255, 0, 0);
  rect.m_lineWidth = 100;  // 10 dots
  // 2000 by 1000 units at 254 dots per inch, ten units to a dot, make 200 by 100 dots.
  platform::MonoBitmap bits = Render(rect);
  ASSERT_EQ(bits.width(), 200);
  ASSERT_EQ(bits.height(), 100);
  // Dot 2 lies inside the 10-dot outline.
  EXPECT_TRUE(bits.IsDark(2, 50));
  EXPECT_FALSE(bits.IsDark(100, 50));  // white inside: no colour printer
  EXPECT_TRUE(bits.IsDark(0, 0));      // an ellipse without capability 5 is a rectangle
  rect.m_shape = CDrawRect::kShapeEllipse;
  // Even as an ellipse the corner dot is ink, because the printer reports no round shapes.
  EXPECT_TRUE(Render(rect).IsDark(0, 0));

  kvztest::FakeProcessor processor;
  // Both colour and round shapes are switched on, so fill colour and ellipse take effect.
  processor.answers[kCapColour] = processor.answers[kCapRoundShapes] = 1;
  const kvztest::ScopedServices services(host.doc, {&processor, nullptr, nullptr});
  platform::MonoBitmap shaped = Render(rect);
  EXPECT_FALSE(shaped.IsDark(0, 0));    // the ellipse leaves the corner
  EXPECT_TRUE(shaped.IsDark(100, 50));  // red fill is ink
}

// Every shape at every quarter turn and mirror mode: the bitmap has the
// size of its printer-dot extent, and mirroring equals turning the
// unmirrored bitmap over.
TEST(ShapeRendering, SizesAndMirrorsAtEveryTurn) {
  kvztest::ObjectHost host;
  host.doc.m_pageFormat.m_dpix = host.doc.m_pageFormat.m_dpiy = 203;
  kvztest::FakeProcessor processor;
  // Only round shapes are switched on; no colour.
  processor.answers[kCapRoundShapes] = 1;
  const kvztest::ScopedServices services(host.doc, {&processor, nullptr, nullptr});
  std::vector<std::unique_ptr<CDrawObj>> shapes;
  for (int way = 0; way < 4; ++way) {
    // Ways 0 and 1 get a box 60 high and the diagonals a box 700 high, so every line has ink.
    auto line = std::make_unique<CDrawLine>(LabelRect{100, 200, 1700, way < 2 ? 260 : 900});
    line->m_way = way;
    line->m_lineWidth = 50;
    shapes.push_back(std::move(line));
  }
  for (int shape = 0; shape < 3; ++shape) {
    auto rect = std::make_unique<CDrawRect>(LabelRect{100, 200, 1700, 900});
    rect->m_shape = shape;
    shapes.push_back(std::move(rect));
  }
  for (auto& obj : shapes) {
    obj->m_layer = host.layer;
    for (int turn = 0; turn < 4; ++turn) {
      SCOPED_TRACE(testing::Message() << "kind " << obj->m_kind << " turn " << turn);
      // The style is cleared on each turn so the reference bitmap is unmirrored.
      obj->m_style = 0;
      const LabelRect bounds = obj->GetBoundsForDC(nullptr, nullptr, 1);
      const LabelRect n = obj->m_rect.Normalized();
      int w = n.right - n.left, h = n.bottom - n.top;
      // The expected size is the normalised box converted to dots by the layer's label format.
      host.layer->m_labelFormat.SizeToDevice(w, h);
      if (auto* line = dynamic_cast<CDrawLine*>(obj.get()); line != nullptr && line->m_way >= 2) {
        platform::Rect box{0, 0, w, h};
        const platform::Point o = DiagonalBandOffsets(box, platform::MulDiv(50, 2030, 25402));
        // A diagonal line's bitmap is larger than its box by the band offsets on both sides, taken
        // with the 50-unit width scaled to dots.
        w += 2 * o.x, h += 2 * o.y;
      }
      const platform::MonoBitmap plain = Render(*obj);
      EXPECT_EQ(plain.width(), w);
      EXPECT_EQ(plain.height(), h);
      EXPECT_EQ(bounds.right - bounds.left, w);
      EXPECT_EQ(bounds.bottom - bounds.top, h);
      EXPECT_FALSE(kvztest::InkOf(plain).empty);
      for (int mirror : {1, 2}) {
        // The mirror mode is kept from bit 4 of m_style, so modes 1 and 2 are the values 16 and
        // 32.
        obj->m_style = mirror << 4;
        const bool sideways = obj->m_rotation % 2 == 1;
        // Mode 1 turns the bitmap over left to right when the object lies unturned or half turned,
        // and top to bottom when it lies sideways; mode 2 does the opposite.
        const bool horizontal = mirror == 1 ? !sideways : sideways;
        EXPECT_EQ(Render(*obj), kvztest::Flipped(plain, horizontal)) << "mirror " << mirror;
      }
      // A quarter turn about (900, 550), the centre of the box, so the next pass checks the next
      // turn.
      obj->Rotate(1, 900, 550, nullptr);
    }
  }
}

}  // namespace

namespace {

TEST(ShapeRendering, AbsurdRectanglesGiveNoBitmap) {
  kvztest::ObjectHost host;
  CDrawRect& rect =
      host.Add(std::make_unique<CDrawRect>(LabelRect{-2000000000, -2000000000, 2000000000, 2000000000}));
  // Each side is 4,000,000,000 units, which no bitmap can hold, so no bitmap is made.
  EXPECT_EQ(rect.RenderBitmap(nullptr, 1), nullptr);
  CDrawLine& line = host.Add(std::make_unique<CDrawLine>(LabelRect{0, 0, 2000000000, 100}));
  EXPECT_EQ(line.RenderBitmap(nullptr, 1), nullptr);
  CDrawLine& empty = host.Add(std::make_unique<CDrawLine>(LabelRect{0, 0, 0, 0}));
  // A box with no area gives no bitmap either.
  EXPECT_EQ(empty.RenderBitmap(nullptr, 1), nullptr);
  // A 200 mm label at 600 dots per inch still renders.
  CDrawRect& big = host.Add(std::make_unique<CDrawRect>(LabelRect{0, 0, 20000, 20000}));
  platform::UniqueBitmap bitmap = big.RenderBitmap(nullptr, 1);
  ASSERT_NE(bitmap, nullptr);
  // 20000 units are 200 mm, and 20000 * 600 / 2540 = 4724.4, so the bitmap is 4724 dots wide.
  EXPECT_EQ(bitmap->width(), 4724);
}

}  // namespace
