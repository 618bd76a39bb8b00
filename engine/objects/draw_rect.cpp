#include "engine/objects/draw_rect.h"

#include <algorithm>

#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/view/view_info.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/device_context.h"

namespace {

// Kind names of "type" by square flag and shape.
const char16_t* ShapeName(int square, int shape) {
  if (square == 0) return shape == 1 ? u"roundrect" : shape == 2 ? u"ellipse" : u"rect";
  return shape == 1 ? u"roundsquare" : shape == 2 ? u"circle" : u"square";
}

// Regions of the hit test, in 0.01 mm; a region holds the pixels
// [left, right) x [top, bottom) that its shape covers.
bool RectMeetsRect(const LabelRect& a, const LabelRect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// True when some point of r lies strictly inside the ellipse inscribed in e.
bool RectMeetsEllipse(const LabelRect& e, const LabelRect& r) {
  if (e.IsEmpty() || r.IsEmpty()) return false;
  const double cx = (double(e.left) + e.right) / 2, cy = (double(e.top) + e.bottom) / 2;
  const double a = (double(e.right) - e.left) / 2, b = (double(e.bottom) - e.top) / 2;
  const double px = std::clamp(cx, double(r.left), double(r.right)),
               py = std::clamp(cy, double(r.top), double(r.bottom));
  const double u = (px - cx) / a, v = (py - cy) / b;
  return u * u + v * v < 1.0;
}

bool RectMeetsRoundRect(const LabelRect& o, int rw, int rh, const LabelRect& r) {
  if (o.IsEmpty() || r.IsEmpty()) return false;
  rw = std::clamp(rw, 0, o.Width());
  rh = std::clamp(rh, 0, o.Height());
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
  m_shape = kShapeRect;
  m_lineWidth = 30;
  m_reserved = 0;
  m_square = 0;
  m_lineColor = 0;
  m_fill = 0;
  m_fillReserved = 0;
  m_fillColor = 0xFFFFFF;
  m_roundness[0] = m_roundness[1] = 200;
}

void CDrawRect::DrawShape(platform::DeviceContext& dc, const platform::Rect& box, bool drawShapes, int roundW,
                          int roundH) const {
  if (!drawShapes) {
    dc.Rectangle(box.left, box.top, box.right, box.bottom);
    return;
  }
  switch (m_shape) {
    case kShapeRect:
      dc.Rectangle(box.left, box.top, box.right, box.bottom);
      break;
    case kShapeRoundRect:
      dc.RoundRect(box.left, box.top, box.right, box.bottom, roundW, roundH);
      break;
    case kShapeEllipse:
      dc.Ellipse(box.left, box.top, box.right, box.bottom);
      break;
    default:
      break;
  }
}

void CDrawRect::Draw(platform::DeviceContext& dc, const CMVViewInfo* view) {
  if (view == nullptr) return;
  const bool showColor = (m_style & kStyleShowColor) != 0;
  const bool printerColor = QueryCapability(4, 0) == 1;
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
  DrawShape(dc, box, showColor || QueryCapability(5, 0) == 1, rw, rh);
  dc.SelectBrush(oldBrush);
  dc.SelectPen(oldPen);
}

void CDrawRect::DrawOutput(platform::DeviceContext& dc, const CLabelNo* /*label*/, platform::Point offset,
                           bool /*preview*/) {
  const bool printerColor = QueryCapability(4, 0) == 1;
  const DeviceMetrics metrics = MetricsOf(dc);
  platform::Pen oldPen =
      dc.SelectPen({platform::PenStyle::kInsideFrame, SizeToDevice(m_lineWidth, m_lineWidth, &metrics).cx,
                    printerColor ? m_lineColor : platform::Rgb(0, 0, 0)});
  platform::Brush oldBrush = dc.SelectBrush(
      (m_fill == 1 && printerColor) ? platform::Brush::Solid(m_fillColor) : platform::Brush::Null());
  platform::Rect box = RectToDevice(m_rect, &metrics);
  box.Offset(offset.x, offset.y);
  const LabelSize round = SizeToDevice(m_roundness[0], m_roundness[1], &metrics);
  DrawShape(dc, box, QueryCapability(5, 0) == 1, round.cx, round.cy);
  dc.SelectBrush(oldBrush);
  dc.SelectPen(oldPen);
}

platform::HBitmap CDrawRect::RenderBitmap(const CLabelNo* label, int /*flag*/) {
  const LabelRect bounds = GetBoundsForDC(nullptr, label, 1);
  const int w = bounds.Width(), h = bounds.Height();
  if (!IsRenderableSize(w, h)) return nullptr;
  int dpiX = 0, dpiY = 0;
  PageDpi(dpiX, dpiY);
  platform::MonoBitmap bits(w, h);
  {
    platform::DeviceContext dc(bits, dpiX, dpiY);
    dc.SetBkMode(platform::kOpaque);
    const bool printerColor = QueryCapability(4, 0) == 1;
    dc.SelectPen({platform::PenStyle::kInsideFrame, platform::HimetricToDots(m_lineWidth, dpiX),
                  printerColor ? m_lineColor : platform::Rgb(0, 0, 0)});
    dc.FillSolidRect({0, 0, w, h}, platform::Rgb(255, 255, 255));
    dc.SelectBrush(
        platform::Brush::Solid((m_fill == 1 && printerColor) ? m_fillColor : platform::Rgb(255, 255, 255)));
    const LabelSize round = SizeToDevice(m_roundness[0], m_roundness[1], nullptr);
    DrawShape(dc, {0, 0, w, h}, QueryCapability(5, 0) == 1, round.cx, round.cy);
    dc.Flush();
  }
  ApplyMirrorMode(bits);
  return platform::CreateBitmapHandle(std::move(bits));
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
  const int shape = (m_fill == 1 || m_shape == kShapeRect) ? int(kShapeRect) : m_shape;
  if (shape != kShapeRect && shape != kShapeRoundRect && shape != kShapeEllipse) return false;
  if (m_fill == 1) return meets(outer, shape);
  return meets(outer, shape) && !meets(inner, shape);
}

void CDrawRect::MoveHandleTo(int n, int x, int y, int keyFlags, CMVViewInfo* view) {
  LabelRect r = RectWithHandleAt(n, x, y);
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
  if (const auto* s = dynamic_cast<const CDrawRect*>(&source)) {
    m_shape = s->m_shape;
    m_lineWidth = s->m_lineWidth;
    m_reserved = s->m_reserved;
    m_square = s->m_square;
    m_lineColor = s->m_lineColor;
    m_fill = s->m_fill;
    m_fillReserved = s->m_fillReserved;
    m_fillColor = s->m_fillColor;
    m_roundness[0] = s->m_roundness[0];
    m_roundness[1] = s->m_roundness[1];
  }
}

int CDrawRect::IsEqual(const CDrawObj& other) const {
  if (&other == this) return 1;
  const auto* o = dynamic_cast<const CDrawRect*>(&other);
  return (o != nullptr && CDrawObj::IsEqual(other) && m_shape == o->m_shape &&
          m_lineWidth == o->m_lineWidth && m_reserved == o->m_reserved && m_square == o->m_square &&
          m_lineColor == o->m_lineColor && m_fill == o->m_fill && m_fillReserved == o->m_fillReserved &&
          m_fillColor == o->m_fillColor && m_roundness[0] == o->m_roundness[0] &&
          m_roundness[1] == o->m_roundness[1])
             ? 1
             : 0;
}

int CDrawRect::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);
  pugi::xml_node rect = element.child("rect");
  if (!rect) return 0;
  const platform::UString type = XmlAttrText(rect, "type");
  bool readRoundness = false;
  if (platform::EqualsNoCase(type, u"roundrect")) {
    m_shape = kShapeRoundRect, m_square = 0, readRoundness = true;
  } else if (platform::EqualsNoCase(type, u"ellipse")) {
    m_shape = kShapeEllipse, m_square = 0;
  } else if (platform::EqualsNoCase(type, u"square")) {
    m_shape = kShapeRect, m_square = 1;
  } else if (platform::EqualsNoCase(type, u"circle")) {
    m_shape = kShapeEllipse, m_square = 1;
  } else if (platform::EqualsNoCase(type, u"roundsquare")) {
    m_shape = kShapeRoundRect, m_square = 1, readRoundness = true;
  } else {
    m_shape = kShapeRect, m_square = 0;
  }
  if (readRoundness) {
    const auto pair = ParseIntPair(XmlAttrText(rect, "roundness"));
    m_roundness[0] = pair.first;
    m_roundness[1] = pair.second;
  }
  XmlReadIntAttr(rect, "linewidth", m_lineWidth);
  m_lineColor = ParseRgbColor(XmlAttrText(rect, "linecolor"));
  m_fillReserved = 0;
  m_fill = platform::EqualsNoCase(XmlAttrText(rect, "fill"), u"solid") ? 1 : 0;
  if (m_fill == 1) m_fillColor = ParseRgbColor(XmlAttrText(rect, "fillcolor"));
  return 0;
}

int CDrawRect::SaveXml(pugi::xml_node element) const {
  CDrawObj::SaveXml(element);
  XmlSetAttr(element, "type", u"drawrect");
  pugi::xml_node rect = ObjectDataElement(element, "rect");
  XmlSetAttr(rect, "type", ShapeName(m_square, m_shape));
  if (m_shape == kShapeRoundRect)
    XmlSetAttr(rect, "roundness", FormatIntPair(m_roundness[0], m_roundness[1]));
  XmlSetAttr(rect, "linewidth", FormatIntText(m_lineWidth));
  XmlSetAttr(rect, "linecolor", FormatRgbColor(m_lineColor));
  if (m_fill == 1) {
    XmlSetAttr(rect, "fill", u"solid");
    XmlSetAttr(rect, "fillcolor", FormatRgbColor(m_fillColor));
  }
  return 0;
}
