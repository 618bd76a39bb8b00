// The human-readable line of the linear symbols, drawn in the face
// "OCR-B-10 BT" the way GDI's TextOut draws it: the given height is the
// font's cell height when positive and its character (em) height when
// negative; a non-zero width asks for that average character width. Text is
// in the ANSI code page; glyphs are drawn dark without antialiasing and
// without background.
#pragma once

#include <string_view>

#include "platform/gdi/mono_bitmap.h"

// The face the human-readable line asks for, and the installed family it
// maps to (the fonts-ocr-b package); fontconfig falls back to a sans face
// when neither is installed.
inline constexpr const char* kBarcodeTextFace = "OCR-B-10 BT";
inline constexpr const char* kBarcodeTextFamily = "OCR B";

struct BarcodeFontSpec {
  int height = 0;  // > 0 cell height, < 0 character height, in pixels
  int width = 0;   // 0 natural width, else the average character width
};

// The advance width of the text in pixels, as GetTextExtentPoint32.
int MeasureBarcodeText(std::string_view text, BarcodeFontSpec font);
// Draws the text with the top of its cell at (x, y); pixels outside the
// image are dropped.
void DrawBarcodeText(platform::MonoBitmap& image, int x, int y, std::string_view text, BarcodeFontSpec font);
