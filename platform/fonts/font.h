// A font made from a logical font: the matched face (with glyph fallback for
// characters it lacks), its size in pixels, horizontal scale and turn, and
// metrics in the classic sense (ascent and descent from the OS/2 table's
// usWinAscent and usWinDescent, average width from xAvgCharWidth). A Font is
// a cheap shared value; fonts are independent of any device: their pixels
// are the pixels of the device they are drawn on.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/logfont.h"
#include "platform/gdi/raster.h"

namespace platform {

struct FaceInfo;

class Font {
 public:
  // A glyph placed along the baseline: x is the pen position in pixels from
  // the text's start, before any turn.
  struct Glyph {
    const FaceInfo* face = nullptr;
    unsigned index = 0;
    int x = 0;
  };

  Font() = default;
  // The font for a logical font; null only when no font is installed.
  // Fonts are shared: asking again for the same logical font gives the font
  // made the first time (a font never changes once made).
  static Font Create(const LogFont& logFont);

  explicit operator bool() const { return impl_ != nullptr; }
  const LogFont& logFont() const;
  const TextMetrics& Metrics() const;
  // The face the name resolved to (never null for a non-null font).
  const FaceInfo* face() const;
  // The family name of that face as the catalogue lists it.
  std::u16string ResolvedFamily() const;
  // Em height in pixels and the horizontal scale (1 = natural width).
  double emHeight() const;
  double xScale() const;
  // Escapement in radians, counter-clockwise.
  double angle() const;

  // Advance of each UTF-16 unit in pixels (the second unit of a surrogate
  // pair has 0), the way text output steps without an advance array.
  std::vector<int> Advances(std::u16string_view text) const;
  // Width (sum of advances) and height (the metrics' height) of a text.
  Size TextExtent(std::u16string_view text) const;
  // The widths of a line of text, each as TextExtent gives it and then
  // with `extraPerUnit` pixels more for each of its UTF-16 units (both
  // steps held in the int range): the whole text's, and the widest of its
  // leading parts that end between two characters (a surrogate pair is one
  // character). Breaking text into lines asks this of a text at once
  // instead of measuring every leading part of it.
  struct LineWidths {
    int whole = 0;
    int widestPart = 0;     // of the leading parts; 0 when there are none
    int characters = 0;     // characters of the text
  };
  LineWidths MeasureLine(std::u16string_view text, int extraPerUnit) const;
  // The glyphs of a text with their pen positions; dx, when given, holds one
  // advance per UTF-16 unit and replaces the font's own advances.
  std::vector<Glyph> Layout(std::u16string_view text, const int* dx = nullptr) const;
  // The cairo font that draws glyphs of a face of this font, turned by the
  // escapement; owned by the font.
  cairo_scaled_font_t* ScaledFont(const FaceInfo* face) const;

 private:
  // Makes a new font for a logical font (what Create does on a miss).
  static Font Make(const LogFont& logFont);

  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
