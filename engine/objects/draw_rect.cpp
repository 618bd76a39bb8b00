/*
 * Draws, renders and hit-tests the rectangle object in its three shapes. Draw paints through the
 * view's scaling, DrawOutput paints with the device's own metrics plus an offset, and RenderBitmap
 * paints a white-backed monochrome bitmap. Each of the three selects a pen and brush and then
 * passes the box to DrawShape. Intersects checks a query rectangle against the shape using the
 * helpers below.
 */
#include "engine/objects/draw_rect.h"

#include <algorithm>

#include "engine/core/label_units.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/object_services.h"
#include "engine/objects/same_class.h"
#include "engine/view/view_info.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/device_context.h"

namespace {

// Regions of the hit test, in 0.01 mm; a region holds the pixels
// [left, right) x [top, bottom) that its shape covers.
bool RectMeetsRect(const LabelRect& a, const LabelRect& b) {
  // The overlap must have positive width and height, so rectangles that only share an edge do not
  // meet: [0,10) and [10,20) give max 10 < min 10, which is false.
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// True when some point of r lies strictly inside the ellipse inscribed in e.
bool RectMeetsEllipse(const LabelRect& e, const LabelRect& r) {
  if (e.IsEmpty() || r.IsEmpty()) return false;
  const double cx = (double(e.left) + e.right) / 2, cy = (double(e.top) + e.bottom) / 2;
  const double a = (double(e.right) - e.left) / 2, b = (double(e.bottom) - e.top) / 2;
  // The point of r nearest the centre is found by clamping the centre into r; it is then scaled by
  // the semi-axes so the ellipse becomes the unit circle. For e = {0,0,200,100} and r =
  // {190,0,300,10}, that point is (190,10), so u = 0.9 and v = -0.8; 0.81 + 0.64 is not below 1,
  // so they do not meet.
  const double px = std::clamp(cx, double(r.left), double(r.right)),
               py = std::clamp(cy, double(r.top), double(r.bottom));
  const double u = (px - cx) / a, v = (py - cy) / b;
  return u * u + v * v < 1.0;
}

bool RectMeetsRoundRect(const LabelRect& o, int rw, int rh, const LabelRect& r) {
  if (o.IsEmpty() || r.IsEmpty()) return false;
  // The corner ellipse is clamped to the object's size, so a roundness of 5000 on an object 1000
  // wide uses 1000.
  rw = std::clamp(rw, 0, o.Width());
  rh = std::clamp(rh, 0, o.Height());
  // The shape is the union of two bands and four corner ellipses. For o = {0,0,1000,500} with 200
  // x 200 corners, the bands are {100,0,900,500} and {0,100,1000,400}, and the top-left corner is
  // the ellipse in {0,0,200,200}.
  if (RectMeetsRect({o.left + rw / 2, o.top, o.right - rw / 2, o.bottom}, r) ||
      RectMeetsRect({o.left, o.top + rh / 2, o.right, o.bottom - rh / 2}, r)) {
    return true;
  }
  const LabelRect corners[4] = {{o.left, o.top, o.left + rw, o.top + rh},
                                {o.right - rw, o.top, o.right, o.top + rh},
                                {o.left, o.bottom - rh, o.left + rw, o.bottom},
                                {o.right - rw, o.bottom - rh, o.right, o.bottom}};
  for (const LabelRect& c : corners) {
    if (RectMeetsEllipse(c, r)) return true;
  }
  return false;
}

}  // namespace

CDrawRect::CDrawRect() {
  InitDefaults();
}

CDrawRect::CDrawRect(const LabelRect& rect) : CDrawObj(rect) {
  InitDefaults();
}

CDrawRect::~CDrawRect() = default;

void CDrawRect::InitDefaults() {
  m_kind = kRect;
  // Assigning a value-built DrawRectFields through the base reference resets only the rectangle's
  // own settings and leaves the common object state alone.
  static_cast<DrawRectFields&>(*this) = DrawRectFields{};
}

void CDrawRect::DrawShape(platform::DeviceContext& dc, const platform::Rect& box, bool drawShapes, int roundW,
                          int roundH) const {
  if (!drawShapes) {
    dc.Rectangle(box.left, box.top, box.right, box.bottom);
    return;
  }
  DrawRectShape(dc, m_shape, box, roundW, roundH);
}

void DrawRectShape(platform::DeviceContext& dc, int shape, const platform::Rect& box, int roundW,
                   int roundH) {
  switch (shape) {
    case CDrawRect::kShapeRect:
      dc.Rectangle(box.left, box.top, box.right, box.bottom);
      break;
    case CDrawRect::kShapeRoundRect:
      dc.RoundRect(box.left, box.top, box.right, box.bottom, roundW, roundH);
      break;
    case CDrawRect::kShapeEllipse:
      dc.Ellipse(box.left, box.top, box.right, box.bottom);
      break;
    default:
      break;
  }
}

void CDrawRect::Draw(platform::DeviceContext& dc, const CMVViewInfo* view) {
  if (view == nullptr) return;
  // Colour is used when the style asks to show it or the printer reports colour; otherwise the
  // outline is black and the inside is not painted.
  const bool showColor = (m_style & kStyleShowColor) != 0;
  const bool printerColor = QueryCapability(kCapColour, 0) == 1;
  const platform::ColorRef outline = (showColor || printerColor) ? m_lineColor : platform::Rgb(0, 0, 0);
  platform::Pen oldPen =
      dc.SelectPen({platform::PenStyle::kInsideFrame, ScreenLength(view, m_lineWidth), outline});
  platform::Brush brush = platform::Brush::Null();
  if (m_fill == 1 && (showColor || printerColor)) brush = platform::Brush::Solid(m_fillColor);
  platform::Brush oldBrush = dc.SelectBrush(brush);
  platform::Rect box = ToDeviceRect(m_rect);
  view->ModelToDevice(box, false);
  int rw = m_roundness[0], rh = m_roundness[1];
  view->ScaleSize(rw, rh);
  // On screen the true shape is drawn when colour is shown or when the printer can draw round
  // shapes.
  DrawShape(dc, box, showColor || QueryCapability(kCapRoundShapes, 0) == 1, rw, rh);
  dc.SelectBrush(oldBrush);
  dc.SelectPen(oldPen);
}

void CDrawRect::DrawOutput(platform::DeviceContext& dc, const CLabelNo* /*label*/, platform::Point offset,
                           bool /*preview*/) {
  const bool printerColor = QueryCapability(kCapColour, 0) == 1;
  const DeviceMetrics metrics = MetricsOf(dc);
  platform::Pen oldPen =
      dc.SelectPen({platform::PenStyle::kInsideFrame, SizeToDevice(m_lineWidth, m_lineWidth, &metrics).cx,
                    printerColor ? m_lineColor : platform::Rgb(0, 0, 0)});
  platform::Brush oldBrush = dc.SelectBrush(
      (m_fill == 1 && printerColor) ? platform::Brush::Solid(m_fillColor) : platform::Brush::Null());
  platform::Rect box = RectToDevice(m_rect, &metrics);
  box.Offset(offset.x, offset.y);
  const LabelSize round = SizeToDevice(m_roundness[0], m_roundness[1], &metrics);
  DrawShape(dc, box, QueryCapability(kCapRoundShapes, 0) == 1, round.cx, round.cy);
  dc.SelectBrush(oldBrush);
  dc.SelectPen(oldPen);
}

platform::UniqueBitmap CDrawRect::RenderBitmap(const CLabelNo* label, int /*flag*/) {
  int w = 0, h = 0;
  if (!RenderableBoxSize(GetBoundsForDC(nullptr, label, 1), w, h)) return nullptr;
  int dpiX = 0, dpiY = 0;
  PageDpi(dpiX, dpiY);
  platform::MonoBitmap bits(w, h);
  {
    platform::DeviceContext dc(bits, dpiX, dpiY);
    dc.SetBkMode(platform::kOpaque);
    const bool printerColor = QueryCapability(kCapColour, 0) == 1;
    dc.SelectPen({platform::PenStyle::kInsideFrame, units::HimetricToDots(m_lineWidth, dpiX),
                  printerColor ? m_lineColor : platform::Rgb(0, 0, 0)});
    dc.FillSolidRect({0, 0, w, h}, platform::Rgb(255, 255, 255));
    // The bitmap starts white, and an unfilled shape gets a white brush, so its inside comes out
    // opaque white.
    dc.SelectBrush(
        platform::Brush::Solid((m_fill == 1 && printerColor) ? m_fillColor : platform::Rgb(255, 255, 255)));
    const LabelSize round = SizeToDevice(m_roundness[0], m_roundness[1], nullptr);
    DrawShape(dc, {0, 0, w, h}, QueryCapability(kCapRoundShapes, 0) == 1, round.cx, round.cy);
    dc.Flush();
  }
  // The device context's block has already ended here, so drawing is finished before the bits are
  // mirrored and handed over.
  ApplyMirrorMode(bits);
  return platform::UniqueBitmap(platform::CreateBitmapHandle(std::move(bits)));
}

bool CDrawRect::Intersects(const LabelRect& rect) const {
  const LabelRect outer = m_rect.Normalized(), given = rect.Normalized();
  LabelRect inner{outer.left + m_lineWidth, outer.top + m_lineWidth, outer.right - m_lineWidth,
                  outer.bottom - m_lineWidth};
  auto meets = [&](const LabelRect& region, int shape) {
    switch (shape) {
      case kShapeRect:
        return !region.IsEmpty() && RectMeetsRect(region, given);
      case kShapeRoundRect:
        return RectMeetsRoundRect(region, m_roundness[0], m_roundness[1], given);
      case kShapeEllipse:
        return RectMeetsEllipse(region, given);
      default:
        return false;
    }
  };
  // A filled object is hit over its full rectangle, whatever its shape.
  const int shape = (m_fill == 1 || m_shape == kShapeRect) ? int(kShapeRect) : m_shape;
  if (shape != kShapeRect && shape != kShapeRoundRect && shape != kShapeEllipse) return false;
  if (m_fill == 1) return meets(outer, shape);
  // With outer {0,0,1000,500} and width 30, the inner region is {30,30,970,470}, so {10,10,20,20}
  // hits and {400,200,420,220} misses. A width that empties the inner region makes the whole shape
  // hit.
  return meets(outer, shape) && !meets(inner, shape);
}

void CDrawRect::MoveHandleTo(int n, int x, int y, int keyFlags, CMVViewInfo* view) {
  LabelRect r = RectWithHandleAt(n, x, y);
  // Shift makes the width equal the height: handles 1 and 7 move the left edge and handles 3 and 5
  // the right edge. For {0,0,300,200} and handle 3, the right edge becomes 200.
  if ((keyFlags & kKeyShift) != 0 && r.Width() != r.Height()) {
    const int height = r.Height();
    if (n == 1 || n == 7) r.left = r.right - height;
    if (n == 3 || n == 5) r.right = r.left + height;
  }
  MoveTo(r, view);
}

std::unique_ptr<CDrawObj> CDrawRect::NewOfSameClass(const LabelRect& rect) const {
  return std::make_unique<CDrawRect>(rect);
}

void CDrawRect::CopyFrom(const CDrawObj& source) {
  CDrawObj::CopyFrom(source);
  // The shape settings are copied only from another rectangle object; any other source copies only
  // the common state.
  if (const auto* s = dynamic_cast<const CDrawRect*>(&source)) DrawRectFields::operator=(*s);
}

int CDrawRect::IsEqual(const CDrawObj& other) const {
  if (&other == this) return 1;
  // The shared settings first: they also tell another kind of object apart.
  if (CDrawObj::IsEqual(other) == 0) return 0;
  const auto* o = AsSameClass<CDrawRect>(other);
  return o != nullptr && static_cast<const DrawRectFields&>(*this) == *o ? 1 : 0;
}
