#include "engine/print/prn_code128.h"

#include "engine/barcode/code128.h"

namespace prn {

namespace {

// Index 0 to 2 of a set letter A, B, C; -1 otherwise.
int SetIndex(char c) {
  return c >= 'A' && c <= 'C' ? c - 'A' : -1;
}

// Index 0 to 2 of a function digit 1, 2, 3; -1 otherwise.
int FunctionIndex(char c) {
  return c >= '1' && c <= '3' ? c - '1' : -1;
}

// Appends a code; false when the notation has none.
bool Append(std::string& out, const char* code) {
  if (code == nullptr) return false;
  out += code;
  return true;
}

}  // namespace

bool TranslateCode128(std::string_view value, int set_type, const Code128Notation& notation,
                      std::string& out) {
  out.clear();
  std::string prepared;
  if (!PrepareCode128Text(value, set_type, prepared) || prepared.size() < 2) return false;
  const int start = SetIndex(prepared[1]);
  if (start >= 0 && !Append(out, notation.start[start])) return false;
  const bool gs1 = set_type >= kGs1128Auto;
  bool first_symbol = true;
  bool ok = true;
  for (size_t i = 2; i < prepared.size() && ok; ++i) {
    const char c = prepared[i];
    if (c != '^') {
      if (notation.special != '\0' && c == notation.special) {
        ok = Append(out, notation.special_code);
      } else {
        out += c;
      }
      first_symbol = false;
      continue;
    }
    if (++i >= prepared.size()) break;
    const char marker = prepared[i];
    if (marker == '^') {
      ok = Append(out, notation.caret);
    } else if (marker == 'S') {
      ok = Append(out, notation.shift);
    } else if (SetIndex(marker) >= 0) {
      ok = Append(out, notation.code_set[SetIndex(marker)]);
    } else if (FunctionIndex(marker) >= 0) {
      const bool implied = marker == '1' && gs1 && first_symbol && notation.implied_leading_fnc1;
      if (!implied) ok = Append(out, notation.function[FunctionIndex(marker)]);
    }
    // "^" with any other character is no marker and writes nothing.
    if (marker != 'A' && marker != 'B' && marker != 'C') first_symbol = false;
  }
  if (!ok) out.clear();
  return ok;
}

}  // namespace prn
