// The two-of-five family: Interleaved 2 of 5 (ISO/IEC 16390), Code 2 of 5
// (Industrial), Matrix 2 of 5 and the China Post code.
#include <cstdint>

#include "engine/barcode/linear_builders.h"

namespace {

// Two-of-five digit table: five elements, bit 4 the first, a set bit wide.
// Digit 0 is narrow, narrow, wide, wide, narrow; index 10 is the start/stop
// character of Matrix 2 of 5 (wide, then four narrow).
constexpr std::uint8_t kTwoOfFive[11] = {
    0b00110, 0b10001, 0b01001, 0b11000, 0b00101, 0b10100, 0b01100, 0b00011, 0b10010, 0b01010, 0b10000,
};

inline int Element(int code, int index, int n, int w) {
  return ((kTwoOfFive[code] >> (4 - index)) & 1) ? w : n;
}

}  // namespace

void WriteInterleaved25(const std::string& digits, int n, int w, PatternWriter& writer) {
  // Start: narrow bar, space, bar, space.
  writer.Bar(n);
  writer.Space(n);
  writer.Bar(n);
  writer.Space(n);
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    const int bars = digits[i] - '0';
    const int spaces = digits[i + 1] - '0';
    for (int e = 0; e < 5; ++e) {
      writer.Bar(Element(bars, e, n, w));
      writer.Space(Element(spaces, e, n, w));
    }
  }
  // Stop: wide bar, narrow space, narrow bar.
  writer.Bar(w);
  writer.Space(n);
  writer.Bar(n);
}

bool BuildInterleaved25Pattern(const std::string& text, int n, int w, LinearPattern& out) {
  PatternWriter writer;
  WriteInterleaved25(text.size() % 2 ? "0" + text : text, n, w, writer);
  return writer.Finish(1, out);
}

bool BuildCode25Pattern(const std::string& text, int n, int w, LinearPattern& out) {
  PatternWriter writer;
  // Start bars wide, wide, narrow, each followed by a narrow space.
  for (int width : {w, w, n}) {
    writer.Bar(width);
    writer.Space(n);
  }
  for (char c : text) {
    for (int e = 0; e < 5; ++e) {
      writer.Bar(Element(c - '0', e, n, w));
      writer.Space(n);
    }
  }
  // Stop bars wide, narrow, wide; no space after the last.
  writer.Bar(w);
  writer.Space(n);
  writer.Bar(n);
  writer.Space(n);
  writer.Bar(w);
  return writer.Finish(1, out);
}

bool BuildMatrix25Pattern(const std::string& text, int n, int w, LinearPattern& out) {
  PatternWriter writer;
  auto character = [&](int code, bool last) {
    for (int e = 0; e < 5; ++e) {
      if (e % 2 == 0)
        writer.Bar(Element(code, e, n, w));
      else
        writer.Space(Element(code, e, n, w));
    }
    if (!last) writer.Space(n);
  };
  character(10, false);
  for (char c : text) character(c - '0', false);
  character(10, true);
  return writer.Finish(1, out);
}

bool BuildChinaPostPattern(const std::string& text, int n, int w, LinearPattern& out) {
  PatternWriter writer;
  writer.Bar(n);
  writer.Space(n);
  writer.Bar(n);
  writer.Space(n);
  for (char c : text) {
    for (int e = 0; e < 5; ++e) {
      if (e % 2 == 0)
        writer.Bar(Element(c - '0', e, n, w));
      else
        writer.Space(Element(c - '0', e, n, w));
    }
    writer.Space(n);
  }
  writer.Bar(w);
  writer.Space(n);
  writer.Bar(n);
  return writer.Finish(1, out);
}
