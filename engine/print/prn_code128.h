// Code 128 data in the printer languages' own notations. Every language
// starts from the same marker-coded text (PrepareCode128Text: "^A" "^B"
// "^C" code sets, "^S" shift, "^1" to "^3" function characters, "^^" a
// caret) and writes each marker as its own code; a marker the language has
// no code for is refused rather than dropped, so the printed symbol always
// holds what the value holds.
#pragma once

#include <string>
#include <string_view>

namespace prn {

// One language's codes. A null code cannot be sent: a value needing it is
// refused. An empty code is written as nothing (the printer chooses code
// sets itself).
struct Code128Notation {
  const char* start[3];      // the start code of set A, B, C
  const char* function[3];   // FNC1, FNC2, FNC3
  const char* code_set[3];   // switch to set A, B, C
  const char* shift;         // shift for one character
  const char* caret;         // a literal "^"
  char special = '\0';       // a data character the language reserves ('\0' none)
  const char* special_code;  // how that character is written (null: refused)
  // The printer starts a GS1-128 symbol with FNC1 itself: the first FNC1
  // of a GS1 text is not written.
  bool implied_leading_fnc1 = false;
};

// The value in the notation for a code-set type (100-104, 110-114). False
// (and `out` empty) when the value cannot be prepared or needs a code the
// notation lacks.
bool TranslateCode128(std::string_view value, int set_type, const Code128Notation& notation,
                      std::string& out);

}  // namespace prn
