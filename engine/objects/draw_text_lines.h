// The device-independent rules of the text object: its laid-out lines and
// how a value is broken into them, the rectangles a single line and a block
// of lines give the object, where each line of a block stands and how it is
// mirrored, and where each character of text set on an arc stands. They
// work on plain numbers so that the same rules serve the design-time layout
// (0.01 mm), output drawing (device units) and printer bitmaps (dots).
#pragma once

#include <functional>

#include "engine/objects/text_line_list.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/raster.h"
#include "platform/text/ustring.h"

// Measures a text: width and height in printer dots.
using TextMeasureFn = std::function<platform::Size(platform::UStringView)>;

// Breaks a value into lines no longer than `length` dots: carriage returns
// are dropped, line feeds always break, otherwise a line breaks before the
// first character that would make it longer than the length (no word
// wrapping). A character that is wider than the length on its own stands on
// a line of its own, so every step makes progress. A surrogate pair counts
// as one character. The target is emptied first.
void BreakTextIntoLines(platform::UStringView value, int length, const TextMeasureFn& measure,
                        CTextLineList& target);

// The rectangle (normalised first) of a single-line text of extent w along
// the reading direction and h across, for a rotation and an alignment (0
// start, 1 end, 2 centre, 3 or other keeps the length). A rotation outside
// 0..3 leaves the rectangle unchanged.
platform::Rect SingleLineTextRect(platform::Rect rect, int rotation, int align, int w, int h);

// The rectangle (normalised first) of a block of lines whose extent across
// the reading direction is `extent`, for a rotation and a block alignment
// ("tvalign": 0 keeps the edge the lines stack from, 1 the centre, 2 the
// opposite edge; any other value leaves the rectangle unchanged). Inline,
// as the two below: every text block's layout takes them, and inlined its
// edges stay in registers rather than pass through memory.
inline platform::Rect BlockTextRect(platform::Rect rect, int rotation, int valign, int extent) {
  const platform::Rect r = rect.Normalized();
  if (rotation < 0 || rotation > 3 || valign < 0 || valign > 2) return r;
  // The block's two edges across the reading direction, worked on as plain
  // numbers (low <= high): lines stack along y at rotations 0 and 2, along
  // x at 1 and 3, growing from the low edge at 0 and 1, from the high edge
  // at 2 and 3. Edges and extents come from the template: sums are taken
  // wide and held in the int range.
  const bool vertical = rotation == 0 || rotation == 2;
  const bool fromLow = rotation == 0 || rotation == 1;
  long long low = vertical ? r.top : r.left;
  long long high = vertical ? r.bottom : r.right;
  if (valign == 1) {
    const long long d = (extent - (high - low)) / 2;
    low = platform::SaturateToInt(low - d);
    high = platform::SaturateToInt(high + d);
  } else if ((valign == 0) == fromLow) {
    // The low edge stays: the lines stack from it (valign 0) or end at it
    // (valign 2, the opposite edge of a block growing from the high one).
    high = platform::SaturateToInt(low + extent);
  } else {
    low = platform::SaturateToInt(high - extent);
  }
  if (vertical) return {r.left, static_cast<int>(low), r.right, static_cast<int>(high)};
  return {static_cast<int>(low), r.top, static_cast<int>(high), r.bottom};
}

// The gap between lines for a spacing type: 1 half the line height, 2 one
// line height, 3 the fixed spacing, any other 0.
inline int TextLineGap(int spacingType, int lineHeight, int fixedSpacing) {
  switch (spacingType) {
    case 1:
      return lineHeight / 2;
    case 2:
      return lineHeight;
    case 3:
      return fixedSpacing;
    default:
      return 0;
  }
}

// The extent across the reading direction of a block of `lines` lines of a
// height with a gap between them, held in the int range.
inline int TextBlockExtent(int lines, int lineHeight, int gap) {
  return platform::SaturateToInt(static_cast<long long>(lines) * lineHeight +
                                 (static_cast<long long>(lines) - 1) * gap);
}

// Where line i (counted from 0) of length w and thickness h stands in the
// object's rectangle, with gap g between lines, for a rotation and an
// alignment (0 start, 1 end, 2 centre, 3 the whole length).
platform::Rect PlaceTextLine(const platform::Rect& object, int rotation, int align, int i, int w, int h,
                             int g);

// A line's rectangle mirrored inside the object's rectangle by a mirror
// mode: 1 moves a line that touches one end of the reading direction to the
// other end, 2 reflects it across the reading direction about the object's
// centre, 0 and 3 leave it.
platform::Rect MirrorTextLine(const platform::Rect& object, const platform::Rect& line, int rotation,
                              int mirrorMode);

// The angle in degrees of character i of n on an arc: sweep in degrees (0 a
// full circle), start angle already turned by the rotation, counter-
// clockwise when `way` is non-zero. An angle that is an exact multiple of
// 90 is moved by 0.1 degree.
double ArcCharacterAngle(int i, int n, int sweep, int start, int way);

// The escapement in tenths of a degree of a character at an arc angle: tops
// toward the centre when `topsInward`, else outward.
int ArcCharacterEscapement(double angle, bool topsInward);

// The top-left corner of a character of extent (w, h) at an arc angle on a
// circle of radius r around (cx, cy).
platform::Point ArcCharacterOrigin(double angle, int r, int cx, int cy, int w, int h, bool topsInward);
