// Line placement of printer-font text blocks.
#include "engine/print/prn_text_layout.h"

#include "engine/core/label_units.h"
#include "platform/base/muldiv.h"

int PrnTextLineSpacing(int spacing_type, int line_height, int fixed_spacing, int dpiy) {
  switch (spacing_type) {
    case 1:
      return line_height / 2;
    case 2:
      return line_height;
    case 3:
      return units::HimetricToDots(fixed_spacing, dpiy);
    default:
      return 0;
  }
}

LabelRect PrnTextLineRect(const LabelRect& o, int rotation, int align, int i, int w, int h, int s,
                          const LabelRect& previous) {
  LabelRect r = previous;
  const int turn = ((rotation % 4) + 4) % 4;
  // Along the line: rotations 0 and 2 run horizontally, 1 and 3 vertically.
  // Rotations 1 and 2 read from the far edge, so "start" is there.
  const bool horizontal = turn == 0 || turn == 2;
  if (align >= 0 && align <= 3) {
    const bool far_start = turn == 1 || turn == 2;
    const bool at_end = align == 1;
    // The edges across which the line runs, and where its start lands
    // (wide arithmetic, as below).
    const long long low = horizontal ? o.left : o.top;
    const long long high = horizontal ? o.right : o.bottom;
    long long start = 0;
    if (align >= 2) {
      start = (high + low) / 2 - w / 2;
    } else if (at_end != far_start) {
      start = high - w;
    } else {
      start = low;
    }
    if (horizontal) {
      r.left = platform::SaturateToInt(start);
      r.right = platform::SaturateToInt(start + w);
    } else {
      r.top = platform::SaturateToInt(start);
      r.bottom = platform::SaturateToInt(start + w);
    }
  }
  // Across the lines: each line steps one height plus the spacing away
  // from the edge the rotation stacks from. Wide arithmetic, so that a
  // damaged template's sizes cannot overflow.
  const long long near = (static_cast<long long>(h) + s) * i;
  const long long far = static_cast<long long>(i + 1LL) * h + static_cast<long long>(s) * i;
  switch (turn) {
    case 1:
      r.left = platform::SaturateToInt(o.left + near);
      r.right = platform::SaturateToInt(o.left + far);
      break;
    case 2:
      r.top = platform::SaturateToInt(o.bottom - far);
      r.bottom = platform::SaturateToInt(o.bottom - near);
      break;
    case 3:
      r.left = platform::SaturateToInt(o.right - far);
      r.right = platform::SaturateToInt(o.right - near);
      break;
    default:
      r.top = platform::SaturateToInt(o.top + near);
      r.bottom = platform::SaturateToInt(o.top + far);
      break;
  }
  return r;
}
