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

TEST(EanUpcTest, CheckDigitWarnings) {
  struct Case {
    int type;
    const char* text;
    const char* caption;
    std::vector<std::string> warnings;
  } cases[] = {
      {3, "400638133393", "Quorvel.dll__EAN 13", {"校验字符不正确，自动更正！"}},
      {3, "000000000000", "", {}},  // placeholder 0 is already right
      {3, "4006381333931", "", {}},
      {3, "4006381333935", "Quorvel.dll__EAN 13", {"校验字符不正确，自动更正！"}},
      {6, "036000291453", "Quorvel.dll__UPC A", {"校验字符不正确，自动更正！"}},
      {7, "9638507", "Quorvel.dll__EAN 8", {"校验字符不正确，自动更正！"}},
      {8, "11234565", "Quorvel.dll__UPC E", {"UPCE第一个字符必须为“0”，自动更正！"}},
      {8,
       "11234560",
       "Quorvel.dll__UPC E",
       {"UPCE第一个字符必须为“0”，自动更正！", "校验字符不正确，自动更正！"}},
  };
  for (const Case& c : cases) {
    RecordingBox box;
    std::int32_t word = 2;
    SymbolBitmapPtr s(EncodeLinearBarcode(c.type, c.text, 2, 0, 0, 60, 0, 0, 3, &word));
    ASSERT_TRUE(s) << c.text;
    EXPECT_EQ(word, 0);
    ASSERT_EQ(box.boxes.size(), c.warnings.size()) << c.text;
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
      EXPECT_EQ(box.boxes[i].text, c.warnings[i]) << c.text;
      EXPECT_EQ(box.boxes[i].caption, c.caption) << c.text;
      EXPECT_EQ(box.boxes[i].icon, BarcodeMessageIcon::kWarning);
    }
  }
  // Without bit 1 nothing is shown, and the symbol is the corrected one.
  RecordingBox box;
  std::int32_t word = 1;
  SymbolBitmapPtr fixed(EncodeLinearBarcode(3, "4006381333935", 2, 0, 0, 60, 0, 0, 3, &word));
  SymbolBitmapPtr right(EncodeLinearBarcode(3, "4006381333931", 2, 0, 0, 60, 0, 0, 3, nullptr));
  EXPECT_TRUE(box.boxes.empty());
  EXPECT_EQ(*fixed, *right);
}

TEST(EanUpcTest, AddOnJoinLayout) {
  // EAN-13 with a two-digit add-on, 15 characters, X 2: 266 pixels, the
  // add-on starting at x 226.
  SymbolBitmapPtr joined(EncodeEanUpc(3, "400638133393112", 1, 2, 0, 60, 0, 0, 0, nullptr));
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->width(), 266);
  EXPECT_EQ(DarkInColumn(*joined, 226, 0, 60), 60);
  for (int x = 208; x < 226; ++x) EXPECT_EQ(DarkInColumn(*joined, x, 0, 60), 0) << x;
  // At rotation 90 the add-on occupies the top 40 rows.
  SymbolBitmapPtr turned(EncodeEanUpc(3, "400638133393112", 1, 2, 0, 60, 90, 0, 0, nullptr));
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->height(), 266);
  EXPECT_GT(DarkPixels(*turned, 0, 40), 0);
  EXPECT_EQ(DarkPixels(*turned, 40, 58), 0);
  SymbolSize size;
  ASSERT_EQ(GetEanUpcBarcodeSize(&size, 7, "9638507412345", 2, 2, 0, 60, 270, 3, nullptr), 1);
  EXPECT_EQ(size.cx, 60);
  EXPECT_EQ(size.cy, 2 * (81 + 47));
  ASSERT_EQ(GetEanUpcBarcodeSizeW(&size, 8, u"0123456512", 1, 1, 0, 60, 0, 3, nullptr), 1);
  EXPECT_EQ(size.cx, 67 + 20);
}

TEST(EanUpcTest, MirroredAddOnLandsOnTheMirroredSide) {
  SymbolBitmapPtr upright(EncodeEanUpc(3, "590123412345752495", 2, 2, 0, 70, 0, 0, 3, nullptr));
  ASSERT_TRUE(upright);
  for (int mirror : {0, 1, 2}) {
    for (int rotation : {0, 90, 180, 270}) {
      SymbolBitmapPtr drawn(EncodeEanUpc(3, "590123412345752495", 2, 2, 0, 70, rotation, mirror, 3, nullptr));
      ASSERT_TRUE(drawn);
      SymbolBitmapPtr expected(mirror || rotation ? RotateMirrorBitmap(*upright, rotation, mirror)
                                                  : CreateSymbolBitmap(platform::MonoBitmap(*upright)));
      EXPECT_EQ(*drawn, *expected) << mirror << "/" << rotation;
    }
  }
  // Mirrored left to right, the add-on stands at the left edge.
  SymbolBitmapPtr mirrored(EncodeEanUpc(3, "590123412345752495", 2, 2, 0, 70, 0, 1, 0, nullptr));
  EXPECT_EQ(DarkInColumn(*mirrored, 0, 0, 70), 70);
}

TEST(EanUpcTest, AddOnLengthAndPartFailures) {
  RecordingBox box;
  std::int32_t word = 1;
  // A text that does not split into the main number and the add-on, and a
  // type that takes no add-on.
  EXPECT_EQ(EncodeEanUpc(7, "96385071234", 2, 2, 0, 60, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, kBarcodeErrLength);
  word = 1;
  EXPECT_EQ(EncodeEanUpc(1, "ABCDEFGHIJKLMN", 1, 2, 0, 60, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, kBarcodeErrUnsupported);
  ASSERT_EQ(box.boxes.size(), 2u);
  EXPECT_EQ(box.boxes[0].caption, "Quorvel.dll__EAN 8");
  EXPECT_EQ(box.boxes[1].caption, "Quorvel.dll");
  box.boxes.clear();
  // A part that fails reports its own code and caption.
  word = 1;
  EXPECT_EQ(EncodeEanUpc(3, "40063813339312A", 1, 2, 0, 60, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000004);
  ASSERT_EQ(box.boxes.size(), 1u);
  EXPECT_EQ(box.boxes[0].caption, "Quorvel.dllADDON2");
  word = 0;
  EXPECT_EQ(EncodeEanUpc(3, "400638133393112", 1, 2, 0, 60, 45, 0, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000007);
  // Add-on kind 0 is the plain entry for any type.
  SymbolBitmapPtr plain(EncodeEanUpc(1, "ABC", 0, 2, 0, 60, 0, 0, 3, nullptr));
  EXPECT_EQ(plain, nullptr);  // wide width 0 fails Code 39's ratio test
}

TEST(Itf14Test, WidthsAndBearers) {
  SymbolSize size;
  ASSERT_EQ(GetItf14BarcodeSize(&size, "1234567890123", 2, 0, 5, 60, 0, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(size.cx, 241);
  ASSERT_EQ(GetItf14BarcodeSize(&size, "1234567890123", 2, 0, 5, 60, 1, 2, 10, 0, 0, nullptr), 1);
  EXPECT_EQ(size.cx, 241 + 48);
  ASSERT_EQ(GetItf14BarcodeSizeW(&size, u"1234567890123", 2, 0, 5, 60, 2, 2, 10, 90, 0, nullptr), 1);
  EXPECT_EQ(size.cx, 60);
  EXPECT_EQ(size.cy, 241 + 40);

  // Frame: vertical bearers at both ends over the whole bar area.
  SymbolBitmapPtr frame(EncodeItf14("1234567890123", 2, 0, 5, 60, 1, 2, 10, 0, 0, 0, nullptr));
  ASSERT_TRUE(frame);
  EXPECT_EQ(DarkInColumn(*frame, 0, 0, 60), 60);
  EXPECT_EQ(DarkInColumn(*frame, frame->width() - 1, 0, 60), 60);
  EXPECT_EQ(DarkInColumn(*frame, 5, 4, 56), 0);  // spacing inside the frame
  EXPECT_EQ(DarkPixels(*frame, 0, 4), 4 * frame->width());

  // Bars with the line above: bearers frame the bar area at the bottom.
  SymbolBitmapPtr bars(EncodeItf14("1234567890123", 2, 0, 5, 80, 2, 2, 10, 0, 0, 3 | 8, nullptr));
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
      {"", 2, 5, 60, 0, 0x20000006},
      {"15400141288763", 2, 5, 60, 10, 0x20000007},
      {"15400141288763", 0, 5, 60, 0, 0x20000002},
      {"15400141288763", 2, 5, 0, 0, 0x20000003},
      {"1540014128876A", 2, 7, 60, 0, 0x20000005},
      {"1540014128876A", 2, 5, 60, 0, 0x20000004},
  };
  for (const auto& c : cases) {
    RecordingBox box;
    std::int32_t word = 1;
    EXPECT_EQ(EncodeItf14(c.text, c.module, 0, c.wide, c.height, 0, 0, 0, c.rotation, 0, 3, &word), nullptr);
    EXPECT_EQ(word, c.code) << c.text;
    ASSERT_EQ(box.boxes.size(), 1u);
    EXPECT_EQ(box.boxes[0].caption, "Quorvel.dllITF 14");
  }
  std::int32_t word = 0;
  EXPECT_EQ(EncodeItf14(nullptr, 2, 0, 5, 60, 0, 0, 0, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000006);
}

}  // namespace
