// Where the printer writes each line of a text block that goes out in one of
// its resident fonts: the print processor places every line itself (one
// field command per line), so the lines stand where the text object's own
// drawing puts them, whatever the rotation.
#pragma once

#include "engine/objects/draw_obj.h"

// The extra space between lines of a block for a spacing type: 1 half the
// line height, 2 one line height, 3 the fixed spacing (0.01 mm) in dots at
// the vertical resolution, any other none.
int PrnTextLineSpacing(int spacing_type, int line_height, int fixed_spacing, int dpiy);

// The rectangle (dots) of line `index` (from 0, empty lines counted) of a
// block in the object's rectangle `object`, for a rotation 0 to 3 (others
// are taken modulo 4), an alignment along the line (0 start, 1 end, 2 or 3
// centre, above 3 keeps the edges of `previous`), the line's length w, its
// height h and the extra spacing s. Halves are integer divisions.
LabelRect PrnTextLineRect(const LabelRect& object, int rotation, int align, int index, int w, int h, int s,
                          const LabelRect& previous);
