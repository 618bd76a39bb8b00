#include "engine/objects/marker_glyphs.h"

#include "engine/objects/object_imaging.h"
#include "platform/gdi/device_context.h"

namespace {

// Letters of the glyphs in a 3 x 5 pixel font, one row per 3 bits (most
// significant bit left): the kind of content each marker stands for.
struct Letter {
  unsigned char rows[5];
};
constexpr Letter kLetters[kMarkerGlyphCount] = {
    {{0b101, 0b101, 0b101, 0b101, 0b010}},  // V variable
    {{0b111, 0b100, 0b111, 0b001, 0b111}},  // S serial
    {{0b111, 0b010, 0b010, 0b010, 0b010}},  // T text
    {{0b110, 0b101, 0b101, 0b101, 0b110}},  // D date
    {{0b101, 0b101, 0b110, 0b101, 0b101}},  // K keyboard
    {{0b111, 0b100, 0b110, 0b100, 0b100}},  // F field
    {{0b110, 0b101, 0b110, 0b101, 0b110}},  // B barcode
    {{0b110, 0b101, 0b110, 0b100, 0b100}},  // P picture
    {{0b110, 0b101, 0b110, 0b101, 0b101}},  // R RFID
    {{0b011, 0b100, 0b101, 0b101, 0b011}},  // G group
    {{0b101, 0b101, 0b010, 0b101, 0b101}},  // X script
};

constexpr platform::ColorRef kTransparent = platform::Rgb(255, 0, 255);
constexpr platform::ColorRef kBadge = platform::Rgb(0, 96, 192);

platform::Bitmap32 BuildStrip() {
  platform::Bitmap32 strip(kMarkerGlyphCount * kMarkerGlyphWidth, kMarkerGlyphHeight);
  strip.Fill(kTransparent);
  for (int k = 0; k < kMarkerGlyphCount; ++k) {
    const int x0 = k * kMarkerGlyphWidth;
    // A badge with a one-pixel transparent margin, the letter doubled in
    // white at its centre.
    strip.FillRect({x0 + 1, 1, x0 + 15, 14}, kBadge);
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 3; ++col) {
        if ((kLetters[k].rows[row] >> (2 - col) & 1) == 0) continue;
        const int px = x0 + 5 + col * 2, py = 2 + row * 2;
        strip.FillRect({px, py, px + 2, py + 2}, platform::Rgb(255, 255, 255));
      }
    }
  }
  return strip;
}

}  // namespace

const platform::Bitmap32& MarkerGlyphStrip() {
  static const platform::Bitmap32 strip = BuildStrip();
  return strip;
}

void DrawMarkerGlyph(platform::DeviceContext& dc, int x, int y, int k) {
  const platform::Bitmap32& strip = MarkerGlyphStrip();
  if (k < 0 || k >= kMarkerGlyphCount) return;
  platform::Bitmap32 glyph(kMarkerGlyphWidth, kMarkerGlyphHeight);
  glyph.BitBlt(0, 0, kMarkerGlyphWidth, kMarkerGlyphHeight, strip, k * kMarkerGlyphWidth, 0,
               platform::RasterOp::kSrcCopy);
  DrawTransparentImage(dc, x, y, glyph, strip.GetPixel(0, 0));
}
