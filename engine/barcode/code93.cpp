// Code 93 (AIM USS Code 93) with its full ASCII form and two check
// characters.
#include <cstdint>
#include <vector>

#include "engine/barcode/linear_builders.h"

namespace {

// Symbol characters: nine modules, bit 8 the first, a set bit dark. Index =
// value: 0-9, A-Z (10-35), "-" 36, "." 37, space 38, "$" 39, "/" 40, "+" 41,
// "%" 42, shifts ($) 43, (%) 44, (/) 45, (+) 46, start/stop 47.
constexpr std::uint16_t kCode93Patterns[48] = {
    0x114, 0x148, 0x144, 0x142, 0x128, 0x124, 0x122, 0x150, 0x112, 0x10A,  // 0-9
    0x1A8, 0x1A4, 0x1A2, 0x194, 0x192, 0x18A, 0x168, 0x164, 0x162, 0x134,  // A-J
    0x11A, 0x158, 0x14C, 0x146, 0x12C, 0x116, 0x1B4, 0x1B2, 0x1AC, 0x1A6,  // K-T
    0x196, 0x19A, 0x16C, 0x166, 0x136, 0x13A,                              // U-Z
    0x12E, 0x1D4, 0x1D2, 0x1CA, 0x16E, 0x176, 0x1AE,                       // - . sp $ / + %
    0x126, 0x1DA, 0x1D6, 0x132,                                            // ($) (%) (/) (+)
    0x15E,                                                                 // start/stop
};
constexpr int kShiftDollar = 43, kShiftPercent = 44, kShiftSlash = 45, kShiftPlus = 46, kStart = 47;

// Full ASCII: the values that stand for one byte 0-127. Shift pairs follow
// the same table as Code 39's full ASCII, with the four native characters
// "$", "%", "+" and "/" standing for themselves.
void AppendValues(unsigned char c, std::vector<int>& values) {
  const int native = Code39CharValue(c);
  if (native >= 0) {
    values.push_back(native);
    return;
  }
  auto pair = [&](int shift, char letter) {
    values.push_back(shift);
    values.push_back(letter - 'A' + 10);
  };
  if (c == 0) return pair(kShiftPercent, 'U');
  if (c <= 26) return pair(kShiftDollar, static_cast<char>('A' + c - 1));
  if (c <= 31) return pair(kShiftPercent, static_cast<char>('A' + c - 27));
  if (c <= 44) return pair(kShiftSlash, static_cast<char>('A' + c - 33));
  if (c == ':') return pair(kShiftSlash, 'Z');
  if (c >= 59 && c <= 63) return pair(kShiftPercent, static_cast<char>('F' + c - 59));
  if (c == '@') return pair(kShiftPercent, 'V');
  if (c >= 91 && c <= 95) return pair(kShiftPercent, static_cast<char>('K' + c - 91));
  if (c == '`') return pair(kShiftPercent, 'W');
  if (c >= 97 && c <= 122) return pair(kShiftPlus, static_cast<char>('A' + c - 97));
  pair(kShiftPercent, static_cast<char>('P' + c - 123));  // 123-127
}

// Weighted check value: weights 1..max_weight repeating from the rightmost.
int CheckValue(const std::vector<int>& values, int max_weight) {
  int sum = 0;
  int weight = 1;
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    sum += *it * weight;
    weight = weight == max_weight ? 1 : weight + 1;
  }
  return sum % 47;
}

}  // namespace

bool BuildCode93Pattern(const std::string& text, int n, LinearPattern& out) {
  std::vector<int> values;
  values.reserve(text.size() * 2 + 2);
  for (unsigned char c : text) {
    if (c >= 128) return false;
    AppendValues(c, values);
  }
  values.push_back(CheckValue(values, 20));
  values.push_back(CheckValue(values, 15));
  PatternWriter writer;
  writer.Modules(kCode93Patterns[kStart], 9, n);
  for (int v : values) writer.Modules(kCode93Patterns[v], 9, n);
  writer.Modules(kCode93Patterns[kStart], 9, n);
  writer.Bar(n);  // termination bar
  return writer.Finish(1, out);
}
