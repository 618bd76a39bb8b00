// Code 128 and GS1-128 (ISO/IEC 15417): the marker-coded text that chooses
// code sets and places function characters, and its preparation from a
// user's text. The printer-language generators use PrepareCode128Text to send
// the same coding to printers that draw Code 128 themselves.
//
// Markers: "^A" "^B" "^C" start in (first) or switch to set A, B, C; "^S"
// shifts the next character between sets A and B; "^1" "^2" "^3" are FNC1-3;
// "^^" is a literal caret; "^" with any other character is skipped.
#pragma once

#include <string>
#include <string_view>

// Code-set types of PrepareCode128Text and EncodeCode128.
enum Code128SetType : int {
  kCode128Auto = 100,
  kCode128FixedA = 101,
  kCode128FixedB = 102,
  kCode128FixedC = 103,
  kCode128Marked = 104,
  kGs1128Auto = 110,
  kGs1128FixedA = 111,
  kGs1128FixedB = 112,
  kGs1128FixedC = 113,
  kGs1128Marked = 114,
};

// The code-set type of an object's stored code set (0 the automatic choice,
// 1-3 a fixed set, 4 marked), of Code 128 or of GS1-128. Any stored number
// that makes none of the types gives GS1-128 automatic, as
// PrepareCode128Text codes "every other number": the printer languages,
// which name the type in their commands, then print what the screen shows.
constexpr int Code128SetTypeOf(bool gs1, int code_set) {
  const long long type = (gs1 ? kGs1128Auto : kCode128Auto) + static_cast<long long>(code_set);
  const bool known =
      (type >= kCode128Auto && type <= kCode128Marked) || (type >= kGs1128Auto && type <= kGs1128Marked);
  return known ? static_cast<int>(type) : kGs1128Auto;
}

// Longest codings: the automatic set choice of a plain text, of one GS1
// piece, and of a whole GS1 text. Longer results are refused.
constexpr std::size_t kCode128AutoLimit = 203;
constexpr std::size_t kGs1PieceLimit = 199;
constexpr std::size_t kGs1ResultLimit = 403;

// Character class of a byte taken as signed: 1 control (below 32, bytes of
// 128 and above included), 2 lower (96-127), 3 digit, 4 other (32-95).
int ClassifyCode128Char(char c);

// Length of the leading run of kind 1 (set A), 2 (set B), 3 (digits) or 4
// (shared by A and B) within the first `left` characters; 0 for other kinds.
int CountCode128Run(std::string_view text, int kind, int left);

// The automatic marker coding of a text. False (and `out` empty) for an empty
// text or a coding longer than kCode128AutoLimit.
bool SelectCode128Sets(std::string_view text, std::string& out);

// The marker-coded text for a code-set type (100-104, 110-114; every other
// number is GS1-128 automatic). False for an empty text, for a coding over
// its limit, and for a GS1 text of nothing but FNC1 markers.
bool PrepareCode128Text(std::string_view text, int set_type, std::string& out);

// Turns a narrow text into its Code 128 size shape in place: every digit
// becomes '0'. Two texts of one shape code to the same number of symbol
// characters (or are refused alike) under every code-set type, so their
// symbols measure the same: the set choice, the limits and the reading of
// the marked text look only at whether a character is a digit, never at
// which. False when the text holds a caret: a marker such as "^1" is read
// by the digit it carries, and such a text has no shape.
bool Code128SizeShape(std::string& text);
