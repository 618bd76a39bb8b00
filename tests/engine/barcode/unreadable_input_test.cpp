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

// Selects which encoder function Draw calls for a case; kLinear and kEanUpc also pass the case's
// symbology, and kCode128 and kEanUpc copy the case's option into the symbol options first.
enum class Entry { kLinear, kCode128, kEanUpc, kItf14, kDataBar, kPdf417, kQrCode, kDataMatrix, kMaxiCode };

// One refused input: the name, the entry to call with its arguments, and the exact error word that
// entry must write while returning no symbol.
struct RefusedCase {
  const char* name;
  Entry entry;
  Symbology type;    // symbology of kLinear and kEanUpc
  int option;        // add-on kind of kEanUpc, code-set type of kCode128
  const char* data;  // null for no text at all
  // Compared exactly with what the entry writes, so a case fails if the entry gives a different
  // reason for the same input, such as a character error where a length error is expected.
  std::int32_t word;
};

// Symbology of the entries that take none.
constexpr Symbology kOwn = Symbology::kCode39;

// 101 digits, used as over-long text for ITF-14, Code 128 fixed to set C, Code 39 and EAN-8 with a
// five-digit add-on; every character is a digit, so only the length can be refused.
const std::string kOverLong(101, '1');

// Each name becomes the test's name suffix, so names must be unique and use only letters, digits
// and underscores. The ITF-14 length cases skip 13 and 14 digits, and the 14-character text with a
// letter must fail on the character instead. Add-on kind 3 and an add-on on Code 39 must be
// refused as unsupported rather than as a length or character fault.
const RefusedCase kRefused[] = {
    {"codabar_start_alone", Entry::kLinear, Symbology::kCodabar, 0, "A", kBarcodeErrLength},
    {"codabar_lower_start_alone", Entry::kLinear, Symbology::kCodabar, 0, "a", kBarcodeErrLength},
    {"codabar_start_and_stop_only", Entry::kLinear, Symbology::kCodabar, 0, "AB", kBarcodeErrLength},
    {"codabar_no_stop", Entry::kLinear, Symbology::kCodabar, 0, "A12", kBarcodeErrCharacter},
    {"codabar_no_start", Entry::kLinear, Symbology::kCodabar, 0, "12B", kBarcodeErrCharacter},
    {"codabar_letter_inside", Entry::kLinear, Symbology::kCodabar, 0, "A1C2B", kBarcodeErrCharacter},
    {"itf14_no_text", Entry::kItf14, kOwn, 0, nullptr, kBarcodeErrLength},
    {"itf14_one_digit", Entry::kItf14, kOwn, 0, "1", kBarcodeErrLength},
    {"itf14_two_digits", Entry::kItf14, kOwn, 0, "12", kBarcodeErrLength},
    {"itf14_twelve_digits", Entry::kItf14, kOwn, 0, "154001412887", kBarcodeErrLength},
    {"itf14_fifteen_digits", Entry::kItf14, kOwn, 0, "154001412887631", kBarcodeErrLength},
    {"itf14_sixteen_digits", Entry::kItf14, kOwn, 0, "1540014128876312", kBarcodeErrLength},
    {"itf14_over_long", Entry::kItf14, kOwn, 0, kOverLong.c_str(), kBarcodeErrLength},
    {"itf14_letter", Entry::kItf14, kOwn, 0, "1540014128876A", kBarcodeErrCharacter},
    {"code128_no_text", Entry::kCode128, kOwn, kCode128Auto, nullptr, kBarcodeErrLength},
    {"code128_start_alone", Entry::kCode128, kOwn, kCode128Marked, "^A", kBarcodeErrLength},
    {"code128_function_characters_only", Entry::kCode128, kOwn, kCode128Marked, "^B^1^2", kBarcodeErrLength},
    {"code128_set_changes_only", Entry::kCode128, kOwn, kCode128Marked, "^C^A^Z", kBarcodeErrLength},
    {"code128_linear_start_alone", Entry::kLinear, Symbology::kCode128Marked, 0, "^B", kBarcodeErrLength},
    {"code128_over_long", Entry::kCode128, kOwn, kCode128FixedC, kOverLong.c_str(), kBarcodeErrLength},
    {"ean13_over_long", Entry::kLinear, Symbology::kEan13, 0, "40063813339311", kBarcodeErrLength},
    {"ean13_letter", Entry::kLinear, Symbology::kEan13, 0, "400638133393A", kBarcodeErrCharacter},
    {"ean13_addon2_over_long", Entry::kEanUpc, Symbology::kEan13, kAddOnTwoDigits, "4006381333931123",
     kBarcodeErrLength},
    {"ean13_addon5_short", Entry::kEanUpc, Symbology::kEan13, kAddOnFiveDigits, "4006381333931234",
     kBarcodeErrLength},
    {"ean8_addon5_over_long", Entry::kEanUpc, Symbology::kEan8, kAddOnFiveDigits, kOverLong.c_str(),
     kBarcodeErrLength},
    {"ean13_addon_no_text", Entry::kEanUpc, Symbology::kEan13, kAddOnTwoDigits, nullptr, kBarcodeErrLength},
    {"ean13_addon_kind_unknown", Entry::kEanUpc, Symbology::kEan13, 3, "400638133393112",
     kBarcodeErrUnsupported},
    {"code39_addon", Entry::kEanUpc, Symbology::kCode39, kAddOnTwoDigits, "ABCDEFGHIJKLMN",
     kBarcodeErrUnsupported},
    {"code39_empty", Entry::kLinear, Symbology::kCode39, 0, "", kBarcodeErrLength},
    {"code39_star_inside", Entry::kLinear, Symbology::kCode39, 0, "AB*C", kBarcodeErrCharacter},
    {"code39_over_long", Entry::kLinear, Symbology::kCode39, 0, kOverLong.c_str(), kBarcodeErrLength},
    {"code93_high_byte", Entry::kLinear, Symbology::kCode93, 0, "AB\x80", kBarcodeErrCharacter},
    {"interleaved_letter", Entry::kLinear, Symbology::kInterleaved25, 0, "12A4", kBarcodeErrCharacter},
    {"databar_empty", Entry::kDataBar, kOwn, 0, "", kBarcodeErrLength},
    {"databar_short", Entry::kDataBar, kOwn, 0, "123", kBarcodeErrLength},
    {"pdf417_empty", Entry::kPdf417, kOwn, 0, "", kBarcodeErrLength},
    {"qr_no_data", Entry::kQrCode, kOwn, 0, nullptr, kBarcodeErrLength},
    {"data_matrix_empty", Entry::kDataMatrix, kOwn, 0, "", kBarcodeErrLength},
    {"maxicode_empty", Entry::kMaxiCode, kOwn, 0, "", kBarcodeErrLength},
};

// Two-pixel modules, upright, the line centred below: a framed ITF-14, a
// PDF417 of automatic layout with rows of three modules, a QR Code at
// level M.
constexpr SymbolOptions kX2{.module_width = 2,
                            .wide_width = 5,
                            .bar_height = 60,
                            .text_mode = kTextCentred,
                            .itf14 = {kBearerFrame, 3, 10},
                            .pdf417 = {.row_height = 6},
                            .qr_level = kQrLevelM};

// Draws a case with kX2.
HSYMBOLBITMAP Draw(const RefusedCase& c, std::int32_t* word) {
  // Null data gives a null byte pointer and a zero length, so the byte-taking entries see
  // (nullptr, 0) while the text entries get the null pointer itself.
  const auto* bytes = reinterpret_cast<const unsigned char*>(c.data);
  const int length = c.data != nullptr ? static_cast<int>(std::strlen(c.data)) : 0;
  // A copy, so setting code128_set or ean_addon for one case never changes kX2, which every case
  // shares.
  SymbolOptions options = kX2;
  switch (c.entry) {
    case Entry::kLinear:
      return EncodeLinearBarcode(c.type, c.data, options, word);
    case Entry::kCode128:
      options.code128_set = c.option;
      return EncodeCode128(c.data, options, word);
    case Entry::kEanUpc:
      options.ean_addon = c.option;
      return EncodeEanUpc(c.type, c.data, options, word);
    case Entry::kItf14:
      return EncodeItf14(c.data, options, word);
    case Entry::kDataBar:
      return EncodeDataBar(c.data, options, word);
    case Entry::kPdf417:
      return EncodePdf417(bytes, length, options, word);
    case Entry::kQrCode:
      return EncodeQrCode(bytes, length, options, word);
    case Entry::kDataMatrix:
      return EncodeDataMatrix(bytes, length, options, word);
    case Entry::kMaxiCode:
      // MaxiCode takes the text pointer, as the linear entries do, but also the counted length, as
      // the two-dimensional ones do.
      return EncodeMaxiCode(c.data, length, options, word);
  }
  // Reached only for a value outside the enum; it returns no symbol without writing the word, so
  // the word check would then fail.
  return nullptr;
}

class RefusedInputTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedInputTest, NoSymbolAndTheReasonInTheErrorWord) {
  const RefusedCase& c = GetParam();
  // Starts at zero so an entry that refuses without writing the word shows 0 instead of a leftover
  // value.
  std::int32_t word = 0;
  SymbolBitmapPtr symbol(Draw(c, &word));
  EXPECT_EQ(symbol, nullptr);
  // On a mismatch the actual word is printed in hexadecimal.
  EXPECT_EQ(word, c.word) << std::hex << word;
}

// The lambda turns each case's name into the test name, e.g.
// Encoders/RefusedInputTest.NoSymbolAndTheReasonInTheErrorWord/itf14_letter.
INSTANTIATE_TEST_SUITE_P(Encoders, RefusedInputTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
