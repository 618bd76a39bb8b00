// The text object's lines and layout: breaking a value into lines in
// printer dots, the design-time layout that keeps the rectangle in step
// with the value, the adaptation to a newly chosen printer and the
// rectangle the object covers for one label.
#include <algorithm>
#include <limits>
#include <utility>

#include "engine/core/label_units.h"
#include "engine/data/variable.h"
#include "engine/fonts/fonts_enum.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/draw_text.h"
#include "engine/objects/object_fonts.h"
#include "engine/objects/object_services.h"
#include "engine/objects/text_layout_pass.h"
#include "platform/base/muldiv.h"

using platform::UString;
using platform::UStringView;

namespace {

// The square of half side `half` around the centre of a rectangle,
// computed wide and kept in the int range, so a damaged radius or position
// in a template cannot overflow.
platform::Rect SquareAround(const platform::Rect& r, long long half) {
  const long long cx = (static_cast<long long>(r.left) + r.right) / 2;
  const long long cy = (static_cast<long long>(r.top) + r.bottom) / 2;
  return {platform::SaturateToInt(cx - half), platform::SaturateToInt(cy - half),
          platform::SaturateToInt(cx + half), platform::SaturateToInt(cy + half)};
}

}  // namespace

int CDrawText::BreakIntoLines(UStringView value, const platform::LogFont& font, CTextLineList& target) const {
  return BreakIntoLines(ObjectFonts(*this), value, font, target);
}

CDrawText::LayoutFont CDrawText::MakeLayoutFont(const ObjectFonts& fonts,
                                                const platform::LogFont& font) const {
  return MakeLayoutFont(fonts, font, MeasuringFont(fonts, font));
}

CDrawText::LayoutFont CDrawText::MakeLayoutFont(const ObjectFonts& fonts, const platform::LogFont& font,
                                                const KeptFont::Made& made) const {
  int dpiX = 0, dpiY = 0;
  PageDpi(dpiX, dpiY);
  // No extra spacing (nearly every text) is no dots at any resolution.
  const int extra = m_charextra != 0 ? ExtraDotsPerUnit(made, m_charextra, dpiX) : 0;
  return LayoutFont{fonts, font, made, extra, dpiX, dpiY, nullptr};
}

// Every text a template lays out asks, and nearly always the answer is
// yes.
bool CDrawText::IsOneLine(const LayoutFont& layout, UStringView value, int length, CTextLineList& target,
                          UString* owner) const {
  // Most values are one short line. Breaking measures every leading part
  // of the value; when none of them (the value aside) reaches the length
  // and the value itself does not pass it, or is one character, the value
  // is one line as it stands. A printer-resident face measures its own
  // way and a value with line breaks has more to do, so those are broken.
  if (value.empty()) return false;
  const KeptFont::Made& made = layout.made;
  if (!made.font || (made.entry != nullptr && !made.entry->IsOutlineFont())) return false;
  // A value the pass measured last in this font (never one with line
  // breaks) has the widths it had then.
  TextLayoutPass::KeptLine* kept = layout.keptLine;
  platform::Font::LineWidths widths;
  int height = 0;
  if (kept != nullptr && kept->Holds(value, layout.extraPerUnit)) {
    widths = kept->widths;
    height = kept->height;
  } else {
    if (value.find_first_of(u"\r\n") != UStringView::npos) return false;
    widths = made.font.MeasureLine(value, layout.extraPerUnit);
    height = made.font.Metrics().height;
    if (kept != nullptr) kept->Keep(value, layout.extraPerUnit, widths, height);
  }
  const bool partsFit = widths.characters == 1 || widths.widestPart < length;
  if (!partsFit || (widths.whole > length && widths.characters > 1)) return false;
  // The list holds one line in place (a text just read allocates nothing
  // for it).
  target.resize(1);
  CTextLineData& line = target.front();
  if (owner != nullptr) {
    line.text = std::move(*owner);
  } else {
    line.text.assign(value);
  }
  line.width = widths.whole;
  line.height = height;
  return true;
}

int CDrawText::BreakIntoLines(const LayoutFont& layout, UStringView value, CTextLineList& target,
                              UString* owner) const {
  // The object's length across the reading direction, taken wide: its
  // edges come from the template.
  const long long length = (m_rotation == 1 || m_rotation == 3)
                               ? static_cast<long long>(m_rect.bottom) - m_rect.top
                               : static_cast<long long>(m_rect.right) - m_rect.left;
  const int dots = units::HimetricToDots(length, layout.dpiX);
  if (IsOneLine(layout, value, dots, target, owner)) return 1;
  BreakTextIntoLines(
      value, dots,
      [&](UStringView text) {
        LabelSize s = ExtentWith(layout.made, layout.fonts, text, layout.font, layout.extraPerUnit);
        return platform::Size{s.cx, s.cy};
      },
      target);
  return 1;
}

int CDrawText::BreakIntoLines(const ObjectFonts& fonts, UStringView value, const platform::LogFont& font,
                              CTextLineList& target) const {
  return BreakIntoLines(MakeLayoutFont(fonts, font), value, target);
}

UStringView CDrawText::ShownValueView(UString& built) {
  // Most texts show one variable's stored text as it stands: a layout reads
  // it in place instead of copying it.
  if (m_variables.size() == 1 && (m_template == 0 || m_type != kTypeSingle)) {
    const UString* stored = m_variables.front()->CurrentValueAsStored();
    if (stored != nullptr && !stored->empty()) return *stored;
  }
  built = GetDisplayText(1);
  return built;
}

UStringView CDrawText::DisplayTextView(UString& built) {
  return ShownValueView(built);
}

int CDrawText::LayoutLinesForLabel(CTextLineList& target, const CLabelNo* label) {
  return LayoutLinesOfValue(target, GetLabelValue(label, 0));
}

int CDrawText::LayoutLinesOfValue(CTextLineList& target, UStringView value) const {
  return BreakIntoLines(value, MakeLogFont(m_rotation * 900), target);
}

void CDrawText::ReloadContent() {
  const platform::LogFont font = MakeLogFont(0);
  const ObjectFonts fonts(*this);
  LayOut(fonts, font, MeasuringFont(fonts, font));
}

void CDrawText::ReloadContentIn(TextLayoutPass& pass) {
  const ObjectFonts fonts = pass.FontsOf(*this);
  // Most texts of a template share the font of one laid out before: the
  // pass's fonts are checked against the object's settings without making
  // the logical font.
  const auto same = [this](const platform::LogFont& lf) { return HasLogFont(lf, 0); };
  if (const KeptFont::Made* kept = pass.KeptFor(fonts, same)) {
    LayOut(fonts, pass.KeptLogFont(), *kept, &pass.KeptReference(), &pass.KeptLineWidths());
    KeepReadFit(kept->entry);
    return;
  }
  const platform::LogFont font = MakeLogFont(0);
  const KeptFont::Made& made = pass.MeasuringFont(fonts, font);
  LayOut(fonts, font, made, &pass.KeptReference(), &pass.KeptLineWidths());
  KeepReadFit(made.entry);
}

void CDrawText::KeepReadFit(const CMVFont* entry) {
  // The measuring font's entry is the catalogue's for the logical font's
  // face, which is the object's (FindFaceEntry). FitFontToPrinter changes
  // nothing for an installed face, and for an unlisted one only a width
  // ratio other than 0.
  m_readEntry = entry;
  const bool asIs = entry != nullptr ? entry->IsOutlineFont() : m_fontWidth == 0;
  m_readFit = asIs ? ReadFit::kAsIs : ReadFit::kEntry;
}

void CDrawText::LayOut(const ObjectFonts& fonts, const platform::LogFont& font, const KeptFont::Made& made,
                       TextLayoutPass::ReferenceExtent* reference, TextLayoutPass::KeptLine* line) {
  if (m_type == kTypeArc && IsPrinterResidentFace()) m_type = kTypeSingle;  // arcs need outline glyphs
  LayoutFont layout = MakeLayoutFont(fonts, font, made);
  layout.keptLine = line;
  const auto himetricExtent = [&](UStringView text) {
    return DotsToHimetricSize(ExtentWith(made, fonts, text, font, layout.extraPerUnit), layout.dpiX,
                              layout.dpiY);
  };
  // The reference text's extent depends on the font, the extra dots and
  // the resolution alone.
  const auto referenceExtent = [&] {
    if (reference != nullptr && reference->Holds(layout.extraPerUnit, layout.dpiX, layout.dpiY))
      return reference->extent;
    const LabelSize extent = himetricExtent(CFontsEnum::kReferenceText);
    if (reference != nullptr) *reference = {true, layout.extraPerUnit, layout.dpiX, layout.dpiY, extent};
    return extent;
  };
  platform::Rect r{m_rect.left, m_rect.top, m_rect.right, m_rect.bottom};
  if (m_type == kTypeArc) {
    const LabelSize abc = referenceExtent();
    const platform::Rect sq = SquareAround(r, static_cast<long long>(abc.cy) + m_circr);
    m_rect = {sq.left, sq.top, sq.right, sq.bottom};
    return;
  }
  if (m_type != kTypeLines) {
    UString built;
    const LabelSize ext = himetricExtent(ShownValueView(built));
    r = SingleLineTextRect(r, m_rotation, m_align, ext.cx, ext.cy);
    m_rect = {r.left, r.top, r.right, r.bottom};
    return;
  }
  // A block is never shorter than its reference line, so that ordinary
  // characters always fit a line. One measuring font serves the reference
  // line and the value's lines.
  const LabelSize abc = referenceExtent();
  const int w = abc.cx, h = abc.cy;
  // Wide arithmetic: the rectangle's edges come from the template.
  const long long width = static_cast<long long>(m_rect.right) - m_rect.left;
  const long long height = static_cast<long long>(m_rect.bottom) - m_rect.top;
  switch (m_rotation) {
    case 0:
      if (width < w) m_rect.right = platform::SaturateToInt(static_cast<long long>(m_rect.left) + w);
      break;
    case 1:
      if (height < w) m_rect.top = platform::SaturateToInt(static_cast<long long>(m_rect.bottom) - w);
      break;
    case 2:
      if (width < w) m_rect.left = platform::SaturateToInt(static_cast<long long>(m_rect.right) - w);
      break;
    case 3:
      if (height < w) m_rect.bottom = platform::SaturateToInt(static_cast<long long>(m_rect.top) + w);
      break;
    default:
      break;
  }
  UString built;
  const UStringView value = ShownValueView(built);
  BreakIntoLines(layout, value, m_lines, built.empty() ? nullptr : &built);
  const int n = static_cast<int>(m_lines.size());
  if (n < 1) return;
  const int gap = TextLineGap(m_spactype, h, m_spacing);
  const platform::Rect block = BlockTextRect({m_rect.left, m_rect.top, m_rect.right, m_rect.bottom},
                                             m_rotation, m_tvalign, TextBlockExtent(n, h, gap));
  m_rect = {block.left, block.top, block.right, block.bottom};
}

void CDrawText::FitToPrinter(int /*layer*/) {
  m_readFit = ReadFit::kNone;
  FitFontToPrinter(FindFaceEntry());
  ReloadContent();
}

void CDrawText::FitLaidOutToPrinter(int /*layer*/) {
  const ReadFit read = std::exchange(m_readFit, ReadFit::kNone);
  bool fitted = false;
  if (read != ReadFit::kAsIs) {
    const int height = m_height;
    const int width = m_fontWidth;
    FitFontToPrinter(read == ReadFit::kEntry ? m_readEntry : FindFaceEntry());
    fitted = m_height != height || m_fontWidth != width;
  }
  if (fitted || !LayoutRepeats()) ReloadContent();
}

bool CDrawText::LayoutRepeats() const {
  constexpr int kEnd = std::numeric_limits<int>::max();
  const LabelRect& r = m_rect;
  return m_rotation >= 0 && m_rotation <= 3 && r.left >= 0 && r.top >= 0 && r.left <= r.right &&
         r.top <= r.bottom && r.right < kEnd && r.bottom < kEnd;
}

void CDrawText::FitFontToPrinter(const CMVFont* entry) {
  if (entry == nullptr) {
    m_fontWidth = 0;
  } else if (!entry->IsOutlineFont()) {
    const CFontsEnum* fonts = ServicesOf(Document()).fonts;
    FontResolution res;
    if (fonts != nullptr) {
      res = fonts->Resolution();
    } else {
      const CPageFormat* page = PageFormat();
      res = page != nullptr ? FontResolution{page->m_dpix, page->m_dpiy} : FontResolution{600, 600};
    }
    m_height = entry->SnapDeviceFontSize(platform::MulDiv(m_height, 1, 10), res);
  }
}

void CDrawText::KeepPrintLayouts(bool keep) {
  m_keepBounds = keep;
  m_keptBounds.reset();
}

bool CDrawText::IsKeptFor(const KeptBounds& kept, int flag) const {
  return kept.flag == flag && kept.rect == m_rect && kept.rotation == m_rotation && kept.style == m_style &&
         kept.halign == m_halign && kept.valign == m_valign && kept.tpalign == m_tpalign &&
         kept.tvalign == m_tvalign && kept.fields == static_cast<const DrawTextFields&>(*this);
}

LabelRect CDrawText::GetBoundsForDC(const DeviceMetrics* dc, const CLabelNo* label, int flag) const {
  // The value depends on the label only; asking for it changes nothing.
  const UString value = const_cast<CDrawText*>(this)->GetLabelValue(label, flag);
  if (dc != nullptr) return BoundsOfValue(dc, value);
  return GetDotBoundsOfValue(value, flag);
}

LabelRect CDrawText::GetDotBoundsOfValue(UStringView value, int flag) const {
  // A job asks for the printer-dot bounds of a label's text more than once
  // (its bitmap, then its place): the layout is made once.
  if (!m_keepBounds) return BoundsOfValue(nullptr, value);
  if (m_keptBounds && IsKeptFor(*m_keptBounds, flag)) {
    KeptBounds& kept = *m_keptBounds;
    if (kept.value == value) return kept.bounds;
    // The same object with the next label's value (a serial): a cell line
    // gives its bounds without measuring, and the kept record is refilled
    // in place rather than copied anew.
    if (!kept.cellLine || !CellLineBounds(*kept.cellLine, value, kept.bounds))
      kept.bounds = BoundsOfValue(nullptr, value, &kept.lines);
    kept.value.assign(value);
    kept.bitmap.reset();
    return kept.bounds;
  }
  KeptBounds kept{*this,     m_rect,         m_rotation, m_style,     m_halign,     m_valign,     m_tpalign,
                  m_tvalign, UString(value), flag,       LabelRect{}, std::nullopt, CellLineOf(), {}};
  kept.bounds = BoundsOfValue(nullptr, value, &kept.lines);
  if (m_keptBounds)
    *m_keptBounds = std::move(kept);
  else
    m_keptBounds = std::make_unique<KeptBounds>(std::move(kept));
  return m_keptBounds->bounds;
}

const CTextLineList* CDrawText::KeptLinesOfValue(UStringView value) const {
  if (!m_keepBounds || !m_keptBounds || m_type != kTypeLines) return nullptr;
  const KeptBounds& kept = *m_keptBounds;
  if (!IsKeptFor(kept, 0) || kept.value != value) return nullptr;
  return &kept.lines;
}

bool CDrawText::DotBoundsFollowLength(UStringView value) const {
  if (!m_keepBounds || !m_keptBounds) return false;
  const KeptBounds& kept = *m_keptBounds;
  if (!IsKeptFor(kept, 0) || kept.value != value || !kept.cellLine) return false;
  // The kept bounds must be those the cells give (the first value of a job
  // is measured through the font): only then does the length tell them.
  LabelRect cells;
  return CellLineBounds(*kept.cellLine, value, cells) && cells == kept.bounds;
}

std::optional<CDrawText::CellLine> CDrawText::CellLineOf() const {
  if (m_type == kTypeLines || m_type == kTypeArc) return std::nullopt;
  const ObjectFonts fonts(*this);
  // The entry measuring finds for the object's logical font, so that the
  // cells are those the measure would use.
  const KeptFont::Made& made = MeasuringFont(fonts, MakeLogFont(m_rotation * 900));
  if (made.entry == nullptr || made.entry->IsOutlineFont()) return std::nullopt;
  CellLine line;
  if (!made.entry->GetDeviceCellRun(m_fontWidth, m_height, fonts.Resolution(), line.cells))
    return std::nullopt;
  line.rect = RectToDevice(m_rect, nullptr);
  return line;
}

bool CDrawText::CellLineBounds(const CellLine& line, UStringView value, LabelRect& bounds) const {
  int w = 0, h = 0;
  line.cells.ExtentOf(value.size(), w, h);
  // As the measure: a text its cells give no width is measured by the font.
  if (w <= 0) return false;
  const platform::Rect out = SingleLineTextRect(line.rect, m_rotation, m_align, w, h);
  bounds = LabelRect{out.left, out.top, out.right, out.bottom};
  return true;
}

LabelRect CDrawText::BoundsOfValue(const DeviceMetrics* dc, UStringView value, CTextLineList* target) const {
  platform::Rect out = RectToDevice(m_rect, dc);
  const auto result = [&out] { return LabelRect{out.left, out.top, out.right, out.bottom}; };
  const platform::LogFont font = MakeLogFont(m_rotation * 900);
  const ObjectFonts fonts(*this);
  if (m_type == kTypeArc) {
    const LabelSize ext = MeasureTextExtent(fonts, value, font, m_charextra);
    const int radius = SizeToDevice(m_circr, m_circr, dc).cx;
    out = SquareAround(out, static_cast<long long>(ext.cy) + radius);
    return result();
  }
  if (m_type != kTypeLines) {
    const LabelSize ext = MeasureTextExtent(fonts, value, font, m_charextra);
    out = SingleLineTextRect(out, m_rotation, m_align, ext.cx, ext.cy);
    return result();
  }
  CTextLineList local;
  CTextLineList& lines = target != nullptr ? *target : local;
  BreakIntoLines(fonts, value, font, lines);
  const int n = static_cast<int>(lines.size());
  if (n <= 0) return result();
  const int h = MeasureTextExtent(fonts, u"ABC", font, m_charextra).cy;
  const int gap = TextLineGap(m_spactype, h, SizeToDevice(m_spacing, m_spacing, dc).cy);
  out = BlockTextRect(out, m_rotation, m_tvalign, TextBlockExtent(n, h, gap));
  return result();
}
