// Pattern builders of the linear symbologies, one family per source file.
// Each lays out an already validated text from the left edge, without quiet
// zone (except the EAN group, whose quiet zones are part of the symbol),
// and returns false only when the pattern cannot be made (too wide, no
// memory). n is the narrow element (module) width in pixels, w the wide one.
#pragma once

#include <string>
#include <string_view>

#include "engine/barcode/barcode_error.h"
#include "engine/barcode/linear_pattern.h"

// code39.cpp: the Code 39 value of an upper-case character (ISO/IEC 16388
// character set: digits 0-9, letters 10-35, then "-", ".", space, "$", "/",
// "+", "%" 36-42), -1 outside the set; Code 93 shares these 43 values.
int Code39CharValue(unsigned char c);

// code39.cpp: Code 39 (the text is turned to upper case in place) and its
// full ASCII form.
bool BuildCode39Pattern(std::string& text, int n, int w, LinearPattern& out);
bool BuildCode39FullAsciiPattern(const std::string& text, int n, int w, LinearPattern& out);

// two_of_five.cpp: the two-of-five family.
bool BuildInterleaved25Pattern(const std::string& text, int n, int w, LinearPattern& out);
bool BuildCode25Pattern(const std::string& text, int n, int w, LinearPattern& out);
bool BuildMatrix25Pattern(const std::string& text, int n, int w, LinearPattern& out);
bool BuildChinaPostPattern(const std::string& text, int n, int w, LinearPattern& out);
// Writes the digit pairs of Interleaved 2 of 5 with its start and stop (the
// text has an even number of digits); shared with ITF-14.
void WriteInterleaved25(const std::string& digits, int n, int w, PatternWriter& writer);

// codabar.cpp
bool BuildCodabarPattern(const std::string& text, int n, int w, LinearPattern& out);

// code93.cpp
bool BuildCode93Pattern(const std::string& text, int n, LinearPattern& out);

// ean_upc.cpp: two rows, row 1 the bars that reach into the digit line. The
// main-symbol builders correct the check digit in the text (with the warning
// when the report asks for warnings).
bool BuildEan13Pattern(std::string& text, int x, BarcodeReport& report, LinearPattern& out);
bool BuildUpcAPattern(std::string& text, int x, BarcodeReport& report, LinearPattern& out);
bool BuildEan8Pattern(std::string& text, int x, BarcodeReport& report, LinearPattern& out);
bool BuildUpcEPattern(std::string& text, int x, BarcodeReport& report, LinearPattern& out);
bool BuildEanAddOn2Pattern(const std::string& text, int x, LinearPattern& out);
bool BuildEanAddOn5Pattern(const std::string& text, int x, LinearPattern& out);

// code128.cpp: marker-coded text and automatic set choice. Code 128 can
// also refuse its input: a marker-coded text whose characters do not belong
// to the set in force (lower case in set A, a lone digit or a caret in set
// C, no start marker) would scan as something else (kRefused), and one of
// nothing but a start, set changes and function characters would not scan
// at all (kNoData).
enum class Code128Build { kOk, kNoMemory, kRefused, kNoData };
Code128Build BuildCode128Pattern(const std::string& marked, int x, LinearPattern& out);
Code128Build BuildCode128AutoPattern(const std::string& text, int x, LinearPattern& out);
// The size (width, stride, rows) of the pattern the two builders above make,
// with no bits: counted from the symbol characters the same reader finds,
// without laying the bars out. The same answers as building, for sizing a
// symbol a printer draws itself on every label.
Code128Build MeasureCode128Pattern(std::string_view marked, int x, LinearPattern& out);
Code128Build MeasureCode128AutoPattern(std::string_view text, int x, LinearPattern& out);
