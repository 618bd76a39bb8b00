/*
 * Checks the PDF417 encoder from its compaction step up to rendered bitmaps. Compact calls
 * CompactPdf417Data directly so codeword streams can be compared with hand-worked values.
 * BuildPdf417Symbol is then driven with explicit rows, columns and level to test how the layout is
 * chosen or overridden. Whole symbols from EncodePdf417 are read back by ZXing at four rotations,
 * in normal and truncated form, and digit data is matched module for module against zint. The last
 * test covers refused inputs and the size and layout queries.
 */
#include "engine/barcode/pdf417.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#include "engine/barcode/barcode_encoder.h"
#include "tests/support/twod_test_data.h"
#include "tests/support/zxing_decode.h"

namespace {

// Two-pixel modules, rows six pixels high, the layout and level the encoder
// chooses.
constexpr SymbolOptions kPdfX2{.module_width = 2, .pdf417 = {.row_height = 6}};

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

int Compact(const std::string& s, std::vector<int>* out = nullptr) {
  int cw[kPdf417MaxCodewords];
  int g = CompactPdf417Data(Bytes(s), cw, static_cast<int>(s.size()));
  // cw[0] is counted in the returned g but left out of *out; for "ABCDE" g is 4 and *out holds
  // three codewords. A return above 924 leaves *out untouched.
  if (out && g <= 924) out->assign(cw + 1, cw + g);
  return g;
}

TEST(Pdf417, Compaction) {
  struct Case {
    std::string data;
    std::vector<int> codewords;
  };
  // Text values pack two to a codeword as h * 30 + l, with 29 padding an odd count: "ABCDE" gives
  // 0 * 30 + 1 = 1, 2 * 30 + 3 = 63 and 4 * 30 + 29 = 149. Twelve digits stay in text through the
  // 28 latch, while thirteen switch to numeric after 902.
  const Case cases[] = {
      {"ABCDE", {1, 63, 4 * 30 + 29}},          // text from the start, no latch
      {"ABCD", {901, 'A', 'B', 'C', 'D'}},      // a text run below five is bytes
      {"ABcde", {1, 27 * 30 + 2, 3 * 30 + 4}},  // LL 27
      {"aB1cd", {27 * 30 + 0, 27 * 30 + 1, 28 * 30 + 1, 27 * 30 + 2, 3 * 30 + 29}},
      {"AB;CD", {1, 29 * 30 + 0, 2 * 30 + 3}},  // punctuation shifted, upper kept
      {"\x01", {913, 1}},                       // one byte shifted from text
      {"\x01\x02", {901, 1, 2}},
      {"\x01\x02\x03\x04\x05\x06", {924, 1, 620, 89, 74, 846}},  // 0x010203040506 in base 900
      {"1234567890123", {902, 17, 110, 836, 811, 223}},          // 11234567890123 in base 900
      {"123456789012",
       {28 * 30 + 1, 2 * 30 + 3, 4 * 30 + 5, 6 * 30 + 7, 8 * 30 + 9, 0 * 30 + 1, 2 * 30 + 29}},
  };
  for (const Case& c : cases) {
    std::vector<int> cw;
    Compact(c.data, &cw);
    EXPECT_EQ(cw, c.codewords) << c.data;
  }
  EXPECT_EQ(ClassifyPdf417TextChar('\t'), 7);
  EXPECT_EQ(ClassifyPdf417TextChar('\n'), 5);
  EXPECT_EQ(ClassifyPdf417TextChar('#'), 4);
  EXPECT_EQ(ClassifyPdf417TextChar(0x7F), 0);
  EXPECT_EQ(CountPdf417Run(Bytes("12ab\x01"), 5, 8), 4);
  EXPECT_EQ(CountPdf417Run(Bytes("\x01\x02"
                                 "ab\x03"
                                 "12345678901234"),
                           19, 0),
            5);
  // Two thousand high bytes make compaction return kPdf417Overflow instead of a codeword count.
  EXPECT_EQ(Compact(std::string(2000, '\x80')), kPdf417Overflow);
}

// The automatic level follows the data codeword count; fixed requests for
// rows and columns are honoured or overridden as the layout rules say.
TEST(Pdf417, LevelRowsAndColumns) {
  struct Case {
    int letters;  // upper-case letters: two per codeword
    int rows, columns, level;
    int truncated;
    int want_rows, want_columns, want_level;
  };
  const Case cases[] = {
      {400, 0, 0, -1, 0, 0, 0, 3},                               // g = 201: q = 20, 16 check words
      {240, 0, 0, -1, 0, 0, 0, 3},                               // g = 121: q = 12 >= 1.5 * 8
      {160, 0, 0, -1, 0, 0, 0, 2},                               // g = 81: 8 check words
      {398, 3, 30, -1, 0, 0, 0, 3},                              // 90 < 200 codewords: both ignored
      {400, 90, 30, 4, 0, 58, 16, 4},                            // 2700 > 928
      {400, 0, 10, 2, 0, 21, 10, 2},                             // 201 + 8 = 209 in 10 columns
      {400, 20, 0, 2, 0, 20, 11, 2},  {4, 0, 5, 0, 0, 3, 5, 0},  // at least three rows
  };
  for (const Case& c : cases) {
    std::string data(static_cast<std::size_t>(c.letters), 'K');
    // Rows, columns and level are in-out: BuildPdf417Symbol writes the settled layout back, and
    // the expectations read these variables.
    int rows = c.rows, columns = c.columns, level = c.level;
    Pdf417Symbol s;
    ASSERT_EQ(BuildPdf417Symbol(Bytes(data), c.letters, &rows, &columns, &level, 2, 6, c.truncated, &s), 0);
    EXPECT_EQ(level, c.want_level) << c.letters;
    if (c.want_rows) {
      EXPECT_EQ(rows, c.want_rows) << c.letters;
      EXPECT_EQ(columns, c.want_columns) << c.letters;
    } else {
      // Automatic: the first layout at least twice as wide as high.
      EXPECT_GE(rows * columns, Compact(data) + (2 << level));
      EXPECT_GE(rows, 3);
    }
    // The symbol's own row count must match what came back through rows.
    EXPECT_EQ(s.rows, rows);
  }
  // Width in modules: 17 per column plus 69 (normal) or 35 (truncated).
  for (int truncated : {0, 1}) {
    int rows = 0, columns = 5, level = 2;
    Pdf417Symbol s;
    ASSERT_EQ(BuildPdf417Symbol(Bytes("HELLO"), 5, &rows, &columns, &level, 1, 3, truncated, &s), 0);
    // With five columns that is 17 * 5 + 69 = 154 modules normal and 17 * 5 + 35 = 120 truncated.
    EXPECT_EQ(s.width_modules, truncated ? 120 : 154);
  }
}

TEST(Pdf417, ZxingReadsNormalAndTruncatedAtEveryRotation) {
  // Longest data at the automatic level: 864 codewords plus 64 check words.
  std::string max_digits = kvztest::Repeat("9081726354", 2300);
  while (Compact(max_digits) > 864) max_digits.pop_back();
  std::string max_bytes = kvztest::Repeat("\x80\xff\x01\x7f\xa5\xc3\x10", 1034);
  // The byte pattern must compact to exactly 864 codewords, so this case also sits right at the
  // limit.
  ASSERT_EQ(Compact(max_bytes), 864);
  const std::string cases[] = {
      "PDF417",
      "Label 2026-12-13, lot #A77: 10% off; see <www.example.com/l?id=42>",
      kvztest::ChineseUtf8(),
      kvztest::ChineseCp936(),
      kvztest::AllBytes(),
      "\x01"
      "ABCDE\x02"
      "1234567890123456789\x03xyz",
      max_digits,
      max_bytes,
  };
  for (const std::string& data : cases)
    for (int truncated : {0, 1})
      for (int rotation : {0, 90, 180, 270}) {
        std::int32_t err = 0;
        SymbolOptions options = kPdfX2;
        options.rotation = rotation;
        options.pdf417.truncated = truncated;
        // Only rotation and truncated vary; module width and row height come from kPdfX2.
        SymbolBitmapPtr bmp(EncodePdf417(Bytes(data), static_cast<int>(data.size()), options, &err));
        ASSERT_TRUE(bmp) << data.size();
        EXPECT_EQ(err, kBarcodeOk);
        kvztest::DecodedSymbol d = kvztest::ZxingDecode(*bmp, "PDF417", 20);
        ASSERT_TRUE(d.found) << data.size() << " bytes, truncated " << truncated << ", rotation " << rotation;
        // Bytes are compared rather than text, so the code-page inputs and every byte value must
        // round-trip unchanged.
        EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), data);
      }
}

// For digit data, whose compaction zint shares, the module rows agree.
TEST(Pdf417, MatrixEqualsZint) {
  struct Case {
    std::string data;
    int columns, level;
  };
  const Case cases[] = {
      {"1234567890123", 3, 1},
      {kvztest::Repeat("31415926", 400), 12, 4},
      {kvztest::Repeat("2718281828", 1200), 30, 5},
  };
  for (const Case& c : cases) {
    int rows = 0, columns = c.columns, level = c.level;
    Pdf417Symbol s;
    ASSERT_EQ(BuildPdf417Symbol(Bytes(c.data), static_cast<int>(c.data.size()), &rows, &columns, &level, 1, 3,
                                0, &s),
              0);
    // zint gets the same level and column count; its row count and width must equal ours before
    // the module lists are compared.
    kvztest::ZintMatrix z = kvztest::ZintEncode(BARCODE_PDF417, c.data, c.level, c.columns, 0);
    ASSERT_EQ(z.rows, s.rows);
    ASSERT_EQ(z.columns, s.width_modules);
    EXPECT_EQ(z.modules, s.modules);
  }
}

TEST(Pdf417, RendererErrorsAndLayout) {
  struct Case {
    std::string data;
    int rows, columns, level, module_width, row_height, rotation;
    std::int32_t code;
  };
  const std::string long_text = kvztest::Repeat("ab", 600);
  // A row height of 0 reports the module-width code; rows of 2 or 91 and columns of 31 or -1 are
  // refused, and a 40000-pixel module width fails only at allocation.
  const Case cases[] = {
      {"A", 0, 0, -1, 2, 6, 10, kBarcodeErrRotation},
      {"A", 0, 0, -1, 0, 6, 0, kBarcodeErrModuleWidth},
      {"A", 0, 0, -1, 2, 0, 0, kBarcodeErrModuleWidth},
      {"A", 2, 0, -1, 2, 6, 0, kBarcodeErrPdf417RowsColumns},
      {"A", 91, 0, -1, 2, 6, 0, kBarcodeErrPdf417RowsColumns},
      {"A", 0, 31, -1, 2, 6, 0, kBarcodeErrPdf417RowsColumns},
      {"A", 0, -1, -1, 2, 6, 0, kBarcodeErrPdf417RowsColumns},
      {"A", 0, 0, 9, 2, 6, 0, kBarcodeErrLevel},
      {"A", 0, 0, -2, 2, 6, 0, kBarcodeErrLevel},
      {"", 0, 0, -1, 2, 6, 0, kBarcodeErrLength},
      {std::string(2000, '\x90'), 0, 0, -1, 2, 6, 0, kBarcodeErrLength},
      {std::string(900, 'Z'), 0, 0, 8, 2, 6, 0, kBarcodeErrLength},  // 451 + 512 > 928
      // Derived sizes outside the symbol's limits are refused.
      {long_text, 0, 1, 5, 2, 6, 0, kBarcodeErrPdf417RowsColumns},
      {long_text, 3, 0, 5, 2, 6, 0, kBarcodeErrPdf417RowsColumns},
      {"A", 0, 0, -1, 40000, 6, 0, kBarcodeErrMemory},
  };
  for (const Case& c : cases) {
    std::int32_t err = 0;
    // The pdf417 block is filled by position: rows, columns, level, row height and a trailing 0,
    // the same order the fixed layout below uses.
    const SymbolOptions options{.module_width = c.module_width,
                                .rotation = c.rotation,
                                .pdf417 = {c.rows, c.columns, c.level, c.row_height, 0}};
    SymbolBitmapPtr bmp(EncodePdf417(Bytes(c.data), static_cast<int>(c.data.size()), options, &err));
    EXPECT_FALSE(bmp);
    EXPECT_EQ(err, c.code) << c.data.size() << " " << c.rows << " " << c.columns;
  }

  const std::string data(400, 'Q');
  Pdf417Layout settled;
  // 400 'Q's compact like the 400 'K's above, to 201 codewords, so the automatic level is again 3.
  EXPECT_EQ(CalcPdf417Layout(Bytes(data), 400, kPdfX2, &settled, nullptr), 1);
  EXPECT_EQ(settled.level, 3);
  EXPECT_GT(settled.rows * settled.columns, 0);
  SymbolSize size;
  SymbolOptions turned = kPdfX2;
  turned.rotation = 90;
  ASSERT_EQ(GetPdf417Size(&size, Bytes(data), 400, turned, nullptr), 1);
  // Turned by 90 degrees, the width is the unturned height, rows times the 6-pixel row height, and
  // the height is the unturned width, (17 * columns + 69) modules of 2 pixels.
  EXPECT_EQ(size.cx, settled.rows * 6);  // turned: height becomes width
  EXPECT_EQ(size.cy, (17 * settled.columns + 69) * 2);
  SymbolSize wide;
  SymbolOptions truncated = kPdfX2;
  truncated.pdf417.truncated = 1;
  ASSERT_EQ(GetPdf417SizeW(&wide, u"QQQQ", 999, truncated, nullptr), 1);
  EXPECT_GT(wide.cx, 0);
  // A failing run leaves the rows and columns alone.
  SymbolOptions fixed = kPdfX2;
  fixed.pdf417 = {7, 9, 2, 6, 0};
  EXPECT_EQ(CalcPdf417Layout(Bytes(""), 0, fixed, &settled, nullptr), 1);
  EXPECT_EQ(settled.rows, 7);
  EXPECT_EQ(settled.columns, 9);
}

}  // namespace
