// One face of a document's font catalogue: an installed outline face as the
// font enumeration reported it, or a printer-resident font from the built-in
// tables, with the size rules of printer-resident fonts (sizes in hundredths
// of a point snapped to what the printer offers, cells and text extents in
// printer dots, the screen substitute's size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/printers/prn_device_font.h"
#include "platform/fonts/font_enum.h"
#include "platform/fonts/logfont.h"
#include "platform/text/ustring.h"

// The printer resolution the size rules work in (the document's page
// format: dpix and dpiy).
struct FontResolution {
  int dpiX = 0;
  int dpiY = 0;

  bool operator==(const FontResolution&) const = default;
};

// One character set of a face.
class CFontCharSet {
 public:
  CFontCharSet(int charSet, platform::UString name) : m_charSet(charSet), m_name(std::move(name)) {}
  virtual ~CFontCharSet() = default;
  CFontCharSet(const CFontCharSet&) = default;
  CFontCharSet& operator=(const CFontCharSet&) = default;

  int m_charSet;
  platform::UString m_name;
};

class CMVFont {
 public:
  // An installed face: the logical font and metrics of its enumeration and
  // its first character set.
  explicit CMVFont(const platform::EnumeratedFace& face);
  // A printer-resident font from a table row, listed under displayName.
  CMVFont(const PrnDeviceFont& row, platform::UString displayName);
  virtual ~CMVFont() = default;

  // Appends a character set; no duplicate test.
  void AddCharSet(int charSet, platform::UString name);
  // The name lookups compare: the logical font's face for outline faces,
  // the display name for printer-resident fonts, else empty.
  platform::UString GetFaceName() const;
  // True when GetFaceName equals name (without copying the name).
  bool HasFaceName(platform::UStringView name) const;
  // True for TrueType (kind 0) and OpenType (kind 2) faces.
  bool IsOutlineFont() const { return m_fontKind == 0 || m_fontKind == 2; }

  // A requested size in tenths of a point snapped to a size (hundredths of a
  // point) the printer offers; 0 for a scaling kind outside 1..8.
  int SnapDeviceFontSize(int tenths, const FontResolution& res) const;
  // Character cell (width, height) in dots for a width ratio (hundredths of
  // a percent, 0 natural) and a size (hundredths of a point).
  void GetDeviceCellSize(int ratio, int size, const FontResolution& res, int& width, int& height) const;
  // The cells of a fixed-cell font at one size: every character takes one
  // cell and one gap after it, so a text's extent follows from its length
  // alone and a caller can keep the cells for texts of any length.
  struct DeviceCellRun {
    int cellWidth = 0;      // dots
    int cellHeight = 0;     // dots
    int gap = 0;            // the table's gap, in the table cell's dots
    int baseCellWidth = 0;  // the table's cell width (positive)

    // Width and height in dots of a text of `length` UTF-16 units.
    void ExtentOf(std::size_t length, int& width, int& height) const;
  };
  // The cells of kinds 1 and 7 at a size; false for other kinds and for a
  // damaged row without a cell width (those measure through the font).
  bool GetDeviceCellRun(int ratio, int size, const FontResolution& res, DeviceCellRun& run) const;
  // Width and height in dots of a text of n characters (kinds 1 and 7,
  // otherwise (0, 0)).
  void GetDeviceTextExtent(int ratio, int size, platform::UStringView text, const FontResolution& res,
                           int& width, int& height) const;
  // Height H and width rule W of the screen substitute at a zoom (percent),
  // both in hundredths of a point; a negative W is a percentage (hundredths)
  // of the natural average width, 0 the natural width.
  void GetScreenCellSize(int ratio, int size, int zoom, const FontResolution& res, int& width,
                         int& height) const;

  platform::LogFont m_logFont;
  platform::NewTextMetrics m_textMetrics;
  platform::UString m_displayName;
  platform::UString m_screenFace;
  platform::UString m_fontId;
  std::uint8_t m_charSet = 0;
  std::uint8_t m_pitchAndFamily = 0;
  int m_cellHeight = 0;
  int m_cellWidth = 0;
  int m_gap = 0;
  int m_flag = 0;
  int m_weight = 0;
  int m_scaleKind = 0;
  int m_widthFactorLimit = 0;
  int m_heightFactorLimit = 0;
  int m_minWidth = 0;
  int m_maxWidth = 0;
  int m_minHeight = 0;
  int m_maxHeight = 0;
  int m_fontKind = 0;  // 0 TrueType, 1 printer-resident, 2 OpenType
  std::vector<CFontCharSet> m_charSets;
};
