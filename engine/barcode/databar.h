// GS1 DataBar Omnidirectional, Truncated, Stacked, Stacked Omnidirectional
// and Limited (ISO/IEC 24724) from a GTIN: the element widths, the pattern
// rows and the symbol drawing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gdi/mono_bitmap.h"

// Sub-types of the option word's bits 0-3.
enum DataBarSubType {
  kDataBarOmnidirectional = 0,
  kDataBarTruncated = 1,
  kDataBarStacked = 2,
  kDataBarStackedOmnidirectional = 3,
  kDataBarLimited = 4,
};

// One pattern row in pixels, 1 for dark.
using DataBarRow = std::vector<std::uint8_t>;

// The number of ways to choose r of n (n and r small enough for 64 bits).
long long CalcCombinations(int n, int r);

// The widths of the elements of one half of a data character: value is the
// character's odd or even value, modules the width the elements share,
// elements their count, max_width the widest element allowed and no_narrow
// true when at least one element must be wider than 1 (ISO/IEC 24724 Annex B).
// Elements is 2-8; the widths past `elements` are 0.
std::array<int, 8> CalcDataBarElementWidths(int value, int modules, int elements, int max_width,
                                            bool no_narrow);

// The eight element widths of an outer data character (value 0-2840) and an
// inner data character (0-1596) of Omnidirectional, and the fourteen of a
// Limited data character (0-2013570), in the order they are printed.
std::array<int, 8> CalcDataBarOuterWidths(int value);
std::array<int, 8> CalcDataBarInnerWidths(int value);
std::array<int, 14> CalcDataBarLimitedWidths(int value);

// The single row of Omnidirectional and Truncated, 96 modules of x pixels;
// item is the 13-digit item number (below 10^13).
std::vector<DataBarRow> BuildDataBarPattern(long long item, int x);
// The rows of the stacked forms, 50 modules of x pixels each: row_count 3
// (Stacked: top, separator, bottom) or 5 (Stacked Omnidirectional: top,
// middle separator, bottom, separator below the top, separator above the
// bottom). Any other row count gives no rows.
std::vector<DataBarRow> BuildDataBarStackedPattern(long long item, int x, int row_count);
// The single row of Limited, 74 modules of x pixels; item below 2 * 10^12.
std::vector<DataBarRow> BuildDataBarLimitedPattern(long long item, int x);

// Reads the item number the symbol carries from the caller's text: 13 digits,
// a GTIN-14 (14 digits, the last its check digit), or "01" followed by a
// GTIN-14. Returns 0 and sets item, or the error code: 0x20000006 for a text
// of another length, 0x20000004 for a character other than a digit, a wrong
// check digit, or (Limited) an item number of 2 * 10^12 or more.
int ParseDataBarItem(const char* text, int sub_type, long long* item);

// Draws a DataBar symbol without rotation or mirroring: the heights of the
// option word, the separator rows and the reduction. text_mode's bits 0-2
// reserve the human-readable line's area (12x) and bit 3 puts it above; the
// line itself is drawn by the caller. On failure returns an empty bitmap with
// the error code in *code (0 on success): 0x20000006 (no text or a wrong
// length), 0x20000004 (a character it cannot carry), 0x20000002 (module width
// below 1), 0x20000003 (bar height below 1), 0x20000001 (a sub-type without a
// pattern), 0x20000008 (the image cannot be made).
platform::MonoBitmap RenderDataBarModules(const char* text, int module_width, int reduction, int bar_height,
                                          int option, int text_mode, int* code);
