/*
 * Checks the plain layout helpers behind text drawing against tables of inputs and expected
 * results. The helpers covered are line breaking with a fake measurer, placing a single line or a
 * block of lines in a rectangle for each rotation and alignment, the gap between lines, placing
 * and mirroring each line, and the angle, escapement and origin of characters set on an arc. Each
 * table test runs every row through one helper and prints the row's inputs on failure, so a
 * failing row is named by its value, rotation, alignment or mode. The helpers take plain integers
 * and rectangles, so no document or device is needed.
 */
#include "engine/objects/draw_text_lines.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using platform::Rect;
using platform::UString;

// Every character (code point) 10 dots wide and 20 high, "W" 50 wide.
platform::Size FakeMeasure(platform::UStringView text) {
  // Widths add up per UTF-16 unit and skip low surrogates, so a surrogate pair counts once, as 10.
  // For example, "aWb" measures 10 + 50 + 10 = 70 by 20, and "a" plus an emoji pair measures 20.
  int w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) continue;  // second half of a pair
    w += text[i] == u'W' ? 50 : 10;
  }
  return {w, 20};
}

// Keeps only each line's text, so table rows compare against plain string lists and ignore
// extents.
std::vector<UString> Texts(const CTextLineList& lines) {
  std::vector<UString> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

// A length of 60 holds six 10-dot letters, so "abcdefghij" breaks after "abcdef". The rows show
// that CR LF counts as one break, a trailing newline adds no line, two newlines give two empty
// lines, empty input gives no lines, and a zero or negative length puts one glyph on each line.
TEST(TextLineBreaking, Cases) {
  struct Case {
    const char16_t* value;
    int length;
    std::vector<UString> lines;
  } cases[] = {
      {u"ab\r\ncd", 60, {u"ab", u"cd"}},
      {u"abcdef", 60, {u"abcdef"}},
      {u"abcdef\nxy", 60, {u"abcdef", u"xy"}},
      {u"abc\n\nd", 60, {u"abc", u"", u"d"}},
      {u"abcdefghij", 60, {u"abcdef", u"ghij"}},
      {u"", 60, {}},
      {u"abc\n", 60, {u"abc"}},
      {u"\n\n", 60, {u"", u""}},
      // A glyph wider than the line stands on a line of its own.
      {u"aWb", 30, {u"a", u"W", u"b"}},
      {u"W\nb", 30, {u"W", u"b"}},
      {u"abc", 0, {u"a", u"b", u"c"}},
      {u"abc", -500, {u"a", u"b", u"c"}},
      // A surrogate pair is never split.
      {u"a\U0001F600b", 20, {u"a\U0001F600", u"b"}},
      {u"\U0001F600\U0001F600", 5, {u"\U0001F600", u"\U0001F600"}},
  };
  for (const Case& c : cases) {
    // The list starts with a stale entry, so each row also checks that BreakTextIntoLines replaces
    // the list's contents rather than adding to them.
    CTextLineList lines{{u"stale", 1, 1}};
    BreakTextIntoLines(c.value, c.length, FakeMeasure, lines);
    EXPECT_EQ(Texts(lines), c.lines) << platform::ToUtf8(c.value) << " in " << c.length;
  }
}

TEST(TextLineBreaking, ExtentsOfLines) {
  CTextLineList lines;
  // The leading newline makes an empty first line and a lone CR also breaks, while "defgh" is
  // split at the 60-dot length after "abc" has filled three letters of the line.
  BreakTextIntoLines(u"\nabc\rdefgh", 60, FakeMeasure, lines);
  ASSERT_EQ(lines.size(), 3u);
  // An empty line takes the extent of one letter.
  EXPECT_EQ(lines[0], (CTextLineData{u"", 10, 20}));
  // The width is the measured text, 6 × 10 = 60, and the height is the measurer's 20.
  EXPECT_EQ(lines[1], (CTextLineData{u"abcdef", 60, 20}));
  EXPECT_EQ(lines[2], (CTextLineData{u"gh", 20, 20}));
}

TEST(TextLineBreaking, LongValueEnds) {
  UString value(20000, u'W');
  CTextLineList lines;
  // Each 'W' is 50 wide against a length of 10, so no glyph ever fits and each stands alone.
  // Breaking must still finish with exactly 20000 lines.
  BreakTextIntoLines(value, 10, FakeMeasure, lines);
  EXPECT_EQ(lines.size(), 20000u);
}

TEST(TextLayout, SingleLineTable) {
  // The rectangle is 1000 wide and 400 high. Align 0 anchors to the start edge and align 1 to the
  // far edge: 2000 − 3000 = −1000. Align 2 centres, so 3000 around the middle 1500 gives 0..3000.
  // Rotation 2 anchors to the right and bottom, and rotations 1 and 3 swap w and h. Rotation 5
  // returns the rectangle unchanged.
  const Rect r{1000, 500, 2000, 900};
  struct Case {
    int rotation, align, w, h;
    Rect expected;
  } cases[] = {
      {0, 0, 3000, 400, {1000, 500, 4000, 900}}, {0, 1, 3000, 400, {-1000, 500, 2000, 900}},
      {0, 2, 3000, 400, {0, 500, 3000, 900}},    {0, 3, 3000, 300, {1000, 500, 2000, 800}},
      {2, 0, 300, 100, {1700, 800, 2000, 900}},  {2, 1, 300, 100, {1000, 800, 1300, 900}},
      {2, 2, 300, 100, {1350, 800, 1650, 900}},  {1, 0, 300, 100, {1000, 600, 1100, 900}},
      {1, 1, 300, 100, {1000, 500, 1100, 800}},  {1, 2, 300, 100, {1000, 550, 1100, 850}},
      {3, 0, 300, 100, {1900, 500, 2000, 800}},  {3, 1, 300, 100, {1900, 600, 2000, 900}},
      {3, 7, 300, 100, {1900, 500, 2000, 900}},  {5, 0, 300, 100, {1000, 500, 2000, 900}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SingleLineTextRect(r, c.rotation, c.align, c.w, c.h), c.expected)
        << "rotation " << c.rotation << " align " << c.align;
  }
  // A reversed rectangle is normalised first.
  EXPECT_EQ(SingleLineTextRect({2000, 900, 1000, 500}, 0, 0, 100, 50), (Rect{1000, 500, 1100, 550}));
}

TEST(TextLayout, BlockTable) {
  // Three lines of height 100 with a gap of one line height: 500.
  const int gap = TextLineGap(2, 100, 0);
  const int extent = 3 * 100 + 2 * gap;
  // The rectangle is 200 high, shorter than the 500 extent, so valign 1 centres the block past
  // both edges: middle 1100 − 250 gives 850..1350. Rotations 1 and 3 lay the extent along x. A
  // rotation of −1 or 4, valign 3 or valign −1 returns the rectangle unchanged.
  const Rect r{0, 1000, 800, 1200};
  struct Case {
    int rotation, valign;
    Rect expected;
  } cases[] = {
      {0, 0, {0, 1000, 800, 1500}},   {0, 2, {0, 700, 800, 1200}},    {0, 1, {0, 850, 800, 1350}},
      {2, 0, {0, 700, 800, 1200}},    {2, 2, {0, 1000, 800, 1500}},   {1, 0, {0, 1000, 500, 1200}},
      {1, 2, {300, 1000, 800, 1200}}, {1, 1, {150, 1000, 650, 1200}}, {3, 0, {300, 1000, 800, 1200}},
      {3, 2, {0, 1000, 500, 1200}},   {0, 3, {0, 1000, 800, 1200}},   {2, 1, {0, 850, 800, 1350}},
      {3, 1, {150, 1000, 650, 1200}}, {-1, 0, {0, 1000, 800, 1200}},  {4, 0, {0, 1000, 800, 1200}},
      {1, -1, {0, 1000, 800, 1200}},
  };
  EXPECT_EQ(extent, 500);
  for (const Case& c : cases) {
    EXPECT_EQ(BlockTextRect(r, c.rotation, c.valign, extent), c.expected)
        << "rotation " << c.rotation << " tvalign " << c.valign;
  }
  // A reversed rectangle is normalised first; edges at the ends of the int
  // range stay in it.
  EXPECT_EQ(BlockTextRect({800, 1200, 0, 1000}, 0, 0, extent), (Rect{0, 1000, 800, 1500}));
  // A block of 500 below INT_MAX − 10 would leave the int range, and the rectangle is expected
  // back unchanged. The same holds for rotation 2 growing upward from INT_MIN.
  EXPECT_EQ(BlockTextRect({0, INT_MAX - 10, 10, INT_MAX}, 0, 0, extent),
            (Rect{0, INT_MAX - 10, 10, INT_MAX}));
  EXPECT_EQ(BlockTextRect({0, INT_MIN, 10, INT_MIN + 10}, 2, 0, extent),
            (Rect{0, INT_MIN, 10, INT_MIN + 10}));
  // Centring a zero extent across the full int range is expected at −1..0, with no overflow in
  // finding the middle.
  EXPECT_EQ(BlockTextRect({INT_MIN, 0, INT_MAX, 10}, 1, 1, 0), (Rect{-1, 0, 0, 10}));
}

// Gap type 0 gives no gap and type 1 gives half the line height, rounded down: 101 gives 50. Type
// 2 gives the full height, type 3 gives the spacing argument, and an unknown type such as 9 gives
// no gap.
TEST(TextLayout, LineGaps) {
  struct {
    int type, h, spacing, gap;
  } cases[] = {{0, 100, 7, 0}, {1, 101, 7, 50}, {2, 100, 7, 100}, {3, 100, 7, 7}, {9, 100, 7, 0}};
  for (const auto& c : cases) EXPECT_EQ(TextLineGap(c.type, c.h, c.spacing), c.gap) << c.type;
}

TEST(TextLayout, LinePlacementBands) {
  const Rect o{100, 200, 700, 800};
  struct Case {
    int rotation, align, i, w, h, g;
    Rect expected;
  } cases[] = {
      // Three lines without gaps stack down from the top at rotation 0 ...
      {0, 0, 0, 200, 50, 0, {100, 200, 300, 250}},
      {0, 0, 1, 200, 50, 0, {100, 250, 300, 300}},
      {0, 0, 2, 200, 50, 0, {100, 300, 300, 350}},
      // ... and up from the bottom at rotation 2.
      {2, 0, 0, 200, 50, 0, {500, 750, 700, 800}},
      {2, 0, 2, 200, 50, 0, {500, 650, 700, 700}},
      {0, 1, 1, 200, 50, 10, {500, 260, 700, 310}},
      {0, 2, 0, 201, 50, 0, {300, 200, 501, 250}},
      {0, 3, 0, 201, 50, 0, {100, 200, 700, 250}},
      {2, 1, 0, 200, 50, 0, {100, 750, 300, 800}},
      {1, 0, 1, 200, 50, 10, {160, 600, 210, 800}},
      {1, 1, 0, 200, 50, 0, {100, 200, 150, 400}},
      {1, 2, 0, 200, 50, 0, {100, 400, 150, 600}},
      {1, 3, 0, 200, 50, 0, {100, 200, 150, 800}},
      {3, 0, 1, 200, 50, 10, {590, 200, 640, 400}},
      {3, 1, 0, 200, 50, 0, {650, 600, 700, 800}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceTextLine(o, c.rotation, c.align, c.i, c.w, c.h, c.g), c.expected)
        << "rotation " << c.rotation << " align " << c.align << " line " << c.i;
  }
}

TEST(TextLayout, LineMirroring) {
  // Mode 1 reflects a line along its length inside the band: 100..300 in 100..700 becomes
  // 500..700. Mode 2 reflects across the stacking direction. At rotations 1 and 3 the axes swap,
  // so mode 1 reflects in y and mode 2 in x. Modes 0 and 3 leave the line as it is.
  const Rect o{100, 200, 700, 800};
  struct Case {
    int rotation, mode;
    Rect line, expected;
  } cases[] = {
      {0, 1, {100, 200, 300, 250}, {500, 200, 700, 250}},  // left-aligned goes right
      {0, 1, {500, 200, 700, 250}, {100, 200, 300, 250}},  // and back
      {0, 1, {300, 200, 500, 250}, {300, 200, 500, 250}},  // centred stays
      {0, 1, {100, 200, 700, 250}, {100, 200, 700, 250}},  // full length stays
      {0, 2, {100, 200, 300, 250}, {100, 750, 300, 800}},  // first line at the bottom
      {2, 1, {500, 750, 700, 800}, {100, 750, 300, 800}}, {1, 1, {100, 600, 150, 800}, {100, 200, 150, 400}},
      {1, 2, {100, 600, 150, 800}, {650, 600, 700, 800}}, {3, 2, {650, 200, 700, 400}, {100, 200, 150, 400}},
      {0, 0, {100, 200, 300, 250}, {100, 200, 300, 250}}, {0, 3, {100, 200, 300, 250}, {100, 200, 300, 250}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MirrorTextLine(o, c.line, c.rotation, c.mode), c.expected)
        << "rotation " << c.rotation << " mode " << c.mode;
  }
}

TEST(TextArc, CharacterAngles) {
  // Characters step evenly from the start angle, downward for way 0 and upward for way 1. Sweeps
  // of 180 and 90 divide by n − 1 (180 / 3 = 60, 90 / 2 = 45). Sweeps of 360 and 720 divide by n
  // (720 / 2 = 360), and a sweep of 0 steps like a full circle, 90 for four characters. Expected
  // angles on a multiple of 90 carry an extra 0.1, while others such as 120 and 45 stay exact.
  struct Case {
    int n, sweep, start, way;
    std::vector<double> angles;
  } cases[] = {
      {4, 180, 180, 0, {180.1, 120, 60, 0.1}},
      {4, 0, 180, 0, {180.1, 90.1, 0.1, -89.9}},
      {4, 360, 0, 1, {0.1, 90.1, 180.1, 270.1}},
      {3, 90, 45, 1, {45, 90.1, 135}},
      {1, 180, 30, 0, {30}},
      {2, 720, 10, 1, {10, 370}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < c.n; ++i) {
      EXPECT_NEAR(ArcCharacterAngle(i, c.n, c.sweep, c.start, c.way), c.angles[static_cast<std::size_t>(i)],
                  1e-9)
          << "n " << c.n << " sweep " << c.sweep << " i " << i;
    }
  }
}

TEST(TextArc, EscapementAndOrigin) {
  EXPECT_EQ(ArcCharacterEscapement(180.1, false), 4501);
  EXPECT_EQ(ArcCharacterEscapement(60, true), 1500);
  EXPECT_EQ(ArcCharacterEscapement(0.1, true), 901);
  // At 90.1 degrees (top of the circle) an outward character of extent
  // (20, 30) stands above the circle of radius 100 around (500, 500).
  struct Case {
    double angle;
    bool inward;
    platform::Point origin;
  } cases[] = {
      {90.1, false, {489, 370}},
      {90.1, true, {509, 399}},
      {0.1, false, {629, 489}},
      {180.1, true, {399, 490}},
  };
  // Around (500, 500) with radius 100, the outward origin at the top is 130 above the centre, the
  // radius plus the 30 height, and 11 left of it, about half the 20 width. The inward one sits 101
  // above.
  for (const Case& c : cases) {
    EXPECT_EQ(ArcCharacterOrigin(c.angle, 100, 500, 500, 20, 30, c.inward), c.origin) << c.angle;
  }
}

}  // namespace
