#include "engine/barcode/data_matrix.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/module_image.h"
#include "engine/barcode/symbol_ops.h"
#include "hsencode/reed_solomon.h"

namespace {

// The square symbol sizes of ISO/IEC 16022 clause 5.5 Table 7.
struct DataMatrixSize {
  short side;            // modules, finder pattern included
  short region_side;     // data region side in modules
  short regions;         // data regions per side
  short data_codewords;  // total data codewords
  short ecc_codewords;   // total error-correction codewords
  short blocks;          // interleaved Reed-Solomon blocks
  short ecc_per_block;
};

constexpr DataMatrixSize kSizes[24] = {
    {10, 8, 1, 3, 5, 1, 5},         {12, 10, 1, 5, 7, 1, 7},        {14, 12, 1, 8, 10, 1, 10},
    {16, 14, 1, 12, 12, 1, 12},     {18, 16, 1, 18, 14, 1, 14},     {20, 18, 1, 22, 18, 1, 18},
    {22, 20, 1, 30, 20, 1, 20},     {24, 22, 1, 36, 24, 1, 24},     {26, 24, 1, 44, 28, 1, 28},
    {32, 14, 2, 62, 36, 1, 36},     {36, 16, 2, 86, 42, 1, 42},     {40, 18, 2, 114, 48, 1, 48},
    {44, 20, 2, 144, 56, 1, 56},    {48, 22, 2, 174, 68, 1, 68},    {52, 24, 2, 204, 84, 2, 42},
    {64, 14, 4, 280, 112, 2, 56},   {72, 16, 4, 368, 144, 4, 36},   {80, 18, 4, 456, 192, 4, 48},
    {88, 20, 4, 576, 224, 4, 56},   {96, 22, 4, 696, 272, 4, 68},   {104, 24, 4, 816, 336, 6, 56},
    {120, 18, 6, 1050, 408, 6, 68}, {132, 20, 6, 1304, 496, 8, 62}, {144, 22, 6, 1558, 620, 10, 62},
};

constexpr int kLatchBase256 = 231;
constexpr int kUpperShift = 235;
constexpr int kPad = 129;

bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Length of the ASCII run from `at`: up to the first position where this
// byte and the next two are all 128 or above.
int CountDataMatrixAsciiRun(const unsigned char* data, int length, int at) {
  int i = at;
  for (; i < length; ++i)
    if (i + 2 < length && data[i] >= 128 && data[i + 1] >= 128 && data[i + 2] >= 128) break;
  return i - at;
}

// Length of the Base 256 run from `at`: up to the first position where this
// byte and the next two are all below 128; with fewer than three bytes left
// the run takes the rest.
int CountDataMatrixBase256Run(const unsigned char* data, int length, int at) {
  int i = at;
  for (; i < length; ++i) {
    if (i + 2 >= length) return length - at;
    if (data[i] < 128 && data[i + 1] < 128 && data[i + 2] < 128) break;
  }
  return i - at;
}

// Codeword writer that refuses to run past the buffer.
struct Out {
  std::uint8_t* buf;
  int n = 0;
  bool overflow = false;
  void Put(int v) {
    if (n >= kDataMatrixMaxCodewords) {
      overflow = true;
      return;
    }
    buf[n++] = static_cast<std::uint8_t>(v);
  }
};

// ASCII encodation (clause 5.2.3): digit pairs as 130 + value, extended
// bytes behind the upper shift, others as byte + 1.
void EncodeDataMatrixAscii(const unsigned char* p, int count, Out* out) {
  for (int i = 0; i < count && !out->overflow;) {
    if (i + 1 < count && IsDigit(p[i]) && IsDigit(p[i + 1])) {
      out->Put(130 + (p[i] - '0') * 10 + (p[i + 1] - '0'));
      i += 2;
    } else if (p[i] >= 128) {
      out->Put(kUpperShift);
      out->Put(p[i] - 127);
      ++i;
    } else {
      out->Put(p[i] + 1);
      ++i;
    }
  }
}

// Base 256 encodation (clause 5.2.9): latch, one or two length codewords,
// the bytes; everything after the latch is randomised by position.
void EncodeDataMatrixBase256(const unsigned char* p, int count, Out* out) {
  // A run longer than the largest symbol can hold is not representable by
  // the length field either; refuse it before writing.
  if (out->n + 1 + (count >= 250 ? 2 : 1) + count > kDataMatrixMaxCodewords) {
    out->overflow = true;
    return;
  }
  out->Put(kLatchBase256);
  auto put = [&](int v) { out->Put(RandomizeDataMatrix255(v, out->n + 1)); };
  if (count < 250) {
    put(count);
  } else {
    put(249 + count / 250);
    put(count % 250);
  }
  for (int i = 0; i < count; ++i) put(p[i]);
}

// The placement of ISO/IEC 16022 Annex F for one mapping-matrix size: for
// every module, the codeword index times 8 plus the bit (0 = most
// significant), or -1 for the fixed corner pattern (dark) and -2 for its
// light partners.
class Placement {
 public:
  explicit Placement(int side) : n_(side), map_(static_cast<std::size_t>(side * side), kUnset) {
    PlaceDataMatrixModules();
  }
  const std::vector<int>& map() const { return map_; }

 private:
  static constexpr int kUnset = -3;

  // One module, wrapping around the edges as the standard prescribes.
  void PlaceDataMatrixBit(int row, int col, int chr, int bit) {
    if (row < 0) {
      row += n_;
      col += 4 - ((n_ + 4) % 8);
    }
    if (col < 0) {
      col += n_;
      row += 4 - ((n_ + 4) % 8);
    }
    map_[static_cast<std::size_t>(row * n_ + col)] = chr * 8 + bit;
  }
  // The eight modules of one codeword in the standard "utah" shape.
  void PlaceDataMatrixUtah(int row, int col, int chr) {
    PlaceDataMatrixBit(row - 2, col - 2, chr, 0);
    PlaceDataMatrixBit(row - 2, col - 1, chr, 1);
    PlaceDataMatrixBit(row - 1, col - 2, chr, 2);
    PlaceDataMatrixBit(row - 1, col - 1, chr, 3);
    PlaceDataMatrixBit(row - 1, col, chr, 4);
    PlaceDataMatrixBit(row, col - 2, chr, 5);
    PlaceDataMatrixBit(row, col - 1, chr, 6);
    PlaceDataMatrixBit(row, col, chr, 7);
  }
  void Corner(const int (&rc)[8][2], int chr) {
    for (int b = 0; b < 8; ++b) {
      int r = rc[b][0] < 0 ? n_ + rc[b][0] : rc[b][0];
      int c = rc[b][1] < 0 ? n_ + rc[b][1] : rc[b][1];
      PlaceDataMatrixBit(r, c, chr, b);
    }
  }
  // Corner cases: negative coordinates count from the far edge.
  void PlaceDataMatrixCornerA(int chr) {
    static constexpr int rc[8][2] = {{-1, 0}, {-1, 1}, {-1, 2}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}};
    Corner(rc, chr);
  }
  void PlaceDataMatrixCornerB(int chr) {
    static constexpr int rc[8][2] = {{-3, 0}, {-2, 0}, {-1, 0}, {0, -4}, {0, -3}, {0, -2}, {0, -1}, {1, -1}};
    Corner(rc, chr);
  }
  void PlaceDataMatrixCornerC(int chr) {
    static constexpr int rc[8][2] = {{-3, 0}, {-2, 0}, {-1, 0}, {0, -2}, {0, -1}, {1, -1}, {2, -1}, {3, -1}};
    Corner(rc, chr);
  }
  void PlaceDataMatrixCornerD(int chr) {
    static constexpr int rc[8][2] = {{-1, 0}, {-1, -1}, {0, -3}, {0, -2}, {0, -1}, {1, -3}, {1, -2}, {1, -1}};
    Corner(rc, chr);
  }
  bool Free(int row, int col) const { return map_[static_cast<std::size_t>(row * n_ + col)] == kUnset; }

  // The diagonal sweep of Annex F.
  void PlaceDataMatrixModules() {
    int chr = 0;
    int row = 4;
    int col = 0;
    do {
      if (row == n_ && col == 0) PlaceDataMatrixCornerA(chr++);
      if (row == n_ - 2 && col == 0 && n_ % 4) PlaceDataMatrixCornerB(chr++);
      if (row == n_ - 2 && col == 0 && n_ % 8 == 4) PlaceDataMatrixCornerC(chr++);
      if (row == n_ + 4 && col == 2 && n_ % 8 == 0) PlaceDataMatrixCornerD(chr++);
      do {
        if (row < n_ && col >= 0 && Free(row, col)) PlaceDataMatrixUtah(row, col, chr++);
        row -= 2;
        col += 2;
      } while (row >= 0 && col < n_);
      row += 1;
      col += 3;
      do {
        if (row >= 0 && col < n_ && Free(row, col)) PlaceDataMatrixUtah(row, col, chr++);
        row += 2;
        col -= 2;
      } while (row < n_ && col >= 0);
      row += 3;
      col += 1;
    } while (row < n_ || col < n_);
    // An unfilled bottom-right 2 x 2 corner gets its fixed pattern.
    if (Free(n_ - 1, n_ - 1)) {
      map_[static_cast<std::size_t>(n_ * n_ - 1)] = -1;
      map_[static_cast<std::size_t>(n_ * n_ - n_ - 2)] = -1;
      map_[static_cast<std::size_t>(n_ * n_ - 2)] = -2;
      map_[static_cast<std::size_t>(n_ * n_ - n_ - 1)] = -2;
    }
  }

  int n_;
  std::vector<int> map_;
};

// The placements of all sizes, computed once and kept.
const Placement& PlacementFor(int size_index) {
  static const std::vector<Placement> all = [] {
    std::vector<Placement> v;
    v.reserve(24);
    for (const DataMatrixSize& s : kSizes) v.emplace_back(s.region_side * s.regions);
    return v;
  }();
  return all[static_cast<std::size_t>(size_index)];
}

const ReedSolomonEncoder& DataMatrixEncoderFor(int ecc) {
  static const std::vector<ReedSolomonEncoder> encoders = [] {
    std::vector<ReedSolomonEncoder> v;
    v.reserve(69);
    for (int n = 0; n <= 68; ++n) v.emplace_back(kDataMatrixField, n < 1 ? 1 : n, 1);
    return v;
  }();
  return encoders[static_cast<std::size_t>(ecc)];
}

// Error-correction codewords of every block, interleaved after the data:
// codeword i belongs to block i modulo the block count.
void ComputeDataMatrixEcc(std::uint8_t* codewords, const DataMatrixSize& s) {
  const int blocks = s.blocks;
  const ReedSolomonEncoder& rs = DataMatrixEncoderFor(s.ecc_per_block);
  std::uint8_t block[256];  // the longest block (120 x 120) has 175 data codewords
  std::uint8_t ecc[68];
  for (int b = 0; b < blocks; ++b) {
    int n = 0;
    for (int i = b; i < s.data_codewords; i += blocks) block[n++] = codewords[i];
    rs.Encode(block, static_cast<std::size_t>(n), ecc);
    // The 144 x 144 size places the check words of blocks 0-7 two columns
    // on and those of blocks 8 and 9 in the first two columns: the layout
    // of the original reference encoder, which readers in the field (and
    // the later edition of the standard) expect. The plain interleaving
    // yields symbols common readers reject.
    int slot = b;
    if (s.side == 144) slot = b < 8 ? b + 2 : b - 8;
    for (int j = 0; j < s.ecc_per_block; ++j) codewords[s.data_codewords + slot + j * blocks] = ecc[j];
  }
}

}  // namespace

int RandomizeDataMatrix255(int value, int p) {
  int v = value + ((149 * p) % 255) + 1;
  return v > 255 ? v - 256 : v;
}

int RandomizeDataMatrixPad(int p) {
  int v = kPad + ((149 * p) % 253) + 1;
  return v > 254 ? v - 254 : v;
}

int EncodeDataMatrixData(std::uint8_t* buffer, const unsigned char* data, int length) {
  Out out{buffer};
  bool ascii = true;
  for (int at = 0; at < length && !out.overflow; ascii = !ascii) {
    if (ascii) {
      int run = CountDataMatrixAsciiRun(data, length, at);
      EncodeDataMatrixAscii(data + at, run, &out);
      at += run;
    } else {
      int run = CountDataMatrixBase256Run(data, length, at);
      if (run > 0) EncodeDataMatrixBase256(data + at, run, &out);
      at += run;
    }
  }
  return out.overflow ? kDataMatrixMaxCodewords + 1 : out.n;
}

bool BuildDataMatrixSymbol(const unsigned char* data, int length, DataMatrixSymbol* out) {
  if (!data || length <= 0 || !out) return false;
  std::uint8_t cw[kDataMatrixMaxCodewords + 620];
  int count = EncodeDataMatrixData(cw, data, length);
  if (count <= 0 || count > kDataMatrixMaxCodewords) return false;
  int si = 0;
  while (kSizes[si].data_codewords < count) ++si;
  const DataMatrixSize& s = kSizes[si];
  for (int p = count; p < s.data_codewords; ++p)
    cw[p] = static_cast<std::uint8_t>(p == count ? kPad : RandomizeDataMatrixPad(p + 1));
  ComputeDataMatrixEcc(cw, s);

  const int rs = s.region_side;
  const int n = rs * s.regions;  // mapping matrix side
  const int side = s.side;
  out->side = side;
  std::uint8_t* m = out->modules.data();
  std::memset(m, 0, static_cast<std::size_t>(side * side));
  // Finder (solid left and bottom) and clock track (alternating top and
  // right) around every data region.
  for (int ry = 0; ry < s.regions; ++ry)
    for (int rx = 0; rx < s.regions; ++rx) {
      int x0 = rx * (rs + 2);
      int y0 = ry * (rs + 2);
      for (int k = 0; k < rs + 2; ++k) {
        m[(y0 + k) * side + x0] = 1;
        m[(y0 + rs + 1) * side + x0 + k] = 1;
        if (k % 2 == 0) m[y0 * side + x0 + k] = 1;
        if (k % 2 == 1) m[(y0 + k) * side + x0 + rs + 1] = 1;
      }
    }
  const std::vector<int>& map = PlacementFor(si).map();
  for (int r = 0; r < n; ++r) {
    int y = (r / rs) * (rs + 2) + 1 + r % rs;
    for (int c = 0; c < n; ++c) {
      int v = map[static_cast<std::size_t>(r * n + c)];
      bool dark = v == -1 || (v >= 0 && ((cw[v >> 3] >> (7 - (v & 7))) & 1));
      if (dark) m[y * side + (c / rs) * (rs + 2) + 1 + c % rs] = 1;
    }
  }
  return true;
}

// Checks the arguments and draws the smallest square symbol.
static HSYMBOLBITMAP DrawDataMatrixSymbol(const unsigned char* data, int length, int module_width,
                                          int rotation, int mirror_mode, int reduction,
                                          BarcodeReport& report) {
  report.SetCaptionSuffix(barcode_caption::kDataMatrix);
  if (!IsValidRotation(rotation)) return report.Fail(kBarcodeErrRotation, barcode_text::kRotation);
  if (module_width < 1) return report.Fail(kBarcodeErrModuleWidth, barcode_text::kModuleWidth);
  if (!data || length <= 0) return report.Fail(kBarcodeErrLength, barcode_text::kCount);
  // Data beyond the largest size: a null result always names its reason.
  // On the heap: at the largest size the symbol is too large for the stack
  // of every caller's thread.
  const auto symbol = std::make_unique<DataMatrixSymbol>();
  if (!BuildDataMatrixSymbol(data, length, symbol.get()))
    return report.Fail(kBarcodeErrLength, barcode_text::kCount);
  platform::MonoBitmap image;
  if (!DrawModuleImage(symbol->modules.data(), symbol->side, symbol->side, module_width, module_width,
                       &image))
    return report.Fail(kBarcodeErrMemory, barcode_text::kMemory);
  ReduceBarWidths(image, module_width, module_width, reduction, false);
  return FinishSymbolBitmap(std::move(image), rotation, mirror_mode, report);
}

HSYMBOLBITMAP RenderDataMatrixSymbol(const unsigned char* data, int length, int ignored, int module_width,
                                     int rotation, int mirror_mode, int reduction, std::int32_t* error_word) {
  (void)ignored;
  BarcodeReport report(error_word);
  return report.Deliver(
      DrawDataMatrixSymbol(data, length, module_width, rotation, mirror_mode, reduction, report));
}

HSYMBOLBITMAP EncodeDataMatrix(const unsigned char* data, int length, const SymbolOptions& options,
                               std::int32_t* error_word) {
  return RenderDataMatrixSymbol(data, length, 0, options.module_width, options.rotation, options.mirror_mode,
                                options.reduction, error_word);
}

int GetDataMatrixSize(SymbolSize* size, const unsigned char* data, int length, const SymbolOptions& options,
                      std::int32_t* error_word) {
  return MeasureSymbol(size, EncodeDataMatrix(data, length, UprightUnreduced(options), error_word),
                       options.rotation);
}
