// One row of the built-in tables of printer-resident fonts, and the lookup
// of the table that serves a printer language at a resolution.
#pragma once

#include <cstdint>
#include <span>

struct PrnDeviceFont {
  const char16_t* name;        // "Zebra Font A"; its first word may become the printer's family word
  const char16_t* screenFace;  // installed face that shows the font on screen
  const char16_t* fontId;      // what the command language selects the font by
  std::uint8_t charSet;
  std::uint8_t pitchAndFamily;
  std::uint8_t reserved[2];
  int cellHeight;  // dots
  int cellWidth;   // dots
  int gap;         // dots between characters
  int flag;
  int weight;
  int scaleKind;  // 1 .. 8, see CMVFont::SnapDeviceFontSize
  int widthFactorLimit;
  int heightFactorLimit;
  int minWidth;
  int maxWidth;
  int minHeight;
  int maxHeight;
  int spare;
};

// The rows for a printer language code at a horizontal resolution in dots
// per inch, in table order; empty for a language without resident fonts.
std::span<const PrnDeviceFont> DeviceFontTable(int language, int dpi);
