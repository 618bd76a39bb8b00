// The human-readable line of the linear symbols, drawn in the face
// "OCR-B-10 BT" the way GDI's TextOut draws it: the given height is the
// font's cell height when positive and its character (em) height when
// negative; a non-zero width asks for that average character width. Text is
// in the ANSI code page; glyphs are drawn dark without antialiasing and
// without background. The face name resolves through the platform's font
// layer and its alias file.
#pragma once

#include <string_view>

#include "platform/gdi/mono_bitmap.h"

// The face the human-readable line asks for.
inline constexpr const char16_t* kBarcodeTextFace = u"OCR-B-10 BT";

struct BarcodeFontSpec {
  int height = 0;  // > 0 cell height, < 0 character height, in pixels
  int width = 0;   // 0 natural width, else the average character width
};

// The advance width of the text in pixels, as GetTextExtentPoint32; 0 for
// an empty text, a zero height or a size too large to draw.
int MeasureBarcodeText(std::string_view text, BarcodeFontSpec font);
// Draws the text with the top of its cell at (x, y); pixels outside the
// image are dropped and pixels between the glyphs are left as they were.
void DrawBarcodeText(platform::MonoBitmap& image, int x, int y, std::string_view text, BarcodeFontSpec font);
