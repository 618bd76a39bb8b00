// Input that would give a symbol no reader takes back is refused by every
// encoder entry with an error word: no data, too little or too much of it,
// characters outside the symbology's set, a missing start or stop letter.
// No entry hands out a null symbol with a cleared word.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/code128.h"

namespace {

enum class Entry { kLinear, kCode128, kEanUpc, kItf14, kDataBar, kPdf417, kQrCode, kDataMatrix, kMaxiCode };

struct RefusedCase {
  const char* name;
  Entry entry;
  int type;          // linear type (kLinear, kEanUpc) or code-set type (kCode128)
  int addon;         // add-on kind of kEanUpc
  const char* data;  // null for no text at all
  std::int32_t word;
};

const std::string kOverLong(101, '1');

const RefusedCase kRefused[] = {
    {"codabar_start_alone", Entry::kLinear, kLinearCodabar, 0, "A", kBarcodeErrLength},
    {"codabar_lower_start_alone", Entry::kLinear, kLinearCodabar, 0, "a", kBarcodeErrLength},
    {"codabar_start_and_stop_only", Entry::kLinear, kLinearCodabar, 0, "AB", kBarcodeErrLength},
    {"codabar_no_stop", Entry::kLinear, kLinearCodabar, 0, "A12", kBarcodeErrCharacter},
    {"codabar_no_start", Entry::kLinear, kLinearCodabar, 0, "12B", kBarcodeErrCharacter},
    {"codabar_letter_inside", Entry::kLinear, kLinearCodabar, 0, "A1C2B", kBarcodeErrCharacter},
    {"itf14_no_text", Entry::kItf14, 0, 0, nullptr, kBarcodeErrLength},
    {"itf14_one_digit", Entry::kItf14, 0, 0, "1", kBarcodeErrLength},
    {"itf14_two_digits", Entry::kItf14, 0, 0, "12", kBarcodeErrLength},
    {"itf14_twelve_digits", Entry::kItf14, 0, 0, "154001412887", kBarcodeErrLength},
    {"itf14_fifteen_digits", Entry::kItf14, 0, 0, "154001412887631", kBarcodeErrLength},
    {"itf14_sixteen_digits", Entry::kItf14, 0, 0, "1540014128876312", kBarcodeErrLength},
    {"itf14_over_long", Entry::kItf14, 0, 0, kOverLong.c_str(), kBarcodeErrLength},
    {"itf14_letter", Entry::kItf14, 0, 0, "1540014128876A", kBarcodeErrCharacter},
    {"code128_no_text", Entry::kCode128, kCode128Auto, 0, nullptr, kBarcodeErrLength},
    {"code128_start_alone", Entry::kCode128, kCode128Marked, 0, "^A", kBarcodeErrLength},
    {"code128_function_characters_only", Entry::kCode128, kCode128Marked, 0, "^B^1^2", kBarcodeErrLength},
    {"code128_set_changes_only", Entry::kCode128, kCode128Marked, 0, "^C^A^Z", kBarcodeErrLength},
    {"code128_linear_start_alone", Entry::kLinear, kLinearCode128Marked, 0, "^B", kBarcodeErrLength},
    {"code128_over_long", Entry::kCode128, kCode128FixedC, 0, kOverLong.c_str(), kBarcodeErrLength},
    {"ean13_over_long", Entry::kLinear, kLinearEan13, 0, "40063813339311", kBarcodeErrLength},
    {"ean13_letter", Entry::kLinear, kLinearEan13, 0, "400638133393A", kBarcodeErrCharacter},
    {"ean13_addon2_over_long", Entry::kEanUpc, kLinearEan13, 1, "4006381333931123", kBarcodeErrLength},
    {"ean13_addon5_short", Entry::kEanUpc, kLinearEan13, 2, "4006381333931234", kBarcodeErrLength},
    {"ean8_addon5_over_long", Entry::kEanUpc, kLinearEan8, 2, kOverLong.c_str(), kBarcodeErrLength},
    {"ean13_addon_no_text", Entry::kEanUpc, kLinearEan13, 1, nullptr, kBarcodeErrLength},
    {"ean13_addon_kind_unknown", Entry::kEanUpc, kLinearEan13, 3, "400638133393112", kBarcodeErrUnsupported},
    {"code39_addon", Entry::kEanUpc, kLinearCode39, 1, "ABCDEFGHIJKLMN", kBarcodeErrUnsupported},
    {"code39_empty", Entry::kLinear, kLinearCode39, 0, "", kBarcodeErrLength},
    {"code39_star_inside", Entry::kLinear, kLinearCode39, 0, "AB*C", kBarcodeErrCharacter},
    {"code39_over_long", Entry::kLinear, kLinearCode39, 0, kOverLong.c_str(), kBarcodeErrLength},
    {"code93_high_byte", Entry::kLinear, kLinearCode93, 0, "AB\x80", kBarcodeErrCharacter},
    {"interleaved_letter", Entry::kLinear, kLinearInterleaved25, 0, "12A4", kBarcodeErrCharacter},
    {"databar_empty", Entry::kDataBar, 0, 0, "", kBarcodeErrLength},
    {"databar_short", Entry::kDataBar, 0, 0, "123", kBarcodeErrLength},
    {"pdf417_empty", Entry::kPdf417, 0, 0, "", kBarcodeErrLength},
    {"qr_no_data", Entry::kQrCode, 0, 0, nullptr, kBarcodeErrLength},
    {"data_matrix_empty", Entry::kDataMatrix, 0, 0, "", kBarcodeErrLength},
    {"maxicode_empty", Entry::kMaxiCode, 0, 0, "", kBarcodeErrLength},
};

// Draws a case with two-pixel modules, upright.
HSYMBOLBITMAP Draw(const RefusedCase& c, std::int32_t* word) {
  const int x = 2, wide = 5, height = 60;
  const auto* bytes = reinterpret_cast<const unsigned char*>(c.data);
  const int length = c.data != nullptr ? static_cast<int>(std::strlen(c.data)) : 0;
  switch (c.entry) {
    case Entry::kLinear:
      return EncodeLinearBarcode(c.type, c.data, x, 0, wide, height, 0, 0, 3, word);
    case Entry::kCode128:
      return EncodeCode128(c.type, c.data, x, 0, height, 0, 0, 3, word);
    case Entry::kEanUpc:
      return EncodeEanUpc(c.type, c.data, c.addon, x, 0, height, 0, 0, 3, word);
    case Entry::kItf14:
      return EncodeItf14(c.data, x, 0, wide, height, 1, 3, 10, 0, 0, 3, word);
    case Entry::kDataBar:
      return EncodeDataBar(c.data, x, 0, height, 0, 0, 0, 3, word);
    case Entry::kPdf417:
      return EncodePdf417(bytes, length, 0, 0, -1, 0, 0, x, 3 * x, 0, 0, word);
    case Entry::kQrCode:
      return EncodeQrCode(bytes, length, 1, x, 0, 0, 0, word);
    case Entry::kDataMatrix:
      return EncodeDataMatrix(bytes, length, 0, x, 0, 0, 0, word);
    case Entry::kMaxiCode:
      return EncodeMaxiCode(c.data, length, 0, x, 0, 0, 0, word);
  }
  return nullptr;
}

class RefusedInputTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedInputTest, NoSymbolAndTheReasonInTheErrorWord) {
  const RefusedCase& c = GetParam();
  std::int32_t word = 0;
  SymbolBitmapPtr symbol(Draw(c, &word));
  EXPECT_EQ(symbol, nullptr);
  EXPECT_EQ(word, c.word) << std::hex << word;
}

INSTANTIATE_TEST_SUITE_P(Encoders, RefusedInputTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
