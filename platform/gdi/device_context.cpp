/*
 * Draws onto a colour bitmap, a one-bit bitmap or a print page through a cairo image surface over
 * the target's own pixels. A one-bit target is drawn on a private ink map, which Flush and the
 * destructor write back. A page is drawn on its ink map until a colour other than black or white
 * is admitted, and on its colour bitmap from then on. Wide pens, shape fills, polygons and text
 * backgrounds go through cairo; thin lines, rectangles, pixels, blits and stamped glyphs write the
 * pixels directly between BeginRaw and EndRaw. The clip is kept in device coordinates, and each
 * drawing call admits its colours before it draws.
 */
#include "platform/gdi/device_context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/fonts/font_library.h"

namespace platform {

namespace {

// Cosmetic dotted pens: three pixels on, three off.
constexpr int kDotRun = 3;

Rect Normalize(int l, int t, int r, int b) {
  return Rect{l, t, r, b}.Normalized();
}

// Whether the w x h block of a bitmap at (x, y) is black and white only;
// pixels outside the bitmap read black, as its blits read them.
bool BlackAndWhiteBlock(const Bitmap32& src, int x, int y, int w, int h) {
  // Only the part inside the bitmap is checked, since outside pixels read black and pass; a block
  // wholly outside gives true.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, src.width()), y1 = std::min(y + h, src.height());
  for (int v = y0; v < y1; ++v) {
    const std::uint32_t* row = src.row(v);
    for (int u = x0; u < x1; ++u) {
      // The top byte is masked off because glyph stamping and cairo write an alpha there.
      const std::uint32_t p = row[u] & 0xFFFFFFu;
      if (p != 0 && p != 0xFFFFFFu) return false;
    }
  }
  return true;
}

}  // namespace

Font StockDefaultGuiFont() {
  // Built once, on the first call: an em height of 12 pixels (a negative height) at normal weight.
  // Callers get copies of it.
  static const Font font = [] {
    LogFont lf;
    lf.height = -12;
    lf.weight = kFwNormal;
    lf.charSet = kGb2312Charset;
    lf.faceName = u"宋体";
    return Font::Create(lf);
  }();
  return font;
}

DeviceContext::DeviceContext(Bitmap32& target, int dpiX, int dpiY)
    : bits_(&target), dpiX_(dpiX), dpiY_(dpiY) {
  Init();
}

DeviceContext::DeviceContext(MonoBitmap& target, int dpiX, int dpiY)
    : mono_(&target), ownInk_(target), ink_(&ownInk_), dpiX_(dpiX), dpiY_(dpiY) {
  Init();
}

DeviceContext::DeviceContext(PrintPage& target, int dpiX, int dpiY)
    : page_(&target), dpiX_(dpiX), dpiY_(dpiY) {
  // On a page drawn as ink, bits_ stays null until ToColour sets it.
  if (target.colour())
    bits_ = &target.bitmap();
  else
    ink_ = &target.ink();
  Init();
}

DeviceContext::~DeviceContext() {
  // A one-bit target is written back only when its ink map changed; for the other targets, Flush
  // only finishes cairo's drawing.
  if (!mono_ || inkChanged_) Flush();
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void DeviceContext::Init() {
  // The surfaces wrap the target's memory, so cairo draws straight into the pixels with the
  // bitmap's own stride. An empty target gets a 0 x 0 surface of the matching format.
  if (ink_ && !ink_->empty()) {
    surface_ = cairo_image_surface_create_for_data(ink_->data(), CAIRO_FORMAT_A8, ink_->width(),
                                                   ink_->height(), ink_->stride());
  } else if (!ink_ && !bits_->empty()) {
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bits_->data()),
                                                   CAIRO_FORMAT_RGB24, bits_->width(), bits_->height(),
                                                   bits_->stride());
  } else {
    surface_ = cairo_image_surface_create(ink_ ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_RGB24, 0, 0);
  }
  cr_ = cairo_create(surface_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  // On the ink map every colour is written as the alpha of its ink value
  // (SetSource), replacing what the shape covers, as an opaque colour
  // replaces a colour pixel.
  if (ink_) cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
}

void DeviceContext::Admit(ColorRef color) {
  // Only a page still drawn as ink converts, and only for a colour other than black or white.
  // After ToColour, ink_ is null, so later calls do nothing.
  if (page_ != nullptr && ink_ != nullptr && !PrintPage::IsBlackOrWhite(color)) ToColour();
}

void DeviceContext::AdmitPen() {
  if (pen_.style == PenStyle::kNull) return;
  Admit(pen_.color);
  // A dotted pen's gaps carry the background colour only in opaque mode, as DrawThinLine and
  // FramePath draw them.
  if (pen_.style == PenStyle::kDot && bkMode_ == kOpaque) Admit(bkColor_);
}

void DeviceContext::AdmitBrush() {
  if (!brush_.null) Admit(brush_.color);
}

// The page becomes its colour bitmap, and drawing goes on there; the clip
// is applied anew by every drawing, so the new cairo context needs nothing
// of the old one.
void DeviceContext::ToColour() {
  // Cairo's pending drawing must land in the ink map before the page converts it. The old context
  // and surface point at that map, so both are dropped and Init wraps the colour bitmap.
  cairo_surface_flush(surface_);
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
  page_->ToColour();
  ink_ = nullptr;
  bits_ = &page_->bitmap();
  Init();
}

void DeviceContext::SetResolution(int dpiX, int dpiY) {
  if (dpiX > 0) dpiX_ = dpiX;
  if (dpiY > 0) dpiY_ = dpiY;
}

void DeviceContext::Flush() {
  cairo_surface_flush(surface_);
  // Colour targets are drawn in place, so finishing cairo's drawing is all they need.
  if (!mono_) return;
  ownInk_.WriteTo(*mono_);
  inkChanged_ = false;
}

void DeviceContext::BeginRaw() {
  // Raw writes must follow cairo's pending drawing, and EndRaw's cairo_surface_mark_dirty tells
  // cairo that the pixels changed outside it. inkChanged_ is set there because raw writes skip
  // SetSource.
  cairo_surface_flush(surface_);
}
void DeviceContext::EndRaw() {
  cairo_surface_mark_dirty(surface_);
  inkChanged_ = true;
}

Pen DeviceContext::SelectPen(const Pen& pen) {
  // Each selector and setter returns the previous value, so a caller can restore it.
  return std::exchange(pen_, pen);
}
Brush DeviceContext::SelectBrush(const Brush& brush) {
  return std::exchange(brush_, brush);
}
Font DeviceContext::SelectFont(const Font& font) {
  return std::exchange(font_, font);
}
const Font& DeviceContext::font() const {
  // A context without a selected font draws with the stock default font, copied once into a local
  // static.
  if (font_) return font_;
  static const Font stock = StockDefaultGuiFont();
  return stock;
}
ColorRef DeviceContext::SetTextColor(ColorRef c) {
  return std::exchange(textColor_, c);
}
ColorRef DeviceContext::SetBkColor(ColorRef c) {
  return std::exchange(bkColor_, c);
}
int DeviceContext::SetBkMode(int mode) {
  return std::exchange(bkMode_, mode);
}
unsigned DeviceContext::SetTextAlign(unsigned align) {
  return std::exchange(textAlign_, align);
}
StretchMode DeviceContext::SetStretchBltMode(StretchMode mode) {
  return std::exchange(stretchMode_, mode);
}
int DeviceContext::SetPolyFillMode(int mode) {
  return std::exchange(polyFillMode_, mode);
}

Point DeviceContext::SetViewportOrg(int x, int y) {
  return std::exchange(origin_, Point{x, y});
}

void DeviceContext::IntersectClipRect(const Rect& rect) {
  // The clip is stored in device coordinates and narrows with each call: with origin (10, 5), {0,
  // 0, 20, 20} becomes {10, 5, 30, 25}.
  Rect r = rect.Normalized();
  r.Offset(origin_.x, origin_.y);
  clip_ = clip_ ? clip_->Intersect(r) : r;
}

Rect DeviceContext::GetClipBox() const {
  // The box is the target's area within the clip, moved back to logical coordinates; the clip
  // above gives {0, 0, 20, 20} on a large enough target.
  Rect r{0, 0, width(), height()};
  if (clip_) r = r.Intersect(*clip_);
  r.Offset(-origin_.x, -origin_.y);
  return r;
}

void DeviceContext::ApplyClip() {
  cairo_reset_clip(cr_);
  if (clip_) {
    cairo_rectangle(cr_, clip_->left, clip_->top, clip_->Width(), clip_->Height());
    cairo_clip(cr_);
  }
}

// Every cairo drawing sets its colour here first, so this is also where a
// one-bit target learns that it changed.
void DeviceContext::SetSource(ColorRef c) {
  if (ink_) {
    inkChanged_ = true;
    const std::uint8_t value = InkMap::ValueOf(c);
    cairo_set_source_rgba(cr_, 0, 0, 0, value / 255.0);
    // Coverage is all or nothing (no antialiasing), so an opaque source
    // over the map replaces what the shape covers exactly as SOURCE does;
    // cairo draws OVER straight into the map, while SOURCE goes through a
    // mask of the shape's extents.
    cairo_set_operator(cr_, value == InkMap::kInk ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    return;
  }
  cairo_set_source_rgb(cr_, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

// Fills a device rectangle, clipped; the caller brackets raw access.
void DeviceContext::FillDeviceRect(Rect r, ColorRef color) {
  // Bitmap32::FillRect clips to the bitmap itself, so only clip_ is applied here.
  if (clip_) r = r.Intersect(*clip_);
  if (ink_)
    ink_->FillRect(r, color);
  else
    bits_->FillRect(r, color);
}

void DeviceContext::PlotPixel(int x, int y, ColorRef color) {
  // The clip is half-open like Rect: its right and bottom edges lie outside it.
  if (clip_ && (x < clip_->left || x >= clip_->right || y < clip_->top || y >= clip_->bottom)) return;
  if (ink_)
    ink_->SetPixel(x, y, color);
  else
    bits_->SetPixel(x, y, color);
}

// A one-pixel line between device points (Bresenham), the end point left
// out unless lastPixel; dotted pens step their pattern across calls.
void DeviceContext::DrawThinLine(Point a, Point b, bool lastPixel) {
  // Bresenham's error term: from (0, 0) to (3, 1), dx = 3, dy = -1 and err = 2. The pixels plotted
  // are (0, 0), (1, 0) and (2, 1), with the end point left out.
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  bool dotted = pen_.style == PenStyle::kDot;
  for (;;) {
    bool atEnd = x == b.x && y == b.y;
    if (atEnd && !lastPixel) break;
    if (!dotted) {
      PlotPixel(x, y, pen_.color);
    } else {
      // With runs of 3, phases 0 to 2 are drawn in the pen colour, 3 to 5 are gaps, and so on.
      // dotPhase_ carries across segments, so joined lines keep one pattern.
      if ((dotPhase_ / kDotRun) % 2 == 0)
        PlotPixel(x, y, pen_.color);
      else if (bkMode_ == kOpaque)
        PlotPixel(x, y, bkColor_);
      ++dotPhase_;
    }
    if (atEnd) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void DeviceContext::MoveTo(int x, int y) {
  current_ = {x, y};
  dotPhase_ = 0;
}

void DeviceContext::LineTo(int x, int y) {
  Point a = LPtoDP(current_), b = LPtoDP({x, y});
  // The current position moves even when a null pen draws nothing.
  current_ = {x, y};
  if (pen_.style == PenStyle::kNull) return;
  AdmitPen();
  if (pen_.width <= 1) {
    BeginRaw();
    // The end pixel is left out because the next LineTo starts there and plots it.
    DrawThinLine(a, b, false);
    EndRaw();
    return;
  }
  // Wide pens are geometric: round ends, centred on the pixel line.
  cairo_save(cr_);
  ApplyClip();
  SetSource(pen_.color);
  cairo_set_line_width(cr_, pen_.width);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  // Adding 0.5 centres the stroke on the middle of the pixels, where the thin line plots them.
  cairo_move_to(cr_, a.x + 0.5, a.y + 0.5);
  cairo_line_to(cr_, b.x + 0.5, b.y + 0.5);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void DeviceContext::FillRect(const Rect& rect, const Brush& brush) {
  if (brush.null) return;
  Admit(brush.color);
  Rect r = rect.Normalized();
  r.Offset(origin_.x, origin_.y);
  BeginRaw();
  FillDeviceRect(r, brush.color);
  EndRaw();
}

void DeviceContext::FillSolidRect(const Rect& rect, ColorRef color) {
  FillRect(rect, Brush::Solid(color));
}

void DeviceContext::Rectangle(int left, int top, int right, int bottom) {
  AdmitPen();
  AdmitBrush();
  Rect box = Normalize(left, top, right, bottom);
  box.Offset(origin_.x, origin_.y);
  BeginRaw();
  if (pen_.style == PenStyle::kNull) {
    // Without a pen the filled area is one pixel smaller each way.
    box.right -= 1;
    box.bottom -= 1;
    if (!brush_.null) FillDeviceRect(box, brush_.color);
    EndRaw();
    return;
  }
  int w = std::max(1, pen_.width);
  bool dotted = pen_.style == PenStyle::kDot && w == 1;
  Rect outer = box, inner = box;
  if (pen_.style == PenStyle::kInsideFrame || w == 1) {
    inner.Inflate(-w, -w);
  } else {
    // Other pens straddle the box edge. Width 3 gives out = 1 and in = 1, so {0, 0, 10, 10} has
    // outer {-1, -1, 11, 11} and inner {2, 2, 8, 8}: a frame three pixels wide.
    int out = w / 2, in = w - 1 - out;
    outer.Inflate(out, out);
    inner.Inflate(-(1 + in), -(1 + in));
  }
  // Clamping keeps a pen wider than the box from inverting inner; an empty inner means the pen
  // fills the whole outer rectangle.
  if (inner.right < inner.left) inner.right = inner.left;
  if (inner.bottom < inner.top) inner.bottom = inner.top;
  if (!brush_.null) FillDeviceRect(inner, brush_.color);
  if (dotted) {
    dotPhase_ = 0;
    Point tl{box.left, box.top}, tr{box.right - 1, box.top}, br{box.right - 1, box.bottom - 1},
        bl{box.left, box.bottom - 1};
    // A box one pixel wide or high is a single line, drawn with its last pixel so that its end is
    // not lost.
    if (box.Width() == 1 || box.Height() == 1) {
      DrawThinLine(tl, br, true);
    } else {
      DrawThinLine(tl, tr, false);
      DrawThinLine(tr, br, false);
      DrawThinLine(br, bl, false);
      DrawThinLine(bl, tl, false);
    }
  } else if (inner.IsEmpty()) {
    FillDeviceRect(outer, pen_.color);
  } else {
    // The frame is four bands: the top and bottom span the whole outer width, and the sides cover
    // only the rows between them.
    FillDeviceRect({outer.left, outer.top, outer.right, inner.top}, pen_.color);
    FillDeviceRect({outer.left, inner.bottom, outer.right, outer.bottom}, pen_.color);
    FillDeviceRect({outer.left, inner.top, inner.left, inner.bottom}, pen_.color);
    FillDeviceRect({inner.right, inner.top, outer.right, inner.bottom}, pen_.color);
  }
  EndRaw();
}

namespace {

// Adds a rounded rectangle (corner ellipse ew x eh) to the path.
void RoundRectPath(cairo_t* cr, double l, double t, double r, double b, double ew, double eh) {
  // Radii are limited to half the box; a zero radius gives square corners.
  double rx = std::min(ew / 2, (r - l) / 2), ry = std::min(eh / 2, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  cairo_new_sub_path(cr);
  cairo_save(cr);
  // Each corner is an arc of the unit circle scaled to the radii, going clockwise from the
  // top-left corner; save and restore confine the scale to that arc.
  cairo_translate(cr, l + rx, t + ry);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, M_PI, 1.5 * M_PI);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_translate(cr, r - rx, t + ry);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 1.5 * M_PI, 2 * M_PI);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_translate(cr, r - rx, b - ry);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 0.5 * M_PI);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_translate(cr, l + rx, b - ry);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0.5 * M_PI, M_PI);
  cairo_restore(cr);
  cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, double l, double t, double r, double b) {
  if (r - l <= 0 || b - t <= 0) return;
  cairo_new_sub_path(cr);
  cairo_save(cr);
  cairo_translate(cr, (l + r) / 2, (t + b) / 2);
  cairo_scale(cr, (r - l) / 2, (b - t) / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_close_path(cr);
}

}  // namespace

// Fills and frames a rounded rectangle or ellipse bounded by the logical box:
// the brush fills inside the pen's outer edge, the pen is stroked centred on
// a box shrunk by half its width (inside-frame pens) or half a pixel. `path`
// adds the shape for a box; its last argument is how much the corner
// ellipse's extents shrink for that box.
void DeviceContext::DrawClosedShape(int left, int top, int right, int bottom,
                                    const std::function<void(double, double, double, double, double)>& path) {
  AdmitPen();
  AdmitBrush();
  Rect box = Normalize(left, top, right, bottom);
  box.Offset(origin_.x, origin_.y);
  bool nullPen = pen_.style == PenStyle::kNull;
  if (nullPen) {
    box.right -= 1;
    box.bottom -= 1;
  }
  cairo_save(cr_);
  ApplyClip();
  int w = std::max(1, pen_.width);
  // A one-pixel pen is stroked half a pixel inside the box, so it covers the box's edge pixels; an
  // inside-frame pen of width 4 is stroked 2 pixels in.
  double inset = nullPen ? 0 : (pen_.style == PenStyle::kInsideFrame ? w / 2.0 : 0.5);
  if (!brush_.null) {
    SetSource(brush_.color);
    // The fill box is shrunk by inset - 0.5: not at all for an ordinary pen, and by 1.5 pixels for
    // an inside-frame pen of width 4.
    double grow = nullPen ? 0 : inset - 0.5;
    path(box.left + grow, box.top + grow, box.right - grow, box.bottom - grow, 0);
    cairo_fill(cr_);
  }
  if (!nullPen) {
    // The corner ellipse shrinks by twice the distance the stroke line moved beyond half a pixel,
    // so its curve follows the smaller box.
    path(box.left + inset, box.top + inset, box.right - inset, box.bottom - inset, 2 * (inset - 0.5));
    FramePath();
  }
  cairo_new_path(cr_);
  cairo_restore(cr_);
}

void DeviceContext::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  DrawClosedShape(left, top, right, bottom, [&](double l, double t, double r, double b, double shrink) {
    RoundRectPath(cr_, l, t, r, b, ellipseWidth - shrink, ellipseHeight - shrink);
  });
}

void DeviceContext::Ellipse(int left, int top, int right, int bottom) {
  DrawClosedShape(left, top, right, bottom,
                  [&](double l, double t, double r, double b, double) { EllipsePath(cr_, l, t, r, b); });
}

// Strokes the current cairo path with the selected pen (clip applied by the
// caller); dotted pens fill their gaps with the background colour when the
// background mode is opaque.
void DeviceContext::FramePath() {
  int w = std::max(1, pen_.width);
  cairo_set_line_width(cr_, w);
  cairo_set_line_join(cr_, w > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  if (pen_.style == PenStyle::kDot && w == 1) {
    if (bkMode_ == kOpaque) {
      SetSource(bkColor_);
      // The background is stroked under the dashes with the path kept, so the dashed stroke reuses
      // the same path.
      cairo_stroke_preserve(cr_);
    }
    double dash = kDotRun;
    // A single dash length gives runs of 3 on and 3 off. The dash is cleared after the stroke so
    // that the next stroke is solid.
    cairo_set_dash(cr_, &dash, 1, 0);
  }
  SetSource(pen_.color);
  cairo_stroke(cr_);
  cairo_set_dash(cr_, nullptr, 0, 0);
}

void DeviceContext::Polygon(const Point* points, int count) {
  if (count < 2) return;
  AdmitPen();
  AdmitBrush();
  cairo_save(cr_);
  ApplyClip();
  if (!brush_.null) {
    cairo_set_fill_rule(cr_, polyFillMode_ == kWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    SetSource(brush_.color);
    for (int i = 0; i < count; ++i) {
      Point p = LPtoDP(points[i]);
      if (i == 0)
        cairo_move_to(cr_, p.x, p.y);
      else
        cairo_line_to(cr_, p.x, p.y);
    }
    cairo_close_path(cr_);
    cairo_fill(cr_);
  }
  if (pen_.style != PenStyle::kNull && pen_.width > 1) {
    for (int i = 0; i < count; ++i) {
      Point p = LPtoDP(points[i]);
      if (i == 0)
        cairo_move_to(cr_, p.x + 0.5, p.y + 0.5);
      else
        cairo_line_to(cr_, p.x + 0.5, p.y + 0.5);
    }
    cairo_close_path(cr_);
    FramePath();
  }
  cairo_restore(cr_);
  // Thin outlines are drawn raw after the cairo state is restored. The modulo closes the last edge
  // from the final point back to the first, and the dot pattern restarts at the first point.
  if (pen_.style != PenStyle::kNull && pen_.width <= 1) {
    BeginRaw();
    dotPhase_ = 0;
    for (int i = 0; i < count; ++i) DrawThinLine(LPtoDP(points[i]), LPtoDP(points[(i + 1) % count]), false);
    EndRaw();
  }
}

void DeviceContext::PatBlt(int x, int y, int w, int h, RasterOp rop) {
  Rect r = Rect{x, y, x + w, y + h}.Normalized();
  r.Offset(origin_.x, origin_.y);
  if (clip_) r = r.Intersect(*clip_);
  if (r.IsEmpty()) return;
  BeginRaw();
  if (rop == RasterOp::kDstInvert) {
    if (ink_)
      ink_->PatBlt(r.left, r.top, r.Width(), r.Height(), rop);
    else
      bits_->PatBlt(r.left, r.top, r.Width(), r.Height(), rop);
  }
  EndRaw();
}

ColorRef DeviceContext::GetPixel(int x, int y) const {
  cairo_surface_flush(surface_);
  Point p = LPtoDP({x, y});
  return ink_ ? ink_->GetPixel(p.x, p.y) : bits_->GetPixel(p.x, p.y);
}

void DeviceContext::SetPixel(int x, int y, ColorRef color) {
  Admit(color);
  Point p = LPtoDP({x, y});
  BeginRaw();
  PlotPixel(p.x, p.y, color);
  EndRaw();
}

Size DeviceContext::GetTextExtent(std::u16string_view text) const {
  return font().TextExtent(text);
}

TextMetrics DeviceContext::GetTextMetrics() const {
  return font().Metrics();
}

void DeviceContext::TextOut(int x, int y, std::u16string_view text) {
  ExtTextOut(x, y, 0, nullptr, text, nullptr);
}

void DeviceContext::ExtTextOut(int x, int y, unsigned options, const Rect* rect, std::u16string_view text,
                               const int* dx) {
  const Font& f = font();
  if (!f) return;
  Admit(textColor_);
  // ETO_OPAQUE admits the background even in transparent mode, since it fills the rectangle.
  if (bkMode_ == kOpaque || (options & kEtoOpaque) != 0) Admit(bkColor_);
  if ((options & kEtoOpaque) && rect) FillRect(*rect, Brush::Solid(bkColor_));
  // The opaque rectangle is filled before this return, so empty text with ETO_OPAQUE still fills
  // it.
  if (text.empty()) return;
  const TextMetrics& m = f.Metrics();
  std::vector<Font::Glyph> glyphs = f.Layout(text, dx);
  int width = 0;
  if (dx) {
    // With dx, the width is the sum of the advances, one per UTF-16 unit of text.
    for (size_t i = 0; i < text.size(); ++i) width += dx[i];
  } else {
    width = f.TextExtent(text).cx;
  }
  const double a = f.angle(), c = std::cos(a), s = std::sin(a);
  // Along the baseline u = (c, -s); towards the descent d = (s, c).
  double h = 0, v = 0;
  // With TA_CENTER and a width of 41, h = -41 / 2 = -20. Any vertical value other than baseline or
  // bottom moves the baseline down by the ascent.
  unsigned horizontal = textAlign_ & 6, vertical = textAlign_ & 24;
  if (horizontal == kTaCenter)
    h = -width / 2;
  else if (horizontal == kTaRight)
    h = -width;
  if (vertical == kTaBaseline)
    v = 0;
  else if (vertical == kTaBottom)
    v = -m.descent;
  else
    v = m.ascent;
  Point o = LPtoDP({x, y});
  // The baseline origin moves h along the baseline and v towards the descent; at angle 0 (c = 1, s
  // = 0) that is (o.x + h, o.y + v).
  const double bx = o.x + h * c + v * s, by = o.y - h * s + v * c;
  cairo_save(cr_);
  ApplyClip();
  if ((options & kEtoClipped) && rect) {
    Rect r = rect->Normalized();
    r.Offset(origin_.x, origin_.y);
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    cairo_clip(cr_);
  }
  // Fills the quadrilateral from along0 to along1 on the baseline and from down0 to down1 towards
  // the descent, turned with the text.
  auto quad = [&](double along0, double along1, double down0, double down1) {
    cairo_move_to(cr_, bx + along0 * c + down0 * s, by - along0 * s + down0 * c);
    cairo_line_to(cr_, bx + along1 * c + down0 * s, by - along1 * s + down0 * c);
    cairo_line_to(cr_, bx + along1 * c + down1 * s, by - along1 * s + down1 * c);
    cairo_line_to(cr_, bx + along0 * c + down1 * s, by - along0 * s + down1 * c);
    cairo_close_path(cr_);
    cairo_fill(cr_);
  };
  if (bkMode_ == kOpaque) {
    SetSource(bkColor_);
    // The background covers the whole cell, from the ascent above the baseline to the descent
    // below it.
    quad(0, width, -m.ascent, m.descent);
  }
  SetSource(textColor_);
  // The glyphs cairo has drawn once are stamped, on a one-bit target as on
  // a colour one; the clip is the one cairo applies: the context's and the
  // text's rectangle.
  Rect clip{0, 0, this->width(), this->height()};
  if (clip_) clip = clip.Intersect(*clip_);
  if ((options & kEtoClipped) && rect) {
    Rect r = rect->Normalized();
    r.Offset(origin_.x, origin_.y);
    clip = clip.Intersect(r);
  }
  std::vector<cairo_glyph_t> run;
  // Consecutive glyphs of one face form a run; each run goes to StampGlyphs and falls back to
  // cairo only when stamping declines it.
  for (size_t i = 0; i < glyphs.size();) {
    const FaceInfo* face = glyphs[i].face;
    cairo_scaled_font_t* scaled = f.ScaledFont(face);
    run.clear();
    for (; i < glyphs.size() && glyphs[i].face == face; ++i)
      run.push_back({glyphs[i].index, bx + glyphs[i].x * c, by - glyphs[i].x * s});
    if (StampGlyphs(scaled, run, clip)) continue;
    cairo_set_scaled_font(cr_, scaled);
    cairo_show_glyphs(cr_, run.data(), static_cast<int>(run.size()));
  }
  const FaceInfo* face = f.face();
  // unit is pixels per design unit. With an em of 16 pixels, 2048 units per em and an underline
  // position of -200, the underline's top is 1.5625, rounded to 2 pixels below the baseline; a
  // thickness of 100 units rounds to 1.
  double unit = f.emHeight() / face->unitsPerEm;
  if (f.logFont().underline) {
    double top = -face->underlinePosition * unit;
    double thick = std::max(1.0, std::round(face->underlineThickness * unit));
    top = std::round(top);
    quad(0, width, top, top + thick);
  }
  if (f.logFont().strikeOut) {
    double thick = std::max(1.0, std::round(face->strikeoutSize * unit));
    double top = std::round(-face->strikeoutPosition * unit);
    quad(0, width, top, top + thick);
  }
  cairo_restore(cr_);
}

namespace {

// The alpha cairo writes into a colour pixel it draws opaquely.
constexpr std::uint32_t kOpaquePixel = 0xFF000000;

// Sets the pixels a glyph mask covers, placed at (x, y), to `pixel` within
// the clip: what cairo writes drawing the glyph in an opaque colour.
void StampColour(Bitmap32& bits, const GlyphMask& mask, int x, int y, const Rect& clip, std::uint32_t pixel) {
  // The drawn area is the clip within the bitmap, intersected with the mask's box at (x, y); each
  // run fills the half-open span [begin, end) of its row.
  const Rect r =
      clip.Intersect({0, 0, bits.width(), bits.height()}).Intersect({x, y, x + mask.width, y + mask.height});
  if (r.IsEmpty()) return;
  for (const GlyphMask::Run& run : mask.runs) {
    const int j = y + run.row;
    if (j < r.top || j >= r.bottom) continue;
    const int i0 = std::max(x + run.begin, r.left), i1 = std::min(x + run.end, r.right);
    if (i0 < i1) std::fill(bits.row(j) + i0, bits.row(j) + i1, pixel);
  }
}

}  // namespace

bool DeviceContext::StampGlyphs(cairo_scaled_font_t* font, const std::vector<cairo_glyph_t>& run,
                                const Rect& clip) {
  if (ink_ == nullptr && bits_ == nullptr) return false;
  // Every glyph's mask first: a run is stamped whole or drawn by cairo whole.
  std::vector<std::pair<const GlyphMask*, Point>> stamps;
  stamps.reserve(run.size());
  for (const cairo_glyph_t& g : run) {
    // A missing mask sends the whole run back to cairo before anything is written.
    const GlyphMask* mask = FindGlyphMask(font, g.index, g.x, g.y);
    if (mask == nullptr) return false;
    // The mask sits at the floor of the glyph origin, moved by the mask's own offsets.
    stamps.push_back({mask, Point{static_cast<int>(std::floor(g.x)) + mask->left,
                                  static_cast<int>(std::floor(g.y)) + mask->top}});
  }
  BeginRaw();
  if (ink_) {
    const std::uint8_t value = InkMap::ValueOf(textColor_);
    for (const auto& [mask, at] : stamps) ink_->Stamp(*mask, at.x, at.y, clip, value);
  } else {
    // The pixel carries the opaque alpha, so stamped and cairo-drawn text leave the same pixel
    // words.
    const std::uint32_t pixel = kOpaquePixel | ColorToPixel(textColor_);
    for (const auto& [mask, at] : stamps) StampColour(*bits_, *mask, at.x, at.y, clip, pixel);
  }
  EndRaw();
  return true;
}

Bitmap32 DeviceContext::ColourForTarget(const MonoBitmap& src) const {
  // A one-bit target keeps black and white; a colour target maps dark bits to the text colour and
  // light bits to the background colour, as a blit does.
  if (mono_) return MonoToColor(src);
  return MonoToColor(src, textColor_, bkColor_);
}

Bitmap32 DeviceContext::ColourForTarget(const Bitmap32& src, bool halftone) const {
  // A one-bit target first reduces the block to one bit, dithered for halftone and by background
  // match otherwise, then turns it back into black and white.
  if (!mono_) return src;
  return MonoToColor(halftone ? HalftoneToMono(src) : ColorToMono(src, bkColor_));
}

// Blits a colour block that is already in the target's colours, clipped to
// the clip rectangle.
void DeviceContext::BlitColour(int x, int y, int w, int h, const Bitmap32& src, int sx, int sy,
                               RasterOp rop) {
  Point d = LPtoDP({x, y});
  // The clipped destination shifts the source by the same amount: with d.x = 2 and a clip starting
  // at 5, the source starts at sx + 3.
  Rect r{d.x, d.y, d.x + w, d.y + h};
  if (clip_) r = r.Intersect(*clip_);
  if (r.IsEmpty()) return;
  // Only the visible source block decides whether a page drawn as ink has to become colour.
  if (page_ != nullptr && ink_ != nullptr &&
      !BlackAndWhiteBlock(src, sx + (r.left - d.x), sy + (r.top - d.y), r.Width(), r.Height()))
    ToColour();
  BeginRaw();
  if (ink_)
    ink_->BitBlt(r.left, r.top, r.Width(), r.Height(), src, sx + (r.left - d.x), sy + (r.top - d.y), rop);
  else
    bits_->BitBlt(r.left, r.top, r.Width(), r.Height(), src, sx + (r.left - d.x), sy + (r.top - d.y), rop);
  EndRaw();
}

void DeviceContext::BlitMono(int x, int y, int w, int h, const MonoBitmap& src, int sx, int sy,
                             RasterOp rop) {
  // A one-bit target blits black and white; other targets use the text and background colours.
  const ColorRef dark = mono_ ? Rgb(0, 0, 0) : textColor_;
  const ColorRef light = mono_ ? Rgb(255, 255, 255) : bkColor_;
  Admit(dark);
  Admit(light);
  if (!ink_) {
    // Targets without an ink map get the w x h block copied to the origin of part and turned into
    // colour first.
    MonoBitmap part(w, h);
    part.BitBlt(0, 0, w, h, src, sx, sy, RasterOp::kSrcCopy);
    BlitColour(x, y, w, h, ColourForTarget(part), 0, 0, rop);
    return;
  }
  // Straight from the bits onto the ink map, without a colour copy.
  Point d = LPtoDP({x, y});
  Rect r{d.x, d.y, d.x + w, d.y + h};
  if (clip_) r = r.Intersect(*clip_);
  if (r.IsEmpty()) return;
  BeginRaw();
  ink_->BitBlt(r.left, r.top, r.Width(), r.Height(), src, sx + (r.left - d.x), sy + (r.top - d.y), rop,
               InkMap::ValueOf(dark), InkMap::ValueOf(light));
  EndRaw();
}

void DeviceContext::BitBlt(int x, int y, int w, int h, const MonoBitmap& src, int sx, int sy, RasterOp rop) {
  if (w <= 0 || h <= 0) return;
  BlitMono(x, y, w, h, src, sx, sy, rop);
}

void DeviceContext::BitBlt(int x, int y, int w, int h, const Bitmap32& src, int sx, int sy, RasterOp rop) {
  if (w <= 0 || h <= 0) return;
  if (!mono_) {
    BlitColour(x, y, w, h, src, sx, sy, rop);
    return;
  }
  // A colour source on a one-bit target is copied out and reduced to one bit by background match
  // before the blit.
  Bitmap32 part(w, h);
  part.Fill(bkColor_);
  part.BitBlt(0, 0, w, h, src, sx, sy, RasterOp::kSrcCopy);
  BlitColour(x, y, w, h, ColourForTarget(part, false), 0, 0, rop);
}

void DeviceContext::StretchBlt(int x, int y, int w, int h, const MonoBitmap& src, int sx, int sy, int sw,
                               int sh, RasterOp rop) {
  if (w == 0 || h == 0) return;
  // A negative size mirrors the block: with w = -8, the block is stretched into scaled leftwards
  // from x = 8 and blitted at its left edge, x - 8.
  MonoBitmap scaled(std::abs(w), std::abs(h));
  scaled.StretchBlt(w < 0 ? -w : 0, h < 0 ? -h : 0, w, h, src, sx, sy, sw, sh, RasterOp::kSrcCopy,
                    stretchMode_);
  BlitMono(w < 0 ? x + w : x, h < 0 ? y + h : y, scaled.width(), scaled.height(), scaled, 0, 0, rop);
}

void DeviceContext::StretchBlt(int x, int y, int w, int h, const Bitmap32& src, int sx, int sy, int sw,
                               int sh, RasterOp rop) {
  if (w == 0 || h == 0) return;
  Bitmap32 scaled(std::abs(w), std::abs(h));
  // A HALFTONE stretch onto one bit averages first and dithers the result.
  StretchMode mode = stretchMode_;
  scaled.StretchBlt(w < 0 ? -w : 0, h < 0 ? -h : 0, w, h, src, sx, sy, sw, sh, RasterOp::kSrcCopy, mode);
  BlitColour(w < 0 ? x + w : x, h < 0 ? y + h : y, scaled.width(), scaled.height(),
             ColourForTarget(scaled, mode == StretchMode::kHalftone), 0, 0, rop);
}

Bitmap32 DeviceContext::StretchedCopy(const Bitmap32& src, int w, int h, StretchMode mode) {
  // Scales the whole of src to w x h with no target involved. DrawStretched later blits such a
  // copy with the target's conversion, so one scaled copy can be drawn many times.
  Bitmap32 scaled(w, h);
  scaled.StretchBlt(0, 0, w, h, src, 0, 0, src.width(), src.height(), RasterOp::kSrcCopy, mode);
  return scaled;
}

void DeviceContext::DrawStretched(int x, int y, const Bitmap32& stretched, RasterOp rop) {
  if (stretched.empty()) return;
  BlitColour(x, y, stretched.width(), stretched.height(),
             ColourForTarget(stretched, stretchMode_ == StretchMode::kHalftone), 0, 0, rop);
}

}  // namespace platform
