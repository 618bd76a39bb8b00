#include "engine/barcode/qr_code.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/module_image.h"
#include "engine/barcode/symbol_ops.h"
#include "hsencode/reed_solomon.h"
#include "platform/text/codepage.h"

namespace {

// ---------------------------------------------------------------------------
// Tables of ISO/IEC 18004.

// Total codewords per version, clause 7.1 Table 1 (index 0 unused).
constexpr short kTotalCodewords[41] = {0,    26,   44,   70,   100,  134,  172,  196,  242,  292,  346,
                                       404,  466,  532,  581,  655,  733,  815,  901,  991,  1085, 1156,
                                       1258, 1364, 1474, 1588, 1706, 1828, 1921, 2051, 2185, 2323, 2465,
                                       2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706};

// Error-correction codewords per block, clause 7.5.1 Table 9, by level L, M,
// Q, H (index 0 unused).
constexpr unsigned char kEccPerBlock[4][41] = {
    {0,  7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0,  13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

// Error-correction blocks per symbol, clause 7.5.1 Table 9, by level L, M, Q,
// H (index 0 unused). The blocks of the first group are one codeword shorter
// than those of the second.
constexpr unsigned char kBlockCount[4][41] = {
    {0, 1, 1, 1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0,  1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0,  1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Row/column coordinates of the alignment pattern centres, Annex E Table E.1
// (0 ends a list; version 1 has none).
constexpr unsigned char kAlignmentPositions[41][7] = {
    {0},
    {0},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94},
    {6, 26, 50, 74, 98},
    {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110},
    {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122},
    {6, 30, 54, 78, 102, 126},
    {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134},
    {6, 34, 60, 86, 112, 138},
    {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
};

// Modes, their indicators (clause 7.4.1 Table 2) and the widths of the
// character count field per version group 1-9, 10-26, 27-40 (Table 3).
enum QrMode { kNumeric = 0, kAlphanumeric = 1, kEightBit = 2, kKanji = 3 };
constexpr int kModeIndicator[4] = {0x1, 0x2, 0x4, 0x8};
constexpr int kCountBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
constexpr int kGroupFirst[3] = {1, 10, 27};
constexpr int kGroupLast[3] = {9, 26, 40};

// Error-correction level indicators of the format information, clause 7.9.1
// Table 12: L 01, M 00, Q 11, H 10.
constexpr int kLevelBits[4] = {1, 0, 3, 2};

// The data capacity of version 40 at level L, in bits and bytes.
constexpr int kMaxStreamBits = 23648;
constexpr int kMaxStreamBytes = kMaxStreamBits / 8;

// Construction flags of a matrix module.
constexpr std::uint8_t kDark = 1;
constexpr std::uint8_t kFunction = 2;

int DataCodewords(int version, int level) {
  return kTotalCodewords[version] - kEccPerBlock[level][version] * kBlockCount[level][version];
}

int GroupOf(int version) {
  return version <= 9 ? 0 : (version <= 26 ? 1 : 2);
}

// One run of data in a single mode; length counts bytes (two per Kanji
// character).
struct Segment {
  int mode;
  int length;
};

// The exact bit length of a segment in the given version group.
int CalcQrSegmentBits(int mode, int n, int group) {
  int bits = 4 + kCountBits[mode][group];
  switch (mode) {
    case kNumeric:
      return bits + 10 * (n / 3) + (n % 3 == 2 ? 7 : (n % 3 == 1 ? 4 : 0));
    case kAlphanumeric:
      return bits + 11 * (n / 2) + 6 * (n % 2);
    case kEightBit:
      return bits + 8 * n;
    default:
      return bits + 13 * (n / 2);
  }
}

int Bits(const Segment& s, int group) {
  return CalcQrSegmentBits(s.mode, s.length, group);
}

// Kanji mode carries Shift JIS only; text in any other code page (the Chinese
// default among them) would be misread as Japanese, so it goes in eight-bit
// mode.
bool AnsiTextIsShiftJis() {
  std::string cp = platform::AnsiCodePage();
  for (char& c : cp) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return cp == "CP932" || cp == "SHIFT_JIS" || cp == "SHIFT-JIS" || cp == "SJIS" || cp == "MS_KANJI";
}

// Splits the data into runs of one mode and merges runs where a mode switch
// costs more than it saves (see the two passes below). Returns the segments
// in *segs and the total stream length in bits, or -1 when the stream would
// exceed the capacity of version 40 or a count field would overflow.
int EncodeQrSegments(const unsigned char* data, int length, int group, bool kanji,
                     std::vector<Segment>* segs) {
  segs->clear();
  for (int i = 0; i < length;) {
    int mode;
    int step = 1;
    if (kanji && i + 1 < length && IsQrKanjiPair(data[i], data[i + 1])) {
      mode = kKanji;
      step = 2;
    } else if (data[i] >= '0' && data[i] <= '9') {
      mode = kNumeric;
    } else if (IsQrAlphanumericChar(data[i])) {
      mode = kAlphanumeric;
    } else {
      mode = kEightBit;
    }
    if (!segs->empty() && segs->back().mode == mode)
      segs->back().length += step;
    else
      segs->push_back({mode, step});
    i += step;
  }

  std::vector<Segment>& s = *segs;
  // First pass: a numeric run next to an alphanumeric run may be cheaper as
  // one alphanumeric run, unless folding one of them into a neighbouring
  // eight-bit run is cheaper still.
  for (std::size_t i = 0; i + 1 < s.size();) {
    const Segment a = s[i];
    const Segment b = s[i + 1];
    bool mixed =
        (a.mode == kNumeric && b.mode == kAlphanumeric) || (a.mode == kAlphanumeric && b.mode == kNumeric);
    int merged = CalcQrSegmentBits(kAlphanumeric, a.length + b.length, group);
    if (!mixed || merged >= Bits(a, group) + Bits(b, group)) {
      ++i;
      continue;
    }
    bool use_left = false;
    bool use_right = false;
    int left = 0;
    int right = 0;
    if (i > 0 && s[i - 1].mode == kEightBit) {
      int p = s[i - 1].length;
      left = Bits(b, group) + CalcQrSegmentBits(kEightBit, p + a.length, group);
      use_left = left <= merged + CalcQrSegmentBits(kEightBit, p, group);
    }
    if (i + 2 < s.size() && s[i + 2].mode == kEightBit) {
      int q = s[i + 2].length;
      right = Bits(a, group) + CalcQrSegmentBits(kEightBit, b.length + q, group);
      use_right = right <= merged + CalcQrSegmentBits(kEightBit, q, group);
    }
    if (!use_left && !use_right) {
      s[i] = {kAlphanumeric, a.length + b.length};
      s.erase(s.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      if (i + 1 < s.size() && s[i + 1].mode == kAlphanumeric) {
        s[i].length += s[i + 1].length;
        s.erase(s.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      }
      if (i > 0 && s[i - 1].mode == kAlphanumeric) {
        s[i - 1].length += s[i].length;
        s.erase(s.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
      }
    } else if (use_right && (!use_left || left >= right)) {
      s[i + 2].length += b.length;
      s.erase(s.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      s[i - 1].length += a.length;
      s.erase(s.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  // Second pass: two neighbouring runs become one eight-bit run when that
  // is shorter, taking in eight-bit neighbours whose headers it saves.
  const int header8 = 4 + kCountBits[kEightBit][group];
  for (std::size_t i = 0; i + 1 < s.size();) {
    bool prev8 = i > 0 && s[i - 1].mode == kEightBit;
    bool next8 = i + 2 < s.size() && s[i + 2].mode == kEightBit;
    int u = CalcQrSegmentBits(kEightBit, s[i].length + s[i + 1].length, group) - (prev8 ? header8 : 0) -
            (next8 ? header8 : 0);
    if (u >= Bits(s[i], group) + Bits(s[i + 1], group)) {
      ++i;
      continue;
    }
    std::size_t first = prev8 ? i - 1 : i;
    std::size_t last = next8 ? i + 2 : i + 1;
    int total = 0;
    for (std::size_t k = first; k <= last; ++k) total += s[k].length;
    s[first] = {kEightBit, total};
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(first) + 1,
            s.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    i = first > 0 ? first - 1 : 0;
  }

  int bits = 0;
  for (const Segment& seg : s) {
    int count = seg.mode == kKanji ? seg.length / 2 : seg.length;
    if (count >= (1 << kCountBits[seg.mode][group])) return -1;
    bits += Bits(seg, group);
    if (bits > kMaxStreamBits) return -1;
  }
  return bits;
}

// A most-significant-bit-first writer into a zeroed byte buffer.
class BitStream {
 public:
  explicit BitStream(std::uint8_t* buffer) : buf_(buffer) {}
  // Appends the low count bits of value (count 0-16).
  void AppendQrBits(int value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if ((value >> i) & 1) buf_[pos_ >> 3] |= static_cast<std::uint8_t>(0x80 >> (pos_ & 7));
      ++pos_;
    }
  }
  int position() const { return pos_; }

 private:
  std::uint8_t* buf_;
  int pos_ = 0;
};

// Writes the segments' mode indicators, counts and data.
void WriteQrSegments(const unsigned char* data, const std::vector<Segment>& segs, int group, BitStream* out) {
  int at = 0;
  for (const Segment& seg : segs) {
    const unsigned char* p = data + at;
    int n = seg.length;
    out->AppendQrBits(kModeIndicator[seg.mode], 4);
    out->AppendQrBits(seg.mode == kKanji ? n / 2 : n, kCountBits[seg.mode][group]);
    switch (seg.mode) {
      case kNumeric: {
        int i = 0;
        for (; i + 3 <= n; i += 3)
          out->AppendQrBits((p[i] - '0') * 100 + (p[i + 1] - '0') * 10 + (p[i + 2] - '0'), 10);
        if (n - i == 2) out->AppendQrBits((p[i] - '0') * 10 + (p[i + 1] - '0'), 7);
        if (n - i == 1) out->AppendQrBits(p[i] - '0', 4);
        break;
      }
      case kAlphanumeric: {
        int i = 0;
        for (; i + 2 <= n; i += 2)
          out->AppendQrBits(GetQrAlphanumericValue(p[i]) * 45 + GetQrAlphanumericValue(p[i + 1]), 11);
        if (i < n) out->AppendQrBits(GetQrAlphanumericValue(p[i]), 6);
        break;
      }
      case kEightBit:
        for (int i = 0; i < n; ++i) out->AppendQrBits(p[i], 8);
        break;
      default:
        for (int i = 0; i + 1 < n; i += 2) out->AppendQrBits(GetQrKanjiValue(p[i], p[i + 1]), 13);
        break;
    }
    at += n;
  }
}

// Reed-Solomon encoders for every block length of Table 9, built once.
const ReedSolomonEncoder& QrEncoderFor(int ecc_count) {
  static const std::vector<ReedSolomonEncoder> encoders = [] {
    std::vector<ReedSolomonEncoder> v;
    v.reserve(31);
    for (int n = 0; n <= 30; ++n) v.emplace_back(kQrField, n < 1 ? 1 : n, 0);
    return v;
  }();
  return encoders[static_cast<std::size_t>(ecc_count)];
}

// Appends each block's error-correction codewords and interleaves data and
// check codewords over the blocks (clause 7.6), writing the final sequence.
void ComputeQrEccCodewords(const std::uint8_t* data, int version, int level, std::uint8_t* out) {
  const int blocks = kBlockCount[level][version];
  const int ecc = kEccPerBlock[level][version];
  const int raw = kTotalCodewords[version];
  const int short_blocks = blocks - raw % blocks;
  const int short_data = raw / blocks - ecc;
  const ReedSolomonEncoder& rs = QrEncoderFor(ecc);
  std::uint8_t check[81 * 30];
  const std::uint8_t* block_start[81];
  int block_len[81];
  int at = 0;
  for (int b = 0; b < blocks; ++b) {
    block_len[b] = short_data + (b >= short_blocks ? 1 : 0);
    block_start[b] = data + at;
    rs.Encode(data + at, static_cast<std::size_t>(block_len[b]), check + b * ecc);
    at += block_len[b];
  }
  int k = 0;
  for (int i = 0; i <= short_data; ++i)
    for (int b = 0; b < blocks; ++b)
      if (i < block_len[b]) out[k++] = block_start[b][i];
  for (int i = 0; i < ecc; ++i)
    for (int b = 0; b < blocks; ++b) out[k++] = check[b * ecc + i];
}

// Matrix under construction: a flag byte per module, side * side bytes
// that the caller owns.
struct Work {
  int side;
  std::uint8_t* m;
  std::uint8_t& at(int x, int y) { return m[y * side + x]; }
  void SetFunction(int x, int y, bool dark) {
    at(x, y) = static_cast<std::uint8_t>(kFunction | (dark ? kDark : 0));
  }
};

// A finder pattern with its separator, centred at (cx, cy); parts outside
// the matrix are dropped.
void SetQrFinderPattern(Work* w, int cx, int cy) {
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      int x = cx + dx;
      int y = cy + dy;
      if (x < 0 || y < 0 || x >= w->side || y >= w->side) continue;
      int d = std::max(std::abs(dx), std::abs(dy));
      w->SetFunction(x, y, d != 2 && d != 4);
    }
}

void SetQrAlignmentPattern(Work* w, int cx, int cy) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      w->SetFunction(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
}

// The 15-bit format information of a level and mask: BCH(15,5) with the
// generator 0x537, masked with 0x5412 (clause 7.9.1).
int QrFormatBits(int level, int mask) {
  int data = (kLevelBits[level] << 3) | mask;
  int rem = data;
  for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
  return ((data << 10) | (rem & 0x3FF)) ^ 0x5412;
}

// Writes the format information into both of its places in a finished 0/1
// matrix (row-major, the given side).
void SetQrFormatInfo(std::uint8_t* m, int side, int level, int mask) {
  int bits = QrFormatBits(level, mask);
  auto put = [&](int x, int y, int i) { m[y * side + x] = static_cast<std::uint8_t>((bits >> i) & 1); };
  for (int i = 0; i <= 5; ++i) put(8, i, i);
  put(8, 7, 6);
  put(8, 8, 7);
  put(7, 8, 8);
  for (int i = 9; i < 15; ++i) put(14 - i, 8, i);
  for (int i = 0; i < 8; ++i) put(side - 1 - i, 8, i);
  for (int i = 8; i < 15; ++i) put(8, side - 15 + i, i);
  m[(side - 8) * side + 8] = 1;  // the dark module
}

// The version information of versions 7 and up: BCH(18,6) with the
// generator 0x1F25 (clause 7.10), in the two 6 x 3 blocks.
void SetQrVersionInfo(Work* w, int version) {
  int rem = version;
  for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
  int bits = (version << 12) | (rem & 0xFFF);
  for (int i = 0; i < 18; ++i) {
    bool dark = (bits >> i) & 1;
    int a = w->side - 11 + i % 3;
    int b = i / 3;
    w->SetFunction(a, b, dark);
    w->SetFunction(b, a, dark);
  }
}

// Finder, timing and alignment patterns, the reserved format areas, the dark
// module and the version information.
void SetQrFunctionModules(Work* w, int version) {
  const int n = w->side;
  for (int i = 0; i < n; ++i) {
    w->SetFunction(6, i, i % 2 == 0);
    w->SetFunction(i, 6, i % 2 == 0);
  }
  SetQrFinderPattern(w, 3, 3);
  SetQrFinderPattern(w, n - 4, 3);
  SetQrFinderPattern(w, 3, n - 4);
  const unsigned char* pos = kAlignmentPositions[version];
  int count = 0;
  while (count < 7 && pos[count] != 0) ++count;
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < count; ++j) {
      if ((i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0)) continue;
      SetQrAlignmentPattern(w, pos[i], pos[j]);
    }
  // Reserve the format areas (their bits are written per mask).
  for (int i = 0; i < 9; ++i) {
    if (i == 6) continue;  // the timing patterns cross here
    w->SetFunction(8, i, false);
    w->SetFunction(i, 8, false);
  }
  for (int i = 0; i < 8; ++i) {
    w->SetFunction(n - 1 - i, 8, false);
    w->SetFunction(8, n - 1 - i, false);
  }
  w->SetFunction(8, n - 8, true);
  if (version >= 7) SetQrVersionInfo(w, version);
}

// Places the codeword bits in the two-column zig-zag from the bottom right,
// skipping function modules (clause 7.7.3); remainder bits stay light.
void PlaceQrCodewords(Work* w, const std::uint8_t* codewords, int count) {
  const int n = w->side;
  const int total_bits = count * 8;
  int i = 0;
  for (int right = n - 1; right >= 1; right -= 2) {
    if (right == 6) right = 5;
    bool upward = ((right + 1) & 2) == 0;
    for (int vert = 0; vert < n; ++vert) {
      int y = upward ? n - 1 - vert : vert;
      for (int j = 0; j < 2; ++j) {
        int x = right - j;
        std::uint8_t& cell = w->at(x, y);
        if (cell & kFunction) continue;
        if (i < total_bits && ((codewords[i >> 3] >> (7 - (i & 7))) & 1)) cell |= kDark;
        ++i;
      }
    }
  }
}

// The data mask conditions of clause 7.8.2 Table 10 (x column, y row).
bool QrMaskBit(int mask, int x, int y) {
  switch (mask) {
    case 0:
      return (x + y) % 2 == 0;
    case 1:
      return y % 2 == 0;
    case 2:
      return x % 3 == 0;
    case 3:
      return (x + y) % 3 == 0;
    case 4:
      return (x / 3 + y / 2) % 2 == 0;
    case 5:
      return x * y % 2 + x * y % 3 == 0;
    case 6:
      return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
      return ((x + y) % 2 + x * y % 3) % 2 == 0;
  }
}

// The masked matrix for one mask, the mask condition resolved at compile
// time so the inner loop has no branch on the mask number.
template <int Mask>
void ApplyQrMaskTo(const Work& w, std::uint8_t* out) {
  const int n = w.side;
  for (int y = 0; y < n; ++y) {
    const std::uint8_t* src = w.m + y * n;
    std::uint8_t* dst = out + y * n;
    for (int x = 0; x < n; ++x) {
      const std::uint8_t c = src[x];
      const bool flip = !(c & kFunction) && QrMaskBit(Mask, x, y);
      dst[x] = static_cast<std::uint8_t>((c & kDark) ^ (flip ? 1 : 0));
    }
  }
}

// Writes into out (0/1) the matrix with the mask applied to the data
// modules and the mask's format information.
void ApplyQrMask(const Work& w, int level, int mask, std::uint8_t* out) {
  switch (mask) {
    case 0:
      ApplyQrMaskTo<0>(w, out);
      break;
    case 1:
      ApplyQrMaskTo<1>(w, out);
      break;
    case 2:
      ApplyQrMaskTo<2>(w, out);
      break;
    case 3:
      ApplyQrMaskTo<3>(w, out);
      break;
    case 4:
      ApplyQrMaskTo<4>(w, out);
      break;
    case 5:
      ApplyQrMaskTo<5>(w, out);
      break;
    case 6:
      ApplyQrMaskTo<6>(w, out);
      break;
    default:
      ApplyQrMaskTo<7>(w, out);
      break;
  }
  SetQrFormatInfo(out, w.side, level, mask);
}

// Penalties of one row or column (contiguous modules): runs of five or more
// of one colour, and finder-like dark-light-dark-dark-dark-light-dark
// sequences bounded by light (or the edge) with four light modules (the
// edge counting as light) on at least one side. Written without branches on
// the module values, which are close to random and would defeat branch
// prediction: a run adds 3 when it reaches five and 1 for each module
// beyond; the finder test slides a 15-module window over the line padded
// with four light modules at each end.
int CountQrLinePenalty(const std::uint8_t* line, int n) {
  int penalty = 0;
  int run = 1;
  for (int i = 1; i < n; ++i) {
    const int same = line[i] == line[i - 1];
    run = run * same + 1;
    penalty += (run == 5) * 3 + (run > 5);
  }
  // Window bits, oldest first: three outer, one bounding light, the seven
  // modules 1011101, one bounding light, three outer.
  constexpr std::uint32_t kCoreMask = 0x0FF8;
  constexpr std::uint32_t kCore = 0x05D0;
  constexpr std::uint32_t kLeftOuter = 0x7000;
  constexpr std::uint32_t kRightOuter = 0x0007;
  std::uint32_t w = 0;
  int finders = 0;
  for (int i = 0; i < n + 4; ++i) {
    const std::uint32_t bit = i < n ? line[i] : 0;
    w = ((w << 1) | bit) & 0x7FFF;
    // The window ends at line position i; the padding in front is the
    // initial zero bits.
    finders += ((w & kCoreMask) == kCore) & (((w & kLeftOuter) == 0) | ((w & kRightOuter) == 0));
  }
  return penalty + 40 * finders;
}

// The penalty score of a masked matrix (clause 7.8.3): runs of five or more,
// 2 x 2 blocks, finder-like patterns and the dark share. Columns are scored
// on a transposed copy so every line is contiguous.
// `t` receives the transposed copy (n * n bytes).
int CountQrMaskPenalty(const std::uint8_t* m, int n, std::uint8_t* t) {
  int penalty = 0;
  int dark = 0;
  for (int y = 0; y < n; ++y) {
    const std::uint8_t* row = m + y * n;
    for (int x = 0; x < n; ++x) {
      dark += row[x];
      t[x * n + y] = row[x];
    }
    penalty += CountQrLinePenalty(row, n);
    if (y + 1 < n) {
      const std::uint8_t* below = row + n;
      for (int x = 0; x + 1 < n; ++x) {
        const int c = row[x];
        penalty += 3 * (((c ^ row[x + 1]) | (c ^ below[x]) | (c ^ below[x + 1])) == 0);
      }
    }
  }
  for (int x = 0; x < n; ++x) penalty += CountQrLinePenalty(t + x * n, n);
  int k = dark * 100 / (n * n);
  penalty += 10 * (std::abs(50 - k) / 5);
  return penalty;
}

// Selects the version: segmentation depends on the count field widths, so
// each version group is tried in turn with its own segmentation. Returns the
// version, or 0 when no group holds the data.
int SelectQrVersion(const unsigned char* data, int length, int level, int first_group, bool kanji,
                    std::vector<Segment>* segs, int* stream_bits) {
  for (int g = first_group; g < 3; ++g) {
    int bits = EncodeQrSegments(data, length, g, kanji, segs);
    if (bits < 0) continue;
    int needed = (bits + 7) / 8;
    for (int v = kGroupFirst[g]; v <= kGroupLast[g]; ++v)
      if (DataCodewords(v, level) >= needed) {
        *stream_bits = bits;
        return v;
      }
  }
  return 0;
}

// Places codewords and function patterns, picks the mask and writes the
// finished matrix.
void BuildQrMatrix(const std::uint8_t* codewords, int version, int level, int mask, QrMatrix* out) {
  const int n = 4 * version + 17;
  const std::size_t area = static_cast<std::size_t>(n) * n;
  // The matrix under construction, a masked trial and the trial turned for
  // its columns, sized to this symbol: a local, not a buffer kept per
  // thread, which every thread using the library would carry at the
  // largest size.
  std::vector<std::uint8_t> scratch(3 * area);
  Work w{n, scratch.data()};
  std::uint8_t* trial = scratch.data() + area;
  std::uint8_t* transposed = trial + area;
  SetQrFunctionModules(&w, version);
  PlaceQrCodewords(&w, codewords, kTotalCodewords[version]);
  if (mask < 0) {
    int best = 0;
    int best_penalty = 0;
    for (int k = 0; k < 8; ++k) {
      ApplyQrMask(w, level, k, trial);
      int p = CountQrMaskPenalty(trial, n, transposed);
      if (k == 0 || p < best_penalty) {
        best = k;
        best_penalty = p;
      }
    }
    mask = best;
  }
  out->side = n;
  out->version = version;
  out->level = level;
  out->mask = mask;
  ApplyQrMask(w, level, mask, out->modules.data());
}

}  // namespace

int IsQrAlphanumericChar(unsigned char c) {
  return GetQrAlphanumericValue(c) >= 0 ? 1 : 0;
}

int GetQrAlphanumericValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  switch (c) {
    case ' ':
      return 36;
    case '$':
      return 37;
    case '%':
      return 38;
    case '*':
      return 39;
    case '+':
      return 40;
    case '-':
      return 41;
    case '.':
      return 42;
    case '/':
      return 43;
    case ':':
      return 44;
    default:
      return -1;
  }
}

int IsQrKanjiPair(unsigned char first, unsigned char second) {
  if (!((first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xEB))) return 0;
  if (second < 0x40) return 0;
  if (first == 0x9F && second > 0xFC) return 0;
  if (first == 0xEB && second >= 0xC0) return 0;
  return 1;
}

int GetQrKanjiValue(unsigned char first, unsigned char second) {
  int code = (first << 8) | second;
  code -= code >= 0xE040 ? 0xC140 : 0x8140;
  return (code >> 8) * 0xC0 + (code & 0xFF);
}

int EncodeQrData(int level, int version, int growth, int mask, const unsigned char* data, int length,
                 QrMatrix* out) {
  if (level < 0 || level > 3 || version < 0 || version > 40 || mask < -1 || mask > 7 || !data || !out)
    return 0;
  if (length < 1) length = static_cast<int>(std::strlen(reinterpret_cast<const char*>(data)));
  if (length < 1) return 0;

  std::vector<Segment> segs;
  int bits = 0;
  bool kanji = AnsiTextIsShiftJis();
  int found = SelectQrVersion(data, length, level, version == 0 ? 0 : GroupOf(version), kanji, &segs, &bits);
  if (found == 0) return 0;
  if (version != 0 && version < found && !growth) return 0;
  if (version < found) version = found;

  // The data codewords: stream, terminator, zero fill, then 236/17 pads.
  std::uint8_t stream[kMaxStreamBytes + 4] = {};
  BitStream bs(stream);
  WriteQrSegments(data, segs, GroupOf(found), &bs);
  const int capacity = DataCodewords(version, level);
  const int capacity_bits = capacity * 8;
  bs.AppendQrBits(0, std::min(4, capacity_bits - bs.position()));
  if (bs.position() % 8) bs.AppendQrBits(0, 8 - bs.position() % 8);
  for (int i = bs.position() / 8, pad = 0; i < capacity; ++i, ++pad) stream[i] = pad % 2 == 0 ? 236 : 17;

  std::uint8_t codewords[3706];
  ComputeQrEccCodewords(stream, version, level, codewords);
  BuildQrMatrix(codewords, version, level, mask, out);
  return 1;
}

// Checks the arguments, builds the matrix with automatic version and mask,
// and draws it with no quiet zone.
static HSYMBOLBITMAP DrawQrSymbol(const unsigned char* data, int length, int level, int module_width,
                                  int rotation, int mirror_mode, int reduction, BarcodeReport& report) {
  report.SetCaptionSuffix(barcode_caption::kQrCode);
  if (!IsValidRotation(rotation)) return report.Fail(kBarcodeErrRotation, barcode_text::kRotation);
  if (module_width == 0) return report.Fail(kBarcodeErrModuleWidth, barcode_text::kModuleWidth);
  if (level < 0 || level > 3) return report.Fail(kBarcodeErrLevel, barcode_text::kQrLevel);
  if (!data || length == 0) return report.Fail(kBarcodeErrLength, barcode_text::kCount);
  // A negative module width cannot draw anything; it is refused like 0.
  if (module_width < 0) return report.Fail(kBarcodeErrModuleWidth, barcode_text::kModuleWidth);

  // On the heap: at the largest version the matrix is too large for the
  // stack of every caller's thread.
  const auto matrix = std::make_unique<QrMatrix>();
  if (!EncodeQrData(level, 0, 1, -1, data, length, matrix.get()))
    return report.Fail(kBarcodeErrLength, barcode_text::kCount);
  platform::MonoBitmap image;
  if (!DrawModuleImage(matrix->modules.data(), matrix->side, matrix->side, module_width, module_width,
                       &image))
    return report.Fail(kBarcodeErrMemory, barcode_text::kMemory);
  ReduceBarWidths(image, module_width, module_width, reduction, false);
  return FinishSymbolBitmap(std::move(image), rotation, mirror_mode, report);
}

HSYMBOLBITMAP RenderQrSymbol(const unsigned char* data, int length, int level, int module_width, int rotation,
                             int mirror_mode, int reduction, std::int32_t* error_word) {
  BarcodeReport report(error_word);
  return report.Deliver(
      DrawQrSymbol(data, length, level, module_width, rotation, mirror_mode, reduction, report));
}

HSYMBOLBITMAP EncodeQrCode(const unsigned char* data, int length, const SymbolOptions& options,
                           std::int32_t* error_word) {
  return RenderQrSymbol(data, length, options.qr_level, options.module_width, options.rotation,
                        options.mirror_mode, options.reduction, error_word);
}

int GetQrCodeSize(SymbolSize* size, const unsigned char* data, int length, const SymbolOptions& options,
                  std::int32_t* error_word) {
  return MeasureSymbol(size, EncodeQrCode(data, length, UprightUnreduced(options), error_word),
                       options.rotation);
}
