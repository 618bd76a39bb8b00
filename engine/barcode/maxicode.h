// MaxiCode (ISO/IEC 16023): the codewords of modes 2 to 6, the module grid of
// 33 rows by 30 columns, and the drawing of the grid as hexagons around the
// bull's-eye finder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/mono_bitmap.h"

// The 144 codewords of a MaxiCode symbol (six bits each), error correction
// included.
using MaxiCodeCodewords = std::array<std::uint8_t, 144>;

// Module grid: 33 rows of 30 columns, 1 for a dark module.
using MaxiCodeGrid = std::array<std::array<std::uint8_t, 30>, 33>;

// The geometry of one hexagon in pixels (see InitMaxiCodeHexagon).
struct MaxiCodeHexagon {
  int cell_width;   // w
  int cell_height;  // H
  int hex_width;    // hw
  int hex_height;   // hh
  int inset_top;
  int inset_left;
  int band;         // rows of full width in the middle
  int top_part;     // rows of the tapering part above the band
  int bottom_part;  // rows of the tapering part below it
};

// Encodes data into the codewords of a symbol. mode 0 chooses: a structured
// carrier message ("[)>" RS "01" GS yy, then postcode GS country GS service
// GS) with a numeric postcode of up to 9 digits gives mode 2, with a postcode
// of exactly six characters of code set A mode 3; other data gives mode 5
// when it fits its 77 codewords and mode 4 otherwise. mode 2-6 forces that
// mode (2 and 3 need the structured carrier message). Returns false when the
// data does not fit or cannot be carried in the forced mode.
bool EncodeMaxiCodeCodewords(const std::uint8_t* data, std::size_t length, int mode,
                             MaxiCodeCodewords* codewords, int* used_mode = nullptr);

// Places the codewords and the orientation modules in the grid.
MaxiCodeGrid BuildMaxiCodeGrid(const MaxiCodeCodewords& codewords);

// True for a grid position that holds a module (a hexagon is drawn there
// when it is dark); false for the centre and the last column of odd rows.
bool IsMaxiCodeModulePosition(int row, int column);

// Computes the hexagon's parts for a cell of w by h pixels.
void InitMaxiCodeHexagon(MaxiCodeHexagon* hexagon, int w, int h);
// The top-left pixel of a grid cell.
void CalcMaxiCodeCellOrigin(int row, int column, int w, int h, int* x, int* y);
// Paints one dark hexagon into the image at a grid cell.
void DrawMaxiCodeHexagon(platform::MonoBitmap* image, int row, int column, const MaxiCodeHexagon& hexagon);
// Paints one dark ring: every pixel from the inner radius out to the inner
// radius plus thickness minus 1, traced with the midpoint circle method.
void DrawMaxiCodeRing(platform::MonoBitmap* image, int centre_x, int centre_y, int radius, int thickness);

// Draws the symbol of the data without rotation or mirroring: 30w by 100a
// pixels for module width a. On failure returns an empty bitmap with the code
// in *code (0 on success): 0x20000002 (module width 0 or negative),
// 0x20000006 (no data, or more than the symbol holds), 0x20000008 (the image
// cannot be made).
platform::MonoBitmap RenderMaxiCodeModules(const std::uint8_t* data, std::size_t length, int module_width,
                                           int* code);
