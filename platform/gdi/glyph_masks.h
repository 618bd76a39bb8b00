// The pixels a glyph covers on a target (one-bit or colour), drawn by cairo
// once and kept per thread for the glyph and the fraction of its position.
//
// cairo draws a glyph without antialiasing through a one-bit glyph image
// that pixman composites by its general path: most of a label's text
// drawing. Where a glyph lands depends only on its position rounded to
// whole pixels, so the pixels cairo covers for a glyph at (x, y) are the
// ones it covers at the same fractions of a pixel, moved by whole pixels;
// drawn once at those fractions, the glyph is then stamped wherever it
// recurs. Positions at or near halfway between two pixels are left to
// cairo, whose rounding of a half may depend on the sign.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace platform {

// The pixels a glyph covers, relative to the whole-pixel part of its
// position: pixel (u, v) of the mask is pixel (floor(x) + left + u,
// floor(y) + top + v) of the target.
struct GlyphMask {
  // The covered pixels as runs along the rows: pixels [begin, end) of
  // mask row `row`, so that stamping fills whole runs.
  struct Run {
    int row, begin, end;
  };
  std::vector<Run> runs;
  int left = 0, top = 0;  // the mask's origin pixel from the glyph's
  int width = 0, height = 0;
};

// The mask of glyph `index` of a scaled font drawn with its origin at
// (x, y) in device pixels (no transformation between user and device
// space). Null when the glyph is left to cairo: a position (near) halfway
// between pixels or not finite, a glyph too large to keep, or one cairo draws with
// partial coverage. The mask stays valid until the next call on the thread.
const GlyphMask* FindGlyphMask(cairo_scaled_font_t* font, unsigned long index, double x, double y);

}  // namespace platform
