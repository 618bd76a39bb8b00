// Text drawing and measuring shared by the text, barcode and RFID objects:
// one line fitted or justified into a box, text extents in printer dots and
// in 0.01 mm, plain text output and the printer's names of its resident
// fonts.
#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "engine/core/label_units.h"
#include "engine/fonts/fonts_enum.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/object_fonts.h"
#include "engine/objects/object_imaging.h"
#include "engine/objects/object_services.h"
#include "engine/view/view_info.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/device_context.h"

using platform::UString;
using platform::UStringView;

void CDrawObj::DrawTextInBox(const CMVViewInfo* view, platform::DeviceContext& dc, UStringView text,
                             const platform::LogFont& font, const platform::Rect& box, int fitMode,
                             int align) const {
  if (fitMode != 0 && fitMode != 3) return;
  const int n = static_cast<int>(text.size());
  if (n == 0) return;
  const int mirror = MirrorMode();
  const bool mirrored = mirror == 1 || mirror == 2;
  platform::Rect b = box;
  platform::Point corner{box.left, box.top};

  // Mirrored text is drawn into a memory image of the box first and turned
  // over onto the target.
  std::optional<platform::Bitmap32> image;
  std::optional<platform::DeviceContext> memory;
  platform::DeviceContext* out = &dc;
  if (mirrored) {
    // The image holds only the box; a box beyond any screen or page is not
    // drawn rather than allocated.
    int w = 0, h = 0;
    if (!RenderableBoxSize(box, w, h)) return;
    b = {0, 0, w, h};
    image.emplace(w, h);
    image->Fill(dc.bkColor());
    memory.emplace(*image, dc.dpiX(), dc.dpiY());
    const int mode = dc.SetBkMode(platform::kOpaque);
    dc.SetBkMode(mode);
    memory->SetBkMode(mode);
    memory->SetBkColor(dc.bkColor());
    memory->SetTextColor(dc.textColor());
    out = &*memory;
  }

  const ObjectFonts fonts(*this);
  const int zoom = view != nullptr ? view->zoom : 100;
  platform::Font made;
  if (!fonts.Create(made, font, out, zoom)) return;
  platform::Font old = out->SelectFont(made);
  const platform::TextMetrics tm = made.Metrics();

  int x = 0, y = 0, length = 0;
  switch (m_rotation) {
    case 1:
      x = b.left, y = b.bottom, length = b.Height();
      break;
    case 2:
      x = b.right, y = b.bottom, length = b.Width();
      break;
    case 3:
      x = b.right, y = b.top, length = b.Height();
      break;
    default:
      x = b.left, y = b.top, length = b.Width();
      break;
  }
  // Unit vector of the reading direction on the device.
  static constexpr int kDirX[4] = {1, 0, -1, 0};
  static constexpr int kDirY[4] = {0, -1, 0, 1};
  const int turn = (m_rotation >= 0 && m_rotation <= 3) ? m_rotation : 0;

  // The font's own advances, measured once; the text's width is their sum.
  std::vector<int> advances = made.Advances(text);
  int w = std::accumulate(advances.begin(), advances.end(), 0);
  int target = length;
  if (fitMode == 3) {
    if (w <= length) {
      if (align >= 1 && align <= 3) {
        target = w;
        const int shift = align == 2 ? (length - w) / 2 : align == 3 ? length - w : 0;
        x += kDirX[turn] * shift;
        y += kDirY[turn] * shift;
      }
    } else if (!fonts.IsPrinterResident(font.faceName) && w > 0) {
      platform::LogFont narrow = font;
      narrow.width = platform::MulDiv(font.width != 0 ? font.width : 10000, length, w);
      platform::Font squeezed;
      if (fonts.Create(squeezed, narrow, out, zoom)) {
        made = squeezed;
        out->SelectFont(made);
        advances = made.Advances(text);
        w = std::accumulate(advances.begin(), advances.end(), 0);
      }
    }
  }

  // Each character's own advance plus its share of the difference, spread
  // over the gaps between the characters.
  const int spread = target - w;
  for (int i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    advances[at] +=
        -tm.overhang + platform::MulDiv(spread, i + 1, n - 1) - platform::MulDiv(spread, i, n - 1);
  }
  out->ExtTextOut(x, y, 0, nullptr, text, advances.data());
  out->SelectFont(old);

  if (mirrored) {
    memory->Flush();
    const bool sideways = m_rotation == 1 || m_rotation == 3;
    // Mirrored text turns about the reading direction's own axis: left-right
    // for upright text, top-bottom for text turned a quarter; flipped text
    // the other way.
    const bool horizontal = mirror == 1 ? !sideways : sideways;
    memory.reset();
    FlipImage(*image, horizontal);
    const platform::Bitmap32& turned = *image;
    if ((m_style & kStyleOpaque) != 0) {
      dc.BitBlt(corner.x, corner.y, turned.width(), turned.height(), turned, 0, 0,
                platform::RasterOp::kSrcCopy);
    } else {
      DrawTransparentImage(dc, corner.x, corner.y, turned, platform::Rgb(255, 255, 255));
    }
  }
}

LabelSize CDrawObj::MeasureTextExtent(UStringView text, const platform::LogFont& font, int charExtra) const {
  return MeasureTextExtent(ObjectFonts(*this), text, font, charExtra);
}

LabelSize CDrawObj::MeasureTextExtent(const ObjectFonts& fonts, UStringView text,
                                      const platform::LogFont& font, int charExtra) const {
  const KeptFont::Made& made = MeasuringFont(fonts, font);
  return ExtentWith(made, fonts, text, font, ExtraDotsPerUnit(made, charExtra));
}

LabelSize CDrawObj::ExtentWith(const KeptFont::Made& made, const ObjectFonts& fonts, UStringView text,
                               const platform::LogFont& font, int extraPerUnit) const {
  const CMVFont* entry = made.entry;
  if (entry != nullptr && !entry->IsOutlineFont()) {
    int w = 0, h = 0;
    entry->GetDeviceTextExtent(font.width, font.height, text, fonts.Resolution(), w, h);
    if (w > 0) return {w, h};
  }
  if (!made.font) return {};
  // Every block of lines measures the reference text: the kept font holds
  // its extent.
  platform::Size size = text == CFontsEnum::kReferenceText ? made.reference : made.font.TextExtent(text);
  if (entry != nullptr) {
    // Extra spacing follows every character, as the text output adds it.
    size.cx = platform::SaturateToInt(size.cx + static_cast<long long>(extraPerUnit) *
                                                    static_cast<long long>(text.size()));
  }
  return {size.cx, size.cy};
}

int CDrawObj::ExtraDotsPerUnit(const KeptFont::Made& made, int charExtra) const {
  if (made.entry == nullptr) return 0;
  int dpiX = 0, dpiY = 0;
  PageDpi(dpiX, dpiY);
  return ExtraDotsPerUnit(made, charExtra, dpiX);
}

int CDrawObj::ExtraDotsPerUnit(const KeptFont::Made& made, int charExtra, int dpiX) {
  return made.entry == nullptr ? 0 : units::HimetricToDots(charExtra, dpiX);
}

LabelSize CDrawObj::MeasureText(UStringView text, const platform::LogFont& font, int charExtra) const {
  return MeasureText(ObjectFonts(*this), text, font, charExtra);
}

LabelSize CDrawObj::MeasureText(const ObjectFonts& fonts, UStringView text, const platform::LogFont& font,
                                int charExtra) const {
  return DotsToHimetricSize(MeasureTextExtent(fonts, text, font, charExtra));
}

LabelSize CDrawObj::DotsToHimetricSize(const LabelSize& dots) const {
  int dpiX = 0, dpiY = 0;
  PageDpi(dpiX, dpiY);
  return DotsToHimetricSize(dots, dpiX, dpiY);
}

LabelSize CDrawObj::DotsToHimetricSize(const LabelSize& dots, int dpiX, int dpiY) {
  return {units::DotsToHimetric(dots.cx, dpiX), units::DotsToHimetric(dots.cy, dpiY)};
}

void CDrawObj::DrawTextAt(const CMVViewInfo* view, platform::DeviceContext& dc, UStringView text,
                          const platform::LogFont& font, int x, int y, int /*unused*/) const {
  const ObjectFonts fonts(*this);
  platform::Font made;
  if (!fonts.Create(made, font, &dc, view != nullptr ? view->zoom : 100)) return;
  platform::Font old = dc.SelectFont(made);
  dc.TextOut(x, y, text);
  dc.SelectFont(old);
}

UString CDrawObj::GetPrinterFontFace(UStringView name) const {
  const UString family = DocumentPrinterFamily(Document());
  if (!family.empty() && !name.empty()) {
    const std::size_t k = name.find(u' ');
    if (k != UStringView::npos && k > 0) return family + UString(name.substr(k));
  }
  return UString(name);
}
