/*
 * Builds the catalogue entries, either from an enumerated installed face or from a printer table
 * row, and applies the size rules of printer-resident fonts. A requested size is first snapped by
 * SnapDeviceFontSize according to the row's scaling kind. GetDeviceCellSize turns that size and a
 * width ratio into a cell in printer dots, using the FontResolution the caller passes. For
 * fixed-cell kinds, GetDeviceCellRun and ExtentOf build text extents from that cell, while
 * GetScreenCellSize turns the same cell into the screen substitute's size at a zoom.
 */
#include "engine/fonts/mv_font.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/base/muldiv.h"

using platform::MulDiv;
using platform::SaturateToInt;
using platform::SaturatingMulDiv;

namespace {

// Font sizes are counted in hundredths of a point, 72 points to the inch.
constexpr int kHundredthPointsPerInch = 7200;

// Sizes in points that scalable printer fonts take exactly, in this order.
constexpr int kStandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// Base sizes in points of the fixed-size scalable kinds 4, 5 and 6.
constexpr int kBaseSizes4[] = {6, 8, 10, 12, 14, 18, 24, 30, 36, 48};
constexpr int kBaseSizes5[] = {6, 8, 10, 12, 14, 18};
constexpr int kBaseSizes6[] = {6, 8, 10, 12, 14, 18, 24, 30};

// Snaps v (tenths of a point) among a base table and its multiples 2..24;
// the result in hundredths of a point.
int SnapToBaseSizes(int v, const int* sizes, int count) {
  // best starts at v and bestDistance at 0x8000, so any table size within that distance replaces
  // v. This pass scans the table from its largest entry down and returns at once on an exact
  // match.
  int best = v;
  int bestDistance = 0x8000;
  for (int i = count - 1; i >= 0; --i) {
    if (v == sizes[i] * 10) return sizes[i] * 100;
    int distance = std::abs(sizes[i] * 10 - v);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = sizes[i] * 10;
    }
  }
  // This pass tries the multiples 2..24 of each base size, scanning ascending and breaking at the
  // first candidate above v, since the later ones lie further away. Ties keep the earlier
  // candidate. Example for kind 5 with v=250: the base pass picks 180 (distance 70), j=2 finds 240
  // (distance 10), and the result is 2400.
  for (int j = 2; j <= 24; ++j) {
    for (int i = 0; i < count; ++i) {
      int candidate = j * sizes[i] * 10;
      if (v == candidate) return j * sizes[i] * 100;
      int distance = std::abs(candidate - v);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = candidate;
      }
      if (candidate > v) break;
    }
  }
  // best is in tenths, so multiplying by ten gives hundredths.
  return best * 10;
}

}  // namespace

CMVFont::CMVFont(const platform::EnumeratedFace& face)
    : m_logFont(face.logFont), m_textMetrics(face.metrics) {
  AddCharSet(face.logFont.charSet, face.script);
}

CMVFont::CMVFont(const PrnDeviceFont& row, platform::UString displayName)
    : m_displayName(std::move(displayName)),
      m_screenFace(row.screenFace ? row.screenFace : u""),
      m_fontId(row.fontId ? row.fontId : u""),
      m_charSet(row.charSet),
      m_pitchAndFamily(row.pitchAndFamily),
      m_cellHeight(row.cellHeight),
      m_cellWidth(row.cellWidth),
      m_gap(row.gap),
      m_flag(row.flag),
      m_weight(row.weight),
      m_scaleKind(row.scaleKind),
      m_widthFactorLimit(row.widthFactorLimit),
      m_heightFactorLimit(row.heightFactorLimit),
      m_minWidth(row.minWidth),
      m_maxWidth(row.maxWidth),
      m_minHeight(row.minHeight),
      m_maxHeight(row.maxHeight) {
  // Only character sets 0, 2, 134 and 136 get a named entry here; any other value leaves
  // m_charSets empty.
  switch (row.charSet) {
    case 0:
      AddCharSet(0, u"西方语言");
      break;
    case 2:
      AddCharSet(2, u"符号");
      break;
    case 134:
      AddCharSet(134, u"GB2312");
      break;
    case 136:
      AddCharSet(136, u"BIG5");
      break;
    default:
      break;
  }
  // Kind 1 makes GetFaceName and HasFaceName compare the display name instead of the logical
  // font's face.
  m_fontKind = 1;
}

void CMVFont::AddCharSet(int charSet, platform::UString name) {
  m_charSets.emplace_back(charSet, std::move(name));
}

platform::UString CMVFont::GetFaceName() const {
  if (m_fontKind == 0 || m_fontKind == 2) return m_logFont.faceName;
  if (m_fontKind == 1) return m_displayName;
  return {};
}

bool CMVFont::HasFaceName(platform::UStringView name) const {
  if (m_fontKind == 0 || m_fontKind == 2) return m_logFont.faceName == name;
  if (m_fontKind == 1) return m_displayName == name;
  // An entry of any other kind matches only the empty name.
  return name.empty();
}

int CMVFont::SnapDeviceFontSize(int v, const FontResolution& res) const {
  switch (m_scaleKind) {
    case 1:
    case 2:
      // The largest multiple n of the cell height, from the height factor limit down, whose size
      // in tenths is at most v wins. Example with cell 24 dots, dpiY 200 and v=200: n=3 gives
      // about 259, which is too big, and n=2 gives about 173, so the result is 1728. A v below one
      // cell height still gets one cell.
      for (int n = m_heightFactorLimit; n >= 1; --n)
        if (v >= MulDiv(n * m_cellHeight, 720, res.dpiY)) return MulDiv(n * m_cellHeight, 7200, res.dpiY);
      return MulDiv(m_cellHeight, 7200, res.dpiY);
    case 3:
    case 7:
    case 8: {
      // A standard size is returned exactly, even outside the row's limits. Any other size is
      // clamped to the minimum and maximum heights converted to hundredths.
      for (int i = static_cast<int>(std::size(kStandardSizes)) - 1; i >= 0; --i)
        if (v == kStandardSizes[i] * 10) return kStandardSizes[i] * 100;
      int size = platform::SaturateToInt(v * 10LL);
      int low = MulDiv(m_minHeight, 7200, res.dpiY), high = MulDiv(m_maxHeight, 7200, res.dpiY);
      if (size < low) size = low;
      if (size > high) size = high;
      return size;
    }
    case 4:
      return SnapToBaseSizes(v, kBaseSizes4, static_cast<int>(std::size(kBaseSizes4)));
    case 5:
      return SnapToBaseSizes(v, kBaseSizes5, static_cast<int>(std::size(kBaseSizes5)));
    case 6:
      return SnapToBaseSizes(v, kBaseSizes6, static_cast<int>(std::size(kBaseSizes6)));
    default:
      return 0;
  }
}

void CMVFont::GetDeviceCellSize(int r, int s, const FontResolution& res, int& width, int& height) const {
  width = height = 0;
  // Size, ratio and resolution come from the template: every product is
  // taken wide and held in the int range, so an absurd size gives a huge
  // cell rather than an overflow.
  switch (m_scaleKind) {
    case 1:
    case 2: {
      // MulDiv of a zero cell height gives -1; such a row yields no cell.
      if (m_cellHeight <= 0) return;
      // m is the size in dots divided by the cell height, and the cell is m table cells high.
      // Example with s=1728, dpiY 200 and cellHeight 24: 48 dots give m=2. With a ratio of 15000
      // the width becomes 3 table cell widths.
      const int m = SaturatingMulDiv(SaturatingMulDiv(s, res.dpiY, kHundredthPointsPerInch), 1, m_cellHeight);
      height = SaturateToInt(static_cast<long long>(m) * m_cellHeight);
      width =
          SaturateToInt(static_cast<long long>(m_cellWidth) * (r == 0 ? m : SaturatingMulDiv(r, m, 10000)));
      return;
    }
    case 4:
    case 5:
    case 6:
      height = SaturatingMulDiv(s, res.dpiY, kHundredthPointsPerInch);
      // For these kinds the width holds the ratio itself (10000 for natural), not dots.
      width = r == 0 ? 10000 : r;
      return;
    case 3:
    case 7:
    case 8:
      height = SaturatingMulDiv(s, res.dpiY, kHundredthPointsPerInch);
      if (m_cellHeight <= 0) return;
      // The width follows the table cell's proportions at the computed height, scaled by the
      // ratio, and is then clamped to the row's minimum and maximum widths.
      width = r == 0
                  ? SaturatingMulDiv(height, m_cellWidth, m_cellHeight)
                  : SaturatingMulDiv(static_cast<long long>(height) * r, m_cellWidth, m_cellHeight * 10000LL);
      if (width < m_minWidth) width = m_minWidth;
      if (width > m_maxWidth) width = m_maxWidth;
      return;
    default:
      return;
  }
}

bool CMVFont::GetDeviceCellRun(int r, int s, const FontResolution& res, DeviceCellRun& run) const {
  if (m_scaleKind != 1 && m_scaleKind != 7) return false;
  // Every table row of these kinds has a cell width; a damaged one measures
  // as nothing so that the caller measures through the font instead.
  if (m_cellWidth <= 0) return false;
  GetDeviceCellSize(r, s, res, run.cellWidth, run.cellHeight);
  run.gap = m_gap;
  run.baseCellWidth = m_cellWidth;
  return true;
}

void CMVFont::DeviceCellRun::ExtentOf(std::size_t length, int& width, int& height) const {
  // Wide arithmetic: the cell comes from the template's size.
  const long long n = static_cast<long long>(std::min<std::size_t>(length, INT_MAX));
  // The n-1 gaps between characters are converted from table cell dots by cellWidth/baseCellWidth.
  // Example: 3 characters with cell 20, base 10 and gap 2 give a spread of 8 and a width of 68.
  const long long spread = SaturateToInt((n - 1) * gap) * static_cast<long long>(cellWidth) / baseCellWidth;
  width = SaturateToInt(n * cellWidth + spread);
  height = cellHeight;
}

void CMVFont::GetDeviceTextExtent(int r, int s, platform::UStringView text, const FontResolution& res,
                                  int& width, int& height) const {
  width = height = 0;
  DeviceCellRun run;
  if (GetDeviceCellRun(r, s, res, run)) run.ExtentOf(text.size(), width, height);
}

void CMVFont::GetScreenCellSize(int r, int s, int z, const FontResolution& res, int& width,
                                int& height) const {
  width = height = 0;
  switch (m_scaleKind) {
    case 1:
    case 2: {
      int w = 0, h = 0;
      GetDeviceCellSize(r, s, res, w, h);
      // dots*z*72/dpi gives hundredths of a point at zoom z. Example: 48 dots at 200 dpi and zoom
      // 100 give 1728.
      width = MulDiv(w, z * 72, res.dpiX);
      height = MulDiv(h, z * 72, res.dpiY);
      return;
    }
    case 3:
    case 7:
    case 8: {
      int w = 0, h = 0;
      GetDeviceCellSize(r, s, res, w, h);
      height = MulDiv(h, z * 72, res.dpiY);
      // Kind 8 always asks for 90% of the natural width, while the others ask for 90% of the
      // ratio: a ratio of 10000 gives -9000, and a ratio of 0 gives 0, the natural width.
      width = m_scaleKind == 8 ? -9000 : MulDiv(r, -90, 100);
      return;
    }
    case 4:
    case 5:
    case 6:
      width = 0;
      // Here the requested size is simply scaled by the zoom percent, and the width stays natural.
      height = MulDiv(s, z, 100);
      return;
    default:
      return;
  }
}
