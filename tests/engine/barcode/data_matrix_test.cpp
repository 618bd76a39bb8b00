/*
 * Checks the Data Matrix encoder at three levels: the codeword stream EncodeDataMatrixData
 * produces, the symbol BuildDataMatrixSymbol sizes and fills, and the bitmap EncodeDataMatrix
 * renders. Rendered symbols are read back by ZXing at four rotations. Built matrices are compared
 * module for module with zint's square symbols. The renderer's error codes and GetDataMatrixSize's
 * pixel size are checked against fixed inputs.
 */
#include "engine/barcode/data_matrix.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#include "engine/barcode/barcode_encoder.h"
#include "tests/support/twod_test_data.h"
#include "tests/support/zxing_decode.h"

namespace {

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Returns {-1} when the encoder reports more codewords than the buffer holds, so the comparison
// fails visibly.
std::vector<int> Codewords(const std::string& data) {
  std::uint8_t buf[kDataMatrixMaxCodewords];
  int n = EncodeDataMatrixData(buf, Bytes(data), static_cast<int>(data.size()));
  if (n > kDataMatrixMaxCodewords) return {-1};
  return std::vector<int>(buf, buf + n);
}

TEST(DataMatrix, Encodation) {
  struct Case {
    std::string data;
    std::vector<int> codewords;
  };
  // A digit pair becomes one codeword, 130 plus its value ("12" gives 142). A lone digit or letter
  // is its ASCII value plus one ('3' gives 52, 'A' gives 66). An extended byte is Upper Shift 235
  // followed by the byte less 127.
  const Case cases[] = {
      {"123", {142, 52}},
      {"A", {66}},
      {"ab\xE9z", {98, 99, 235, 0xE9 - 127, 123}},  // one extended byte stays in ASCII
      // Three extended bytes switch to Base 256: latch, length, bytes, all
      // after the latch randomised by their position.
      {"a\x80\x81\x82",
       {98, 231, RandomizeDataMatrix255(3, 3), RandomizeDataMatrix255(0x80, 4),
        RandomizeDataMatrix255(0x81, 5), RandomizeDataMatrix255(0x82, 6)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Codewords(c.data), c.codewords) << c.data;

  // A 300-byte Base 256 run has the length codewords 250 and 50.
  std::string run(300, '\xC8');
  std::vector<int> cw = Codewords(run);
  // 303 codewords are the latch, two length codewords and the 300 bytes. A length above 249 takes
  // two codewords: 300 / 250 + 249 = 250 and 300 % 250 = 50.
  ASSERT_EQ(cw.size(), 303u);
  EXPECT_EQ(cw[0], 231);
  EXPECT_EQ(cw[1], RandomizeDataMatrix255(250, 2));
  EXPECT_EQ(cw[2], RandomizeDataMatrix255(50, 3));
}

TEST(DataMatrix, PadsAndSizes) {
  DataMatrixSymbol s;
  ASSERT_TRUE(BuildDataMatrixSymbol(Bytes("123"), 3, &s));
  EXPECT_EQ(s.side, 10);
  // The pad value depends on its position. For position 3 this is 129 + 447 % 253 + 1 - 254 = 70.
  EXPECT_EQ(RandomizeDataMatrixPad(3), 129 + (149 * 3) % 253 + 1 - 254);
  // 1558 codewords fit the 144 x 144 size; one more does not.
  std::string digits = kvztest::Repeat("0123456789", 3116);
  // 3116 digits pair into 1558 codewords, the 144 x 144 capacity, and two more digits fail. 1555
  // Base 256 bytes plus the latch and two length codewords also total 1558.
  ASSERT_TRUE(BuildDataMatrixSymbol(Bytes(digits), 3116, &s));
  EXPECT_EQ(s.side, 144);
  digits += "12";
  EXPECT_FALSE(BuildDataMatrixSymbol(Bytes(digits), 3118, &s));
  std::string bytes(1555, '\xFF');
  ASSERT_TRUE(BuildDataMatrixSymbol(Bytes(bytes), 1555, &s));
  EXPECT_EQ(s.side, 144);
  bytes += '\xFF';
  EXPECT_FALSE(BuildDataMatrixSymbol(Bytes(bytes), 1556, &s));
}

TEST(DataMatrix, ZxingReadsEveryInputAtEveryRotation) {
  const std::string cases[] = {
      "123",
      "A",
      "Hello, Data Matrix 2026!",
      kvztest::ChineseUtf8(),
      kvztest::ChineseCp936(),
      kvztest::AllBytes(),
      kvztest::Repeat("0123456789", 3116),                      // 1558 codewords, 144 x 144
      std::string(1555, '\xA5'),                                // Base 256 at the limit
      kvztest::Repeat("Label text 12345 ", 1200),               // 132 x 132
      kvztest::Repeat("\x80\x81\x82 plain \xF0\xF1\xF2", 400),  // alternating runs
  };
  for (const std::string& data : cases) {
    // ZXing must return the exact bytes, extended ones included, at every right-angle rotation.
    for (int rotation : {0, 90, 180, 270}) {
      std::int32_t err = 0;
      const SymbolOptions options{.module_width = 3, .rotation = rotation};
      SymbolBitmapPtr bmp(EncodeDataMatrix(Bytes(data), static_cast<int>(data.size()), options, &err));
      ASSERT_TRUE(bmp) << data.substr(0, 20);
      EXPECT_EQ(err, kBarcodeOk);
      kvztest::DecodedSymbol d = kvztest::ZxingDecode(*bmp, "DataMatrix", 6);
      ASSERT_TRUE(d.found) << data.size() << " bytes, rotation " << rotation;
      EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), data) << data.size() << " bytes";
    }
  }
}

// For data zint also encodes in ASCII (digits, lower-case text), the
// symbols agree module for module, in every region layout.
TEST(DataMatrix, MatrixEqualsZint) {
  const std::string cases[] = {
      "123456",
      "1",
      kvztest::Repeat("0123456789", 100),
      kvztest::Repeat("0123456789", 600),
      kvztest::Repeat("0123456789", 1500),
      kvztest::Repeat("0123456789", 3116),
  };
  for (const std::string& data : cases) {
    DataMatrixSymbol s;
    ASSERT_TRUE(BuildDataMatrixSymbol(Bytes(data), static_cast<int>(data.size()), &s));
    // Square sizes only.
    kvztest::ZintMatrix z = kvztest::ZintEncode(BARCODE_DATAMATRIX, data, 0, 0, DM_SQUARE);
    // DM_SQUARE keeps zint to square sizes, so both sides must match ours before the grids are
    // compared.
    ASSERT_EQ(z.rows, s.side) << data.size();
    ASSERT_EQ(z.columns, s.side);
    int diff = 0;
    // Compares zint's row-major list at y * side + x with s.Dark(x, y); any mismatch raises diff.
    for (int y = 0; y < s.side; ++y)
      for (int x = 0; x < s.side; ++x)
        diff += z.modules[static_cast<std::size_t>(y * s.side + x)] != s.Dark(x, y);
    EXPECT_EQ(diff, 0) << "side " << s.side;
  }
}

TEST(DataMatrix, RendererErrors) {
  struct Case {
    std::string data;
    int length;
    int module_width;
    int rotation;
    std::int32_t code;
  };
  const std::string too_long(1600, '\xFF');
  // Each case breaks one input: a rotation that is not a right angle, a zero module width, a zero
  // length, 1600 bytes beyond capacity, and a module width too large for memory.
  const Case cases[] = {
      {"1", 1, 2, 30, kBarcodeErrRotation},   {"1", 1, 0, 0, kBarcodeErrModuleWidth},
      {"1", 0, 2, 0, kBarcodeErrLength},      {too_long, 1600, 2, 0, kBarcodeErrLength},
      {"1", 1, 100000, 0, kBarcodeErrMemory},
  };
  for (const Case& c : cases) {
    std::int32_t err = 0;
    const SymbolOptions options{.module_width = c.module_width, .rotation = c.rotation};
    SymbolBitmapPtr bmp(EncodeDataMatrix(Bytes(c.data), c.length, options, &err));
    EXPECT_FALSE(bmp);
    EXPECT_EQ(err, c.code);
  }
  SymbolSize size;
  // "123" fits a 10-module side, so four-pixel modules give 40 pixels each way. A quarter turn of
  // a square leaves both sides equal.
  EXPECT_EQ(GetDataMatrixSize(&size, Bytes("123"), 3, {.module_width = 4, .rotation = 270}, nullptr), 1);
  EXPECT_EQ(size.cx, 40);
  EXPECT_EQ(size.cy, 40);
}

}  // namespace
