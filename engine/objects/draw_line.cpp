/*
 * Draws a label line in one of four ways: horizontal, vertical, diagonal down or diagonal up.
 * Straight lines fill their box, or are stroked with a pen when they are thin. Diagonals become a
 * closed five-point band, built by DiagonalBand around the box's diagonal and widened by
 * DiagonalBandOffsets to the line width. The same band drives the screen and output drawing, the
 * monochrome bitmap, the bounds and Intersects. Rotation swaps the way, and the handle numbers are
 * remapped per way before the base class handles them.
 */
#include "engine/objects/draw_line.h"

#include <algorithm>
#include <cmath>

#include "engine/format/label_format.h"
#include "engine/objects/object_services.h"
#include "engine/objects/same_class.h"
#include "engine/view/view_info.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/device_context.h"

namespace {

// Fills a diagonal band with the selected brush, leaving the context's
// polygon fill mode as it was.
void FillBand(platform::DeviceContext& dc, const std::array<platform::Point, 5>& band) {
  // Fills with winding mode and restores the caller's mode afterwards.
  const int oldMode = dc.SetPolyFillMode(platform::kWinding);
  dc.Polygon(band.data(), static_cast<int>(band.size()));
  dc.SetPolyFillMode(oldMode);
}

// Strokes a straight line too thin to fill as a pen as thick as its box,
// through the middle of the box along its length.
void DrawMidLine(platform::DeviceContext& dc, const platform::Rect& box, bool vertical,
                 platform::ColorRef color) {
  // The pen is as wide as the box is thick across the line, so the stroke covers the box.
  dc.SelectPen(platform::Pen::Solid(vertical ? box.Width() : box.Height(), color));
  if (vertical) {
    const int x = (box.left + box.right) / 2;
    dc.MoveTo(x, box.top);
    dc.LineTo(x, box.bottom);
  } else {
    const int y = (box.top + box.bottom) / 2;
    dc.MoveTo(box.left, y);
    dc.LineTo(box.right, y);
  }
}

}  // namespace

platform::Point DiagonalBandOffsets(const platform::Rect& box, int width) {
  const platform::Rect b = box.Normalized();
  // The widths are in 64 bits so that w*w + h*h cannot overflow int.
  const long long w = static_cast<long long>(b.right) - b.left, h = static_cast<long long>(b.bottom) - b.top;
  const long long length = static_cast<long long>(std::sqrt(static_cast<long double>(w * w + h * h)));
  // A line without length has no direction to widen across.
  if (length == 0) return {0, 0};
  // Each offset is half the width, projected across the line. For a box of 30 by 40 and width 10:
  // length 50, twice 100, dx = 40*10/100 = 4, dy = 30*10/100 = 3, and sqrt(4*4 + 3*3) = 5, which
  // is half of 10.
  const int twice = platform::SaturateToInt(2 * length);
  return {platform::MulDiv(platform::SaturateToInt(h), width, twice),
          platform::MulDiv(platform::SaturateToInt(w), width, twice)};
}

std::array<platform::Point, 5> DiagonalBand(const platform::Rect& box, int width, int way) {
  const platform::Rect b = box.Normalized();
  const platform::Point o = DiagonalBandOffsets(b, width);
  const int dx = o.x, dy = o.y, l = b.left, t = b.top, r = b.right, bo = b.bottom;
  std::array<platform::Point, 5> p;
  if (way == CDrawLine::kDiagonalUp) {
    // Each end of the diagonal is shifted both ways along the perpendicular (dx, dy); the down
    // diagonal's perpendicular has the signs of dy flipped.
    p = {{{l - dx, bo - dy}, {r - dx, t - dy}, {r + dx, t + dy}, {l + dx, bo + dy}, {}}};
  } else {
    p = {{{l + dx, t - dy}, {r + dx, bo - dy}, {r - dx, bo + dy}, {l - dx, t + dy}, {}}};
  }
  // The closing point repeats the first, which Intersects relies on when it walks edges i to i+1
  // for i up to 3.
  p[4] = p[0];
  return p;
}

CDrawLine::CDrawLine() {
  m_kind = kLine;
}

CDrawLine::CDrawLine(const LabelRect& rect) : CDrawObj(rect) {
  m_kind = kLine;
}

CDrawLine::~CDrawLine() = default;

platform::ColorRef CDrawLine::DrawColor(bool screen) const {
  // Colour is used on screen when the style asks for it, or anywhere the colour capability query
  // reports 1; otherwise the line is black.
  const bool color = (screen && (m_style & kStyleShowColor) != 0) || QueryCapability(kCapColour, 0) == 1;
  return color ? m_color : platform::Rgb(0, 0, 0);
}

LabelRect CDrawLine::GetBoundsForDC(const DeviceMetrics* dc, const CLabelNo* /*label*/, int /*flag*/) const {
  const LabelRect n = m_rect.Normalized();
  platform::Rect out = RectToDevice(n, dc);
  // The size converted as a size, so rounding of the two edges does not
  // change it.
  const LabelSize size = SizeToDevice(n.Width(), n.Height(), dc);
  // Right and bottom come from left and top plus the converted size, saturated against overflow.
  out.right = platform::SaturateToInt(static_cast<long long>(out.left) + size.cx);
  out.bottom = platform::SaturateToInt(static_cast<long long>(out.top) + size.cy);
  // The band's corners stick out of the box by the offsets, so diagonal bounds are inflated to
  // contain them.
  if (m_way == kDiagonalDown || m_way == kDiagonalUp) {
    const platform::Point o = DiagonalBandOffsets(out, SizeToDevice(m_lineWidth, m_lineWidth, dc).cx);
    out.Inflate(o.x, o.y);
  }
  return {out.left, out.top, out.right, out.bottom};
}

void CDrawLine::Rotate(int n, int cx, int cy, const LabelRect* labelRect) {
  // Only an odd n changes the way, through kTurned; a way outside 0..3 is left as it is.
  if (n % 2 != 0) {
    static constexpr int kTurned[4] = {kHorizontal, kVertical, kDiagonalUp, kDiagonalDown};
    if (m_way >= 0 && m_way <= 3) m_way = kTurned[m_way];
  }
  CDrawObj::Rotate(n, cx, cy, labelRect);
}

platform::UniqueBitmap CDrawLine::RenderBitmap(const CLabelNo* label, int /*flag*/) {
  int w = 0, h = 0;
  if (!RenderableBoxSize(GetBoundsForDC(nullptr, label, 1), w, h)) return nullptr;
  platform::MonoBitmap bits(w, h);
  if (m_way == kVertical || m_way == kHorizontal) {
    // A straight line fills its whole bounds, so the bitmap is simply set throughout.
    bits.Clear(true);
  } else if (m_way == kDiagonalDown || m_way == kDiagonalUp) {
    int dpiX = 0, dpiY = 0;
    PageDpi(dpiX, dpiY);
    platform::DeviceContext dc(bits, dpiX, dpiY);
    dc.SetBkMode(platform::kOpaque);
    platform::Rect box = RectToDevice(m_rect, nullptr);
    const platform::Point o = DiagonalBandOffsets(box, SizeToDevice(m_lineWidth, m_lineWidth, nullptr).cx);
    // Moves the box so its top-left sits at the band offsets; the band corners at left - dx and
    // top - dy then fall at 0, inside the inflated bounds.
    box.Offset(o.x - box.left, o.y - box.top);
    const auto band = DiagonalBand(box, SizeToDevice(m_lineWidth, m_lineWidth, nullptr).cx, m_way);
    dc.SelectPen(platform::Pen::Null());
    dc.SelectBrush(platform::Brush::Solid(platform::Rgb(0, 0, 0)));
    dc.SetPolyFillMode(platform::kWinding);
    dc.Polygon(band.data(), static_cast<int>(band.size()));
    dc.Flush();
  }
  ApplyMirrorMode(bits);
  return platform::UniqueBitmap(platform::CreateBitmapHandle(std::move(bits)));
}

void CDrawLine::Draw(platform::DeviceContext& dc, const CMVViewInfo* view) {
  // Without a view there is no model-to-device mapping, so nothing is drawn.
  if (view == nullptr) return;
  const platform::ColorRef color = DrawColor(true);
  platform::Pen oldPen = dc.SelectPen(platform::Pen::Null());
  platform::Brush oldBrush = dc.brush();
  platform::Rect box = ToDeviceRect(m_rect);
  view->ModelToDevice(box, false);
  switch (m_way) {
    case kDiagonalDown:
    case kDiagonalUp: {
      const auto band = DiagonalBand(box, ScreenLength(view, m_lineWidth), m_way);
      dc.SelectBrush(platform::Brush::Solid(color));
      FillBand(dc, band);
      break;
    }
    case kVertical:
    case kHorizontal: {
      const bool vertical = m_way == kVertical;
      // A box thinner than 4 device units across the line is stroked with a pen as thick as the
      // box instead of being filled.
      if ((vertical ? box.Width() : box.Height()) < 4) {
        DrawMidLine(dc, box, vertical, color);
      } else {
        dc.SelectBrush(platform::Brush::Solid(color));
        dc.Rectangle(box.left, box.top, box.right, box.bottom);
      }
      break;
    }
    default:
      break;
  }
  // The brush and pen are restored in reverse order of selection.
  dc.SelectBrush(oldBrush);
  dc.SelectPen(oldPen);
}

void CDrawLine::DrawOutput(platform::DeviceContext& dc, const CLabelNo* /*label*/, platform::Point offset,
                           bool preview) {
  const platform::ColorRef color = DrawColor(false);
  const DeviceMetrics metrics = MetricsOf(dc);
  platform::Rect box = RectToDevice(m_rect, &metrics);
  box.Offset(offset.x, offset.y);
  platform::Pen oldPen = dc.SelectPen(platform::Pen::Null());
  platform::Brush oldBrush = dc.SelectBrush(platform::Brush::Solid(color));
  if (m_way == kDiagonalDown || m_way == kDiagonalUp) {
    const auto band = DiagonalBand(box, SizeToDevice(m_lineWidth, m_lineWidth, &metrics).cx, m_way);
    FillBand(dc, band);
  } else if (m_way == kVertical || m_way == kHorizontal) {
    // In preview only, widths under 100 are stroked with a pen instead of filled.
    if (preview && m_lineWidth < 100) {
      DrawMidLine(dc, box, m_way == kVertical, color);
    } else {
      dc.Rectangle(box.left, box.top, box.right, box.bottom);
    }
  }
  dc.SelectBrush(oldBrush);
  dc.SelectPen(oldPen);
}

LabelRect CDrawLine::GetRect() const {
  LabelRect r = m_rect.Normalized();
  // The offsets are computed on the model rectangle with m_lineWidth in model units, so the bounds
  // cover the diagonal band without any device conversion.
  const platform::Point o = DiagonalBandOffsets(ToDeviceRect(r), m_lineWidth);
  return {platform::SaturateToInt(static_cast<long long>(r.left) - o.x),
          platform::SaturateToInt(static_cast<long long>(r.top) - o.y),
          platform::SaturateToInt(static_cast<long long>(r.right) + o.x),
          platform::SaturateToInt(static_cast<long long>(r.bottom) + o.y)};
}

namespace {

// Projections of a convex polygon and a rectangle on an axis overlap with
// positive length.
bool Overlap(const platform::Point* poly, int count, const platform::Rect& r, double ax, double ay) {
  // These sentinels lose to any real projection, so the minimum and maximum come from the points
  // alone.
  double pmin = 1e300, pmax = -1e300;
  for (int i = 0; i < count; ++i) {
    const double v = poly[i].x * ax + poly[i].y * ay;
    pmin = std::min(pmin, v);
    pmax = std::max(pmax, v);
  }
  const double corners[4][2] = {{double(r.left), double(r.top)},
                                {double(r.right), double(r.top)},
                                {double(r.right), double(r.bottom)},
                                {double(r.left), double(r.bottom)}};
  double rmin = 1e300, rmax = -1e300;
  for (const auto& c : corners) {
    const double v = c[0] * ax + c[1] * ay;
    rmin = std::min(rmin, v);
    rmax = std::max(rmax, v);
  }
  // Strict comparisons: projections that only touch at one value do not count as overlapping.
  return pmin < rmax && rmin < pmax;
}

}  // namespace

bool CDrawLine::Intersects(const LabelRect& rect) const {
  const LabelRect given = rect.Normalized();
  if (given.IsEmpty()) return false;
  // Any way other than diagonal up is tested as the down band, straight lines included.
  const auto band = DiagonalBand(ToDeviceRect(m_rect.Normalized()), m_lineWidth,
                                 m_way == kDiagonalUp ? kDiagonalUp : kDiagonalDown);
  // A band without area is an empty region.
  long long area2 = 0;
  // Shoelace sum over the four edges (using the closing point); it is 0 when the band is
  // degenerate, for example when the offsets are 0 for a box without length.
  for (int i = 0; i < 4; ++i) {
    area2 +=
        static_cast<long long>(band[i].x) * band[i + 1].y - static_cast<long long>(band[i + 1].x) * band[i].y;
  }
  if (area2 == 0) return false;
  // Separating axes: the rectangle's two and the band's edge normals.
  const platform::Rect r = ToDeviceRect(given);
  if (!Overlap(band.data(), 4, r, 1, 0) || !Overlap(band.data(), 4, r, 0, 1)) return false;
  for (int i = 0; i < 4; ++i) {
    const double ex = double(band[i + 1].x) - band[i].x, ey = double(band[i + 1].y) - band[i].y;
    if (ex == 0 && ey == 0) continue;
    // (-ey, ex) is the normal of edge i; an edge of zero length gives no axis and is skipped
    // above.
    if (!Overlap(band.data(), 4, r, -ey, ex)) return false;
  }
  return true;
}

int CDrawLine::BaseHandle(int n) const {
  static constexpr int kMap[4][2] = {{2, 6}, {8, 4}, {1, 5}, {3, 7}};
  // Only handles 1 and 2 are remapped, by way through kMap; any other handle, or a way outside
  // 0..3, keeps the base numbering.
  if ((n == 1 || n == 2) && m_way >= 0 && m_way <= 3) return kMap[m_way][n - 1];
  return n;
}

LabelPoint CDrawLine::GetHandlePoint(int n, int dx, int dy) const {
  return CDrawObj::GetHandlePoint(BaseHandle(n), dx, dy);
}

int CDrawLine::GetHandleCursor(int n) const {
  return CDrawObj::GetHandleCursor(BaseHandle(n));
}

std::unique_ptr<CDrawObj> CDrawLine::NewOfSameClass(const LabelRect& rect) const {
  return std::make_unique<CDrawLine>(rect);
}

void CDrawLine::CopyFrom(const CDrawObj& source) {
  CDrawObj::CopyFrom(source);
  // The line's own fields are copied only from a CDrawLine source; any other source gives just the
  // base fields.
  if (const auto* s = dynamic_cast<const CDrawLine*>(&source)) DrawLineFields::operator=(*s);
}

int CDrawLine::IsEqual(const CDrawObj& other) const {
  if (&other == this) return 1;
  // The shared settings first: they also tell another kind of object apart.
  if (CDrawObj::IsEqual(other) == 0) return 0;
  const auto* o = AsSameClass<CDrawLine>(other);
  // Equal only when the same-class cast succeeds and all DrawLineFields compare equal.
  return o != nullptr && static_cast<const DrawLineFields&>(*this) == *o ? 1 : 0;
}
