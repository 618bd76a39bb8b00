// Internal pieces of the linear renderer shared by the EAN/UPC join, Code 128
// and ITF-14.
#pragma once

#include <cstdint>
#include <string>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/linear_pattern.h"

// The caption suffix of a linear symbology ("__CODE 39", ...); null for one
// that the linear renderer does not draw.
const char* LinearCaptionSuffix(Symbology type);

// The entry's rules (copy of at most 101 characters, placeholder check digit
// for a one-short EAN/UPC text), then the renderer with the given report.
// With transform false the checks of rotation still run but the bitmap comes
// back upright and unmirrored, for callers that join parts first.
HSYMBOLBITMAP RenderLinearEntry(Symbology type, const char* text, const SymbolOptions& options,
                                BarcodeReport& report, bool transform = true);

// The size of the bitmap RenderLinearEntry would give (transformed), found
// without drawing it: the same checks fail the report the same way. False
// when the symbol cannot be made.
bool MeasureLinearEntry(Symbology type, const char* text, const SymbolOptions& options, BarcodeReport& report,
                        SymbolSize& size);

// The renderer proper, on the entry's working copy of the text (null for a
// null text).
HSYMBOLBITMAP RenderLinearSymbol(Symbology type, std::string* text, const SymbolOptions& options,
                                 BarcodeReport& report, bool transform = true);

// Light-makes the first `reduction` pixels of every dark run of a pattern row.
void ReduceLinearRow(std::uint8_t* row, int width, int reduction);

// Makes the image a linear symbol is painted into, the pattern's width and
// `height` rows, and turns the pattern's bits to the image's sense (a dark
// module a clear bit), so that its rows are copied in as they stand. False,
// with the image untouched, when the memory cannot be had.
bool MakeLinearImage(LinearPattern& pattern, int height, platform::MonoBitmap& image);

// Draws the human-readable line of the non-EAN linear types (and ITF-14):
// character height 12 modules, narrowed to 6 modules per character when the
// text is wider than the image, at y 0 above the bars or bar height minus 11
// modules below them, aligned by text mode bits 0-2.
void DrawLinearTextLine(platform::MonoBitmap& image, const std::string& text, int module_width,
                        int text_mode);
