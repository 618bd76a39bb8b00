// The barcode object's value normalisation, human-readable text, symbology
// classes and the encoder arguments it derives from its settings.
#include <gtest/gtest.h>

#include <functional>

#include "engine/barcode/barcode_encoder.h"
#include "engine/data/label_no.h"
#include "engine/data/variable.h"
#include "engine/objects/draw_barcode.h"
#include "tests/engine/objects/object_test_support.h"

namespace {

using platform::UString;

// One table row: a name used as the test name, a setup that sets the object's symbology options,
// the raw value, and the expected normalised value.
struct NormalizeCase {
  const char* name;
  std::function<void(CDrawBarcode&)> setup;
  const char16_t* value;
  const char16_t* normalised;
  const char16_t* readable;  // null: not checked
};

// Each case runs one setup on a fresh object and then checks the normalised value. Some traced
// cases: EAN-13 "1234567890128" loses its 13th digit, and "123" is zero-padded to 12 digits. Code
// 39 "ABC" with modulo 43 weighs A=10, B=11 and C=12; the sum is 33, which gives the character X.
// Modulo 10 on "123" weighs 3,1,3 from the right: 9+2+3=14, so the check digit is 6. DataBar "42"
// pads to 0000000000042, whose check digit is 2×3+4=10, giving 0.
const NormalizeCase kNormalizeCases[] = {
    {"ean13_plain", [](CDrawBarcode& b) { b.m_btype = 3; }, u"123456789012", u"123456789012", nullptr},
    {"ean13_check_dropped", [](CDrawBarcode& b) { b.m_btype = 3; }, u"1234567890128", u"123456789012",
     nullptr},
    {"ean13_padded", [](CDrawBarcode& b) { b.m_btype = 3; }, u"123", u"000000000123", nullptr},
    {"ean13_addon2_long", [](CDrawBarcode& b) { b.m_btype = 3, b.m_eanaddon = 1; }, u"123456789012812",
     u"12345678901212", nullptr},
    {"ean13_addon2_short", [](CDrawBarcode& b) { b.m_btype = 3, b.m_eanaddon = 1; }, u"12345",
     u"00000000012345", nullptr},
    {"ean13_letters", [](CDrawBarcode& b) { b.m_btype = 3; }, u"12345678901A", u"123456789010", nullptr},
    {"ean13_unknown_addon_sets_check", [](CDrawBarcode& b) { b.m_btype = 3, b.m_eanaddon = 7; },
     u"1234567890120", u"1234567890128", nullptr},
    {"upce_first_digit", [](CDrawBarcode& b) { b.m_btype = 8; }, u"1234567", u"0234567", nullptr},
    {"upca_padded", [](CDrawBarcode& b) { b.m_btype = 6; }, u"36000291452", u"36000291452", nullptr},
    {"code39_mod43", [](CDrawBarcode& b) { b.m_btype = 1, b.m_check = 2; }, u"ABC", u"ABCX", nullptr},
    {"code39_stchar", [](CDrawBarcode& b) { b.m_btype = 1, b.m_check = 2, b.m_stchar = 1; }, u"ABC", u"ABCX",
     u"*ABCX*"},
    {"code39_mod10_cannot_weigh", [](CDrawBarcode& b) { b.m_btype = 1, b.m_check = 1; }, u"AB", u"AB",
     nullptr},
    {"code39_mod10", [](CDrawBarcode& b) { b.m_btype = 1, b.m_check = 1; }, u"123", u"1236", nullptr},
    {"code39_weight21", [](CDrawBarcode& b) { b.m_btype = 1, b.m_check = 3; }, u"1234", u"12346", nullptr},
    {"code39_bad_char", [](CDrawBarcode& b) { b.m_btype = 1; }, u"A#B-1", u"A0B-1", nullptr},
    {"itf_odd", [](CDrawBarcode& b) { b.m_btype = 4; }, u"123", u"0123", nullptr},
    {"itf_check", [](CDrawBarcode& b) { b.m_btype = 4, b.m_check = 1; }, u"123", u"1236", nullptr},
    {"codabar_letters", [](CDrawBarcode& b) { b.m_btype = 9; }, u"123", u"A123A", u"123"},
    {"codabar_forced", [](CDrawBarcode& b) { b.m_btype = 9, b.m_codabarschar = 2, b.m_codabarechar = 4; },
     u"123", u"B123D", u"123"},
    {"codabar_shown", [](CDrawBarcode& b) { b.m_btype = 9, b.m_stchar = 1; }, u"C45D", u"C45D", u"C45D"},
    {"codabar_check", [](CDrawBarcode& b) { b.m_btype = 9, b.m_check = 1; }, u"A123B", u"A1236B", nullptr},
    {"codabar_bad_char", [](CDrawBarcode& b) { b.m_btype = 9; }, u"A1*3B", u"A103B", nullptr},
    {"itf14_check", [](CDrawBarcode& b) { b.m_btype = 23; }, u"1234567890123", u"12345678901231", nullptr},
    {"itf14_no_check", [](CDrawBarcode& b) { b.m_btype = 23, b.m_itf14check = 0; }, u"1234567890123",
     u"01234567890123", nullptr},
    {"itf14_cut", [](CDrawBarcode& b) { b.m_btype = 23; }, u"123456789012399", u"12345678901231", nullptr},
    {"databar_13", [](CDrawBarcode& b) { b.m_btype = 24; }, u"1234567890123", u"12345678901231", nullptr},
    {"databar_with_ai", [](CDrawBarcode& b) { b.m_btype = 24; }, u"011234567890123", u"0112345678901231",
     nullptr},
    {"databar_16", [](CDrawBarcode& b) { b.m_btype = 24; }, u"0112345678901239", u"0112345678901231",
     nullptr},
    {"databar_14", [](CDrawBarcode& b) { b.m_btype = 24; }, u"12345678901239", u"12345678901231", nullptr},
    {"databar_short", [](CDrawBarcode& b) { b.m_btype = 24; }, u"42", u"00000000000420", nullptr},
    {"gs1_128_set_c", [](CDrawBarcode& b) { b.m_btype = 2, b.m_c128ean = 1, b.m_c128codeset = 3; },
     u"^1011234^10", u"^1011234^100", u"01123400"},
    {"gs1_128_set_c_odd", [](CDrawBarcode& b) { b.m_btype = 2, b.m_c128ean = 1, b.m_c128codeset = 3; },
     u"12345", u"012345", nullptr},
    {"code128_set_c", [](CDrawBarcode& b) { b.m_btype = 2, b.m_c128codeset = 3; }, u"12345", u"012345",
     nullptr},
    {"code128_markers", [](CDrawBarcode& b) { b.m_btype = 2, b.m_c128codeset = 4; }, u"AB^^C^1D", u"AB^^C^1D",
     u"AB^CD"},
    {"code128_trailing_marker", [](CDrawBarcode& b) { b.m_btype = 2, b.m_c128codeset = 4; }, u"AB^", u"AB^",
     u"AB^"},
    {"code93_cut", [](CDrawBarcode& b) { b.m_btype = 5; },
     u"1234567890123456789012345678901234567890"
     u"12345678901234567890123456789012345678901234567890",
     u"12345678901234567890123456789012345678901234567890123456789012345678901234567890", nullptr},
    {"qr_keeps_all", [](CDrawBarcode& b) { b.m_btype = 11; }, u"a*b 中文", u"a*b 中文", nullptr},
    {"no_symbology", [](CDrawBarcode& b) { b.m_btype = 16; }, u"a*b", u"a*b", nullptr},
    {"empty", [](CDrawBarcode& b) { b.m_btype = 9; }, u"", u"", u""},
    {"template",
     [](CDrawBarcode& b) { b.m_btype = 3, b.m_templet = 1, b.m_templtestr = u"?-?\?\?\?\?\?-?\?\?\?\?"; },
     u"123456789012", u"123456789012", u"1-234567-89012"},
};

// Parameterised fixture; each row of kNormalizeCases becomes its own test.
class BarcodeNormalize : public ::testing::TestWithParam<NormalizeCase> {};

// The readable text is formatted from the normalised value, not from the raw input, so padding and
// check digits also show in it.
TEST_P(BarcodeNormalize, ValueAndHumanReadableText) {
  const NormalizeCase& c = GetParam();
  CDrawBarcode b;
  c.setup(b);
  const UString normalised = b.NormalizeValue(c.value);
  EXPECT_EQ(platform::ToUtf8(normalised), platform::ToUtf8(c.normalised));
  if (c.readable != nullptr) {
    EXPECT_EQ(platform::ToUtf8(b.FormatHumanReadable(normalised)), platform::ToUtf8(c.readable));
  }
}

// The case name becomes the test name, so every name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BarcodeNormalize, ::testing::ValuesIn(kNormalizeCases),
                         [](const ::testing::TestParamInfo<NormalizeCase>& info) { return info.param.name; });

// Codabar keeps at most 80 characters: the start A, then digits, then the stop B. With a check
// digit, the check takes the place before the stop instead of lengthening the value.
TEST(BarcodeNormalize, LongCodabarKeepsItsStopAndTakesTheCheckInPlace) {
  CDrawBarcode b;
  b.m_btype = 9;
  const UString digits(100, u'1');
  const UString v = b.NormalizeValue(u"A" + digits + u"B");
  ASSERT_EQ(v.size(), 80u);
  EXPECT_EQ(v.front(), u'A');
  EXPECT_EQ(v.back(), u'B');
  // Here 1 start + 77 digits + 1 check + 1 stop = 80, so the check at index 78 is computed over 77
  // ones.
  b.m_check = 1;
  const UString checked = b.NormalizeValue(u"A" + digits + u"B");
  ASSERT_EQ(checked.size(), 80u);
  EXPECT_EQ(checked[78], static_cast<char16_t>(CalcMod10CheckDigitW(UString(77, u'1').c_str())));
}

// 95 letters are cut to 79 so that the modulo 43 check character brings the total to exactly 80.
TEST(BarcodeNormalize, Code39WithCheckStaysWithinEightyCharacters) {
  CDrawBarcode b;
  b.m_btype = 1;
  b.m_check = 2;
  const UString v = b.NormalizeValue(UString(95, u'A'));
  ASSERT_EQ(v.size(), 80u);
  EXPECT_EQ(v.substr(0, 79), UString(79, u'A'));
}

// Each row is btype, DataBar form, DataBar hold and EAN add-on, followed by the expected 2-D flag
// and effective type. DataBar (24) counts as 2-D depending on form and hold. EAN-8, EAN-13 and
// UPC-E with an add-on report 99; UPC-A without one and Code 128 with an add-on value keep their
// own type.
TEST(BarcodeSymbology, TwoDimensionalKindsAndEffectiveType) {
  struct {
    int btype, rsstype, rsshold, eanaddon;
    int is2d, effective;
  } cases[] = {
      {11, 0, 0, 0, 1, 11}, {10, 0, 0, 0, 1, 10}, {20, 0, 0, 0, 1, 20}, {21, 0, 0, 0, 1, 21},
      {22, 0, 0, 0, 1, 22}, {25, 0, 0, 0, 1, 25}, {1, 0, 0, 0, 0, 1},   {24, 3, 0, 0, 0, 24},
      {24, 3, 1, 0, 1, 24}, {24, 2, 0, 0, 1, 24}, {24, 7, 1, 0, 0, 24}, {7, 0, 0, 2, 0, 99},
      {3, 0, 0, 1, 0, 99},  {6, 0, 0, 0, 0, 6},   {8, 0, 0, 5, 0, 99},  {2, 0, 0, 2, 0, 2},
  };
  for (const auto& c : cases) {
    CDrawBarcode b;
    b.m_btype = c.btype, b.m_rsstype = c.rsstype, b.m_rsshold = c.rsshold, b.m_eanaddon = c.eanaddon;
    EXPECT_EQ(b.Is2DSymbology(), c.is2d) << c.btype << "/" << c.rsstype << "/" << c.rsshold;
    EXPECT_EQ(b.GetEffectiveType(), c.effective) << c.btype << "/" << c.eanaddon;
  }
}

// These btypes have no encoder. For them EncodeSymbol gives null, and GetSymbolSize overwrites the
// 7×7 input with 0×0 instead of leaving it unchanged.
TEST(BarcodeEncode, SymbologiesWithoutAnEncoderDrawAndMeasureNothing) {
  for (int btype : {0, 14, 15, 16, 17, 18, 26, -3}) {
    CDrawBarcode b;
    b.m_btype = btype;
    SymbolBitmapPtr symbol(b.EncodeSymbol(u"12345"));
    EXPECT_FALSE(symbol) << btype;
    SymbolSize size{7, 7};
    b.GetSymbolSize(size, u"12345");
    EXPECT_EQ(size.cx, 0) << btype;
    EXPECT_EQ(size.cy, 0) << btype;
  }
}

// At 300 dpi and each of the four turns, the measured size must match the encoded bitmap,
// including at turns where width and height swap.
TEST(BarcodeEncode, SizeAgreesWithTheSymbolAtEveryTurn) {
  for (int btype : {1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 19, 20, 21, 23, 24}) {
    for (int turn = 0; turn < 4; ++turn) {
      CDrawBarcode b;
      b.m_btype = btype;
      b.m_rotation = turn;
      // Normalised first, because "123456" as given is not a valid value for kinds such as EAN-13
      // or ITF.
      const UString value = b.NormalizeValue(u"123456");
      SymbolBitmapPtr symbol(b.EncodeSymbol(value, 300));
      ASSERT_TRUE(symbol) << btype << " turn " << turn;
      SymbolSize size;
      b.GetSymbolSize(size, value, 300);
      EXPECT_EQ(size.cx, symbol->width()) << btype << " turn " << turn;
      EXPECT_EQ(size.cy, symbol->height()) << btype << " turn " << turn;
    }
  }
}

// Module width, bar height and reduction reach the encoder in dots of the
// page format, and the reduction only on driver printing.
TEST(BarcodeEncode, DotsOfThePageFormatAndReductionOnDriverPrintingOnly) {
  // The page format is set to 300 dpi so the dot counts in the comments below hold.
  kvztest::ObjectHost host;
  host.doc.m_pageFormat.m_dpix = host.doc.m_pageFormat.m_dpiy = 300;
  CDrawBarcode& b = host.Add(std::make_unique<CDrawBarcode>());
  b.m_btype = 1;
  b.m_barwidth = 1000;  // 3 dots
  b.m_high = 1000;      // 10 mm = 118 dots
  SymbolBitmapPtr plain(b.EncodeSymbol(u"A"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->height(), 118);
  // Twice the module width: every narrow and wide element doubles.
  SymbolSize size;
  // The last argument gives a module width of 2000, twice the stored 1000, and the measured width
  // doubles exactly.
  b.GetSymbolSize(size, u"A", 0, -1, -1, -1, 2000);
  EXPECT_EQ(size.cx, plain->width() * 2);

  b.m_reduction = 340;  // one dot off every bar when the driver prints
  SymbolBitmapPtr reduced(b.EncodeSymbol(u"A"));
  ASSERT_TRUE(reduced);
  // Under the page format's default settings the reduction already changes the bars.
  EXPECT_NE(*reduced, *plain);
  // Once a command language is set, the reduction is no longer applied and the symbol equals the
  // plain one.
  host.doc.m_pageFormat.m_lang = 1;  // a command language
  SymbolBitmapPtr command(b.EncodeSymbol(u"A"));
  ASSERT_TRUE(command);
  EXPECT_EQ(*command, *plain);
  // The driver-print setting brings the reduction back even while the command language is still
  // set.
  host.doc.m_pageFormat.m_set = CPageFormat::kSetDriverPrint;
  SymbolBitmapPtr driver(b.EncodeSymbol(u"A"));
  EXPECT_EQ(*driver, *reduced);
}

// These cases only require that nothing crashes. When a symbol is produced anyway, its measured
// width must still agree with it.
TEST(BarcodeEncode, AbsurdTemplateSettingsFailQuietly) {
  struct {
    int btype, barwidth, high, wide;
  } cases[] = {
      {1, INT32_MAX, 1000, 300},
      {1, 1000, INT32_MAX, 300},
      {1, 1000, 1000, INT32_MAX},
      {2, -1000, 1000, 300},
      {11, INT32_MAX, 0, 300},
      {10, 1000, 1000, INT32_MIN},
      {25, 0, 0, 0},
      {23, INT32_MIN, 5, 5},
      {24, 1000, INT32_MIN, 300},
      {20, 200000, 1000, 300},
  };
  for (const auto& c : cases) {
    CDrawBarcode b;
    b.m_btype = c.btype, b.m_barwidth = c.barwidth, b.m_high = c.high, b.m_wide = c.wide;
    // Both 2-D dimensions are pushed to the maximum in every case, on top of the row's own values.
    b.m_width2d = b.m_height2d = INT32_MAX;
    SymbolBitmapPtr symbol(b.EncodeSymbol(u"0123456789"));
    SymbolSize size;
    b.GetSymbolSize(size, u"0123456789");
    if (symbol) {
      EXPECT_EQ(size.cx, symbol->width());
    }
  }
}

// What a label's normalised value depends on, changed after it was kept.
struct KeptLabelValueCase {
  // Case name, shown through SCOPED_TRACE.
  const char* name;
  // Runs before the first value is kept; it moves the object off the default Code 39 where the
  // change needs another symbology.
  void (*setup)(CDrawBarcode&);
  // Changes one input the kept value depends on. It receives the object, the serial variable, the
  // constant variable and the label.
  void (*change)(CDrawBarcode&, CVariable& serial, CVariable& constant, CLabelNo& label);
};

// The value a barcode keeps per label follows every change it depends on:
// after each change it equals the value normalised afresh from the
// variables, and (so that the table proves something) differs from the
// value before.
TEST(BarcodeNormalize, KeptLabelValueFollowsEveryChange) {
  // Setup for cases that stay on the default Code 39.
  auto none = [](CDrawBarcode&) {};
  const KeptLabelValueCase cases[] = {
      {"label", none, [](CDrawBarcode&, CVariable&, CVariable&, CLabelNo& l) { ++l.m_record; }},
      {"a variable's data", none,
       [](CDrawBarcode&, CVariable&, CVariable& c, CLabelNo&) { c.m_data = u"6"; }},
      {"a variable's rule", none,
       [](CDrawBarcode&, CVariable& s, CVariable&, CLabelNo&) {
         // A minimum length above the serial's four digits changes what that variable yields.
         s.m_minLengthSet = true, s.m_minlength = 6;
       }},
      {"symbology", none, [](CDrawBarcode& b, CVariable&, CVariable&, CLabelNo&) { b.m_btype = 4; }},
      {"check", none, [](CDrawBarcode& b, CVariable&, CVariable&, CLabelNo&) { b.m_check = 1; }},
      {"DataBar form", [](CDrawBarcode& b) { b.m_btype = 24; },
       [](CDrawBarcode& b, CVariable&, CVariable&, CLabelNo&) { b.m_rsstype = 5; }},
      {"EAN add-on", [](CDrawBarcode& b) { b.m_btype = 3; },
       [](CDrawBarcode& b, CVariable&, CVariable&, CLabelNo&) { b.m_eanaddon = 1; }},
      {"Codabar start", [](CDrawBarcode& b) { b.m_btype = 9; },
       [](CDrawBarcode& b, CVariable&, CVariable&, CLabelNo&) { b.m_codabarschar = 2; }},
      {"Codabar stop", [](CDrawBarcode& b) { b.m_btype = 9; },
       [](CDrawBarcode& b, CVariable&, CVariable&, CLabelNo&) { b.m_codabarechar = 4; }},
      {"ITF-14 check", [](CDrawBarcode& b) { b.m_btype = 23; },
       [](CDrawBarcode& b, CVariable&, CVariable&, CLabelNo&) { b.m_itf14check = 0; }},
      {"Code 128 set", [](CDrawBarcode& b) { b.m_btype = 2; },
       [](CDrawBarcode& b, CVariable&, CVariable&, CLabelNo&) { b.m_c128codeset = 3; }},
      {"GS1-128", [](CDrawBarcode& b) { b.m_btype = 2, b.m_c128codeset = 3; },
       [](CDrawBarcode& b, CVariable&, CVariable& c, CLabelNo&) { b.m_c128ean = 1, c.m_data = u"^1"; }},
  };
  // Each case uses a new host, so no value kept by an earlier case can carry over.
  for (const KeptLabelValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    kvztest::ObjectHost host;
    CVariable& serial = host.AddVariable(CVariable::kSerial, u"1234");
    CVariable& constant = host.AddVariable(CVariable::kConstant, u"5");
    CDrawBarcode& b = host.Add(std::make_unique<CDrawBarcode>());
    b.m_btype = 1;
    b.m_variables = {&serial, &constant};
    c.setup(b);
    CLabelNo label(0, 0, 0);
    // The second call must return the value kept by the first.
    const UString before = b.LabelValueRef(&label);
    ASSERT_EQ(b.LabelValueRef(&label), before);  // kept, unchanged
    c.change(b, serial, constant, label);
    // The base-class value, normalised here, is the fresh reference; it does not go through the
    // kept copy.
    const UString expected = b.NormalizeValue(b.CDrawObj::GetLabelValue(&label));
    // Proves that the change really moved the value; otherwise the equality checks below would
    // pass trivially.
    EXPECT_NE(expected, before);
    EXPECT_EQ(b.LabelValueRef(&label), expected);
    EXPECT_EQ(b.GetLabelValue(&label), expected);
    EXPECT_EQ(b.GetHumanReadableText(&label, 0), b.FormatHumanReadable(expected));
  }
}

}  // namespace
