// Codabar (AIM USS Codabar).
#include <cstdint>

#include "engine/barcode/linear_builders.h"

namespace {

// Symbol characters: seven elements bar-first (four bars, three spaces), bit
// 6 the first, a set bit wide. Index = value: digits 0-9, "$" 10, "-" 11,
// ":" 12, "/" 13, "." 14, "+" 15, A-D 16-19.
constexpr std::uint8_t kCodabarPatterns[20] = {
    0x03, 0x06, 0x09, 0x60, 0x12, 0x42, 0x21, 0x24, 0x30, 0x48,  // 0-9
    0x18, 0x0C, 0x45, 0x51, 0x54, 0x15,                          // $ - : / . +
    0x1A, 0x29, 0x0B, 0x0E,                                      // A B C D
};

int Value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'D') return 16 + (c - 'A');
  if (c >= 'a' && c <= 'd') return 16 + (c - 'a');
  switch (c) {
    case '$':
      return 10;
    case '-':
      return 11;
    case ':':
      return 12;
    case '/':
      return 13;
    case '.':
      return 14;
    case '+':
      return 15;
    default:
      return -1;
  }
}

}  // namespace

bool BuildCodabarPattern(const std::string& text, int n, int w, LinearPattern& out) {
  PatternWriter writer;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int v = Value(static_cast<unsigned char>(text[i]));
    if (v < 0) return false;
    for (int e = 6; e >= 0; --e) {
      const int width = ((kCodabarPatterns[v] >> e) & 1) ? w : n;
      if ((6 - e) % 2 == 0)
        writer.Bar(width);
      else
        writer.Space(width);
    }
    if (i + 1 < text.size()) writer.Space(n);
  }
  return writer.Finish(1, out);
}
