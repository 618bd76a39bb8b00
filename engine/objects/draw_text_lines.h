// The device-independent rules of the text object: its laid-out lines and
// how a value is broken into them, the rectangles a single line and a block
// of lines give the object, where each line of a block stands and how it is
// mirrored, and where each character of text set on an arc stands. They
// work on plain numbers so that the same rules serve the design-time layout
// (0.01 mm), output drawing (device units) and printer bitmaps (dots).
#pragma once

#include <functional>
#include <vector>

#include "platform/gdi/raster.h"
#include "platform/text/ustring.h"

// One laid-out line: its characters (without line feed or carriage return)
// and its measured extent in printer dots.
class CTextLineData {
 public:
  platform::UString text;
  int width = 0;
  int height = 0;

  bool operator==(const CTextLineData&) const = default;
};

// The lines of a text in reading order; the list owns its lines.
using CTextLineList = std::vector<CTextLineData>;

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
// opposite edge; any other value leaves the rectangle unchanged).
platform::Rect BlockTextRect(platform::Rect rect, int rotation, int valign, int extent);

// The gap between lines for a spacing type: 1 half the line height, 2 one
// line height, 3 the fixed spacing, any other 0.
int TextLineGap(int spacingType, int lineHeight, int fixedSpacing);

// The extent across the reading direction of a block of `lines` lines of a
// height with a gap between them, held in the int range.
int TextBlockExtent(int lines, int lineHeight, int gap);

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
