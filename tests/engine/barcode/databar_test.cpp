/*
 * Checks the GS1 DataBar encoder from three sides. First, the module rows that
 * BuildDataBarPattern, BuildDataBarLimitedPattern and BuildDataBarStackedPattern produce are
 * compared with zint's rows. Second, RenderDataBarModules' bitmaps are read back by ZXing,
 * measured for height and row stacking, and checked for input forms, error codes and bar
 * reduction. Third, the EncodeDataBar and GetDataBarSize entry points, driven through
 * SymbolOptions, are checked for the order of their argument checks, for rotation and mirroring,
 * and for the human-readable line. Items go in as 13 digits and are expected back as the GTIN-14
 * that Gtin14 completes.
 */
#include "engine/barcode/databar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/barcode/barcode_encoder.h"
#include "tests/engine/barcode/barcode_peers.h"

namespace {

using barcode_peers::ZintRows;

// Module row of a pattern row drawn with x = 1.
std::string ModuleString(const DataBarRow& row) {
  std::string s;
  for (std::uint8_t m : row) s.push_back(m ? '1' : '0');
  return s;
}

// std::stoll drops the leading zeros, so "0012345678901" is built as 12345678901.
const char* const kItems[] = {"0000000000000", "0012345678901", "2001234567890", "9999999999999",
                              "0614141999996", "1234567890123", "0000000000001", "4006381333931"};

TEST(DataBarPattern, OmnidirectionalRowsEqualZint) {
  for (const char* item : kItems) {
    std::vector<std::string> zint = ZintRows(BARCODE_DBAR_OMN, item);
    ASSERT_FALSE(zint.empty()) << item;
    // With x = 1 each row entry is one module, so the row lines up with zint's characters one for
    // one.
    std::vector<DataBarRow> ours = BuildDataBarPattern(std::stoll(item), 1);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ModuleString(ours[0]), zint.back().substr(0, 96)) << item;
  }
}

TEST(DataBarPattern, LimitedRowEqualsZint) {
  for (const char* item : kItems) {
    // Items led by a digit above 1 are skipped; InputForms shows Limited refusing such an item.
    if (item[0] > '1') continue;
    std::vector<std::string> zint = ZintRows(BARCODE_DBAR_LTD, item);
    ASSERT_FALSE(zint.empty()) << item;
    std::vector<DataBarRow> ours = BuildDataBarLimitedPattern(std::stoll(item), 1);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ModuleString(ours[0]), zint.back().substr(0, 74)) << item;
  }
}

TEST(DataBarPattern, StackedRowsEqualZint) {
  for (const char* item : kItems) {
    std::vector<std::string> zint = ZintRows(BARCODE_DBAR_STK, item);
    ASSERT_EQ(zint.size(), 3u) << item;
    // The last argument picks the row count: 3 for Stacked (top, separator, bottom), 5 for Stacked
    // Omnidirectional.
    std::vector<DataBarRow> ours = BuildDataBarStackedPattern(std::stoll(item), 1, 3);
    ASSERT_EQ(ours.size(), 3u);
    for (int r = 0; r < 3; ++r)
      EXPECT_EQ(ModuleString(ours[r]), zint[r].substr(0, 50)) << item << " row " << r;
  }
}

TEST(DataBarPattern, StackedOmnidirectionalRowsEqualZint) {
  for (const char* item : kItems) {
    std::vector<std::string> zint = ZintRows(BARCODE_DBAR_OMNSTK, item);
    ASSERT_EQ(zint.size(), 5u) << item;
    // Ours holds the three bar rows first (top, middle, bottom), then the separator below the top
    // and the one above the bottom, so the indexes are matched crosswise.
    std::vector<DataBarRow> ours = BuildDataBarStackedPattern(std::stoll(item), 1, 5);
    ASSERT_EQ(ours.size(), 5u);
    // zint order: top, separator below top, middle, separator above bottom, bottom.
    EXPECT_EQ(ModuleString(ours[0]), zint[0].substr(0, 50)) << item;
    EXPECT_EQ(ModuleString(ours[3]), zint[1].substr(0, 50)) << item;
    EXPECT_EQ(ModuleString(ours[1]), zint[2].substr(0, 50)) << item;
    EXPECT_EQ(ModuleString(ours[4]), zint[3].substr(0, 50)) << item;
    EXPECT_EQ(ModuleString(ours[2]), zint[4].substr(0, 50)) << item;
  }
}

// GTIN-14 of an item number: the 13 digits and their check digit.
std::string Gtin14(const std::string& item) {
  // Weights run 3, 1, 3 and so on from the rightmost digit leftward. For "0012345678901" the sum
  // is 98 and the check digit is (10 - 8) % 10 = 2, giving "00123456789012" as InputForms accepts.
  // The outer % 10 turns a sum already ending in 0 into check digit 0, not 10.
  int sum = 0;
  for (int i = 12; i >= 0; --i) sum += (item[i] - '0') * (((12 - i) % 2 == 0) ? 3 : 1);
  return item + static_cast<char>('0' + (10 - sum % 10) % 10);
}

TEST(DataBarSymbol, ZXingReadsOmnidirectionalAndTruncatedAtEveryRotation) {
  for (int sub_type : {0, 1}) {
    for (const char* item : kItems) {
      int code = -1;
      // 0x1000 is the standard-heights bit (kStandardHeights below). Sub-type 0 is Omnidirectional
      // and 1 is Truncated, drawn here at X 3 with no reduction.
      platform::MonoBitmap bitmap = RenderDataBarModules(item, 3, 0, 120, sub_type | 0x1000, 0, &code);
      ASSERT_EQ(code, 0);
      for (int degrees : {0, 90, 180, 270}) {
        // The bitmap is turned before decoding, and ZXing must return the full GTIN-14 at each
        // angle.
        EXPECT_EQ(barcode_peers::Decode(barcode_peers::Turn(bitmap, degrees), ZXing::BarcodeFormat::DataBar),
                  Gtin14(item))
            << item << " sub-type " << sub_type << " at " << degrees;
      }
    }
  }
}

TEST(DataBarSymbol, ZXingReadsTheStackedForms) {
  for (int option : {0x1002, 0x1003, 0x0032}) {
    int code = -1;
    platform::MonoBitmap bitmap = RenderDataBarModules("0012345678901", 3, 0, 200, option, 0, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(barcode_peers::Decode(bitmap, ZXing::BarcodeFormat::DataBar), Gtin14("0012345678901"))
        << std::hex << option;
  }
}

TEST(DataBarSymbol, InputForms) {
  struct Case {
    const char* text;
    int option;
    int code;
  } cases[] = {
      {"0012345678901", 0, 0},
      {"00123456789012", 0, 0},                       // GTIN-14 with its check digit
      {"0100123456789012", 0, 0},                     // application identifier 01
      {"00123456789013", 0, kBarcodeErrCharacter},    // wrong check digit
      {"0200123456789012", 0, kBarcodeErrCharacter},  // another application identifier
      {"001234567890", 0, kBarcodeErrLength},         // too short
      {"001234567890123", 0, kBarcodeErrLength},      // 15 characters
      {"00123456789O1", 0, kBarcodeErrCharacter},     // a letter
      {"", 0, kBarcodeErrLength},
      {"1999999999999", 4, 0},
      {"7001234567890", 4, kBarcodeErrCharacter},    // beyond Limited's range
      {"0012345678901", 5, kBarcodeErrUnsupported},  // sub-types without a pattern draw nothing
      {"0012345678901", 6, kBarcodeErrUnsupported},
      {"0012345678901", 15, kBarcodeErrUnsupported},
  };
  // A refused text must leave the bitmap empty and an accepted one must not, so the code and the
  // output agree.
  for (const Case& c : cases) {
    int code = -1;
    platform::MonoBitmap bitmap = RenderDataBarModules(c.text, 2, 0, 50, c.option, 0, &code);
    EXPECT_EQ(code, c.code) << c.text << " option " << c.option;
    EXPECT_EQ(bitmap.empty(), c.code != 0) << c.text;
  }
  // A null text counts as a length error. An oversized module width and bar height give a memory
  // error rather than an attempt to draw.
  int code = -1;
  EXPECT_TRUE(RenderDataBarModules(nullptr, 2, 0, 50, 0, 0, &code).empty());
  EXPECT_EQ(code, kBarcodeErrLength);
  EXPECT_TRUE(RenderDataBarModules("0012345678901", 0, 0, 50, 0, 0, &code).empty());
  EXPECT_EQ(code, kBarcodeErrModuleWidth);
  EXPECT_TRUE(RenderDataBarModules("0012345678901", 2, 0, 0, 0, 0, &code).empty());
  EXPECT_EQ(code, kBarcodeErrBarHeight);
  EXPECT_TRUE(RenderDataBarModules("0012345678901", 1000, 0, 90000, 0, 0, &code).empty());
  EXPECT_EQ(code, kBarcodeErrMemory);  // an absurd size is refused, not attempted
}

TEST(DataBarSymbol, SixteenCharacterFormDrawsTheSameSymbol) {
  int code = 0;
  // The 16-character form with identifier 01 and its check digit reduces to the same 13-digit
  // item, so the bitmaps match pixel for pixel.
  platform::MonoBitmap a = RenderDataBarModules("0100614141999996", 2, 0, 40, 0, 0, &code);
  platform::MonoBitmap b = RenderDataBarModules("0061414199999", 2, 0, 40, 0, 0, &code);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

TEST(DataBarSymbol, Heights) {
  struct Case {
    int option;
    int x;
    int bar_height;
    int text_mode;
    int width;
    int height;
  } cases[] = {
      {0x1000, 2, 20, 0, 192, 66},                                 // standard Omnidirectional: 33X
      {0x1000, 2, 100, 0, 192, 100}, {0x0000, 2, 20, 0, 192, 20},  // free heights
      {0x1001, 2, 10, 0, 192, 26},                                 // Truncated at least 13X
      {0x1001, 2, 80, 0, 192, 66},                                 // and at most 33X
      {0x1002, 2, 500, 0, 100, 26},                                // standard Stacked ignores the bar height
      {0x1003, 1, 10, 0, 50, 69},    {0x1004, 2, 10, 0, 148, 20},
      {0x1004, 2, 10, 1, 148, 44},  // the line's area is added
  };
  // Widths are modules times X: 96 for Omnidirectional and Truncated (192 at X 2), 50 for Stacked
  // (100), and 74 for Limited (148). With the standard-heights bit, Omnidirectional is fixed at
  // 33X (66), Truncated is held between 13X and 33X, and the line adds 24 pixels.
  for (const Case& c : cases) {
    int code = -1;
    platform::MonoBitmap bitmap =
        RenderDataBarModules("0012345678901", c.x, 0, c.bar_height, c.option, c.text_mode, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(bitmap.width(), c.width) << std::hex << c.option;
    EXPECT_EQ(bitmap.height(), c.height) << std::hex << c.option;
  }
}

TEST(DataBarSymbol, StackedRowsStackInOrder) {
  int code = -1;
  // Standard Stacked with X 2 and s 1: top row 10 pixels, separator 2, bottom 14.
  platform::MonoBitmap bitmap = RenderDataBarModules("0012345678901", 2, 0, 1, 0x1012, 0, &code);
  ASSERT_EQ(code, 0);
  std::vector<DataBarRow> rows = BuildDataBarStackedPattern(12345678901LL, 2, 3);
  // The row is built at X 2, so its entries are pixels. Each band is checked at its first and last
  // line: 0 and 9, 10 and 11, 12 and 25.
  auto row_equals = [&](int y, const DataBarRow& row) {
    for (int x = 0; x < bitmap.width(); ++x)
      if (bitmap.IsDark(x, y) != (row[static_cast<size_t>(x)] != 0)) return false;
    return true;
  };
  EXPECT_TRUE(row_equals(0, rows[0]));
  EXPECT_TRUE(row_equals(9, rows[0]));
  EXPECT_TRUE(row_equals(10, rows[1]));
  EXPECT_TRUE(row_equals(11, rows[1]));
  EXPECT_TRUE(row_equals(12, rows[2]));
  EXPECT_TRUE(row_equals(25, rows[2]));
}

TEST(DataBarSymbol, ReductionTrimsTheStartOfEveryDarkRun) {
  int code = -1;
  platform::MonoBitmap plain = RenderDataBarModules("0012345678901", 3, 0, 10, 0, 0, &code);
  platform::MonoBitmap reduced = RenderDataBarModules("0012345678901", 3, 5, 10, 0, 0, &code);
  // The reduction is capped at X - 1, so a one-module bar keeps one pixel.
  int dark_plain = 0, dark_reduced = 0, runs = 0;
  // Counts dark pixels on the first line and the dark runs of the plain symbol. Each reduced dark
  // pixel must be dark in the plain one, and at X 3 the cap of 2 makes every run lose exactly 2
  // pixels.
  for (int x = 0; x < plain.width(); ++x) {
    dark_plain += plain.IsDark(x, 0);
    dark_reduced += reduced.IsDark(x, 0);
    if (plain.IsDark(x, 0) && !plain.IsDark(x - 1, 0)) ++runs;
    if (reduced.IsDark(x, 0)) {
      EXPECT_TRUE(plain.IsDark(x, 0));
    }
  }
  EXPECT_EQ(dark_plain - dark_reduced, 2 * runs);
}

}  // namespace

namespace {

// The option word's standard heights (bits 12-15 set to 1).
constexpr int kStandardHeights = 1 << 12;

// Two-pixel modules, a DataBar option word and a bar height.
SymbolOptions DataBarX2(int option_word, int bar_height, int text_mode = kTextNone) {
  // Designated initialisers leave every other option at its default.
  return {.module_width = 2,
          .bar_height = bar_height,
          .text_mode = text_mode,
          .databar_option_word = option_word};
}

TEST(DataBarEntry, ChecksRunInOrderAndReachTheErrorWord) {
  struct Case {
    const char* text;
    int module_width;
    int bar_height;
    int rotation;
    std::int32_t code;
  } cases[] = {
      {"", 0, 0, 45, kBarcodeErrLength},  // the text first
      {"0012345678901", 0, 0, 45, kBarcodeErrRotation},
      {"0012345678901", 0, 0, 90, kBarcodeErrModuleWidth},
      {"0012345678901", 2, 0, 90, kBarcodeErrBarHeight},
      {"00123456789A1", 2, 50, 90, kBarcodeErrCharacter},
      {"0012345678901", 2, 50, 90, kBarcodeOk},
  };
  // Each case clears the failure before it, so only the next check fires, in the order text,
  // rotation, module width, bar height, characters.
  for (const Case& c : cases) {
    // The word goes in with the show flags set and must come out holding only the result code, so
    // the call overwrites it.
    std::int32_t word = kBarcodeShowErrors | kBarcodeShowWarnings;
    const SymbolOptions options{
        .module_width = c.module_width, .bar_height = c.bar_height, .rotation = c.rotation};
    SymbolBitmapPtr bitmap(EncodeDataBar(c.text, options, &word));
    EXPECT_EQ(word, c.code) << c.text;
    EXPECT_EQ(bitmap != nullptr, c.code == kBarcodeOk);
  }
  // A text longer than 101 characters arrives cut and fails the length test.
  std::string long_text(150, '1');
  std::int32_t word = 0;
  EXPECT_EQ(EncodeDataBar(long_text.c_str(), DataBarX2(kDataBarOmnidirectional, 50), &word), nullptr);
  EXPECT_EQ(word, kBarcodeErrLength);
  // A sub-type without a pattern.
  EXPECT_EQ(EncodeDataBar("0012345678901", DataBarX2(kDataBarLimited + 1, 50), nullptr), nullptr);
}

TEST(DataBarEntry, ZXingReadsTheRotatedAndMirroredSymbols) {
  for (int mirror : {kMirrorNone, kMirrorLeftRight, kMirrorTopBottom})
    for (int rotation : {0, 90, 180, 270}) {
      // The 16-character input with identifier 01 must decode to its 14-digit item.
      SymbolOptions options = DataBarX2(kStandardHeights | kDataBarOmnidirectional, 80, kTextCentred);
      options.rotation = rotation;
      options.mirror_mode = mirror;
      SymbolBitmapPtr bitmap(EncodeDataBarW(u"0100614141999996", options, nullptr));
      ASSERT_TRUE(bitmap);
      std::string decoded = barcode_peers::Decode(*bitmap, ZXing::BarcodeFormat::DataBar);
      if (mirror == kMirrorNone) {
        EXPECT_EQ(decoded, "00614141999996") << rotation;
      } else {
        // A mirrored DataBar reads backwards; ZXing finds nothing or the same item.
        EXPECT_TRUE(decoded == "<none>" || decoded == "00614141999996");
      }
    }
}

TEST(DataBarEntry, HumanReadableLineAndSizes) {
  SymbolSize size;
  const SymbolOptions standard = DataBarX2(kStandardHeights | kDataBarOmnidirectional, 20);
  // At X 2 the standard symbol is 96 x 2 = 192 wide and 33 x 2 = 66 high; the 20-pixel bar height
  // gives way.
  ASSERT_EQ(GetDataBarSize(&size, "0012345678901", standard, nullptr), 1);
  EXPECT_EQ(size.cx, 192);
  EXPECT_EQ(size.cy, 66);
  SymbolOptions turned = DataBarX2(kStandardHeights | kDataBarOmnidirectional, 20, kTextCentred);
  turned.rotation = 90;
  ASSERT_EQ(GetDataBarSizeW(&size, u"0012345678901", turned, nullptr), 1);
  EXPECT_EQ(size.cx, 66 + 24);  // the line's area, turned
  EXPECT_EQ(size.cy, 192);
  // "12" is too short, so the call returns 0 and leaves a zero width.
  EXPECT_EQ(GetDataBarSize(&size, "12", DataBarX2(kDataBarOmnidirectional, 20), nullptr), 0);
  EXPECT_EQ(size.cx, 0);

  // The line below the bars: the text area holds ink, the bars end above it.
  SymbolBitmapPtr with_line(
      EncodeDataBar("0012345678901", DataBarX2(kDataBarOmnidirectional, 90, kTextCentred), nullptr));
  SymbolBitmapPtr without(EncodeDataBar("0012345678901", DataBarX2(kDataBarOmnidirectional, 90), nullptr));
  ASSERT_TRUE(with_line && without);
  // The centred line does not grow the symbol: it stays 90 high, so the bars end above the line's
  // area.
  EXPECT_EQ(with_line->height(), 90);
  int ink = 0;
  // Counts pixels in the bottom 22 lines that differ between the two symbols; any difference shows
  // the line put ink there.
  for (int y = 90 - 22; y < 90; ++y)
    for (int x = 0; x < with_line->width(); ++x) ink += with_line->IsDark(x, y) != without->IsDark(x, y);
  EXPECT_GT(ink, 0);
}

}  // namespace
