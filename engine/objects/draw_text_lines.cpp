#include "engine/objects/draw_text_lines.h"

#include <cmath>

#include "platform/base/muldiv.h"

namespace {

// Edges and extents come from the template and may lie anywhere in the int
// range: sums are taken wide and held in it.
int Plus(int edge, long long by) {
  return platform::SaturateToInt(edge + by);
}

// The middle of two edges, rounded toward zero.
int Middle(int a, int b) {
  return static_cast<int>((static_cast<long long>(a) + b) / 2);
}

// Number of UTF-16 units of the character starting at index i: a
// surrogate pair is kept whole so a line never splits it.
size_t CharUnits(platform::UStringView text, size_t i) {
  size_t units = 1;
  platform::CodePointAt(text, i, units);
  return units;
}

}  // namespace

void BreakTextIntoLines(platform::UStringView value, int length, const TextMeasureFn& measure,
                        CTextLineList& target) {
  target.clear();
  platform::UString text;
  text.reserve(value.size());
  for (char16_t c : value) {
    if (c != u'\r') text.push_back(c);
  }

  platform::UString current;
  int curW = 0, curH = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'\n') {
      CTextLineData line{current, curW, curH};
      if (curH == 0) {
        // A line without a measured text takes the extent of one letter,
        // so empty lines keep a height.
        platform::Size a = measure(u"A");
        line.width = curW = a.cx;
        line.height = curH = a.cy;
      }
      target.push_back(std::move(line));
      current.clear();
      ++i;
      continue;
    }
    size_t units = CharUnits(text, i);
    platform::UString longer = current;
    longer.append(text, i, units);
    platform::Size ext = measure(longer);
    if (ext.cx < length) {
      current = std::move(longer);
      curW = ext.cx;
      curH = ext.cy;
      i += units;
    } else if (ext.cx == length || current.empty()) {
      // The line is full: either exactly, or a single character wider than
      // the whole length, which stands on a line of its own (taking it again
      // would never end). A line feed right after a full line adds no empty
      // line.
      target.push_back({std::move(longer), ext.cx, ext.cy});
      i += units;
      if (i < text.size() && text[i] == u'\n') ++i;
      current.clear();
      curW = 0;
      curH = ext.cy;
    } else {
      target.push_back({current, curW, curH});
      current.clear();
      curW = 0;
    }
  }
  if (!current.empty()) target.push_back({current, curW, curH});
}

platform::Rect SingleLineTextRect(platform::Rect rect, int rotation, int align, int w, int h) {
  platform::Rect r = rect.Normalized();
  switch (rotation) {
    case 0:
    case 2:
      if ((align == 0 && rotation == 0) || (align == 1 && rotation == 2)) {
        r.right = Plus(r.left, w);
      } else if ((align == 1 && rotation == 0) || (align == 0 && rotation == 2)) {
        r.left = Plus(r.right, -static_cast<long long>(w));
      } else if (align == 2) {
        r.left = Plus(Middle(r.left, r.right), -static_cast<long long>(w / 2));
        r.right = Plus(r.left, w);
      }
      if (rotation == 0) {
        r.bottom = Plus(r.top, h);
      } else {
        r.top = Plus(r.bottom, -static_cast<long long>(h));
      }
      break;
    case 1:
    case 3:
      if ((align == 0 && rotation == 1) || (align == 1 && rotation == 3)) {
        r.top = Plus(r.bottom, -static_cast<long long>(w));
      } else if ((align == 1 && rotation == 1) || (align == 0 && rotation == 3)) {
        r.bottom = Plus(r.top, w);
      } else if (align == 2) {
        r.top = Plus(Middle(r.top, r.bottom), -static_cast<long long>(w / 2));
        r.bottom = Plus(r.top, w);
      }
      if (rotation == 1) {
        r.right = Plus(r.left, h);
      } else {
        r.left = Plus(r.right, -static_cast<long long>(h));
      }
      break;
    default:
      break;
  }
  return r;
}

platform::Rect PlaceTextLine(const platform::Rect& o, int rotation, int align, int i, int w, int h, int g) {
  platform::Rect r;
  // Along the reading direction.
  if (rotation == 1 || rotation == 3) {
    const int mid = Plus(Middle(o.top, o.bottom), -static_cast<long long>(w / 2));
    bool startAtTop = (rotation == 1) ? align == 1 : align == 0;
    if (align == 3) {
      r.top = o.top;
      r.bottom = o.bottom;
    } else if (align == 2) {
      r.top = mid;
      r.bottom = Plus(mid, w);
    } else if (startAtTop) {
      r.top = o.top;
      r.bottom = Plus(o.top, w);
    } else {
      r.top = Plus(o.bottom, -static_cast<long long>(w));
      r.bottom = o.bottom;
    }
  } else {
    const int mid = Plus(Middle(o.left, o.right), -static_cast<long long>(w / 2));
    bool startAtLeft = (rotation == 2) ? align == 1 : align == 0;
    if (align == 3) {
      r.left = o.left;
      r.right = o.right;
    } else if (align == 2) {
      r.left = mid;
      r.right = Plus(mid, w);
    } else if (startAtLeft) {
      r.left = o.left;
      r.right = Plus(o.left, w);
    } else {
      r.left = Plus(o.right, -static_cast<long long>(w));
      r.right = o.right;
    }
  }
  // Across: the lines stack from the edge the rotation reads from. Wide
  // arithmetic: a line's place is its index times a height and gap that
  // come from the template.
  const long long near = static_cast<long long>(i) * (static_cast<long long>(g) + h);
  const long long far = static_cast<long long>(i) * g + (static_cast<long long>(i) + 1) * h;
  switch (rotation) {
    case 1:
      r.left = Plus(o.left, near);
      r.right = Plus(o.left, far);
      break;
    case 2:
      r.top = Plus(o.bottom, -far);
      r.bottom = Plus(o.bottom, -near);
      break;
    case 3:
      r.left = Plus(o.right, -far);
      r.right = Plus(o.right, -near);
      break;
    default:
      r.top = Plus(o.top, near);
      r.bottom = Plus(o.top, far);
      break;
  }
  return r;
}

platform::Rect MirrorTextLine(const platform::Rect& o, const platform::Rect& line, int rotation,
                              int mirrorMode) {
  platform::Rect r = line;
  const bool readsAlongX = rotation == 0 || rotation == 2;
  if (mirrorMode == 1) {
    int& start = readsAlongX ? r.left : r.top;
    int& end = readsAlongX ? r.right : r.bottom;
    const long long objStart = readsAlongX ? o.left : o.top;
    const long long objEnd = readsAlongX ? o.right : o.bottom;
    const long long shift = (objEnd - objStart) - (static_cast<long long>(end) - start);
    if (shift == 0) return r;
    if (start == objStart) {
      start = Plus(start, shift);
      end = Plus(end, shift);
    } else if (end == objEnd) {
      start = Plus(start, -shift);
      end = Plus(end, -shift);
    }
  } else if (mirrorMode == 2) {
    int& nearEdge = readsAlongX ? r.top : r.left;
    int& farEdge = readsAlongX ? r.bottom : r.right;
    const long long objNear = readsAlongX ? o.top : o.left;
    const long long objFar = readsAlongX ? o.bottom : o.right;
    const long long thickness = static_cast<long long>(farEdge) - nearEdge;
    farEdge = platform::SaturateToInt(objNear + objFar - nearEdge);
    nearEdge = Plus(farEdge, -thickness);
  }
  return r;
}

double ArcCharacterAngle(int i, int n, int sweep, int start, int way) {
  const int s = sweep == 0 ? 360 : sweep;
  const int d = (s % 360 == 0 || n <= 1) ? n : n - 1;
  double step = d > 0 ? static_cast<double>(i) * s / d : 0.0;
  double a = way != 0 ? start + step : start - step;
  double whole = 0;
  if (std::modf(a, &whole) == 0.0 && std::fmod(whole, 90.0) == 0.0) a += 0.1;
  return a;
}

int ArcCharacterEscapement(double angle, bool topsInward) {
  return static_cast<int>(angle * 10 + (topsInward ? 900 : 2700));
}

platform::Point ArcCharacterOrigin(double angle, int r, int cx, int cy, int w, int h, bool topsInward) {
  const double u = (2 - angle / 180) * 3.1415926535;
  const int k = w / 2;
  double top, left;
  if (topsInward) {
    top = r * std::sin(u) + cy + k * std::cos(u);
    left = r * std::cos(u) + cx - k * std::sin(u);
  } else {
    top = (h + r) * std::sin(u) + cy - k * std::cos(u);
    left = (h + r) * std::cos(u) + cx + k * std::sin(u);
  }
  return {static_cast<int>(left), static_cast<int>(top)};
}
