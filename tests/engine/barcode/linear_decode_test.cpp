// Every readable linear symbology, drawn at all four rotations and with both
// mirror modes, must decode with ZXing to the input plus the check
// characters our encoder adds.
#include <gtest/gtest.h>

#include <string>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/symbol_ops.h"
#include "tests/support/barcode_decode.h"

namespace {

enum class Entry { kLinear, kCode128, kEanUpc, kItf14 };

struct DecodeCase {
  const char* name;
  Entry entry;
  int type;  // linear type, code-set type, or bearer type for ITF-14
  std::string input;
  int addon = 0;
  kvztest::DecodeOptions options{};
  std::string expected;
  std::string format;
  std::string symbology = "";
};

HSYMBOLBITMAP Draw(const DecodeCase& c, int rotation, int mirror, std::int32_t* word) {
  const int x = 2, wide = 5, height = 60;
  switch (c.entry) {
    case Entry::kLinear:
      return EncodeLinearBarcode(c.type, c.input.c_str(), x, 0, wide, height, rotation, mirror, 3, word);
    case Entry::kCode128:
      return EncodeCode128(c.type, c.input.c_str(), x, 0, height, rotation, mirror, 3, word);
    case Entry::kEanUpc:
      return EncodeEanUpc(c.type, c.input.c_str(), c.addon, x, 0, height, rotation, mirror, 3, word);
    case Entry::kItf14:
      return EncodeItf14(c.input.c_str(), x, 0, wide, height, c.type, 3, 10, rotation, mirror, 3, word);
  }
  return nullptr;
}

const kvztest::DecodeOptions kFullAscii{true, true, false};
const kvztest::DecodeOptions kAddOn{false, true, true};

const DecodeCase kCases[] = {
    {"code39", Entry::kLinear, 1, "CODE39-TEST 1.5$/+%", 0, {}, "CODE39-TEST 1.5$/+%", "Code39"},
    {"code39_lower", Entry::kLinear, 1, "abc123", 0, {}, "ABC123", "Code39"},
    {"code39_full_ascii", Entry::kLinear, 14, "Full: a@b!~/\x1b\x7f", 0, kFullAscii, "Full: a@b!~/\x1b\x7f",
     "Code39"},
    {"code93", Entry::kLinear, 5, "Code 93 & more!", 0, {}, "Code 93 & more!", "Code93"},
    {"code93_native", Entry::kLinear, 5, "TEST-93 $/+%.", 0, {}, "TEST-93 $/+%.", "Code93"},
    {"code128_auto", Entry::kLinear, 2, "Hello, World 12345678", 0, {}, "Hello, World 12345678", "Code128"},
    {"ean128_name", Entry::kLinear, 15, "ABC123456", 0, {}, "ABC123456", "Code128"},
    {"code128_tab", Entry::kCode128, 100, "abc\tdef\t\tgh", 0, {}, "abc\tdef\t\tgh", "Code128"},
    {"code128_digits", Entry::kCode128, 100, "123456", 0, {}, "123456", "Code128"},
    {"code128_one_character", Entry::kCode128, 104, "^Ba", 0, {}, "a", "Code128"},
    {"code128_caret", Entry::kCode128, 100, "a^b", 0, {}, "a^b", "Code128"},
    {"code128_set_a",
     Entry::kCode128,
     101,
     "ABC\x01"
     "DEF",
     0,
     {},
     "ABC\x01"
     "DEF",
     "Code128"},
    {"code128_set_b", Entry::kCode128, 102, "abc{|}", 0, {}, "abc{|}", "Code128"},
    {"code128_set_c", Entry::kCode128, 103, "12345678", 0, {}, "12345678", "Code128"},
    {"gs1_auto",
     Entry::kCode128,
     110,
     "^10101234567890128^110ABC123",
     0,
     {},
     "0101234567890128\x1d"
     "10ABC123",
     "Code128",
     "]C1"},
    {"gs1_set_c", Entry::kCode128, 113, "^10101234567890128", 0, {}, "0101234567890128", "Code128", "]C1"},
    {"ean13_short", Entry::kLinear, 3, "400638133393", 0, {}, "4006381333931", "EAN-13"},
    {"ean13_wrong_check", Entry::kLinear, 3, "4006381333930", 0, {}, "4006381333931", "EAN-13"},
    {"upca", Entry::kLinear, 6, "03600029145", 0, {}, "036000291452", "UPC-A"},
    {"ean8", Entry::kLinear, 7, "9638507", 0, {}, "96385074", "EAN-8"},
    {"upce", Entry::kLinear, 8, "0123456", 0, {}, "01234565", "UPC-E"},
    {"upce_first_digit", Entry::kLinear, 8, "1123456", 0, {}, "01234565", "UPC-E"},
    {"ean13_addon2", Entry::kEanUpc, 3, "59012341234512", 1, kAddOn, "5901234123457 12", "EAN-13"},
    {"ean13_addon5", Entry::kEanUpc, 3, "590123412345752495", 2, kAddOn, "5901234123457 52495", "EAN-13"},
    {"upca_addon2", Entry::kEanUpc, 6, "0360002914505", 1, kAddOn, "036000291452 05", "UPC-A"},
    {"ean8_addon5", Entry::kEanUpc, 7, "963850790210", 2, kAddOn, "96385074 90210", "EAN-8"},
    {"upce_addon2", Entry::kEanUpc, 8, "0123456599", 1, kAddOn, "01234565 99", "UPC-E"},
    {"itf_even", Entry::kLinear, 4, "12345670", 0, {}, "12345670", "ITF"},
    {"itf_odd", Entry::kLinear, 4, "1234567", 0, {}, "01234567", "ITF"},
    {"itf14_plain", Entry::kItf14, 0, "1234567890123", 0, {}, "01234567890123", "ITF"},
    {"itf14_frame", Entry::kItf14, 1, "15400141288763", 0, {}, "15400141288763", "ITF"},
    {"itf14_bars", Entry::kItf14, 2, "15400141288763", 0, {}, "15400141288763", "ITF"},
    {"codabar", Entry::kLinear, 9, "A12345B", 0, {}, "A12345B", "Codabar"},
    {"codabar_short", Entry::kLinear, 9, "A12B", 0, {}, "A12B", "Codabar"},
    {"codabar_symbols", Entry::kLinear, 9, "C$-:/.+0D", 0, {}, "C$-:/.+0D", "Codabar"},
};

class LinearDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(LinearDecodeTest, DecodesAtEveryRotationAndMirroredBack) {
  const DecodeCase& c = GetParam();
  for (int mirror : {0, 1, 2}) {
    for (int rotation : {0, 90, 180, 270}) {
      std::int32_t word = 0;
      SymbolBitmapPtr symbol(Draw(c, rotation, mirror, &word));
      ASSERT_TRUE(symbol) << "rotation " << rotation << " mirror " << mirror << " code " << std::hex << word;
      EXPECT_EQ(word, 0);
      const platform::MonoBitmap image = mirror ? kvztest::MirrorLeftRight(*symbol) : *symbol;
      const kvztest::DecodedBarcode decoded = kvztest::DecodeLinearSymbol(image, c.options);
      ASSERT_TRUE(decoded.ok) << "rotation " << rotation << " mirror " << mirror;
      EXPECT_EQ(decoded.bytes, c.expected) << "rotation " << rotation << " mirror " << mirror;
      EXPECT_EQ(decoded.format, c.format);
      if (!c.symbology.empty()) {
        EXPECT_EQ(decoded.symbology, c.symbology);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Symbologies, LinearDecodeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

}  // namespace
