// How labels sit on the paper: label size and shape, rows and columns of
// cells with their gaps, page margins, rotation, numbering corner and
// direction, and the geometry questions of the view, printer selection and
// print engine.
//
// Values come from templates and may be nonsense (zero or negative counts
// and sizes). The geometry never divides by zero: counts below 1 are taken
// as 1, and a fit with a non-positive pitch gives one cell. Counts above
// kMaxGridLines are cut to it when read.
#pragma once

#include <pugixml.hpp>
#include <vector>

#include "platform/text/ustring.h"

class CPageFormat;
class CDatabaseFormat;

// The most rows, or columns, of labels a page can hold: the longest paper a
// driver's settings can name (32767 tenths of a millimetre) over the
// smallest label pitch (1 mm). A grid read from a template, or fitted to a
// paper, is bounded by it, so no page of cells holds billions of them.
inline constexpr int kMaxGridLines = 3276;

// Device resolution and printable-area offset, in place of a device
// context's LOGPIXELSX/Y and PHYSICALOFFSETX/Y.
struct DeviceMetrics {
  int logPixelsX = 0;
  int logPixelsY = 0;
  int physicalOffsetX = 0;
  int physicalOffsetY = 0;
};

// Block spacing of a sheet.
class CLabelBlockInfo {
 public:
  virtual ~CLabelBlockInfo() = default;
  int m_enabled = 0;
  int m_blockRows = 1;
  int m_blockCols = 1;
  int m_blockRowGap = 500;
  int m_blockColGap = 500;
};

// Cells left out of a print.
class CLabelExcludeInfo {
 public:
  virtual ~CLabelExcludeInfo() = default;
  std::vector<int> m_cells;
};

// Page numbering of driver prints.
class CPageNumberInfo {
 public:
  virtual ~CPageNumberInfo() = default;
  // Takes every setting of the other.
  virtual void Copy(const CPageNumberInfo& other);
  // True when every setting equals the other's.
  virtual bool Equal(const CPageNumberInfo& other) const;
  bool operator==(const CPageNumberInfo&) const = default;

  int m_enabled = 0;
  int m_continueNumbering = 0;
  int m_startNumber = 1;
  int m_int1 = 0;
  int m_int2 = 0;
  int m_int3 = 0;
  platform::UString m_text1;
  int m_int4 = 900;
  int m_int5 = 0;
  platform::UString m_format = u"&D &T &F - &P";
  platform::UString m_text2;
};

// The stored settings of a label format, as its element and its "page",
// "label" and "form" children hold them (label_format_xml.cpp): the
// margins, the label and its grid of cells, and the numbering corner and
// direction. Lengths are in 0.01 mm.
struct LabelFormatFields {
  platform::UString m_name = u"未命名";  // name of the format
  int m_left = 400;                      // left margin
  int m_top = 550;                       // top margin
  int m_right = 400;                     // right margin
  int m_bottom = 550;                    // bottom margin
  int m_viewrotate = 0;                  // quarter turns added on screen
  int m_width = 10000;                   // label width
  int m_height = 7000;                   // label height
  int m_rows = 4;                        // rows of labels on a page
  int m_cols = 2;                        // columns of labels on a page
  int m_rowgap = 200;                    // gap between rows
  int m_colgap = 200;                    // gap between columns
  int m_rotation = 0;                    // quarter turns of the layout
  int m_corner = 1;                      // shape: 0 rectangle, 1 rounded, 2 ellipse
  int m_hole = 0;                        // hole at the centre: 0 none, 1 round, 2 square
  int m_holesize = 0;                    // diameter or side of the hole
  int m_startCorner = 0;                 // corner of label 1: 0 LT, 1 RT, 2 RB, 3 LB
  int m_vertical = 0;                    // 1: numbered down the columns first

  bool operator==(const LabelFormatFields&) const = default;
};

class CLabelFormat : public LabelFormatFields {
 public:
  CLabelFormat() = default;
  virtual ~CLabelFormat() = default;

  // Stored and working settings back to their defaults; the format
  // pointers and the companions stay.
  void Reset();

  // ---- XML (label_format_xml.cpp) ----

  // Reset, then read the element. Returns 0.
  virtual int ReadXml(pugi::xml_node element);
  // Writes "name", "uint" and the "page", "label" and "form" children.
  // Returns 0.
  virtual int WriteXml(pugi::xml_node element) const;

  // ---- Geometry (label_format.cpp) ----

  // Label size, width and height swapped when the shown orientation is a
  // quarter or three-quarter turn.
  void GetRotatedSize(int& w, int& h) const;
  // 0.01 mm to device units of a device, or to printer dots of the page
  // format without one.
  void SizeToDevice(int& w, int& h, const DeviceMetrics* dc = nullptr) const;
  void RectToDevice(int& left, int& top, int& right, int& bottom, const DeviceMetrics* dc = nullptr) const;
  // Column and row of cell n of a page (n clamped to the page's cells).
  void GetCellOfIndex(int n, int& column, int& row) const;
  // Top-left corner of cell n, in 0.01 mm, or in device units with a
  // device.
  void GetLabelOrigin(int& x, int& y, int n, const DeviceMetrics* dc = nullptr) const;
  // Size of a whole page of cells.
  void GetSheetSize(int& w, int& h) const;
  // Rows, columns and left and top margins that fit the paper.
  void FitToPaper();

  // Shown orientation: (rotation + viewrotate) remainder 4.
  int ShownOrientation() const { return (m_rotation + m_viewrotate) % 4; }
  // True when the page prints through the Windows driver.
  bool PrintsThroughDriver() const;

  CPageFormat* m_pageFormat = nullptr;
  CDatabaseFormat* m_databaseFormat = nullptr;
  // Working settings of printing, never stored.
  int m_startOffset = 0;
  // A port printer's settings (PortSettings' nine numbers; empty means
  // LPT1 with default settings) and, for the port kind "another printer",
  // the name of that printer.
  platform::UString m_portSettings;
  platform::UString m_portPrinter;
  bool m_stackRows = true;

  CLabelBlockInfo m_blockInfo;
  CLabelExcludeInfo m_excludeInfo;
  CPageNumberInfo m_pageNumberInfo;

  // Rows and columns of cells on a page: from 1 to kMaxGridLines, whatever
  // the stored counts say.
  int Rows() const { return GridLines(m_rows); }
  int Cols() const { return GridLines(m_cols); }

 private:
  static int GridLines(int count) { return count < 1 ? 1 : (count > kMaxGridLines ? kMaxGridLines : count); }
};
