// Module rows of our symbols against zint's for the same input, drawn at one
// pixel per module. This is the only outside check for the symbologies ZXing
// does not read (Code 2 of 5, Matrix 2 of 5, China Post), and a second one
// for the rest. Where our form legitimately differs from zint's (Matrix 2 of
// 5's start and stop, EAN quiet zones), only the common part is compared.
#include <gtest/gtest.h>
#include <zint.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/barcode/barcode_encoder.h"
#include "tests/engine/barcode/barcode_test_util.h"

namespace {

struct ZintDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// zint's first module row as '1' (bar) and '0' (space).
std::string ZintRow(int symbology, const std::string& data) {
  std::unique_ptr<zint_symbol, ZintDeleter> s(ZBarcode_Create());
  s->symbology = symbology;
  if (ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size())) >= ZINT_ERROR)
    return "zint error: " + std::string(s->errtxt);
  std::string row;
  for (int x = 0; x < s->width; ++x) row += ((s->encoded_data[0][x >> 3] >> (x & 7)) & 1) ? '1' : '0';
  return row;
}

struct ZintCase {
  const char* name;
  int zint_symbology;
  std::string zint_input;
  Symbology type;  // our symbology
  std::string input;
  int wide;       // our wide width at a module of 1 (zint's ratio)
  int skip_ours;  // modules of our row not compared at the left and right
  int skip_zint;  // the same for zint's row
};

const ZintCase kCases[] = {
    {"code25", BARCODE_C25IND, "0123456789", Symbology::kCode25, "0123456789", 3, 0, 0},
    {"china_post", BARCODE_C25LOGIC, "9876543210", Symbology::kChinaPost, "9876543210", 3, 0, 0},
    {"interleaved", BARCODE_C25INTER, "00123456", Symbology::kInterleaved25, "00123456", 3, 0, 0},
    {"interleaved_odd", BARCODE_C25INTER, "0123", Symbology::kInterleaved25, "123", 3, 0, 0},
    // zint draws Matrix 2 of 5's start and stop bar four modules wide.
    {"matrix25", BARCODE_C25STANDARD, "13579024", Symbology::kMatrix25, "13579024", 3, 10, 11},
    {"code39", BARCODE_CODE39, "CODE-39 $/+%.", Symbology::kCode39, "CODE-39 $/+%.", 2, 0, 0},
    {"code39_full_ascii", BARCODE_EXCODE39, "ab\x01:@~", Symbology::kCode39FullAscii, "ab\x01:@~", 2, 0, 0},
    {"codabar", BARCODE_CODABAR, "A0123456789-$:/.+D", Symbology::kCodabar, "A0123456789-$:/.+D", 2, 0, 0},
    // The shortest Codabar: start, one data character, stop (too short for
    // ZXing's reader, which wants two data characters).
    {"codabar_shortest", BARCODE_CODABAR, "A1B", Symbology::kCodabar, "A1B", 2, 0, 0},
    {"code93", BARCODE_CODE93, "CODE 93 full ascii &~", Symbology::kCode93, "CODE 93 full ascii &~", 0, 0, 0},
    {"code128_text", BARCODE_CODE128, "Code 128", Symbology::kCode128, "Code 128", 0, 0, 0},
    {"code128_digits", BARCODE_CODE128, "12345678", Symbology::kCode128, "12345678", 0, 0, 0},
    {"ean13", BARCODE_EANX, "400638133393", Symbology::kEan13, "4006381333931", 0, 9, 0},
    {"upca", BARCODE_UPCA, "03600029145", Symbology::kUpcA, "036000291452", 0, 9, 0},
    {"ean8", BARCODE_EANX, "9638507", Symbology::kEan8, "96385074", 0, 7, 0},
    {"upce", BARCODE_UPCE, "0123456", Symbology::kUpcE, "01234565", 0, 9, 0},
};

class LinearZintTest : public ::testing::TestWithParam<ZintCase> {};

TEST_P(LinearZintTest, ModuleRowsEqualZints) {
  const ZintCase& c = GetParam();
  // One-pixel modules, one pixel high: a pixel row is a module row.
  const SymbolOptions options{.module_width = 1, .wide_width = c.wide, .bar_height = 1};
  SymbolBitmapPtr ours(EncodeLinearBarcode(c.type, c.input.c_str(), options, nullptr));
  ASSERT_TRUE(ours);
  std::string our_row = barcode_test::RowString(*ours, 0);
  std::string zint_row = ZintRow(c.zint_symbology, c.zint_input);
  // Our EAN symbols end in a light quiet zone; zint's rows end at the last bar.
  if (c.type == Symbology::kEan13 || c.type == Symbology::kUpcA || c.type == Symbology::kEan8 ||
      c.type == Symbology::kUpcE) {
    our_row = our_row.substr(c.skip_ours);
    our_row.erase(our_row.find_last_of('1') + 1);
  } else if (c.skip_ours) {
    our_row = our_row.substr(c.skip_ours, our_row.size() - 2 * c.skip_ours + 1);
    zint_row = zint_row.substr(c.skip_zint, zint_row.size() - 2 * c.skip_zint + 1);
  }
  // zint ends Codabar with an inter-character space after the stop letter;
  // both rows are compared up to their last bar.
  zint_row.erase(zint_row.find_last_of('1') + 1);
  EXPECT_EQ(our_row, zint_row);
}

INSTANTIATE_TEST_SUITE_P(Symbologies, LinearZintTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ZintCase>& info) { return info.param.name; });

// Main symbol and add-on side by side. zint leaves a 7-module gap where our
// join keeps the main symbol's whole right quiet zone (9 modules), so the
// two parts are compared separately and the gap checked on its own.
TEST(LinearZintJoinTest, AddOnsSitWhereZintPutsThem) {
  struct Join {
    Symbology type;
    int kind;
    std::string ours, zint;
    int zint_symbology;
  } joins[] = {
      {Symbology::kEan13, kAddOnTwoDigits, "590123412345712", "5901234123457+12", BARCODE_EANX},
      {Symbology::kEan13, kAddOnFiveDigits, "590123412345752495", "5901234123457+52495", BARCODE_EANX},
      {Symbology::kUpcA, kAddOnFiveDigits, "03600029145290210", "03600029145+90210", BARCODE_UPCA},
  };
  for (const Join& j : joins) {
    const SymbolOptions options{.module_width = 1, .wide_width = 0, .bar_height = 1, .ean_addon = j.kind};
    SymbolBitmapPtr ours(EncodeEanUpc(j.type, j.ours.c_str(), options, nullptr));
    ASSERT_TRUE(ours) << j.ours;
    const std::string row = barcode_test::RowString(*ours, 0);
    const std::string zint = ZintRow(j.zint_symbology, j.zint);
    const std::size_t addon = j.kind == kAddOnTwoDigits ? 20 : 47;
    ASSERT_EQ(row.size(), 113 + addon);
    EXPECT_EQ(row.substr(9, 95), zint.substr(0, 95)) << j.ours;
    EXPECT_EQ(row.substr(104, 9), std::string(9, '0'));
    EXPECT_EQ(row.substr(113), zint.substr(zint.size() - addon)) << j.ours;
  }
}

}  // namespace
