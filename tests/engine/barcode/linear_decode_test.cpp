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

// Symbology of the entries that take none.
constexpr Symbology kOwn = Symbology::kCode39;

struct DecodeCase {
  const char* name;
  Entry entry;
  Symbology type;  // symbology of kLinear and kEanUpc
  std::string input;
  int option = 0;  // code-set type, add-on kind, or ITF-14 bearer type
  kvztest::DecodeOptions options{};
  std::string expected;
  std::string format;
  std::string symbology = "";
};

// Two-pixel modules, wide elements of five pixels, 60 pixels high, the line
// centred below; ITF-14 bearers three modules thick, ten from the symbol.
HSYMBOLBITMAP Draw(const DecodeCase& c, int rotation, int mirror, std::int32_t* word) {
  SymbolOptions options{.module_width = 2,
                        .wide_width = 5,
                        .bar_height = 60,
                        .rotation = rotation,
                        .mirror_mode = mirror,
                        .text_mode = kTextCentred};
  switch (c.entry) {
    case Entry::kLinear:
      return EncodeLinearBarcode(c.type, c.input.c_str(), options, word);
    case Entry::kCode128:
      options.code128_set = c.option;
      return EncodeCode128(c.input.c_str(), options, word);
    case Entry::kEanUpc:
      options.ean_addon = c.option;
      return EncodeEanUpc(c.type, c.input.c_str(), options, word);
    case Entry::kItf14:
      options.itf14 = {c.option, 3, 10};
      return EncodeItf14(c.input.c_str(), options, word);
  }
  return nullptr;
}

const kvztest::DecodeOptions kFullAscii{true, true, false};
const kvztest::DecodeOptions kAddOn{false, true, true};

const DecodeCase kCases[] = {
    {"code39",
     Entry::kLinear,
     Symbology::kCode39,
     "CODE39-TEST 1.5$/+%",
     0,
     {},
     "CODE39-TEST 1.5$/+%",
     "Code39"},
    {"code39_lower", Entry::kLinear, Symbology::kCode39, "abc123", 0, {}, "ABC123", "Code39"},
    {"code39_full_ascii", Entry::kLinear, Symbology::kCode39FullAscii, "Full: a@b!~/\x1b\x7f", 0, kFullAscii,
     "Full: a@b!~/\x1b\x7f", "Code39"},
    {"code93", Entry::kLinear, Symbology::kCode93, "Code 93 & more!", 0, {}, "Code 93 & more!", "Code93"},
    {"code93_native", Entry::kLinear, Symbology::kCode93, "TEST-93 $/+%.", 0, {}, "TEST-93 $/+%.", "Code93"},
    {"code128_auto",
     Entry::kLinear,
     Symbology::kCode128,
     "Hello, World 12345678",
     0,
     {},
     "Hello, World 12345678",
     "Code128"},
    {"ean128_name", Entry::kLinear, Symbology::kEan128Auto, "ABC123456", 0, {}, "ABC123456", "Code128"},
    {"code128_tab", Entry::kCode128, kOwn, "abc\tdef\t\tgh", kCode128Auto, {}, "abc\tdef\t\tgh", "Code128"},
    {"code128_digits", Entry::kCode128, kOwn, "123456", kCode128Auto, {}, "123456", "Code128"},
    {"code128_one_character", Entry::kCode128, kOwn, "^Ba", kCode128Marked, {}, "a", "Code128"},
    {"code128_caret", Entry::kCode128, kOwn, "a^b", kCode128Auto, {}, "a^b", "Code128"},
    {"code128_set_a",
     Entry::kCode128,
     kOwn,
     "ABC\x01"
     "DEF",
     kCode128FixedA,
     {},
     "ABC\x01"
     "DEF",
     "Code128"},
    {"code128_set_b", Entry::kCode128, kOwn, "abc{|}", kCode128FixedB, {}, "abc{|}", "Code128"},
    {"code128_set_c", Entry::kCode128, kOwn, "12345678", kCode128FixedC, {}, "12345678", "Code128"},
    {"gs1_auto",
     Entry::kCode128,
     kOwn,
     "^10101234567890128^110ABC123",
     kGs1128Auto,
     {},
     "0101234567890128\x1d"
     "10ABC123",
     "Code128",
     "]C1"},
    {"gs1_set_c",
     Entry::kCode128,
     kOwn,
     "^10101234567890128",
     kGs1128FixedC,
     {},
     "0101234567890128",
     "Code128",
     "]C1"},
    {"ean13_short", Entry::kLinear, Symbology::kEan13, "400638133393", 0, {}, "4006381333931", "EAN-13"},
    {"ean13_wrong_check",
     Entry::kLinear,
     Symbology::kEan13,
     "4006381333930",
     0,
     {},
     "4006381333931",
     "EAN-13"},
    {"upca", Entry::kLinear, Symbology::kUpcA, "03600029145", 0, {}, "036000291452", "UPC-A"},
    {"ean8", Entry::kLinear, Symbology::kEan8, "9638507", 0, {}, "96385074", "EAN-8"},
    {"upce", Entry::kLinear, Symbology::kUpcE, "0123456", 0, {}, "01234565", "UPC-E"},
    {"upce_first_digit", Entry::kLinear, Symbology::kUpcE, "1123456", 0, {}, "01234565", "UPC-E"},
    {"ean13_addon2", Entry::kEanUpc, Symbology::kEan13, "59012341234512", kAddOnTwoDigits, kAddOn,
     "5901234123457 12", "EAN-13"},
    {"ean13_addon5", Entry::kEanUpc, Symbology::kEan13, "590123412345752495", kAddOnFiveDigits, kAddOn,
     "5901234123457 52495", "EAN-13"},
    {"upca_addon2", Entry::kEanUpc, Symbology::kUpcA, "0360002914505", kAddOnTwoDigits, kAddOn,
     "036000291452 05", "UPC-A"},
    {"ean8_addon5", Entry::kEanUpc, Symbology::kEan8, "963850790210", kAddOnFiveDigits, kAddOn,
     "96385074 90210", "EAN-8"},
    {"upce_addon2", Entry::kEanUpc, Symbology::kUpcE, "0123456599", kAddOnTwoDigits, kAddOn, "01234565 99",
     "UPC-E"},
    {"itf_even", Entry::kLinear, Symbology::kInterleaved25, "12345670", 0, {}, "12345670", "ITF"},
    {"itf_odd", Entry::kLinear, Symbology::kInterleaved25, "1234567", 0, {}, "01234567", "ITF"},
    {"itf14_plain", Entry::kItf14, kOwn, "1234567890123", kBearerNone, {}, "01234567890123", "ITF"},
    {"itf14_frame", Entry::kItf14, kOwn, "15400141288763", kBearerFrame, {}, "15400141288763", "ITF"},
    {"itf14_bars", Entry::kItf14, kOwn, "15400141288763", kBearerBarsSpaced, {}, "15400141288763", "ITF"},
    {"codabar", Entry::kLinear, Symbology::kCodabar, "A12345B", 0, {}, "A12345B", "Codabar"},
    {"codabar_short", Entry::kLinear, Symbology::kCodabar, "A12B", 0, {}, "A12B", "Codabar"},
    {"codabar_symbols", Entry::kLinear, Symbology::kCodabar, "C$-:/.+0D", 0, {}, "C$-:/.+0D", "Codabar"},
};

class LinearDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(LinearDecodeTest, DecodesAtEveryRotationAndMirroredBack) {
  const DecodeCase& c = GetParam();
  for (int mirror : {kMirrorNone, kMirrorLeftRight, kMirrorTopBottom}) {
    for (int rotation : {0, 90, 180, 270}) {
      std::int32_t word = 0;
      SymbolBitmapPtr symbol(Draw(c, rotation, mirror, &word));
      ASSERT_TRUE(symbol) << "rotation " << rotation << " mirror " << mirror << " code " << std::hex << word;
      EXPECT_EQ(word, kBarcodeOk);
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
