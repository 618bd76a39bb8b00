// The barcode object's geometry: the rectangle that follows the design-time
// symbol and its text, the placement of bars and text for one printed
// label, the fitting of module widths and text faces to the chosen printer,
// and the small overrides that go with them.
#include <algorithm>
#include <cstdint>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/code128.h"
#include "engine/core/label_units.h"
#include "engine/data/variable.h"
#include "engine/fonts/fonts_enum.h"
#include "engine/fonts/mv_font.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/object_fonts.h"
#include "engine/objects/object_services.h"
#include "platform/base/muldiv.h"

using platform::UString;

namespace {

// Device rectangles stay within a range no device reaches, so that
// widths, heights and offsets added later cannot overflow.
constexpr int kMaxDeviceCoordinate = 1 << 28;

platform::Rect HoldDeviceRect(const platform::Rect& r) {
  auto hold = [](int v) { return std::clamp(v, -kMaxDeviceCoordinate, kMaxDeviceCoordinate); };
  return {hold(r.left), hold(r.top), hold(r.right), hold(r.bottom)};
}

// Limits of the human-readable font: size in hundredths of a point, width
// ratio in hundredths of a percent.
constexpr int kMaxTextSize = 30000;
constexpr int kMaxWidthRatio = 100000;

// Half of a value, truncated toward zero.
long long Half(long long v) {
  return v / 2;
}

// The font catalogue of an object's document, or the installed faces.
const CFontsEnum& CatalogueOf(const CDrawObj& obj) {
  const CFontsEnum* fonts = ServicesOf(obj.Document()).fonts;
  return fonts != nullptr ? *fonts : InstalledOutlineFaces();
}

// A face of the catalogue; null when it is not listed.
const CMVFont* FindFace(const CDrawObj& obj, platform::UStringView face) {
  return CatalogueOf(obj).FindFont(face);
}

bool IsPrinterResidentFace(const CDrawObj& obj, platform::UStringView face) {
  const CMVFont* entry = FindFace(obj, face);
  return entry != nullptr && !entry->IsOutlineFont();
}

// One row of the printer text faces: the face and how its size and
// placement are chosen.
enum class SizeRule { kBarwidth80, kNineModules, kFixedDots, kFixed };
struct PrinterTextFace {
  std::initializer_list<int> languages;
  const char16_t* face;
  SizeRule rule;
  int value;  // dots for kFixedDots, hundredths of a point for kFixed
  int ralign;
  int stchar;
  int ready;
};

// The text face a printer language draws under its own barcodes, by
// language code. Code 2 of the Datamax row keeps a gap of 70.
const PrinterTextFace kPrinterTextFaces[] = {
    {{0, 100, 200, 201, 202}, u"Arial", SizeRule::kBarwidth80, 0, 2, 1, 100},
    {{1, 23}, u"Zebra Font A", SizeRule::kNineModules, 0, 2, 1, 100},
    {{2, 4, 16}, u"Datamax Font 1", SizeRule::kFixedDots, 13, 2, 0, 0},
    {{3, 20, 21, 24}, u"Tsc Font 3", SizeRule::kFixedDots, 24, 0, 0, 100},
    {{5}, u"Argox Font 1", SizeRule::kFixedDots, 13, 2, 0, 0},
    {{6}, u"EZ CG Triumvirate", SizeRule::kFixed, 800, 0, 1, 100},
    {{7}, u"Intermec Font 2", SizeRule::kFixedDots, 20, 0, 0, 100},
    {{8}, u"BY Font 1", SizeRule::kFixedDots, 13, 2, 0, 0},
    {{9}, u"SATO Font U", SizeRule::kNineModules, 0, 2, 1, 100},
    {{10}, u"TEC Font A", SizeRule::kNineModules, 0, 2, 1, 100},
    {{11, 22}, u"Intermec Font 3", SizeRule::kFixedDots, 20, 0, 0, 100},
    {{15}, u"Arial", SizeRule::kBarwidth80, 0, 2, 0, 100},
    {{17}, u"FARSUN Font U", SizeRule::kNineModules, 0, 2, 1, 100},
    {{19}, u"Argox Font 3", SizeRule::kFixedDots, 20, 0, 0, 100},
};

// The side of its axis each alignment value 0, 1, 2 keeps: -1 the left
// or top edge, 1 the right or bottom edge, 0 the centre.
constexpr int kHorizontalSides[] = {-1, 1, 0};
constexpr int kVerticalSides[] = {-1, 0, 1};

// An alignment as the side it keeps; a value that anchors nothing is
// carried as it is.
struct Anchor {
  int raw;
  bool fixed;
  int side;
};

Anchor AnchorOf(int align, const int (&sides)[3]) {
  if (align < 0 || align > 2) return {align, false, 0};
  return {align, true, sides[align]};
}

int AlignOf(const Anchor& a, const int (&sides)[3]) {
  if (a.fixed) {
    for (int v = 0; v < 3; ++v) {
      if (sides[v] == a.side) return v;
    }
  }
  return a.raw;
}

const PrinterTextFace* PrinterTextFaceOf(int language) {
  for (const PrinterTextFace& row : kPrinterTextFaces) {
    for (int code : row.languages) {
      if (code == language) return &row;
    }
  }
  return nullptr;
}

}  // namespace

bool CDrawBarcode::HasOwnText() const {
  return !IsMatrixKind() && m_readable != 1 && !m_facename.empty();
}

platform::LogFont CDrawBarcode::TextFont(bool turned) const {
  platform::LogFont lf;
  FillTextFont(turned, lf);
  return lf;
}

void CDrawBarcode::FillTextFont(bool turned, platform::LogFont& lf) const {
  // No printed line of text is taller than 300 points or wider than ten
  // times its natural width; larger stored values (only a damaged template
  // has them) are held there so the font machinery gets a size it can
  // make.
  lf.height = std::clamp(m_height, -kMaxTextSize, kMaxTextSize);
  lf.width = std::clamp(m_width, -kMaxWidthRatio, kMaxWidthRatio);
  lf.escapement = lf.orientation = turned ? 900 * m_rotation : 0;
  lf.weight = (m_fontStyle & kFontBold) != 0 ? platform::kFwBold : platform::kFwNormal;
  lf.italic = (m_fontStyle & kFontItalic) != 0;
  lf.underline = (m_underline & 0xFF) != 0;
  lf.strikeOut = (m_steikeout & 0xFF) != 0;
  lf.charSet = static_cast<std::uint8_t>(m_charset);
  lf.outPrecision = lf.clipPrecision = lf.quality = 0;
  lf.pitchAndFamily = static_cast<std::uint8_t>(m_family);
  lf.faceName = m_facename;
}

void CDrawBarcode::ReloadContent() {
  // Text extent in 0.01 mm; a spread text takes the symbol's length.
  int textW = 0, textH = 0;
  if (HasOwnText()) {
    const LabelSize size = MeasureText(GetDisplayHumanReadableText(), TextFont(false), m_charextra);
    textW = m_ralign == 3 ? 0 : size.cx;
    textH = size.cy;
  }

  // Sized only: the symbol is drawn when the object is first shown.
  m_symbol.reset();
  m_symbolDrawn = false;
  m_symbolValue = GetDisplayText(1);
  SizeDesignSymbol();
  m_barOffset = 0;
  if (m_symbolSize.cx <= 0) return;

  int dpiX = 0, dpiY = 0;
  PageDpi(dpiX, dpiY);
  const bool sideways = m_rotation == 1 || m_rotation == 3;
  // Without a resolution the symbol has no size in the label.
  auto toModel = [](int pixels, int dpi) { return dpi <= 0 ? 0LL : units::DotsToHimetric(pixels, dpi); };
  long long length = sideways ? toModel(m_symbolSize.cy, dpiY) : toModel(m_symbolSize.cx, dpiX);
  const long long thickness = sideways ? toModel(m_symbolSize.cx, dpiX) : toModel(m_symbolSize.cy, dpiY);

  if (length < textW) {
    const long long d = textW - length;
    m_barOffset = m_ralign == 1   ? platform::SaturateToInt(d)
                  : m_ralign == 2 ? platform::SaturateToInt(Half(d))
                                  : 0;
    length = textW;
  }

  long long across = m_high;
  if (Is2DSymbology() != 0) {
    across = thickness;
    m_high = platform::SaturateToInt(thickness);
  }
  if (textH > 0) across += static_cast<long long>(m_ready) + textH;

  const long long width = sideways ? across : length;
  const long long height = sideways ? length : across;

  LabelRect r = m_rect.Normalized();
  switch (m_halign) {
    case 0:
      r.right = platform::SaturateToInt(r.left + width);
      break;
    case 1:
      r.left = platform::SaturateToInt(r.right - width);
      break;
    case 2:
      r.left = platform::SaturateToInt(Half(static_cast<long long>(r.left) + r.right) - Half(width));
      r.right = platform::SaturateToInt(r.left + width);
      break;
    default:
      break;
  }
  switch (m_valign) {
    case 0:
      r.bottom = platform::SaturateToInt(r.top + height);
      break;
    case 1:
      r.top = platform::SaturateToInt(Half(static_cast<long long>(r.top) + r.bottom) - Half(height));
      r.bottom = platform::SaturateToInt(r.top + height);
      break;
    case 2:
      r.top = platform::SaturateToInt(r.bottom - height);
      break;
    default:
      break;
  }
  m_rect = r;
}

void CDrawBarcode::GetOutputLayout(const platform::DeviceContext* dc, const CLabelNo* label,
                                   platform::Rect& object, platform::Rect& bars, platform::Rect& text,
                                   int /*flag*/) {
  GetValueLayout(dc, LabelValueRef(label), nullptr, object, bars, text);
}

void CDrawBarcode::GetValueLayout(const platform::DeviceContext* dc, const platform::UString& value,
                                  const std::string* ansi, platform::Rect& object, platform::Rect& bars,
                                  platform::Rect& text) {
  DeviceMetrics metrics;
  if (dc != nullptr) metrics = MetricsOf(*dc);
  const DeviceMetrics* device = dc != nullptr ? &metrics : nullptr;
  const platform::Rect o = RectToDevice(m_rect, device);
  const long long gap = SizeToDevice(m_ready, m_ready, device).cy;

  if (!m_labelMemo) m_labelMemo = std::make_unique<LabelValueMemo>();
  SymbolSize symbol;
  LabelSymbolSize(symbol, value, ansi);
  const long long W = symbol.cx, H = symbol.cy;
  const int turn = (m_rotation >= 0 && m_rotation <= 3) ? m_rotation : 0;
  const bool sideways = turn == 1 || turn == 3;
  const long long L = sideways ? H : W;
  const long long T = sideways ? W : H;
  long long total = L;

  long long tw = 0, th = 0;
  const bool hasText = HasOwnText();
  if (hasText) {
    const LabelSize size = ReadableExtentOf(value);
    tw = size.cx;
    th = size.cy;
    if (m_ralign != 3 && tw > L) total = tw;
  }

  // Along the reading direction: the text's span [a0, a1) and the bars'
  // start S, on the x axis for turns 0 and 2 and the y axis for 1 and 3.
  const long long lo = sideways ? o.top : o.left;
  const long long hi = sideways ? o.bottom : o.right;
  long long a0 = 0, a1 = 0, s = 0;
  // The edge the reading direction starts from: the left edge for turn 0,
  // the bottom for 1, the right for 2 and the top for 3.
  const bool startsHigh = turn == 1 || turn == 2;
  const int ralign = (m_ralign >= 0 && m_ralign <= 3) ? m_ralign : 0;
  switch (ralign) {
    case 0:
    case 1: {
      // Start of the reading direction for 0, its end for 1.
      const bool atHigh = (ralign == 0) == startsHigh;
      if (atHigh) {
        a0 = hi - tw, a1 = hi, s = hi - L;
      } else {
        a0 = lo, a1 = lo + tw, s = lo;
      }
      break;
    }
    case 2:
      a0 = lo + Half(total - tw), a1 = a0 + tw, s = lo + Half(total - L);
      break;
    default:
      // Spread over the bars. A symbol read from the bottom (turn 1) keeps
      // its text and bars both on the bottom edge, so they stay together
      // whatever the rectangle's length.
      if (turn == 1) {
        a0 = hi - L, a1 = hi, s = hi - L;
      } else {
        a0 = lo, a1 = lo + L, s = lo;
      }
      break;
  }

  // Across: the bars' near edge and the text's span [c0, c1).
  const bool above = m_readable == 2;
  const long long near = sideways ? o.left : o.top;
  const long long far = sideways ? o.right : o.bottom;
  // The text lies on the near side (top for turn 0, left for turn 1) when
  // it is below the bars of turns 2 and 3 or above those of turns 0 and 1.
  const bool textNear = (turn == 0 || turn == 1) ? above : !above;
  long long barsAcross = 0, c0 = 0, c1 = 0;
  if (textNear) {
    barsAcross = far - T, c0 = near, c1 = near + th;
  } else {
    barsAcross = near, c0 = near + gap + T, c1 = far;
  }

  LabelRect b{}, r{};
  if (sideways) {
    b = {platform::SaturateToInt(barsAcross), platform::SaturateToInt(s),
         platform::SaturateToInt(barsAcross + W), platform::SaturateToInt(s + H)};
    r = {platform::SaturateToInt(c0), platform::SaturateToInt(a0), platform::SaturateToInt(c1),
         platform::SaturateToInt(a1)};
  } else {
    b = {platform::SaturateToInt(s), platform::SaturateToInt(barsAcross), platform::SaturateToInt(s + W),
         platform::SaturateToInt(barsAcross + H)};
    r = {platform::SaturateToInt(a0), platform::SaturateToInt(c0), platform::SaturateToInt(a1),
         platform::SaturateToInt(c1)};
  }

  if (!hasText) r = {};

  // Keep the pair where the alignments anchor the object.
  const LabelRect u = UnionRect(b, r);
  long long dx = 0, dy = 0;
  if (m_halign == 1) dx = static_cast<long long>(o.right) - u.right;
  if (m_halign == 2)
    dx = Half((static_cast<long long>(o.right) - o.left) - (static_cast<long long>(u.right) - u.left));
  if (m_valign == 1)
    dy = Half((static_cast<long long>(o.bottom) - o.top) - (static_cast<long long>(u.bottom) - u.top));
  if (m_valign == 2) dy = static_cast<long long>(o.bottom) - u.bottom;
  auto shift = [&](LabelRect& x) {
    x = {platform::SaturateToInt(x.left + dx), platform::SaturateToInt(x.top + dy),
         platform::SaturateToInt(x.right + dx), platform::SaturateToInt(x.bottom + dy)};
  };
  shift(b);
  shift(r);
  bars = HoldDeviceRect(ToDeviceRect(b));
  text = HoldDeviceRect(ToDeviceRect(r));
  object = HoldDeviceRect(ToDeviceRect(r.IsEmpty() ? b : UnionRect(r, b)));
}

bool CDrawBarcode::PrintLayoutShape(const UString& value, const std::string& ansi, LabelSize& readable,
                                    std::string& sizeShape) {
  // The symbol: a Code 128 is sized alike for texts of one size shape
  // (LabelSymbolSize keeps its size on that); a GS1 value is split by its
  // application identifiers and a check character is the value's own.
  if (!IsPlainCode128()) return false;
  Code128EncoderText(value, &ansi, sizeShape);
  if (!Code128SizeShape(sizeShape)) return false;
  readable = {};
  if (!HasOwnText()) return true;
  // The line as GetValueLayout measures it: its glyphs or its cells.
  readable = ReadableExtentOf(value);
  return true;
}

bool CDrawBarcode::IsPlainCode128() const {
  const SymbologyInfo* info = GetSymbologyInfo();
  return info != nullptr && info->symbology == Symbology::kCode128 && m_c128ean == 0 && m_check == 0;
}

bool CDrawBarcode::PrintLayoutFollowsDigits(const UString& value, const std::string& ansi) {
  if (!IsPlainCode128()) return false;
  // The symbol is sized from the caller's bytes only when they are the
  // whole value (Code128EncoderText).
  if (!EncoderTextIsWhole(value.size(), ansi.size(), kWideTwinBuffer)) return false;
  if (!HasOwnText()) return true;
  // The line is as long for every such value (FormatHumanReadableInto moves
  // characters by markers and a pattern, never by which digit they are);
  // its extent follows from that length when the kept cells measured it.
  // PrintLayoutShape has just filled the line's font and text for `value`.
  LabelSize size;
  return m_labelMemo && KeptCellsExtent(*m_labelMemo, size);
}

void CDrawBarcode::KeepPrintLayouts(bool keep) {
  m_keepLayouts = keep;
  if (m_labelMemo) m_labelMemo->cellsValid = false;
}

LabelSize CDrawBarcode::ReadableExtentOf(const UString& value) {
  if (!m_labelMemo) m_labelMemo = std::make_unique<LabelValueMemo>();
  LabelValueMemo& memo = *m_labelMemo;
  // The font record and the line are refilled in place: they keep their
  // room from label to label.
  FillTextFont(true, memo.font);
  FormatHumanReadableInto(value, memo.readable);
  if (!m_keepLayouts) return MeasureTextExtent(memo.readable, memo.font, m_charextra);
  if (!memo.cellsValid || !(memo.cellsFont == memo.font)) {
    // The entry the measure finds for the line's font; its cells answer
    // for every text of the line, as the measure's own cell path does.
    const ObjectFonts fonts(*this);
    const KeptFont::Made& made = MeasuringFont(fonts, memo.font);
    memo.hasCells =
        made.entry != nullptr && !made.entry->IsOutlineFont() &&
        made.entry->GetDeviceCellRun(memo.font.width, memo.font.height, fonts.Resolution(), memo.cells);
    memo.cellsFont = memo.font;
    memo.cellsValid = true;
  }
  LabelSize size;
  if (KeptCellsExtent(memo, size)) return size;
  return MeasureTextExtent(memo.readable, memo.font, m_charextra);
}

bool CDrawBarcode::KeptCellsExtent(const LabelValueMemo& memo, LabelSize& size) const {
  if (!m_keepLayouts || !memo.cellsValid || !memo.hasCells || !(memo.cellsFont == memo.font)) return false;
  int w = 0, h = 0;
  memo.cells.ExtentOf(memo.readable.size(), w, h);
  // A line its cells give no width is measured by the font, as the
  // measure's own cell path does.
  if (w <= 0) return false;
  size = {w, h};
  return true;
}

void CDrawBarcode::FitToPrinter(int /*unused*/) {
  const CPageFormat* page = PageFormat();
  const int dpiX = page != nullptr ? page->m_dpix : 600;
  int module = std::max(1, platform::SaturatingMulDiv(m_barwidth, dpiX, kModuleUnitsPerInch));
  // A processor that names no limit (answer 0) leaves the module as it is.
  const int limit = QueryCapability(kCapFittingModuleLimit, m_btype);
  if (limit >= 1 && limit < module) module = limit;
  if (dpiX > 0) {
    m_barwidth = platform::MulDiv(module, 100000, dpiX);
    m_wide = platform::MulDiv(platform::MulDiv(module, m_wide, 100), 100, module);
  }

  if (m_readable == 0) ChoosePrinterTextFont();
  if (m_readable == 2 || m_readable == 3) {
    const CMVFont* entry = FindFace(*this, m_facename);
    if (entry == nullptr) {
      m_width = 0;
    } else if (entry->m_fontKind == 1) {
      const FontResolution res = ServicesOf(Document()).fonts != nullptr
                                     ? ServicesOf(Document()).fonts->Resolution()
                                     : FontResolution{dpiX, page != nullptr ? page->m_dpiy : 600};
      const int snapped = entry->SnapDeviceFontSize(platform::MulDiv(m_height, 1, 10), res);
      // A font without sizes of its own keeps the size it had.
      if (snapped > 0) m_height = snapped;
    }
  }
  ReloadContent();
}

void CDrawBarcode::ChoosePrinterTextFont(int /*unused*/) {
  // EAN, UPC and the matrix kinds take no printer text face.
  if (IsEanUpc() || IsMatrixKind()) {
    m_facename.clear();
    return;
  }
  const CPageFormat* page = PageFormat();
  const int lang = page == nullptr || (page->m_set & CPageFormat::kSetDriverPrint) != 0 ? 0 : page->m_lang;
  const PrinterTextFace* row = PrinterTextFaceOf(lang);
  if (row == nullptr) return;
  const int dpiX = page != nullptr ? page->m_dpix : 600;
  const int dpiY = page != nullptr ? page->m_dpiy : 600;
  const int module = platform::SaturatingMulDiv(m_barwidth, dpiX, kModuleUnitsPerInch);

  m_charset = 0;
  m_width = 0;
  const UString face(row->face);
  m_facename = face == u"Arial" ? face : GetPrinterFontFace(face);
  switch (row->rule) {
    case SizeRule::kBarwidth80:
      m_height = platform::MulDiv(m_barwidth, 8, 10);
      break;
    case SizeRule::kNineModules:
      m_height = BarcodeMulDiv(9LL * module, 7200, dpiY);
      break;
    case SizeRule::kFixedDots:
      m_height = platform::MulDiv(row->value, 7200, dpiY);
      break;
    case SizeRule::kFixed:
      m_height = row->value;
      break;
  }
  m_ralign = row->ralign;
  m_stchar = row->stchar;
  m_ready = (lang == 2) ? 70 : row->ready;
}

void CDrawBarcode::Rotate(int n, int cx, int cy, const LabelRect* labelRect) {
  CDrawObj::Rotate(n, cx, cy, labelRect);
  // The alignments name sides of the frame the object is drawn in: they
  // turn with its rectangle, so that a value of another length grows away
  // from the same side of the label as before the turn. A quarter turn
  // takes the top edge to the left and the left edge to the bottom.
  if (n >= 1 && n <= 3) {
    Anchor h = AnchorOf(m_halign, kHorizontalSides), v = AnchorOf(m_valign, kVerticalSides);
    for (int i = 0; i < n; ++i) {
      const Anchor left = v;
      v = h;
      v.side = -v.side;
      h = left;
    }
    m_halign = AlignOf(h, kHorizontalSides);
    m_valign = AlignOf(v, kVerticalSides);
  }
  ReloadContent();
}

void CDrawBarcode::MoveHandleTo(int /*n*/, int /*x*/, int /*y*/, int /*keyFlags*/, CMVViewInfo* /*view*/) {}

int CDrawBarcode::GetMarkerKind() const {
  const CPageFormat* page = PageFormat();
  if (page == nullptr) return -1;
  const bool driver = (page->m_set & CPageFormat::kSetDriverPrint) != 0;
  if (page->m_lang != 0 && (page->m_set & CPageFormat::kSetStoredForm) != 0 && !driver &&
      m_variables.size() == 1 && m_variables[0] != nullptr && IsPrinterInputVariable(*m_variables[0]) &&
      m_readable != 1) {
    const CMVFont* entry = FindFace(*this, m_facename);
    if (entry != nullptr && entry->IsOutlineFont()) return 6;
  }
  if ((m_readable == 2 || m_readable == 3) && m_ralign == 3 && page->m_lang != 0 && !driver &&
      IsPrinterResidentFace(*this, m_facename)) {
    return 2;
  }
  return -1;
}
