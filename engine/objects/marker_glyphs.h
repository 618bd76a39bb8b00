// The small marker glyphs drawn over label objects on screen: one strip of
// 11 glyphs of 16 x 15 pixels side by side (glyph k at x = 16k), whose
// top-left pixel's colour is transparent. Text objects show glyph 2 and
// barcode objects glyph 6.
#pragma once

#include "platform/gdi/bitmap32.h"

namespace platform {
class DeviceContext;
}

constexpr int kMarkerGlyphCount = 11;
constexpr int kMarkerGlyphWidth = 16;
constexpr int kMarkerGlyphHeight = 15;

// The engine-wide strip, built on first use and kept until the process
// ends.
const platform::Bitmap32& MarkerGlyphStrip();

// Draws glyph k with its top-left at (x, y); pixels of the transparent
// colour leave the target unchanged.
void DrawMarkerGlyph(platform::DeviceContext& dc, int x, int y, int k);
