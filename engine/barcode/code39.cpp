// Code 39 and full ASCII Code 39 (ISO/IEC 16388).
#include <cstdint>

#include "engine/barcode/linear_builders.h"

namespace {

// Symbol characters, ISO/IEC 16388 symbol character set: nine elements bar-first, bit 8
// the first element, a set bit a wide element. Index = character value:
// 0-9, A-Z (10-35), "-" 36, "." 37, space 38, "$" 39, "/" 40, "+" 41,
// "%" 42, start/stop "*" 43.
constexpr std::uint16_t kCode39Patterns[44] = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064,  // 0-9
    0x109, 0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C, 0x01C,  // A-J
    0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016,  // K-T
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0,                              // U-Z
    0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A,                       // - . sp $ / + %
    0x094,                                                                 // *
};
constexpr int kStartStop = 43;

// Full ASCII Code 39 (ISO/IEC 16388, full ASCII mode): the one or two characters that
// stand for each byte 0-127.
constexpr const char* kFullAscii[128] = {
    "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O",
    "$P", "$Q", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E",
    " ",  "/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O",
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "/Z", "%F", "%G", "%H", "%I", "%J",
    "%V", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",
    "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "%K", "%L", "%M", "%N", "%O",
    "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O",
    "+P", "+Q", "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T",
};

// One symbol character, then the narrow inter-character gap unless last.
void WriteChar(PatternWriter& writer, int value, int n, int w, bool last) {
  // The pattern index must be 0-43: callers pass kStartStop or a Code39CharValue result that has
  // already been checked to be non-negative.
  const std::uint16_t pattern = kCode39Patterns[value];
  // Element k = 8 - e: even k are bars and odd k are spaces, five bars and four spaces. For
  // example, '0' is 0x034, with bits 5, 4 and 2 set, so the wide elements are 3 (a space), 4 (a
  // bar) and 6 (a bar).
  for (int e = 8; e >= 0; --e) {
    const int width = ((pattern >> e) & 1) ? w : n;
    if ((8 - e) % 2 == 0)
      writer.Bar(width);
    else
      writer.Space(width);
  }
  // The stop character takes no trailing gap, so the pattern ends on its last bar.
  if (!last) writer.Space(n);
}

// Frames a string of plain Code 39 characters between start and stop characters. It returns false
// at the first character without a value, and then out is not written.
bool WriteFramed(const std::string& code39, int n, int w, LinearPattern& out) {
  PatternWriter writer;
  WriteChar(writer, kStartStop, n, w, false);
  for (unsigned char c : code39) {
    const int v = Code39CharValue(c);
    if (v < 0) return false;
    WriteChar(writer, v, n, w, false);
  }
  WriteChar(writer, kStartStop, n, w, true);
  return writer.Finish(1, out);
}

}  // namespace

// Gives a data character's value 0-42, or -1. Lowercase letters and '*' give -1, so an asterisk in
// the text is refused rather than read as start or stop.
int Code39CharValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  switch (c) {
    case '-':
      return 36;
    case '.':
      return 37;
    case ' ':
      return 38;
    case '$':
      return 39;
    case '/':
      return 40;
    case '+':
      return 41;
    case '%':
      return 42;
    default:
      return -1;
  }
}

// Uppercases the caller's text in place, so the string stays changed even when the build fails. No
// check character is added.
bool BuildCode39Pattern(std::string& text, int n, int w, LinearPattern& out) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return WriteFramed(text, n, w, out);
}

// Maps each byte through kFullAscii to one or two characters; for example, 'a' (97) becomes "+A".
// Any byte of 128 or above refuses the whole text.
bool BuildCode39FullAsciiPattern(const std::string& text, int n, int w, LinearPattern& out) {
  std::string code39;
  // Two characters per byte is the longest mapping, so this reserve covers every text.
  code39.reserve(text.size() * 2);
  for (unsigned char c : text) {
    if (c >= 128) return false;
    code39 += kFullAscii[c];
  }
  return WriteFramed(code39, n, w, out);
}
