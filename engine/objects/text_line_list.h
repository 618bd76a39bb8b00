// A text object's laid-out lines: one line and the list that holds them.
#pragma once

#include "engine/core/first_in_place_list.h"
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

// The lines of a text in reading order; the list owns its lines. Nearly
// every text is one line, and every text object keeps a list: the first
// line is held in place.
using CTextLineList = FirstInPlaceList<CTextLineData>;
