// The text object's drawing: on screen through the view, on an output
// device for one label, and into a one-bit bitmap at printer resolution.
// All three share the colours, the placing and mirroring of lines and the
// placing of characters on an arc.
#include "engine/core/label_units.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/draw_text.h"
#include "engine/objects/object_imaging.h"
#include "engine/objects/object_services.h"
#include "engine/view/view_info.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/gdi/device_context.h"

using platform::UString;
using platform::UStringView;

namespace {

constexpr platform::ColorRef kWhite = platform::Rgb(255, 255, 255);
constexpr platform::ColorRef kBlack = platform::Rgb(0, 0, 0);

// The characters of a value, a surrogate pair kept whole.
std::vector<UString> SplitCharacters(UStringView value) {
  std::vector<UString> out;
  for (std::size_t i = 0; i < value.size();) {
    std::size_t n = 1;
    platform::CodePointAt(value, i, n);
    out.emplace_back(value.substr(i, n));
    i += n;
  }
  return out;
}

platform::Rect Shifted(platform::Rect r, platform::Point by) {
  return {r.left - by.x, r.top - by.y, r.right - by.x, r.bottom - by.y};
}

}  // namespace

struct CDrawText::PaintJob {
  // The view on screen; null for output and bitmaps.
  const CMVViewInfo* view = nullptr;
  // The object's rectangle in the target's device units.
  platform::Rect box;
  // On screen: the stored rectangle, on which lines and arcs are placed in
  // 0.01 mm before the view converts them.
  platform::Rect model;
  UString value;
  // The font the text is written in, and the one arc characters are
  // measured in (they differ only for bitmaps).
  platform::LogFont font;
  platform::LogFont measureFont;
  int radius = 0;
  // Lines of layout mode 0 (extents in printer dots) and the fixed gap in
  // the placing units.
  const CTextLineList* lines = nullptr;
  int fixedGap = 0;
  // Subtracted from every device position (drawing onto a scratch image).
  platform::Point shift;
};

platform::Rect CDrawText::MirrorLineRect(const platform::Rect& object, const platform::Rect& line) const {
  return MirrorTextLine(object, line, m_rotation, MirrorMode());
}

bool CDrawText::PrepareColours(platform::DeviceContext& dc, const platform::Rect& box, bool screen,
                               bool output) {
  dc.SetBkMode((m_style & kStyleOpaque) != 0 ? platform::kOpaque : platform::kTransparent);
  dc.SetTextColor(QueryCapability(kCapColour, 0) == 1 ? m_color : kBlack);
  bool inverse = (m_fontStyle & kFontInverse) != 0;
  if (inverse && screen && IsPrinterResidentFace() && QueryCapability(kCapInverseResidentText, 0) == 0)
    inverse = false;
  if (inverse) {
    dc.FillRect(box, platform::Brush::Solid(m_color));
    dc.SetBkColor(m_color);
    dc.SetBkMode(platform::kTransparent);
    dc.SetTextColor(kWhite);
  } else if ((m_style & kStyleOpaque) != 0 && m_type == kTypeArc) {
    if (output) {
      platform::Brush old = dc.SelectBrush(platform::Brush::Solid(kWhite));
      dc.Rectangle(box.left, box.top, box.right, box.bottom);
      dc.SelectBrush(old);
    } else {
      dc.FillRect(box, platform::Brush::Solid(kWhite));
    }
    dc.SetBkMode(platform::kTransparent);
  } else {
    dc.SetBkColor(kWhite);
  }
  return inverse;
}

void CDrawText::PaintContent(const PaintJob& job, platform::DeviceContext& dc) {
  const int fit = m_align == 3 ? 3 : 0;
  const bool screen = job.view != nullptr;
  if (m_type == kTypeArc) {
    const std::vector<UString> chars = SplitCharacters(job.value);
    const int n = static_cast<int>(chars.size());
    const platform::Rect& around = screen ? job.model : job.box;
    const int cx = (around.left + around.right) / 2, cy = (around.top + around.bottom) / 2;
    const int start = m_circstart + (m_rotation == 1   ? 90
                                     : m_rotation == 2 ? 180
                                     : m_rotation == 3 ? 270
                                                       : 0);
    const bool inward = m_circtw == 1;
    for (int i = 0; i < n; ++i) {
      const double a = ArcCharacterAngle(i, n, m_circradian, start, m_circway);
      const int esc = ArcCharacterEscapement(a, inward);
      platform::LogFont measure = job.measureFont, draw = job.font;
      measure.escapement = measure.orientation = esc;
      draw.escapement = draw.orientation = esc;
      const LabelSize ext =
          screen ? MeasureText(chars[i], measure, 0) : MeasureTextExtent(chars[i], measure, 0);
      const platform::Point at = ArcCharacterOrigin(a, job.radius, cx, cy, ext.cx, ext.cy, inward);
      platform::Rect cell{at.x, at.y, at.x + ext.cy, at.y + ext.cy};
      if (screen) job.view->ModelToDevice(cell, false);
      cell = Shifted(cell, job.shift);
      DrawTextAt(job.view, dc, chars[i], draw, cell.left, cell.top);
    }
    return;
  }
  if (m_type != kTypeLines) {
    DrawTextInBox(job.view, dc, job.value, job.font, Shifted(job.box, job.shift), fit, m_tpalign);
    return;
  }
  if (job.lines == nullptr) return;
  int dpiX = 0, dpiY = 0;
  PageDpi(dpiX, dpiY);
  const platform::Rect& place = screen ? job.model : job.box;
  int i = 0;
  for (const CTextLineData& line : *job.lines) {
    int w = line.width, h = line.height;
    if (screen) {
      w = units::DotsToHimetric(w, dpiX);
      h = units::DotsToHimetric(h, dpiY);
    }
    platform::Rect r =
        PlaceTextLine(place, m_rotation, m_align, i++, w, h, TextLineGap(m_spactype, h, job.fixedGap));
    if (line.text.empty()) continue;  // placed, but nothing to write
    if (screen) job.view->ModelToDevice(r, false);
    r = MirrorLineRect(job.box, r);
    DrawTextInBox(job.view, dc, line.text, job.font, Shifted(r, job.shift), fit, 0);
  }
}

void CDrawText::PaintMirroredInverse(const PaintJob& job, platform::DeviceContext& dc) {
  int w = 0, h = 0;
  if (!RenderableBoxSize(job.box, w, h)) return;
  platform::Bitmap32 image(w, h);
  {
    platform::DeviceContext scratch(image, dc.dpiX(), dc.dpiY());
    scratch.FillSolidRect({0, 0, w, h}, m_color);
    scratch.SetBkColor(m_color);
    scratch.SetBkMode(platform::kTransparent);
    scratch.SetTextColor(kWhite);
    PaintJob shifted = job;
    shifted.shift = {job.box.left, job.box.top};
    const int mirror = MirrorMode();
    const int style = m_style;
    m_style &= ~kStyleMirrorMask;  // drawn plain here, turned over below
    PaintContent(shifted, scratch);
    m_style = style;
    scratch.Flush();
    const bool sideways = m_rotation == 1 || m_rotation == 3;
    FlipImage(image, mirror == 1 ? !sideways : sideways);
  }
  dc.BitBlt(job.box.left, job.box.top, w, h, image, 0, 0, platform::RasterOp::kSrcCopy);
}

void CDrawText::PaintJobOnto(const PaintJob& job, platform::DeviceContext& dc, bool inverse) {
  const int mirror = MirrorMode();
  if (inverse && (mirror == 1 || mirror == 2) && m_type != kTypeArc) {
    PaintMirroredInverse(job, dc);
  } else {
    PaintContent(job, dc);
  }
}

void CDrawText::Draw(platform::DeviceContext& dc, const CMVViewInfo* view) {
  if (view == nullptr) return;
  m_rect = m_rect.Normalized();
  PaintJob job;
  job.view = view;
  job.model = ToDeviceRect(m_rect);
  job.box = job.model;
  view->ModelToDevice(job.box, false);
  const int oldMode = dc.SetBkMode(platform::kTransparent);
  const platform::ColorRef oldText = dc.textColor(), oldBk = dc.bkColor();
  dc.SetBkMode(oldMode);
  const bool inverse = PrepareColours(dc, job.box, true, false);
  job.font = job.measureFont = MakeLogFont(m_rotation * 900);
  job.radius = m_circr;
  job.fixedGap = m_spacing;
  job.lines = &m_lines;
  if (m_type != kTypeLines) job.value = GetDisplayText(1);
  PaintJobOnto(job, dc, inverse);
  dc.SetBkMode(oldMode);
  dc.SetTextColor(oldText);
  dc.SetBkColor(oldBk);
}

void CDrawText::DrawOutput(platform::DeviceContext& dc, const CLabelNo* label, platform::Point offset,
                           bool preview) {
  const int flag = preview ? 1 : 0;
  PaintJob job;
  job.value = GetLabelValue(label, flag);
  if (job.value.empty()) return;
  const DeviceMetrics metrics = MetricsOf(dc);
  job.box = ToDeviceRect(GetBoundsForDC(&metrics, label, flag));
  job.box.Offset(offset.x, offset.y);
  const int oldMode = dc.SetBkMode(platform::kTransparent);
  const platform::ColorRef oldText = dc.textColor(), oldBk = dc.bkColor();
  dc.SetBkMode(oldMode);
  const bool inverse = PrepareColours(dc, job.box, false, true);
  job.font = job.measureFont = MakeLogFont(m_rotation * 900);
  int dpiX = 0, dpiY = 0;
  PageDpi(dpiX, dpiY);
  job.radius = units::HimetricToDots(m_circr, dpiX);
  job.fixedGap = SizeToDevice(m_spacing, m_spacing, &metrics).cy;
  CTextLineList lines;
  if (m_type == kTypeLines) {
    BreakIntoLines(job.value, job.font, lines);
    job.lines = &lines;
  }
  PaintJobOnto(job, dc, inverse);
  dc.SetBkMode(oldMode);
  dc.SetTextColor(oldText);
  if (inverse && QueryCapability(kCapInverseResidentText, 0) == 1) dc.SetBkColor(oldBk);
}

platform::UniqueBitmap CDrawText::RenderBitmap(const CLabelNo* label, int flag) {
  PaintJob job;
  job.value = GetLabelValue(label, flag);
  if (job.value.empty()) return nullptr;
  const platform::LogFont font = MakeLogFont(m_rotation * 900);
  // A bitmap that cannot be made (no area, or beyond any label: a damaged
  // size in a template) gives no bitmap.
  int w = 0, h = 0;
  if (!RenderableBoxSize(GetBoundsForDC(nullptr, label, flag), w, h)) return nullptr;
  // During a job the bounds just asked for are kept for this object as it
  // is and a value; when that is this value and its bitmap was drawn
  // before (a constant text on every label, a value repeated), the drawing
  // is the same.
  KeptBounds* kept =
      m_keepBounds && m_keptBounds && m_keptBounds->value == job.value ? &*m_keptBounds : nullptr;
  if (kept != nullptr && kept->bitmap)
    return platform::UniqueBitmap(platform::CreateBitmapHandle(*kept->bitmap));
  int dpiX = 0, dpiY = 0;
  PageDpi(dpiX, dpiY);
  const bool inverse = (m_fontStyle & kFontInverse) != 0;
  platform::MonoBitmap bits(w, h);
  const int mirror = MirrorMode();
  const int style = m_style;
  {
    platform::DeviceContext dc(bits, dpiX, dpiY);
    dc.SetBkMode(platform::kOpaque);
    dc.SelectPen(platform::Pen::Null());
    if (inverse) {
      dc.SetBkColor(kBlack);
      dc.SetTextColor(kWhite);
      dc.SetBkMode(platform::kTransparent);
    } else {
      dc.SetBkColor(kWhite);
    }
    dc.FillRect({-1, -1, w + 2, h + 2}, platform::Brush::Solid(inverse ? kBlack : kWhite));
    job.box = {0, 0, w, h};
    job.measureFont = font;
    job.font = font;
    // Fonts are made for the context's own resolution; this height gives
    // the same dots as measuring at the page format's resolution.
    job.font.height = platform::MulDiv(m_height, dpiX, dc.dpiY());
    job.radius = units::HimetricToDots(m_circr, dpiX);
    job.fixedGap = units::HimetricToDots(m_spacing, dpiY);
    CTextLineList lines;
    if (m_type == kTypeLines) {
      BreakIntoLines(job.value, font, lines);
      job.lines = &lines;
    }
    // The text is drawn plain and the whole bitmap turned over after, so
    // mirrored inverse text keeps its light glyphs on the dark box.
    m_style &= ~kStyleMirrorMask;
    PaintContent(job, dc);
    m_style = style;
    dc.Flush();
  }
  if (m_type != kTypeArc && (mirror == 1 || mirror == 2)) ApplyMirrorMode(bits);
  if (kept != nullptr) kept->bitmap = bits;
  return platform::UniqueBitmap(platform::CreateBitmapHandle(std::move(bits)));
}
