/*
 * Answers the geometry questions from the stored settings and the attached page format: which
 * column and row a label number lands in, where a label starts, how large a page of cells is,
 * device conversions, and a grid fitted to the paper. Rows() and Cols() keep counts between 1 and
 * kMaxGridLines, so no step divides by zero. PrintsThroughDriver decides between driver and
 * command-language layouts, and the cell, origin and sheet methods all consult it. Sums are built
 * in long long and saturated to int at the end.
 */
#include "engine/format/label_format.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/label_units.h"
#include "engine/core/xml_helpers.h"
#include "engine/format/page_format.h"
#include "platform/base/muldiv.h"

namespace {

// A label format outside any document measures at a new page format's
// resolution.
constexpr int kDefaultDpi = 600;

}  // namespace

void CPageNumberInfo::Copy(const CPageNumberInfo& o) {
  *this = o;
}

bool CPageNumberInfo::Equal(const CPageNumberInfo& o) const {
  return *this == o;
}

void CLabelFormat::Reset() {
  // Only the LabelFormatFields base part is replaced, so the format pointers, port strings and
  // companion infos keep their values.
  static_cast<LabelFormatFields&>(*this) = LabelFormatFields{};
  m_startOffset = 0;
  m_stackRows = true;
}

bool CLabelFormat::PrintsThroughDriver() const {
  return m_pageFormat == nullptr || m_pageFormat->m_lang == 0 ||
         (m_pageFormat->m_set & CPageFormat::kSetDriverPrint) != 0;
}

void CLabelFormat::GetRotatedSize(int& w, int& h) const {
  w = m_width;
  h = m_height;
  // Remainder of signed division: a negative sum never swaps.
  long long shown = (static_cast<long long>(m_rotation) + m_viewrotate) % 4;
  // Rotation 3 with viewrotate 2 gives 5 % 4 = 1, so width and height swap.
  if (shown == 1 || shown == 3) std::swap(w, h);
}

void CLabelFormat::SizeToDevice(int& w, int& h, const DeviceMetrics* dc) const {
  // Device metrics win over the page format's printer resolution, which wins over kDefaultDpi.
  const int dpiX = dc ? dc->logPixelsX : (m_pageFormat ? m_pageFormat->m_dpix : kDefaultDpi);
  const int dpiY = dc ? dc->logPixelsY : (m_pageFormat ? m_pageFormat->m_dpiy : kDefaultDpi);
  w = units::HimetricToDots(w, dpiX);
  h = units::HimetricToDots(h, dpiY);
}

void CLabelFormat::RectToDevice(int& left, int& top, int& right, int& bottom, const DeviceMetrics* dc) const {
  // Each corner is converted as a pair: left and right use the horizontal resolution, top and
  // bottom the vertical one.
  SizeToDevice(left, top, dc);
  SizeToDevice(right, bottom, dc);
}

void CLabelFormat::GetCellOfIndex(int n, int& column, int& row) const {
  const int rows = Rows(), cols = Cols();
  const long long cells = static_cast<long long>(rows) * cols;
  // Rows and columns are at least 1, so cells - 1 is never negative; with 4 rows and 2 columns, n
  // = -3 becomes 0 and n = 100 becomes 7.
  n = static_cast<int>(std::clamp<long long>(n, 0, cells - 1));
  const bool sheet = m_pageFormat != nullptr && m_pageFormat->m_type == 1;
  // With 4 rows and 2 columns, n = 5 gives row 2, column 1 across; down the columns it gives
  // column 1, row 1.
  if (m_vertical != 1) {
    row = n / cols;
    column = n % cols;
  } else if (!sheet && !PrintsThroughDriver()) {
    // A command-language roll holds one row; cells past it fold back into
    // that row, so the column is never negative.
    column = cols - (n % cols) - 1;
    // With 3 columns, n = 4 gives column 3 - 1 - 1 = 1.
    row = 0;
  } else {
    column = n / rows;
    row = n % rows;
  }
  // Mirrors the cell after numbering: corner 2 with 4 rows and 2 columns turns column 1, row 1
  // into column 0, row 2.
  switch (m_startCorner) {
    case 1:
      column = cols - 1 - column;
      break;
    case 2:
      column = cols - 1 - column;
      row = rows - 1 - row;
      break;
    case 3:
      row = rows - 1 - row;
      break;
    default:
      break;
  }
}

void CLabelFormat::GetLabelOrigin(int& x, int& y, int n, const DeviceMetrics* dc) const {
  int column = 0, row = 0;
  GetCellOfIndex(n, column, row);
  const long long leftoffect = m_pageFormat ? m_pageFormat->m_leftoffect : 0;
  const long long topoffect = m_pageFormat ? m_pageFormat->m_topoffect : 0;
  // Column 1 with width 10000, colgap 200, left 400 and no offset gives 10600.
  long long lx = column * (static_cast<long long>(m_width) + m_colgap) + leftoffect + m_left;
  const bool roll = m_pageFormat != nullptr && m_pageFormat->m_type == 0;
  long long ly;
  // A driver-printed roll with stacked rows places rows edge to edge, without the row gap.
  if (roll && PrintsThroughDriver() && m_stackRows) {
    ly = row * static_cast<long long>(m_height) + topoffect + m_top;
  } else {
    ly = row * (static_cast<long long>(m_height) + m_rowgap) + topoffect + m_top;
  }
  x = platform::SaturateToInt(lx);
  y = platform::SaturateToInt(ly);
  // With a device, the long long positions, not the saturated ones, are converted to dots, then
  // the printable-area offset is subtracted.
  if (dc != nullptr) {
    x = platform::SaturateToInt(static_cast<long long>(units::HimetricToDots(lx, dc->logPixelsX)) -
                                dc->physicalOffsetX);
    y = platform::SaturateToInt(static_cast<long long>(units::HimetricToDots(ly, dc->logPixelsY)) -
                                dc->physicalOffsetY);
  }
}

void CLabelFormat::GetSheetSize(int& w, int& h) const {
  const long long rows = Rows(), cols = Cols();
  long long lw = cols * m_width + (cols - 1) * m_colgap + 2LL * m_left;
  long long lh = m_height;
  // Without a page format the page counts as a sheet.
  const int type = m_pageFormat ? m_pageFormat->m_type : 1;
  // A sheet: 2 columns of 10000 with colgap 200 and left 400 give width 21000; a roll that is not
  // stacked is one label high.
  if (type == 1) {
    lh = rows * m_height + (rows - 1) * m_rowgap + 2LL * m_top;
  } else if (type == 0 && PrintsThroughDriver() && m_stackRows) {
    lh = rows * m_height;
  }
  if (PrintsThroughDriver() && m_blockInfo.m_enabled) {
    const long long br = m_blockInfo.m_blockRows < 1 ? 1 : m_blockInfo.m_blockRows;
    const long long bc = m_blockInfo.m_blockCols < 1 ? 1 : m_blockInfo.m_blockCols;
    // Block gaps replace row gaps at block edges: 4 rows in blocks of 2 have one edge, so 500 -
    // 200 adds 300.
    lh += (rows - 1) / br * (static_cast<long long>(m_blockInfo.m_blockRowGap) - m_rowgap);
    lw += (cols - 1) / bc * (static_cast<long long>(m_blockInfo.m_blockColGap) - m_colgap);
  }
  w = platform::SaturateToInt(lw);
  h = platform::SaturateToInt(lh);
}

void CLabelFormat::FitToPaper() {
  // Catalogue labels and user-defined paper size 256 keep their grid.
  if (m_pageFormat == nullptr || m_pageFormat->m_syslabel || m_pageFormat->m_size == 256) return;
  const long long pw = m_pageFormat->m_width, ph = m_pageFormat->m_height;
  const long long pitchX = static_cast<long long>(m_width) + m_colgap;
  const long long pitchY = static_cast<long long>(m_height) + m_rowgap;
  // A non-positive pitch fits no whole number of labels: one cell.
  long long cols = pitchX > 0 ? std::max(1LL, (pw + m_colgap) / pitchX) : 1;
  long long rows = pitchY > 0 ? std::max(1LL, (ph + m_rowgap) / pitchY) : 1;
  cols = std::min<long long>(cols, kMaxGridLines);
  rows = std::min<long long>(rows, kMaxGridLines);
  m_cols = static_cast<int>(cols);
  m_rows = static_cast<int>(rows);
  // A label wider than the paper still gets one column, and then the margin is negative.
  m_left = platform::SaturateToInt((pw - cols * pitchX + m_colgap) / 2);
  m_top = platform::SaturateToInt((ph - rows * pitchY + m_rowgap) / 2);
}
