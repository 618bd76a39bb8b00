// EAN/UPC check-digit correction, the add-on join in every rotation and
// mirror mode, and ITF-14's bearers.
#include <gtest/gtest.h>

#include <string>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/symbol_ops.h"
#include "tests/engine/barcode/barcode_test_util.h"

namespace {

using barcode_test::DarkInColumn;
using barcode_test::DarkPixels;
using barcode_test::RecordingBox;

// Two-pixel modules, 60 pixels high, the digits under the bars.
constexpr SymbolOptions kEanX2{
    .module_width = 2, .wide_width = 0, .bar_height = 60, .text_mode = kTextCentred};

TEST(EanUpcTest, CheckDigitWarnings) {
  struct Case {
    Symbology type;
    const char* text;
    const char* caption;
    std::vector<std::string> warnings;
  } cases[] = {
      {Symbology::kEan13, "400638133393", "Quorvel.dll__EAN 13", {"校验字符不正确，自动更正！"}},
      {Symbology::kEan13, "000000000000", "", {}},  // placeholder 0 is already right
      {Symbology::kEan13, "4006381333931", "", {}},
      {Symbology::kEan13, "4006381333935", "Quorvel.dll__EAN 13", {"校验字符不正确，自动更正！"}},
      {Symbology::kUpcA, "036000291453", "Quorvel.dll__UPC A", {"校验字符不正确，自动更正！"}},
      {Symbology::kEan8, "9638507", "Quorvel.dll__EAN 8", {"校验字符不正确，自动更正！"}},
      {Symbology::kUpcE, "11234565", "Quorvel.dll__UPC E", {"UPCE第一个字符必须为“0”，自动更正！"}},
      {Symbology::kUpcE,
       "11234560",
       "Quorvel.dll__UPC E",
       {"UPCE第一个字符必须为“0”，自动更正！", "校验字符不正确，自动更正！"}},
  };
  for (const Case& c : cases) {
    RecordingBox box;
    std::int32_t word = kBarcodeShowWarnings;
    SymbolBitmapPtr s(EncodeLinearBarcode(c.type, c.text, kEanX2, &word));
    ASSERT_TRUE(s) << c.text;
    EXPECT_EQ(word, kBarcodeOk);
    ASSERT_EQ(box.boxes.size(), c.warnings.size()) << c.text;
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
      EXPECT_EQ(box.boxes[i].text, c.warnings[i]) << c.text;
      EXPECT_EQ(box.boxes[i].caption, c.caption) << c.text;
      EXPECT_EQ(box.boxes[i].icon, BarcodeMessageIcon::kWarning);
    }
  }
  // Without bit 1 nothing is shown, and the symbol is the corrected one.
  RecordingBox box;
  std::int32_t word = kBarcodeShowErrors;
  SymbolBitmapPtr fixed(EncodeLinearBarcode(Symbology::kEan13, "4006381333935", kEanX2, &word));
  SymbolBitmapPtr right(EncodeLinearBarcode(Symbology::kEan13, "4006381333931", kEanX2, nullptr));
  EXPECT_TRUE(box.boxes.empty());
  EXPECT_EQ(*fixed, *right);
}

// kEanX2 with an add-on, and no line unless asked.
SymbolOptions AddOn(int kind, int text_mode = kTextNone, int rotation = 0, int mirror_mode = kMirrorNone) {
  SymbolOptions options = barcode_test::Drawn(kEanX2, text_mode, rotation, mirror_mode);
  options.ean_addon = kind;
  return options;
}

TEST(EanUpcTest, AddOnJoinLayout) {
  // EAN-13 with a two-digit add-on, 15 characters, X 2: 266 pixels, the
  // add-on starting at x 226.
  SymbolBitmapPtr joined(EncodeEanUpc(Symbology::kEan13, "400638133393112", AddOn(kAddOnTwoDigits), nullptr));
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->width(), 266);
  EXPECT_EQ(DarkInColumn(*joined, 226, 0, 60), 60);
  for (int x = 208; x < 226; ++x) EXPECT_EQ(DarkInColumn(*joined, x, 0, 60), 0) << x;
  // At rotation 90 the add-on occupies the top 40 rows.
  SymbolBitmapPtr turned(
      EncodeEanUpc(Symbology::kEan13, "400638133393112", AddOn(kAddOnTwoDigits, kTextNone, 90), nullptr));
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->height(), 266);
  EXPECT_GT(DarkPixels(*turned, 0, 40), 0);
  EXPECT_EQ(DarkPixels(*turned, 40, 58), 0);
  SymbolSize size;
  ASSERT_EQ(GetEanUpcBarcodeSize(&size, Symbology::kEan8, "9638507412345",
                                 AddOn(kAddOnFiveDigits, kTextCentred, 270), nullptr),
            1);
  EXPECT_EQ(size.cx, 60);
  EXPECT_EQ(size.cy, 2 * (81 + 47));
  SymbolOptions x1 = AddOn(kAddOnTwoDigits, kTextCentred);
  x1.module_width = 1;
  ASSERT_EQ(GetEanUpcBarcodeSizeW(&size, Symbology::kUpcE, u"0123456512", x1, nullptr), 1);
  EXPECT_EQ(size.cx, 67 + 20);
}

TEST(EanUpcTest, MirroredAddOnLandsOnTheMirroredSide) {
  const char* text = "590123412345752495";
  auto draw = [&](int text_mode, int rotation, int mirror) {
    SymbolOptions options = AddOn(kAddOnFiveDigits, text_mode, rotation, mirror);
    options.bar_height = 70;
    return SymbolBitmapPtr(EncodeEanUpc(Symbology::kEan13, text, options, nullptr));
  };
  SymbolBitmapPtr upright = draw(kTextCentred, 0, kMirrorNone);
  ASSERT_TRUE(upright);
  for (int mirror : {kMirrorNone, kMirrorLeftRight, kMirrorTopBottom}) {
    for (int rotation : {0, 90, 180, 270}) {
      SymbolBitmapPtr drawn = draw(kTextCentred, rotation, mirror);
      ASSERT_TRUE(drawn);
      SymbolBitmapPtr expected(mirror || rotation ? RotateMirrorBitmap(*upright, rotation, mirror)
                                                  : CreateSymbolBitmap(platform::MonoBitmap(*upright)));
      EXPECT_EQ(*drawn, *expected) << mirror << "/" << rotation;
    }
  }
  // Mirrored left to right, the add-on stands at the left edge.
  SymbolBitmapPtr mirrored = draw(kTextNone, 0, kMirrorLeftRight);
  EXPECT_EQ(DarkInColumn(*mirrored, 0, 0, 70), 70);
}

TEST(EanUpcTest, AddOnLengthAndPartFailures) {
  RecordingBox box;
  std::int32_t word = kBarcodeShowErrors;
  // A text that does not split into the main number and the add-on, and a
  // type that takes no add-on.
  EXPECT_EQ(EncodeEanUpc(Symbology::kEan8, "96385071234", AddOn(kAddOnFiveDigits, kTextCentred), &word),
            nullptr);
  EXPECT_EQ(word, kBarcodeErrLength);
  word = kBarcodeShowErrors;
  EXPECT_EQ(EncodeEanUpc(Symbology::kCode39, "ABCDEFGHIJKLMN", AddOn(kAddOnTwoDigits, kTextCentred), &word),
            nullptr);
  EXPECT_EQ(word, kBarcodeErrUnsupported);
  ASSERT_EQ(box.boxes.size(), 2u);
  EXPECT_EQ(box.boxes[0].caption, "Quorvel.dll__EAN 8");
  EXPECT_EQ(box.boxes[1].caption, "Quorvel.dll");
  box.boxes.clear();
  // A part that fails reports its own code and caption.
  word = kBarcodeShowErrors;
  EXPECT_EQ(EncodeEanUpc(Symbology::kEan13, "40063813339312A", AddOn(kAddOnTwoDigits, kTextCentred), &word),
            nullptr);
  EXPECT_EQ(word, kBarcodeErrCharacter);
  ASSERT_EQ(box.boxes.size(), 1u);
  EXPECT_EQ(box.boxes[0].caption, "Quorvel.dllADDON2");
  word = 0;
  EXPECT_EQ(
      EncodeEanUpc(Symbology::kEan13, "400638133393112", AddOn(kAddOnTwoDigits, kTextCentred, 45), &word),
      nullptr);
  EXPECT_EQ(word, kBarcodeErrRotation);
  // Add-on kind 0 is the plain entry for any type, drawn without wide
  // elements whatever wide width the options carry.
  SymbolOptions plain_options = AddOn(kAddOnNone, kTextCentred);
  plain_options.wide_width = 5;
  SymbolBitmapPtr plain(EncodeEanUpc(Symbology::kCode39, "ABC", plain_options, nullptr));
  EXPECT_EQ(plain, nullptr);  // wide width 0 fails Code 39's ratio test
}

// Two-pixel modules, wide elements of five pixels, 60 pixels high.
constexpr SymbolOptions kItfX2{.module_width = 2, .wide_width = 5, .bar_height = 60};

// kItfX2 with bearers two modules thick, ten modules from the symbol.
SymbolOptions Bearers(int type, int rotation = 0) {
  SymbolOptions options = kItfX2;
  options.rotation = rotation;
  options.itf14 = {type, 2, 10};
  return options;
}

TEST(Itf14Test, WidthsAndBearers) {
  SymbolSize size;
  ASSERT_EQ(GetItf14BarcodeSize(&size, "1234567890123", kItfX2, nullptr), 1);
  EXPECT_EQ(size.cx, 241);
  ASSERT_EQ(GetItf14BarcodeSize(&size, "1234567890123", Bearers(kBearerFrame), nullptr), 1);
  EXPECT_EQ(size.cx, 241 + 48);
  ASSERT_EQ(GetItf14BarcodeSizeW(&size, u"1234567890123", Bearers(kBearerBarsSpaced, 90), nullptr), 1);
  EXPECT_EQ(size.cx, 60);
  EXPECT_EQ(size.cy, 241 + 40);

  // Frame: vertical bearers at both ends over the whole bar area.
  SymbolBitmapPtr frame(EncodeItf14("1234567890123", Bearers(kBearerFrame), nullptr));
  ASSERT_TRUE(frame);
  EXPECT_EQ(DarkInColumn(*frame, 0, 0, 60), 60);
  EXPECT_EQ(DarkInColumn(*frame, frame->width() - 1, 0, 60), 60);
  EXPECT_EQ(DarkInColumn(*frame, 5, 4, 56), 0);  // spacing inside the frame
  EXPECT_EQ(DarkPixels(*frame, 0, 4), 4 * frame->width());

  // Bars with the line above: bearers frame the bar area at the bottom.
  SymbolOptions above = Bearers(kBearerBarsSpaced);
  above.bar_height = 80;
  above.text_mode = kTextCentred | kTextAbove;
  SymbolBitmapPtr bars(EncodeItf14("1234567890123", above, nullptr));
  ASSERT_TRUE(bars);
  const int w = bars->width();
  EXPECT_EQ(DarkPixels(*bars, 24, 28), 4 * w);
  EXPECT_EQ(DarkPixels(*bars, 76, 80), 4 * w);
  EXPECT_LT(DarkPixels(*bars, 28, 76), 48 * w);
  EXPECT_GT(DarkPixels(*bars, 0, 24), 0);  // the digits
  EXPECT_EQ(DarkInColumn(*bars, 2, 28, 76), 0);
}

TEST(Itf14Test, ChecksInOrder) {
  struct Case {
    const char* text;
    int module, wide, height, rotation;
    std::int32_t code;
  } cases[] = {
      {"", 2, 5, 60, 0, kBarcodeErrLength},
      {"15400141288763", 2, 5, 60, 10, kBarcodeErrRotation},
      {"15400141288763", 0, 5, 60, 0, kBarcodeErrModuleWidth},
      {"15400141288763", 2, 5, 0, 0, kBarcodeErrBarHeight},
      {"1540014128876A", 2, 7, 60, 0, kBarcodeErrWideRatio},
      {"1540014128876A", 2, 5, 60, 0, kBarcodeErrCharacter},
  };
  for (const auto& c : cases) {
    RecordingBox box;
    std::int32_t word = kBarcodeShowErrors;
    const SymbolOptions options = barcode_test::Sized(c.module, c.wide, c.height, c.rotation);
    EXPECT_EQ(EncodeItf14(c.text, options, &word), nullptr);
    EXPECT_EQ(word, c.code) << c.text;
    ASSERT_EQ(box.boxes.size(), 1u);
    EXPECT_EQ(box.boxes[0].caption, "Quorvel.dllITF 14");
  }
  std::int32_t word = 0;
  EXPECT_EQ(EncodeItf14(nullptr, kItfX2, &word), nullptr);
  EXPECT_EQ(word, kBarcodeErrLength);
}

}  // namespace
