// A text object's laid-out lines: one line and the list that holds them.
#pragma once

#include <vector>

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
