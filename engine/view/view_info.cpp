#include "engine/view/view_info.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "engine/core/label_units.h"
#include "platform/base/muldiv.h"
#include "platform/text/ustring.h"

using platform::MulDiv;
using platform::SaturatingMulDiv;

namespace {

// The zoom, in percent, at which the view shows the label at its size.
constexpr int kFullZoom = 100;
constexpr platform::ColorRef kOutlineGrey = 0xACACAC;
constexpr platform::ColorRef kWhite = platform::Rgb(255, 255, 255);

// The view's own ruler-corner picture: four frames of size r, each a small
// triangle pointing to the label's top edge as the label is shown.
platform::Bitmap32 OrientationMarks(int r) {
  static std::mutex mutex;
  static platform::Bitmap32 cached;
  static int made = 0;
  std::lock_guard<std::mutex> lock(mutex);
  if (made == r) return cached;
  platform::Bitmap32 strip(4 * r, r);
  strip.Fill(kWhite);
  {
    platform::DeviceContext dc(strip);
    dc.SelectPen(platform::Pen::Null());
    dc.SelectBrush(platform::Brush::Solid(platform::Rgb(96, 96, 96)));
    int a = r / 4, b = r - r / 4, m = r / 2;
    for (int turn = 0; turn < 4; ++turn) {
      int ox = turn * r;
      platform::Point up[] = {{ox + m, a}, {ox + b, b}, {ox + a, b}};     // top
      platform::Point right[] = {{ox + b, m}, {ox + a, b}, {ox + a, a}};  // right
      platform::Point down[] = {{ox + m, b}, {ox + a, a}, {ox + b, a}};   // bottom
      platform::Point left[] = {{ox + a, m}, {ox + b, a}, {ox + b, b}};   // left
      const platform::Point* frames[] = {up, right, down, left};
      dc.Polygon(frames[turn], 3);
    }
  }
  made = r;
  cached = strip;
  return strip;
}

}  // namespace

void ViewLabelFace::GetRotatedSize(int& w, int& h) const {
  w = width;
  h = height;
  int shown = (rotation + viewrotate) % 4;
  if (shown == 1 || shown == 3) std::swap(w, h);
}

ViewSettings& EngineViewSettings() {
  static ViewSettings settings;
  return settings;
}

CMVViewInfo::CMVViewInfo() : CMVViewInfo(EngineViewSettings()) {}

CMVViewInfo::CMVViewInfo(const ViewSettings& settings)
    : originX(settings.rulerSize), originY(settings.rulerSize), m_settings(settings) {}

ViewLabelFace CMVViewInfo::Face() const {
  return layer ? layer->LabelFace() : ViewLabelFace{};
}

void CMVViewInfo::ScaleSize(int& w, int& h) const {
  w = units::HimetricToScreen(w, m_settings.screenDpiX, zoom);
  h = units::HimetricToScreen(h, m_settings.screenDpiY, zoom);
}

void CMVViewInfo::ModelToDevice(platform::Rect& rect, bool withScroll) const {
  int left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
  ScaleSize(left, top);
  ScaleSize(right, bottom);
  auto shift = [](int v, int origin) { return platform::SaturateToInt(static_cast<long long>(v) + origin); };
  rect = {shift(left, originX), shift(top, originY), shift(right, originX), shift(bottom, originY)};
  if (withScroll && scrollView) {
    platform::Point p = scrollView->ScrollPosition();
    rect.Offset(-p.x, -p.y);
  }
  rect = rect.Normalized();
}

bool CMVViewInfo::Draw(platform::DeviceContext& dc, int x, int y, const platform::Rect& area) {
  if (!layer) return false;
  dc.FillRect(dc.GetClipBox(), platform::Brush::Solid(m_settings.workspaceColor));
  ViewLabelFace face = Face();
  DrawLabelShape(dc, &face, 0);
  layer->Draw(dc, *this, 0);
  DrawRulers(dc, x, y, area);
  return true;
}

void CMVViewInfo::DrawLabelShape(platform::DeviceContext& dc, const ViewLabelFace* faceIn, int flags) {
  ViewLabelFace face = faceIn ? *faceIn : Face();
  const platform::Brush holeBrush = platform::Brush::Solid(m_settings.workspaceColor);
  const platform::Brush faceBrush = platform::Brush::Solid(face.faceColor);
  int w = 0, h = 0;
  face.GetRotatedSize(w, h);
  platform::Rect r{0, 0, w, h};
  ModelToDevice(r, false);
  dc.SelectBrush(faceBrush);
  dc.SelectPen(platform::Pen{});
  if (flags & kViewOutlineOnly) {
    platform::Pen old = dc.SelectPen(platform::Pen::Solid(1, kOutlineGrey));
    dc.Rectangle(r.left, r.top, r.right, r.bottom);
    dc.SelectPen(old);
  } else {
    switch (face.corner) {
      case 0:
        dc.Rectangle(r.left, r.top, r.right, r.bottom);
        break;
      case 1: {
        int ew = 200, eh = 200;
        ScaleSize(ew, eh);
        dc.RoundRect(r.left, r.top, r.right, r.bottom, ew, eh);
        break;
      }
      case 2:
        dc.Ellipse(r.left, r.top, r.right, r.bottom);
        break;
      default:
        break;
    }
  }
  if ((face.hole == 1 || face.hole == 2) && face.holesize > 0 && face.holesize < face.width &&
      face.holesize < face.height) {
    int left = (w - face.holesize) / 2, top = (h - face.holesize) / 2;
    platform::Rect hole{left, top, w - left, h - top};
    ModelToDevice(hole, false);
    dc.SelectBrush(holeBrush);
    if (face.hole == 1)
      dc.Ellipse(hole.left, hole.top, hole.right, hole.bottom);
    else
      dc.Rectangle(hole.left, hole.top, hole.right, hole.bottom);
    dc.SelectBrush(faceBrush);
  }
  dc.SelectBrush(platform::Brush::Solid(kWhite));
}

void CMVViewInfo::DrawRulers(platform::DeviceContext& dc, int x, int y, const platform::Rect& area) {
  const int R = m_settings.rulerSize;
  const int rx = m_settings.screenDpiX, ry = m_settings.screenDpiY;
  const int areaW = area.Width(), areaH = area.Height();
  const ViewLabelFace face = Face();
  dc.SelectBrush(platform::Brush::Solid(kWhite));
  platform::Pen oldPen = dc.SelectPen(platform::Pen::Null());
  dc.Rectangle(x, y, x + R, y + areaH + 1);
  dc.Rectangle(x, y, x + areaW + 1, y + R);
  dc.SelectPen(platform::Pen{});
  platform::LogFont lf;
  lf.height = -10;
  lf.width = 0;
  lf.charSet = platform::kGb2312Charset;
  lf.faceName = u"宋体";
  platform::Font oldFont = dc.SelectFont(platform::Font::Create(lf));
  int oldMode = dc.SetBkMode(platform::kTransparent);
  unsigned oldAlign = dc.SetTextAlign(platform::kTaLeft | platform::kTaTop);
  const platform::TextMetrics tm = dc.GetTextMetrics();
  const int step = tm.height - tm.externalLeading - 1;
  const int s = zoom >= 200 ? 100 : zoom >= 67 ? 200 : zoom >= 50 ? 500 : 1000;
  auto model = [&](int p, int res) { return units::ScreenToHimetric(p, res, zoom); };
  auto labelled = [&](int k) { return s == 500 ? k % 4 == 0 : k % 10 == 0; };
  auto longTick = [&](int k) { return s == 500 ? k % 2 == 0 : k % 5 == 0; };
  // Left ruler.
  {
    int m0 = model(y, ry) - model(originY, ry);
    int m1 = model(areaH, ry) - model(originY, ry) + model(y, ry);
    for (int k = m0 / s; k <= m1 / s; ++k) {
      int ty = originY + units::HimetricToScreen(k * s, ry, zoom);
      if (labelled(k)) {
        dc.MoveTo(x, ty);
        dc.LineTo(x + R, ty);
        platform::UString number = platform::Format(u"%d", std::abs(k * s / 100));
        for (size_t i = 0; i < number.size(); ++i)
          dc.TextOut(x + 2, ty + 1 + static_cast<int>(i) * step, platform::UStringView(number).substr(i, 1));
      } else {
        dc.MoveTo(longTick(k) ? x + R - 8 : x + R - 5, ty);
        dc.LineTo(x + R, ty);
      }
    }
  }
  // Top ruler.
  {
    int m0 = model(x, rx) - model(originX, rx);
    int m1 = m0 + model(areaW, rx);
    for (int k = m0 / s; k <= m1 / s; ++k) {
      int tx = originX + units::HimetricToScreen(k * s, rx, zoom);
      if (labelled(k)) {
        dc.MoveTo(tx, y);
        dc.LineTo(tx, y + R);
        dc.TextOut(tx + 2, y, platform::Format(u"%d", std::abs(k * s / 100)));
      } else {
        dc.MoveTo(tx, longTick(k) ? y + R - 8 : y + R - 4);
        dc.LineTo(tx, y + R);
      }
    }
  }
  dc.MoveTo(x + R - 1, y);
  dc.LineTo(x + R - 1, y + areaH);
  dc.MoveTo(x, y + R - 1);
  dc.LineTo(x + areaW, y + R - 1);
  dc.SelectPen(platform::Pen::Null());
  dc.Rectangle(x, y, x + R, y + R);
  const platform::Bitmap32& picture =
      m_settings.rulerPicture ? *m_settings.rulerPicture : OrientationMarks(R);
  int frame = (face.rotation + face.viewrotate) % 4;
  // A negative turn sum (a damaged template) has no frame: the box stays
  // white rather than showing pixels from outside the picture.
  if (frame >= 0 && (frame + 1) * R <= picture.width())
    dc.BitBlt(x, y, R, R, picture, frame * R, 0, platform::RasterOp::kSrcCopy);
  dc.SetTextAlign(oldAlign);
  dc.SetBkMode(oldMode);
  dc.SelectFont(oldFont);
  dc.SelectPen(oldPen);
}

void CMVViewInfo::InvalidateObject(const platform::Rect& objectRect, bool selected) {
  platform::Rect r = objectRect;
  ModelToDevice(r, true);
  if (selected) r.Inflate(8, 8);
  r.Inflate(8, 8);
  if (scrollView)
    scrollView->InvalidateRect(r);
  else if (hwnd)
    hwnd->InvalidateRect(r);
}

void CMVViewInfo::ZoomToFit(int w, int h) {
  ViewLabelFace face = Face();
  int lw = 0, lh = 0;
  face.GetRotatedSize(lw, lh);
  int pw = units::HimetricToScreen(lw, m_settings.screenDpiX, kFullZoom);
  int ph = units::HimetricToScreen(lh, m_settings.screenDpiY, kFullZoom);
  // A label without a pixel size at 100 % (zero or negative, from a damaged
  // template) cannot limit the zoom; with neither side it stays at 100 %.
  // The products are taken in 64 bits: a side near the int range times 100
  // does not fit in an int.
  const long long zx = pw > 0 ? static_cast<long long>(w) * kFullZoom / pw : -1;
  const long long zy = ph > 0 ? static_cast<long long>(h) * kFullZoom / ph : -1;
  long long fit = kFullZoom;
  if (zx < 0 && zy < 0)
    fit = kFullZoom;
  else if (zx < 0)
    fit = zy;
  else if (zy < 0)
    fit = zx;
  else
    fit = std::min(zx, zy);
  // The rulers divide by the zoom: the smallest zoom is 1 %; the largest is
  // what an int holds.
  zoom = static_cast<int>(std::clamp<long long>(fit, 1, INT_MAX));
  originX = static_cast<int>((static_cast<long long>(w) - MulDiv(std::max(pw, 0), zoom, kFullZoom)) / 2);
  originY = static_cast<int>((static_cast<long long>(h) - MulDiv(std::max(ph, 0), zoom, kFullZoom)) / 2);
}

platform::HBitmap CMVViewInfo::RenderToBitmap(int w, int h, int flags, int highlight) {
  if (!layer) return nullptr;
  const int savedX = originX, savedY = originY;
  if (flags & kViewSizeToLabel) {
    ViewLabelFace face = Face();
    int lw = 0, lh = 0;
    face.GetRotatedSize(lw, lh);
    platform::Rect r{0, 0, lw, lh};
    ModelToDevice(r, true);
    w = r.Width();
    h = r.Height();
    originX = originY = 0;
  }
  // The background is laid down as the bitmap is made, in one pass. A size
  // below one pixel in either direction leaves the bitmap black, as the
  // background rectangle is then empty.
  const platform::ColorRef background =
      (flags & kViewWorkspaceBackground) ? m_settings.workspaceColor : kWhite;
  platform::Bitmap32 bits = w >= 1 && h >= 1 ? platform::Bitmap32(w, h, background)
                                             : platform::Bitmap32(std::max(w, 1), std::max(h, 1));
  {
    platform::DeviceContext dc(bits, m_settings.screenDpiX, m_settings.screenDpiY);
    dc.SetBkMode(platform::kOpaque);
    ViewLabelFace face = Face();
    DrawLabelShape(dc, &face, flags);
    layer->Draw(dc, *this, highlight);
  }
  originX = savedX;
  originY = savedY;
  return platform::CreateBitmapHandle(std::move(bits));
}
