#include "hsencode/hanxin_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "hsencode/hanxin_tables.h"
#include "hsencode/reed_solomon.h"

namespace hsencode {
namespace {

// Function modules of the grid carry this flag; the low bit is the colour.
constexpr std::uint8_t kFunction = 0x10;

// The field of the function information's check symbols.
constexpr GaloisField kFunctionInfoField(4, 0x13);

// Encoding modes (GB/T 21049 clause 5.2); the order matters for the tables below.
enum Mode { kNumeric, kText, kBinary, kRegion1, kRegion2, kDoubleByte, kFourByte, kModeCount };

// Costs are counted in sixths of a bit so that numeric digits (10 bits per
// three) stay whole.
constexpr unsigned kMult = 6;

// ---------------------------------------------------------------------------
// Characters

bool IsRegion1(unsigned glyph) {
  unsigned first = glyph >> 8, second = glyph & 0xFF;
  if (first >= 0xB0 && first <= 0xD7) return second >= 0xA1 && second <= 0xFE;
  if (first >= 0xA1 && first <= 0xA3) return second >= 0xA1 && second <= 0xFE;
  return glyph >= 0xA8A1 && glyph <= 0xA8C0;
}

bool IsRegion2(unsigned glyph) {
  unsigned first = glyph >> 8, second = glyph & 0xFF;
  return first >= 0xD8 && first <= 0xF7 && second >= 0xA1 && second <= 0xFE;
}

bool IsDoubleByte(unsigned glyph) {
  unsigned first = glyph >> 8, second = glyph & 0xFF;
  return first >= 0x81 && first <= 0xFE &&
         ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE));
}

bool IsFourByte(unsigned glyph, unsigned glyph2) {
  unsigned b1 = glyph >> 8, b2 = glyph & 0xFF, b3 = glyph2 >> 8, b4 = glyph2 & 0xFF;
  return b1 >= 0x81 && b1 <= 0xFE && b2 >= 0x30 && b2 <= 0x39 && b3 >= 0x81 && b3 <= 0xFE && b4 >= 0x30 &&
         b4 <= 0x39;
}

// Text sub-mode 1: digits and letters.
int Text1Value(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 36);
  return -1;
}

// Text sub-mode 2: controls and punctuation.
int Text2Value(unsigned c) {
  if (c <= 27) return static_cast<int>(c);
  if (c >= ' ' && c <= '/') return static_cast<int>(c - ' ' + 28);
  if (c >= ':' && c <= '@') return static_cast<int>(c - ':' + 44);
  if (c >= '[' && c <= 96) return static_cast<int>(c - '[' + 51);
  if (c >= '{' && c <= 127) return static_cast<int>(c - '{' + 57);
  return -1;
}

int TextSubmode(unsigned c) {
  return Text1Value(c) >= 0 ? 1 : 2;
}

// Splits GB 18030 bytes into characters: a single byte, a two-byte
// character as one value (first byte high), a four-byte character as two
// consecutive values. Bytes that start no valid sequence stay single.
std::vector<unsigned> SplitCharacters(const std::uint8_t* data, std::size_t length) {
  std::vector<unsigned> glyphs;
  glyphs.reserve(length);
  for (std::size_t i = 0; i < length;) {
    std::uint8_t b = data[i];
    if (b >= 0x81 && b <= 0xFE && i + 1 < length) {
      std::uint8_t b2 = data[i + 1];
      if (b2 >= 0x30 && b2 <= 0x39 && i + 3 < length && data[i + 2] >= 0x81 && data[i + 2] <= 0xFE &&
          data[i + 3] >= 0x30 && data[i + 3] <= 0x39) {
        glyphs.push_back((b << 8) | b2);
        glyphs.push_back((data[i + 2] << 8) | data[i + 3]);
        i += 4;
        continue;
      }
      if ((b2 >= 0x40 && b2 <= 0x7E) || (b2 >= 0x80 && b2 <= 0xFE)) {
        glyphs.push_back((b << 8) | b2);
        i += 2;
        continue;
      }
    }
    glyphs.push_back(b);
    ++i;
  }
  return glyphs;
}

// ---------------------------------------------------------------------------
// Mode choice: the sequence of modes of fewest bits, by dynamic programming
// over the characters (cost of ending each character in each mode).

std::vector<int> ChooseModes(const std::vector<unsigned>& g) {
  static constexpr unsigned kHead[kModeCount] = {4 * kMult, 4 * kMult, 17 * kMult, 4 * kMult,
                                                 4 * kMult, 4 * kMult, 0};
  // Switching from mode k to mode j: k's terminator plus j's indicator (and
  // the binary count); region 1 and 2 switch by a terminator alone.
  static constexpr unsigned kSwitch[kModeCount][kModeCount] = {
      {0, 14 * kMult, 27 * kMult, 14 * kMult, 14 * kMult, 14 * kMult, 10 * kMult},
      {10 * kMult, 0, 23 * kMult, 10 * kMult, 10 * kMult, 10 * kMult, 6 * kMult},
      {4 * kMult, 4 * kMult, 0, 4 * kMult, 4 * kMult, 4 * kMult, 0},
      {16 * kMult, 16 * kMult, 29 * kMult, 0, 12 * kMult, 16 * kMult, 12 * kMult},
      {16 * kMult, 16 * kMult, 29 * kMult, 12 * kMult, 0, 16 * kMult, 12 * kMult},
      {19 * kMult, 19 * kMult, 32 * kMult, 19 * kMult, 19 * kMult, 0, 15 * kMult},
      {4 * kMult, 4 * kMult, 17 * kMult, 4 * kMult, 4 * kMult, 4 * kMult, 0},
  };
  static constexpr unsigned kEnd[kModeCount] = {10 * kMult, 6 * kMult,  0, 12 * kMult,
                                                12 * kMult, 15 * kMult, 0};

  const std::size_t n = g.size();
  // -1: the character cannot end in that mode; otherwise the mode the
  // previous character ends in on the best path.
  std::vector<std::array<signed char, kModeCount>> from(n);
  std::array<unsigned, kModeCount> prev{};
  std::copy(std::begin(kHead), std::end(kHead), prev.begin());
  std::size_t numeric_end = 0, fourbyte_end = 0;
  unsigned numeric_cost = 0, fourbyte_cost = 0;
  int text_submode = 1;

  for (std::size_t i = 0; i < n; ++i) {
    std::array<unsigned, kModeCount> cur{};
    std::array<bool, kModeCount> can{};
    bool text1 = false, text2 = false;

    // Numeric: the average cost of the digits of the run ahead (up to three).
    bool in_numeric = i < numeric_end;
    if (!in_numeric) {
      std::size_t k = i;
      while (k < n && k < i + 4 && g[k] >= '0' && g[k] <= '9') ++k;
      std::size_t digits = k - i;
      if (digits == 0) {
        numeric_end = 0;
      } else {
        numeric_end = k;
        numeric_cost = digits == 1 ? 60 : digits == 2 ? 30 : 20;
        in_numeric = true;
      }
    }
    if (in_numeric) {
      cur[kNumeric] = prev[kNumeric] + numeric_cost;
      can[kNumeric] = true;
      text1 = true;
    } else {
      text1 = Text1Value(g[i]) >= 0;
      text2 = Text2Value(g[i]) >= 0;
    }
    if (text1 || text2) {
      if ((text_submode == 1 && text2) || (text_submode == 2 && text1)) {
        cur[kText] = prev[kText] + 12 * kMult;
        text_submode = text2 ? 2 : 1;
      } else {
        cur[kText] = prev[kText] + 6 * kMult;
      }
      can[kText] = true;
    } else {
      text_submode = 1;
    }
    cur[kBinary] = prev[kBinary] + (g[i] > 0xFF ? 16 : 8) * kMult;
    can[kBinary] = true;

    bool in_fourbyte = i < fourbyte_end;
    if (!in_fourbyte) {
      if (i + 1 < n && IsFourByte(g[i], g[i + 1])) {
        fourbyte_end = i + 2;
        fourbyte_cost = 75;
        in_fourbyte = true;
      } else {
        fourbyte_end = 0;
      }
    }
    if (in_fourbyte) {
      cur[kFourByte] = prev[kFourByte] + fourbyte_cost;
      can[kFourByte] = true;
    } else if (IsDoubleByte(g[i])) {
      cur[kDoubleByte] = prev[kDoubleByte] + 15 * kMult;
      can[kDoubleByte] = true;
      if (IsRegion1(g[i])) {
        cur[kRegion1] = prev[kRegion1] + 12 * kMult;
        can[kRegion1] = true;
      } else if (IsRegion2(g[i])) {
        cur[kRegion2] = prev[kRegion2] + 12 * kMult;
        can[kRegion2] = true;
      }
    }
    for (int m = 0; m < kModeCount; ++m) from[i][m] = can[m] ? static_cast<signed char>(m) : -1;
    if (i == n - 1)
      for (int m = 0; m < kModeCount; ++m)
        if (can[m]) cur[m] += kEnd[m];

    // Ending the character in mode j after encoding it in mode k (k may
    // itself have been reached by a switch just before, as the costs chain).
    for (int j = 0; j < kModeCount; ++j)
      for (int k = 0; k < kModeCount; ++k) {
        if (j == k || from[i][k] < 0) continue;
        unsigned cost = cur[k] + kSwitch[k][j];
        if (from[i][j] < 0 || cost < cur[j]) {
          cur[j] = cost;
          from[i][j] = static_cast<signed char>(k);
        }
      }
    prev = cur;
  }

  int mode = 0;
  for (int m = 1; m < kModeCount; ++m)
    if (prev[m] < prev[mode]) mode = m;
  std::vector<int> modes(n);
  for (std::size_t i = n; i-- > 0;) {
    mode = from[i][mode];
    modes[i] = mode;
  }
  return modes;
}

// ---------------------------------------------------------------------------
// Bit stream

class BitStream {
 public:
  void Append(unsigned value, int bits) {
    for (int b = bits - 1; b >= 0; --b) bits_.push_back(static_cast<std::uint8_t>((value >> b) & 1));
  }
  std::size_t size() const { return bits_.size(); }
  const std::vector<std::uint8_t>& bits() const { return bits_; }

 private:
  std::vector<std::uint8_t> bits_;
};

void EncodeSegments(const std::vector<unsigned>& g, const std::vector<int>& modes, BitStream* out) {
  const std::size_t n = g.size();
  std::size_t pos = 0;
  while (pos < n) {
    const int mode = modes[pos];
    std::size_t len = 0;
    int doubles = 0;
    do {
      if (mode == kBinary && g[pos + len] > 0xFF) ++doubles;
      ++len;
    } while (pos + len < n && modes[pos + len] == mode);

    switch (mode) {
      case kNumeric: {
        out->Append(1, 4);
        int count = 0;
        for (std::size_t i = 0; i < len;) {
          unsigned value = g[pos + i] - '0';
          count = 1;
          if (i + 1 < len) {
            value = value * 10 + (g[pos + i + 1] - '0');
            count = 2;
            if (i + 2 < len) {
              value = value * 10 + (g[pos + i + 2] - '0');
              count = 3;
            }
          }
          out->Append(value, 10);
          i += static_cast<std::size_t>(count);
        }
        out->Append(count == 1 ? 1021 : count == 2 ? 1022 : 1023, 10);
        break;
      }
      case kText: {
        out->Append(2, 4);
        int submode = 1;
        for (std::size_t i = 0; i < len; ++i) {
          unsigned c = g[pos + i];
          if (TextSubmode(c) != submode) {
            out->Append(62, 6);
            submode = TextSubmode(c);
          }
          out->Append(static_cast<unsigned>(submode == 1 ? Text1Value(c) : Text2Value(c)), 6);
        }
        out->Append(63, 6);
        break;
      }
      case kBinary:
        out->Append(3, 4);
        out->Append(static_cast<unsigned>(len + static_cast<std::size_t>(doubles)), 13);
        for (std::size_t i = 0; i < len; ++i) out->Append(g[pos + i], g[pos + i] > 0xFF ? 16 : 8);
        break;
      case kRegion1:
      case kRegion2: {
        const int other = mode == kRegion1 ? kRegion2 : kRegion1;
        // Region 1 and region 2 follow each other without a new indicator.
        if (pos == 0 || modes[pos - 1] != other) out->Append(mode == kRegion1 ? 4 : 5, 4);
        for (std::size_t i = 0; i < len; ++i) {
          unsigned c = g[pos + i];
          unsigned first = c >> 8, second = c & 0xFF;
          unsigned value;
          if (mode == kRegion2) {
            value = 0x5E * (first - 0xD8) + (second - 0xA1);
          } else if (first >= 0xA1 && first <= 0xA3) {
            value = 0x5E * (first - 0xA1) + (second - 0xA1) + 0xEB0;
          } else if (c >= 0xA8A1 && c <= 0xA8C0) {
            value = (second - 0xA1) + 0xFCA;
          } else {
            value = 0x5E * (first - 0xB0) + (second - 0xA1);
          }
          out->Append(value, 12);
        }
        bool to_other = pos + len < n && modes[pos + len] == other;
        out->Append(to_other ? 4094 : 4095, 12);
        break;
      }
      case kDoubleByte:
        out->Append(6, 4);
        for (std::size_t i = 0; i < len; ++i) {
          unsigned c = g[pos + i];
          unsigned first = c >> 8, second = c & 0xFF;
          out->Append(0xBE * (first - 0x81) + (second <= 0x7E ? second - 0x40 : second - 0x41), 15);
        }
        out->Append(32767, 15);
        break;
      case kFourByte:
        // Every four-byte character carries its own indicator and no terminator.
        for (std::size_t i = 0; i + 1 < len; i += 2) {
          out->Append(7, 4);
          unsigned a = g[pos + i], b = g[pos + i + 1];
          out->Append(0x3138 * ((a >> 8) - 0x81) + 0x04EC * ((a & 0xFF) - 0x30) + 0x0A * ((b >> 8) - 0x81) +
                          ((b & 0xFF) - 0x30),
                      21);
        }
        break;
    }
    pos += len;
  }
}

// ---------------------------------------------------------------------------
// Symbol structure

class Grid {
 public:
  explicit Grid(int side) : side_(side), cells_(static_cast<size_t>(side) * side, 0) {}
  std::uint8_t& at(int x, int y) { return cells_[static_cast<size_t>(y) * side_ + x]; }
  int side() const { return side_; }
  std::vector<std::uint8_t>& cells() { return cells_; }

  // Sets a function module unless something is there already or it is outside.
  void Plot(int x, int y, std::uint8_t value) {
    if (x >= 0 && x < side_ && y >= 0 && y < side_ && at(x, y) == 0) at(x, y) = value;
  }

 private:
  int side_;
  std::vector<std::uint8_t> cells_;
};

// Places a 7 by 7 finder pattern from row bit patterns (bit 6 leftmost).
void PlaceFinder(Grid* grid, int x, int y, const std::uint8_t (&rows)[7]) {
  for (int yp = 0; yp < 7; ++yp)
    for (int xp = 0; xp < 7; ++xp)
      grid->at(x + xp, y + yp) = (rows[yp] & (0x40 >> xp)) ? kFunction | 1 : kFunction;
}

// The alignment pattern along the top and right of a block.
void PlotAlignment(Grid* grid, int x, int y, int w, int h) {
  grid->Plot(x, y, kFunction | 1);
  grid->Plot(x - 1, y + 1, kFunction);
  for (int i = 1; i <= w; ++i) {
    grid->Plot(x - i, y, kFunction | 1);
    grid->Plot(x - i - 1, y + 1, kFunction);
  }
  for (int i = 1; i < h; ++i) {
    grid->Plot(x, y + i, kFunction | 1);
    grid->Plot(x - 1, y + i + 1, kFunction);
  }
}

// An assistant alignment pattern: one dark module in a light ring.
void PlotAssistant(Grid* grid, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      grid->Plot(x + dx, y + dy, (dx == 0 && dy == 0) ? kFunction | 1 : kFunction);
}

void SetupGrid(Grid* grid, int version) {
  const int size = grid->side();
  static constexpr std::uint8_t kTopLeft[7] = {0x7F, 0x40, 0x5F, 0x50, 0x57, 0x57, 0x57};
  static constexpr std::uint8_t kOther[7] = {0x7F, 0x01, 0x7D, 0x05, 0x75, 0x75, 0x75};
  static constexpr std::uint8_t kBottomRight[7] = {0x75, 0x75, 0x75, 0x05, 0x7D, 0x01, 0x7F};
  PlaceFinder(grid, 0, 0, kTopLeft);
  PlaceFinder(grid, 0, size - 7, kOther);
  PlaceFinder(grid, size - 7, 0, kOther);
  PlaceFinder(grid, size - 7, size - 7, kBottomRight);

  // Separators of the finders, then the function information regions.
  for (int i = 0; i < 8; ++i) {
    grid->at(i, 7) = grid->at(7, i) = kFunction;
    grid->at(size - i - 1, 7) = grid->at(7, size - i - 1) = kFunction;
    grid->at(size - 8, i) = grid->at(i, size - 8) = kFunction;
    grid->at(size - i - 1, size - 8) = grid->at(size - 8, size - i - 1) = kFunction;
  }
  for (int i = 0; i < 9; ++i) {
    grid->at(i, 8) = grid->at(8, i) = kFunction;
    grid->at(size - i - 1, 8) = grid->at(8, size - i - 1) = kFunction;
    grid->at(size - 9, i) = grid->at(i, size - 9) = kFunction;
    grid->at(size - i - 1, size - 9) = grid->at(size - 9, size - i - 1) = kFunction;
  }
  if (version <= 3) return;

  const int k = kModuleK[version - 1], r = kModuleR[version - 1], m = kModuleM[version - 1];
  auto block = [&](int index) { return index < m ? k : r - 1; };
  // Assistant patterns on the left and right edges.
  for (int y = 0, i = 0; y < size; y += block(i), ++i) {
    if ((i & 1) == 0) {
      if (m & 1) PlotAssistant(grid, 0, y);
    } else {
      if ((m & 1) == 0) PlotAssistant(grid, 0, y);
      PlotAssistant(grid, size - 1, y);
    }
  }
  // And on the top and bottom edges, from the right.
  for (int x = size - 1, i = 0; x >= 0; x -= block(i), ++i) {
    if ((i & 1) == 0) {
      if (m & 1) PlotAssistant(grid, x, size - 1);
    } else {
      if ((m & 1) == 0) PlotAssistant(grid, x, size - 1);
      PlotAssistant(grid, x, 0);
    }
  }
  // The alignment patterns in a chequered arrangement of blocks.
  bool column_switch = true;
  for (int y = 0, my = 0; y < size; y += block(my), ++my) {
    bool row_switch = column_switch;
    column_switch = !column_switch;
    for (int x = size - 1, mx = 0; x >= 0; x -= block(mx), ++mx) {
      if (row_switch && !(y == 0 && x == size - 1)) PlotAlignment(grid, x, y, block(mx), block(my));
      row_switch = !row_switch;
    }
  }
}

// The function information (version, level, mask and their check symbols)
// in the four regions beside the finders of a symbol of `size` modules:
// calls dark(x, y) for each of its modules that is dark (the others stay
// light).
template <class Dark>
void ForEachDarkInfoModule(int size, int version, int level, int mask, Dark dark) {
  std::uint8_t info[34];
  unsigned word = (static_cast<unsigned>(version + 20) << 4) | (static_cast<unsigned>(level - 1) << 2) |
                  static_cast<unsigned>(mask);
  for (int i = 0; i < 12; ++i) info[i] = (word >> (11 - i)) & 1;
  std::uint8_t nibbles[3] = {static_cast<std::uint8_t>((word >> 8) & 0xF),
                             static_cast<std::uint8_t>((word >> 4) & 0xF),
                             static_cast<std::uint8_t>(word & 0xF)};
  static const ReedSolomonEncoder kCheck(kFunctionInfoField, 4, 1);
  std::uint8_t check[4];
  kCheck.Encode(nibbles, 3, check);
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) info[12 + 4 * i + b] = (check[i] >> (3 - b)) & 1;
  // The last six positions of each region stay light (GB/T 21049 Annex K).
  for (int i = 28; i < 34; ++i) info[i] = 0;

  for (int i = 0; i < 9; ++i) {
    if (info[i]) {
      dark(i, 8);
      dark(size - i - 1, size - 9);
    }
    if (info[i + 8]) {
      dark(8, 8 - i);
      dark(size - 9, size - 9 + i);
    }
    if (info[i + 17]) {
      dark(size - 9, i);
      dark(8, size - 1 - i);
    }
    if (info[i + 25]) {
      dark(size - 9 + i, 8);
      dark(8 - i, size - 9);
    }
  }
}

// Eight bytes as one word, the first byte lowest, whatever the machine's
// byte order; and back.
std::uint64_t LoadEight(const std::uint8_t* bytes) {
  std::uint64_t v;
  std::memcpy(&v, bytes, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}
void StoreEight(std::uint64_t v, std::uint8_t* bytes) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(bytes, &v, sizeof v);
}

// Eight bits to eight bytes of 0 or 1, for StoreEight: bit k of the index
// to byte k.
constexpr std::array<std::uint64_t, 256> kSpreadBits = [] {
  std::array<std::uint64_t, 256> out{};
  for (int b = 0; b < 256; ++b)
    for (int k = 0; k < 8; ++k)
      if ((b >> k) & 1) out[static_cast<size_t>(b)] |= std::uint64_t{1} << (8 * k);
  return out;
}();

// Each byte with its bits in the opposite order.
constexpr std::array<std::uint8_t, 256> kReversedByte = [] {
  std::array<std::uint8_t, 256> out{};
  for (int b = 0; b < 256; ++b)
    for (int k = 0; k < 8; ++k)
      if ((b >> k) & 1) out[static_cast<size_t>(b)] |= static_cast<std::uint8_t>(0x80 >> k);
  return out;
}();

// The number of set bits, without the library call a processor lacking a
// population count instruction would need.
int CountBits(std::uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555);
  v = (v & 0x3333333333333333) + ((v >> 2) & 0x3333333333333333);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>((v * 0x0101010101010101) >> 56);
}

// One line of a symbol (a row or a column) as bits: bit p of word p / 64
// is the module at position p along the line. Every version fits in
// kLineWords words (189 modules).
constexpr int kLineWords = 3;
constexpr int kLargestSide = 2 * 84 + 21;
static_assert(kLineWords * 64 >= kLargestSide, "a line of the largest version fits its bits");
using LineBits = std::array<std::uint64_t, kLineWords>;

// The line shifted towards position 0 by k (bit p of the result is bit
// p + k of the line; modules past the end read as 0).
LineBits ShiftDown(const LineBits& line, int k) {
  LineBits out{};
  const int words = k / 64, bits = k % 64;
  for (int w = 0; w + words < kLineWords; ++w) {
    std::uint64_t v = line[w + words] >> bits;
    if (bits != 0 && w + words + 1 < kLineWords) v |= line[w + words + 1] << (64 - bits);
    out[w] = v;
  }
  return out;
}

bool Bit(const LineBits& line, int p) {
  return (line[p / 64] >> (p % 64)) & 1;
}

// True when the modules from `from` for `count` steps of `step` that lie on
// the line are all light: the edge of the symbol counts as light.
bool LightRun(const LineBits& line, int size, int from, int step) {
  for (int i = 0, p = from; i < 3; ++i, p += step) {
    if (p < 0 || p >= size) return true;
    if (Bit(line, p)) return false;
  }
  return true;
}

// Penalty of one line: 50 for each finder-like 1:1:1:1:3 (or 3:1:1:1:1)
// pattern with three light modules (or the edge) before or after it, and
// 4 per module of each run of three or more modules of one colour. Every
// module of such a run lies in three matching modules in a row, and no
// other module does, so the run penalty is 4 for each module covered by
// such a triple.
constexpr int kRunModulePenalty = 4;

// The modules covered by triples of matching modules, from `same` (bit p:
// modules p and p + 1 match, only for pairs on the line).
std::uint64_t TripleModules(std::uint64_t same) {
  const std::uint64_t triple = same & (same >> 1);  // bit p: modules p to p + 2 match
  return triple | (triple << 1) | (triple << 2);
}

// The penalty of a line of at most 64 modules, held in one word: the
// common small symbols, counted without shifting whole lines.
int ShortLinePenalty(std::uint64_t line, int size) {
  int result = 0;
  if (size >= 7) {
    std::uint64_t found =
        line & (line >> 2) & ~(line >> 3) & (line >> 4) & (line >> 6) & ((line >> 1) ^ (line >> 5));
    const int last = size - 7;  // the last start with the whole pattern on the line
    if (last < 63) found &= (std::uint64_t{2} << last) - 1;
    while (found != 0) {
      const int p = __builtin_ctzll(found);
      found &= found - 1;
      // Three modules before the pattern (or the edge), then three after
      // it (modules past the end read as 0, light like the edge).
      const std::uint64_t before = p >= 3 ? (line >> (p - 3)) & 7 : line & ((std::uint64_t{1} << p) - 1);
      const std::uint64_t after = p + 7 < 64 ? (line >> (p + 7)) & 7 : 0;
      if (before == 0 || after == 0) result += 50;
    }
  }
  // The pairs of matching modules on the line: positions 0 to size - 2.
  const std::uint64_t pairs = size > 1 ? ~std::uint64_t{0} >> (65 - size) : 0;
  const std::uint64_t same = ~(line ^ (line >> 1)) & pairs;
  return result + kRunModulePenalty * CountBits(TripleModules(same));
}

int LinePenalty(const LineBits& line, int size) {
  if (size <= 64) return ShortLinePenalty(line[0], size);
  int result = 0;
  // The patterns 1011101 read either way round differ only in modules 1
  // and 5: dark at 0, 2, 4 and 6, light at 3, and one of 1 and 5 dark.
  std::array<LineBits, 7> at;
  for (int k = 0; k < 7; ++k) at[static_cast<size_t>(k)] = k == 0 ? line : ShiftDown(line, k);
  for (int w = 0; w < kLineWords; ++w) {
    std::uint64_t found = at[0][w] & at[2][w] & ~at[3][w] & at[4][w] & at[6][w] & (at[1][w] ^ at[5][w]);
    // Only starts with the whole pattern on the line.
    const int first = w * 64;
    const int last = size - 7;
    if (last < first) break;
    if (last - first < 63) found &= (std::uint64_t{1} << (last - first + 1)) - 1;
    while (found != 0) {
      const int p = first + __builtin_ctzll(found);
      found &= found - 1;
      if (LightRun(line, size, p - 1, -1) || LightRun(line, size, p + 7, 1)) result += 50;
    }
  }
  // The pairs of matching modules (positions 0 to size - 2), then the
  // triples, whose modules spill into the next word up.
  const LineBits next = ShiftDown(line, 1);
  LineBits triple{};
  LineBits same{};
  for (int w = 0; w < kLineWords; ++w) {
    const int pairs = size - 1 - w * 64;  // pair positions in this word
    const std::uint64_t on_line = pairs >= 64 ? ~std::uint64_t{0}
                                  : pairs > 0 ? ~std::uint64_t{0} >> (64 - pairs)
                                              : 0;
    same[w] = ~(line[w] ^ next[w]) & on_line;
  }
  const LineBits same_next = ShiftDown(same, 1);
  for (int w = 0; w < kLineWords; ++w) triple[w] = same[w] & same_next[w];
  for (int w = 0; w < kLineWords; ++w) {
    const std::uint64_t below = w > 0 ? triple[w - 1] : 0;
    const std::uint64_t covered =
        triple[w] | (triple[w] << 1) | (triple[w] << 2) | (below >> 63) | (below >> 62);
    result += kRunModulePenalty * CountBits(covered);
  }
  return result;
}

// Bit masks over the positions of a line: the positions p whose number
// p + 1 leaves the remainder r when divided by 3 (kByThree[r]), and those
// where it is odd (kOddNumbers).
constexpr std::array<LineBits, 3> kByThree = [] {
  std::array<LineBits, 3> out{};
  for (int p = 0; p < kLargestSide; ++p)
    out[static_cast<size_t>((p + 1) % 3)][p / 64] |= std::uint64_t{1} << (p % 64);
  return out;
}();
constexpr LineBits kOddNumbers = [] {
  LineBits out{};
  for (int p = 0; p < kLargestSide; p += 2) out[p / 64] |= std::uint64_t{1} << (p % 64);
  return out;
}();

// For each number i from 1, the positions j - 1 of the numbers j from 1
// for which (i mod j) + (j mod i) is odd: the divisions of the third mask
// pattern, done once at compile time rather than twice per module.
constexpr std::array<LineBits, kLargestSide> kModuloParity = [] {
  std::array<LineBits, kLargestSide> out{};
  for (int i = 1; i <= kLargestSide; ++i)
    for (int j = 1; j <= kLargestSide; ++j)
      if (((i % j) + (j % i)) & 1)
        out[static_cast<size_t>(i - 1)][(j - 1) / 64] |= std::uint64_t{1} << ((j - 1) % 64);
  return out;
}();

LineBits operator^(const LineBits& a, const LineBits& b) {
  LineBits out;
  for (int w = 0; w < kLineWords; ++w) out[w] = a[w] ^ b[w];
  return out;
}
LineBits operator&(const LineBits& a, const LineBits& b) {
  LineBits out;
  for (int w = 0; w < kLineWords; ++w) out[w] = a[w] & b[w];
  return out;
}
LineBits operator~(const LineBits& a) {
  LineBits out;
  for (int w = 0; w < kLineWords; ++w) out[w] = ~a[w];
  return out;
}

// The modules a mask pattern (1 to 3) turns on line number i (from 1) if
// they carry data, as bits along the line whose positions are numbered j
// from 1 (GB/T 21049 clause 5.6: with i and j the row and column numbers,
// pattern 1 turns (i + j) even, pattern 2 ((i + j) mod 3 + j mod 3) even,
// pattern 3 ((i mod j) + (j mod i) + (i mod 3) + (j mod 3)) even). The
// patterns give the same bits along a row (j across) and along a column
// (j down) when `across` says which: only pattern 2 is not symmetric.
LineBits PatternLine(int pattern, int i, bool across) {
  LineBits odd{};  // the positions where the pattern's sum is odd
  const int ri = i % 3;
  switch (pattern) {
    case 1:
      odd = (i & 1) != 0 ? ~kOddNumbers : kOddNumbers;
      break;
    case 2:
      // Along a row j varies: ((ri + rj) mod 3 + rj); down a column i
      // varies with j fixed: ((rj + ri) mod 3 + ri), rj the line's own.
      for (int r = 0; r < 3; ++r) {
        const int sum = across ? (ri + r) % 3 + r : (ri + r) % 3 + ri;
        if (sum & 1) odd = odd ^ kByThree[static_cast<size_t>(r)];
      }
      break;
    case 3: {
      odd = kModuloParity[static_cast<size_t>(i - 1)];
      for (int r = 0; r < 3; ++r)
        if ((ri + r) & 1) odd = odd ^ kByThree[static_cast<size_t>(r)];
      break;
    }
    default:
      return LineBits{};
  }
  return ~odd;
}

// A symbol before masking as lines of bits, each row and each column once:
// the modules' colours and which modules carry data (a mask turns only
// those).
// Eight cells (bytes, the first lowest in the word) to eight bits, the
// first cell's in bit 0: bit `bit` of each cell.
std::uint64_t PackCells(std::uint64_t cells, int bit) {
  constexpr std::uint64_t kLowBits = 0x0101010101010101;
  constexpr std::uint64_t kGather = 0x0102040810204080;  // moves byte k's bit 0 to bit 56 + k
  return (((cells >> bit) & kLowBits) * kGather) >> 56;
}

// Turns a 64 x 64 block of bits about its diagonal: bit c of word r goes
// to bit r of word c.
void TransposeBlock(std::array<std::uint64_t, 64>& a) {
  std::uint64_t m = 0x00000000FFFFFFFF;
  for (int j = 32; j != 0; j >>= 1, m ^= m << j)
    for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
      a[k] ^= t << j;
      a[k | j] ^= t;
    }
}

// The columns of a square of `size` lines: bit y of column x is bit x of
// row y.
void TransposeLines(const std::vector<LineBits>& rows, int size, std::vector<LineBits>* columns) {
  columns->assign(static_cast<size_t>(size), LineBits{});
  std::array<std::uint64_t, 64> block;
  for (int by = 0; by * 64 < size; ++by)
    for (int bx = 0; bx * 64 < size; ++bx) {
      for (int k = 0; k < 64; ++k) {
        const int y = by * 64 + k;
        block[static_cast<size_t>(k)] = y < size ? rows[static_cast<size_t>(y)][bx] : 0;
      }
      TransposeBlock(block);
      for (int k = 0; k < 64 && bx * 64 + k < size; ++k)
        (*columns)[static_cast<size_t>(bx * 64 + k)][by] = block[static_cast<size_t>(k)];
    }
}

struct PackedSymbol {
  // Cells hold 0 or 1 for data modules, kFunction with the colour bit for
  // function modules.
  explicit PackedSymbol(Grid& grid) : size(grid.side()), rows(size), dataRows(size) {
    static_assert(kFunction == 0x10, "the function flag is bit 4 of a cell");
    constexpr int kColourBit = 0, kFunctionBit = 4;
    const std::uint8_t* cells = grid.cells().data();
    for (int y = 0; y < size; ++y) {
      const std::uint8_t* row = cells + static_cast<size_t>(y) * size;
      for (int x = 0; x < size; x += 8) {
        std::uint64_t eight = 0;
        if (size - x >= 8) {
          eight = LoadEight(row + x);
        } else {
          std::uint8_t tail[8] = {};
          std::memcpy(tail, row + x, static_cast<size_t>(size - x));
          eight = LoadEight(tail);
        }
        // Bytes past the row read as 0: data, light, and outside the line
        // (masked off below).
        const std::uint64_t dark = PackCells(eight, kColourBit);
        const std::uint64_t data = ~PackCells(eight, kFunctionBit) & 0xFF;
        const std::uint64_t on_line = size - x >= 8 ? 0xFF : (std::uint64_t{1} << (size - x)) - 1;
        rows[static_cast<size_t>(y)][x / 64] |= (dark & on_line) << (x % 64);
        dataRows[static_cast<size_t>(y)][x / 64] |= (data & on_line) << (x % 64);
      }
    }
    TransposeLines(rows, size, &columns);
    TransposeLines(dataRows, size, &dataColumns);
  }

  // The rows and columns with a mask pattern (0 to 3) and that pattern's
  // function information applied.
  void Mask(int pattern, int version, int level, std::vector<LineBits>* maskedRows,
            std::vector<LineBits>* maskedColumns) const {
    maskedRows->resize(static_cast<size_t>(size));
    maskedColumns->resize(static_cast<size_t>(size));
    for (int n = 0; n < size; ++n) {
      const size_t k = static_cast<size_t>(n);
      (*maskedRows)[k] = rows[k] ^ (dataRows[k] & PatternLine(pattern, n + 1, true));
      (*maskedColumns)[k] = columns[k] ^ (dataColumns[k] & PatternLine(pattern, n + 1, false));
    }
    // The information modules are function modules, light before this.
    ForEachDarkInfoModule(size, version, level, pattern, [&](int x, int y) {
      (*maskedRows)[static_cast<size_t>(y)][x / 64] |= std::uint64_t{1} << (x % 64);
      (*maskedColumns)[static_cast<size_t>(x)][y / 64] |= std::uint64_t{1} << (y % 64);
    });
  }

  int size;
  std::vector<LineBits> rows, columns, dataRows, dataColumns;
};

// Applies the chosen (or the best) data mask and writes the function
// information; `modules` (side x side) receives the finished symbol, 0 or 1
// a module. The best mask has the lowest penalty over every row and column
// (the first of equals).
int ApplyMask(Grid& grid, int version, int level, int forced_mask, std::uint8_t* modules) {
  const PackedSymbol packed(grid);
  const int size = packed.size;
  std::vector<LineBits> rows, columns, best_rows;
  int best = forced_mask;
  if (best < 0) {
    int best_penalty = 0;
    for (int pattern = 0; pattern < 4; ++pattern) {
      packed.Mask(pattern, version, level, &rows, &columns);
      int penalty = 0;
      for (int n = 0; n < size; ++n)
        penalty += LinePenalty(columns[static_cast<size_t>(n)], size) +
                   LinePenalty(rows[static_cast<size_t>(n)], size);
      if (pattern == 0 || penalty < best_penalty) {
        best = pattern;
        best_penalty = penalty;
        best_rows.swap(rows);
      }
    }
  } else {
    packed.Mask(best, version, level, &best_rows, &columns);
  }
  for (int y = 0; y < size; ++y) {
    const LineBits& line = best_rows[static_cast<size_t>(y)];
    std::uint8_t* out = modules + static_cast<size_t>(y) * size;
    int x = 0;
    for (; x + 8 <= size; x += 8) StoreEight(kSpreadBits[(line[x / 64] >> (x % 64)) & 0xFF], out + x);
    for (; x < size; ++x) out[x] = static_cast<std::uint8_t>((line[x / 64] >> (x % 64)) & 1);
  }
  return best;
}

}  // namespace

int HanXinSide(int version) {
  return version >= 1 && version <= 84 ? 2 * version + 21 : 0;
}

bool EncodeHanXin(const std::uint8_t* data, std::size_t length, int level, int version, int mask,
                  HanXinSymbol* symbol) {
  if (!data || length == 0 || !symbol || level < 1 || level > 4 || version < 0 || version > 84 || mask < -1 ||
      mask > 3)
    return false;
  // The count indicator of a byte segment has 13 bits; the largest symbol
  // holds 3264 codewords, so longer input can never fit.
  if (length > 8000) return false;

  std::vector<unsigned> glyphs = SplitCharacters(data, length);
  std::vector<int> modes = ChooseModes(glyphs);
  BitStream bits;
  EncodeSegments(glyphs, modes, &bits);
  const int codewords = static_cast<int>((bits.size() + 7) / 8);

  const int* capacity = kDataCodewords[level - 1];
  int needed = 0;
  for (int v = 1; v <= 84 && needed == 0; ++v)
    if (capacity[v - 1] >= codewords) needed = v;
  if (needed == 0) return false;
  if (version == 0) version = needed;
  if (version < needed) return false;

  const int data_count = capacity[version - 1];
  std::vector<std::uint8_t> stream(static_cast<size_t>(data_count), 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits.bits()[i]) stream[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));

  // Error correction in up to three groups of blocks, each block followed
  // by its check codewords.
  const int total = kTotalCodewords[version - 1];
  std::vector<std::uint8_t> full;
  full.reserve(static_cast<size_t>(total));
  const int* groups = kBlocks[version - 1][level - 1];
  std::size_t in = 0;
  for (int gi = 0; gi < 3; ++gi) {
    const int count = groups[3 * gi], data_len = groups[3 * gi + 1], ecc_len = groups[3 * gi + 2];
    if (count == 0) continue;
    ReedSolomonEncoder encoder(kHanXinField, ecc_len, 1);
    std::vector<std::uint8_t> check(static_cast<size_t>(ecc_len));
    for (int b = 0; b < count; ++b) {
      const std::uint8_t* block = stream.data() + in;
      full.insert(full.end(), block, block + data_len);
      encoder.Encode(block, static_cast<size_t>(data_len), check.data());
      full.insert(full.end(), check.begin(), check.end());
      in += static_cast<size_t>(data_len);
    }
  }
  // The codewords are spread in 13 interleaved runs.
  std::vector<std::uint8_t> fence;
  fence.reserve(full.size());
  for (int start = 0; start < 13; ++start)
    for (std::size_t i = static_cast<size_t>(start); i < full.size(); i += 13) fence.push_back(full[i]);

  const int side = HanXinSide(version);
  Grid grid(side);
  SetupGrid(&grid, version);
  // The codeword bits fill the free modules row by row; eight free modules
  // in a row (most of the symbol) take eight bits at once.
  std::size_t bit = 0;
  const std::size_t bit_count = fence.size() * 8;
  std::vector<std::uint8_t>& cells = grid.cells();
  for (std::size_t c = 0; c < cells.size() && bit < bit_count;) {
    if (c + 8 <= cells.size() && bit + 16 <= bit_count && LoadEight(&cells[c]) == 0) {
      const std::size_t byte = bit >> 3;
      const unsigned shift = static_cast<unsigned>(bit & 7);
      const unsigned next = ((fence[byte] << 8) | fence[byte + 1]) >> (8 - shift);
      // The first module takes the most significant of the eight bits.
      StoreEight(kSpreadBits[kReversedByte[next & 0xFF]], &cells[c]);
      c += 8;
      bit += 8;
      continue;
    }
    if (cells[c] == 0) {
      if (fence[bit >> 3] & (0x80 >> (bit & 7))) cells[c] = 0x01;
      ++bit;
    }
    ++c;
  }
  symbol->modules.resize(grid.cells().size());
  symbol->mask = ApplyMask(grid, version, level, mask, symbol->modules.data());
  symbol->version = version;
  symbol->level = level;
  symbol->side = side;
  return true;
}

}  // namespace hsencode
