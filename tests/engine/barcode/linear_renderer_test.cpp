// The linear renderer: argument checks and their codes in order, widths of
// every pattern builder, the human-readable line and guard rows, reduction,
// the entry and size-query rules.
#include <gtest/gtest.h>

#include <string>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/symbol_ops.h"
#include "tests/engine/barcode/barcode_test_util.h"

namespace {

using barcode_test::DarkInColumn;
using barcode_test::DarkPixels;
using barcode_test::RecordingBox;
using barcode_test::RowString;

struct ErrorCase {
  const char* name;
  int type;
  std::string text;
  int module, wide, height, rotation;
  std::int32_t code;
  const char* message;
  const char* caption;
};

TEST(LinearRendererTest, ArgumentChecksReportTheFirstFailingTest) {
  const ErrorCase cases[] = {
      {"unsupported", 10, "123", 2, 5, 60, 0, 0x20000001, "不支持的此类型的条码！", "Quorvel.dll"},
      {"unsupported_high", 20, "123", 2, 5, 60, 0, 0x20000001, "不支持的此类型的条码！", "Quorvel.dll"},
      {"empty", 1, "", 2, 5, 60, 0, 0x20000006, "条码字符个数超出范围！", "Quorvel.dll__CODE 39"},
      {"too_long", 1, std::string(150, 'A'), 2, 5, 60, 0, 0x20000006, "条码字符个数超出范围！",
       "Quorvel.dll__CODE 39"},
      {"code93_101", 5, std::string(101, 'A'), 2, 0, 60, 0, 0x20000006, "条码字符个数超出范围！",
       "Quorvel.dll__Code 93"},
      {"ean13_count", 3, "12345", 2, 0, 60, 0, 0x20000006, "必须是13个数字！", "Quorvel.dll__EAN 13"},
      {"upca_count", 6, "123", 2, 0, 60, 0, 0x20000006, "必须是12个数字！", "Quorvel.dll__UPC A"},
      {"ean8_count", 7, "123", 2, 0, 60, 0, 0x20000006, "必须是8个数字！", "Quorvel.dll__EAN 8"},
      {"addon2_count", 17, "123", 2, 0, 60, 0, 0x20000006, "必须是2个数字！", "Quorvel.dllADDON2"},
      {"addon5_count", 18, "123", 2, 0, 60, 0, 0x20000006, "必须是5个数字！", "Quorvel.dllADDON5"},
      {"rotation", 1, "A", 2, 5, 60, 45, 0x20000007, "旋转角度只能是0、90、180或270！",
       "Quorvel.dll__CODE 39"},
      {"module", 1, "A", 0, 5, 60, 0, 0x20000002, "单元最小为1！", "Quorvel.dll__CODE 39"},
      {"height", 1, "A", 2, 5, 0, 0, 0x20000003, "条码高度最小为1！", "Quorvel.dll__CODE 39"},
      {"ratio_wide", 1, "A", 2, 7, 60, 0, 0x20000005, "宽、窄单元比例应在2到3之间！", "Quorvel.dll__CODE 39"},
      {"ratio_narrow", 4, "12", 2, 3, 60, 0, 0x20000005, "宽、窄单元比例应在2到3之间！",
       "Quorvel.dll__ITF 25"},
      {"code39_char", 1, "AB*", 2, 5, 60, 0, 0x20000004, "条码中有非法字符！", "Quorvel.dll__CODE 39"},
      {"code128_char", 2, "ab\xd6\xd0", 2, 0, 60, 0, 0x20000004, "条码中有非法字符！",
       "Quorvel.dll__CODE 128"},
      {"codabar_first", 9, "112B", 2, 5, 60, 0, 0x20000004, "第一个字符必须是A、B、C、D之一！",
       "Quorvel.dll__CodaBar"},
      {"codabar_last", 9, "A121", 2, 5, 60, 0, 0x20000004, "最后一个字符必须是A、B、C、D之一！",
       "Quorvel.dll__CodaBar"},
      {"codabar_body", 9, "A1*2B", 2, 5, 60, 0, 0x20000004, "条码中有非法字符！", "Quorvel.dll__CodaBar"},
      {"digits_only", 19, "12a", 2, 5, 60, 0, 0x20000004, "条码中有非法字符！", "Quorvel.dll中国邮政码"},
      {"ean_letters", 3, "40063813339X", 2, 0, 60, 0, 0x20000004, "条码中有非法字符！",
       "Quorvel.dll__EAN 13"},
      {"full_ascii_caption", 14, "\x80", 2, 5, 60, 0, 0x20000004, "条码中有非法字符！",
       "Quorvel.dll__全 ASCII 39"},
  };
  for (const ErrorCase& c : cases) {
    RecordingBox box;
    std::int32_t word = 1;
    HSYMBOLBITMAP symbol =
        EncodeLinearBarcode(c.type, c.text.c_str(), c.module, 0, c.wide, c.height, c.rotation, 0, 3, &word);
    EXPECT_EQ(symbol, nullptr) << c.name;
    DeleteSymbolBitmap(symbol);
    EXPECT_EQ(word, c.code) << c.name;
    ASSERT_EQ(box.boxes.size(), 1u) << c.name;
    EXPECT_EQ(box.boxes[0].text, c.message) << c.name;
    EXPECT_EQ(box.boxes[0].caption, c.caption) << c.name;
    EXPECT_EQ(box.boxes[0].icon, BarcodeMessageIcon::kError) << c.name;
  }
}

TEST(LinearRendererTest, NullErrorWordIsSilentAndSizeQueryZeroes) {
  RecordingBox box;
  EXPECT_EQ(EncodeLinearBarcode(10, "123", 2, 0, 5, 60, 0, 0, 3, nullptr), nullptr);
  EXPECT_EQ(EncodeLinearBarcode(5, std::string(300, 'A').c_str(), 2, 0, 5, 2, 0, 0, 3, nullptr), nullptr);
  EXPECT_TRUE(box.boxes.empty());
  SymbolSize size{7, 7};
  std::int32_t word = 0;
  EXPECT_EQ(GetLinearBarcodeSize(&size, 10, "123", 2, 0, 5, 60, 0, 3, &word), 0);
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(size.cy, 0);
  EXPECT_EQ(word, 0x20000001);
  // No box was asked for (bits 0 and 1 clear).
  EXPECT_TRUE(box.boxes.empty());

  ASSERT_EQ(GetLinearBarcodeSize(&size, 1, "AB", 2, 0, 5, 60, 90, 0, nullptr), 1);
  EXPECT_EQ(size.cx, 60);
  EXPECT_EQ(size.cy, 2 * (7 * 2 + 13) + 5 * 3 * 4);
  ASSERT_EQ(GetLinearBarcodeSizeW(&size, 1, u"AB", 2, 0, 5, 60, 0, 0, nullptr), 1);
  EXPECT_EQ(size.cx, 2 * (7 * 2 + 13) + 5 * 3 * 4);
}

TEST(LinearRendererTest, WideRatioLimitsAreInclusive) {
  for (int wide : {4, 5, 6}) {
    SymbolBitmapPtr symbol(EncodeLinearBarcode(1, "A", 2, 0, wide, 30, 0, 0, 0, nullptr));
    EXPECT_TRUE(symbol) << wide;
  }
  std::int32_t word = 0;
  EXPECT_EQ(EncodeLinearBarcode(1, "A", 2, 0, 7, 30, 0, 0, 0, &word), nullptr);
  EXPECT_EQ(word, 0x20000005);
  // Types without a wide element ignore the wide width.
  SymbolBitmapPtr code93(EncodeLinearBarcode(5, "A", 2, 0, 99, 30, 0, 0, 0, nullptr));
  EXPECT_TRUE(code93);
}

struct WidthCase {
  int type;
  const char* text;
  int n, w, width;
};

TEST(LinearRendererTest, PatternWidthsFollowEachSymbology) {
  const WidthCase cases[] = {
      {1, "ABC", 2, 5, 2 * (7 * 3 + 13) + 5 * 3 * 5},
      {14, "a/", 2, 5, 2 * (7 * 5 + 6) + 5 * 3 * 6},  // m = 1 + 4 characters
      {4, "123", 2, 5, 5 * 9 + 2 * 18},               // counts four digits
      {12, "1234", 2, 5, 2 * 39 + 5 * 12},
      {13, "1234", 2, 5, 2 * 25 + 5 * 10},
      {9, "A1B", 2, 5, 70},
      {19, "1234", 2, 5, 2 * 22 + 5 * 9},
      {5, "A&", 2, 0, 2 * (9 * 6 + 10)},  // m = 1 + 3 values
      {2, "123456", 2, 0, 2 * (11 * 5 + 13)},
      {3, "4006381333931", 2, 0, 226},
      {6, "036000291452", 2, 0, 226},
      {7, "96385074", 2, 0, 162},
      {8, "01234565", 2, 0, 134},
      {17, "12", 2, 0, 40},
      {18, "52495", 2, 0, 94},
  };
  for (const WidthCase& c : cases) {
    SymbolSize size;
    ASSERT_EQ(GetLinearBarcodeSize(&size, c.type, c.text, c.n, 0, c.w, 40, 0, 0, nullptr), 1) << c.type;
    EXPECT_EQ(size.cx, c.width) << c.type << " " << c.text;
    EXPECT_EQ(size.cy, 40);
  }
}

TEST(LinearRendererTest, EquivalentTextsDrawTheSameBars) {
  auto draw = [](int type, const char* text, int mode) {
    SymbolBitmapPtr s(EncodeLinearBarcode(type, text, 2, 0, 5, 60, 0, 0, mode, nullptr));
    return s ? *s : platform::MonoBitmap();
  };
  // Lower case Code 39 is drawn (and shown) upper case.
  EXPECT_EQ(draw(1, "code 39", 3), draw(1, "CODE 39", 3));
  // Interleaved 2 of 5 pads an odd count with a leading zero.
  EXPECT_EQ(draw(4, "123", 0), draw(4, "0123", 0));
  // Full ASCII: byte 27 is %A and a slash /O.
  EXPECT_EQ(draw(14, "\x1b/", 0), draw(1, "%A/O", 0));
  // A lower-case Codabar frame is the upper-case one.
  EXPECT_EQ(draw(9, "a12b", 0), draw(9, "A12B", 0));
}

TEST(LinearRendererTest, LineDecisionAndBarArea) {
  RecordingBox box;
  // Module 4, height 48: no room for Code 39's line (48 is not more than 48),
  // but EAN-13 keeps its digits.
  std::int32_t word = 2;
  SymbolBitmapPtr code39(EncodeLinearBarcode(1, "AB", 4, 0, 10, 48, 0, 0, 3, &word));
  ASSERT_TRUE(code39);
  EXPECT_EQ(word, 0);
  ASSERT_EQ(box.boxes.size(), 1u);
  EXPECT_EQ(box.boxes[0].text, "码高太低，不能显示可读性文字！");
  EXPECT_EQ(box.boxes[0].caption, "Quorvel.dll");
  EXPECT_EQ(box.boxes[0].icon, BarcodeMessageIcon::kWarning);
  EXPECT_EQ(DarkInColumn(*code39, 0, 0, 48), 48);  // bars fill the whole height

  box.boxes.clear();
  word = 2;
  SymbolBitmapPtr ean(EncodeLinearBarcode(3, "4006381333931", 4, 0, 0, 48, 0, 0, 3, &word));
  ASSERT_TRUE(ean);
  EXPECT_TRUE(box.boxes.empty());

  // Line below: bars in the top height - 12 modules, digits from height - 11.
  SymbolBitmapPtr below(EncodeLinearBarcode(1, "AB", 2, 0, 5, 80, 0, 0, 3, nullptr));
  ASSERT_TRUE(below);
  EXPECT_EQ(DarkInColumn(*below, 0, 0, 56), 56);
  EXPECT_EQ(DarkInColumn(*below, 0, 56, 80), 0);
  EXPECT_GT(DarkPixels(*below, 58, 80), 0);
  // Line above: bars at the bottom, text at the top.
  SymbolBitmapPtr above(EncodeLinearBarcode(1, "AB", 2, 0, 5, 80, 0, 0, 3 | 8, nullptr));
  ASSERT_TRUE(above);
  EXPECT_EQ(DarkInColumn(*above, 0, 24, 80), 56);
  EXPECT_EQ(DarkInColumn(*above, 0, 0, 24), 0);
  EXPECT_GT(DarkPixels(*above, 0, 24), 0);
  // Text mode 0: no line, bars everywhere.
  SymbolBitmapPtr bare(EncodeLinearBarcode(1, "AB", 2, 0, 5, 80, 0, 0, 0, nullptr));
  EXPECT_EQ(DarkInColumn(*bare, 0, 0, 80), 80);
}

TEST(LinearRendererTest, EanGuardBarsReachIntoTheDigitLine) {
  const int x = 3, h = 120;
  SymbolBitmapPtr ean(EncodeLinearBarcode(3, "4006381333931", x, 0, 0, h, 0, 0, 3, nullptr));
  ASSERT_TRUE(ean);
  const int bars_end = h - x * 31 / 3, guards_end = h - x * 16 / 3;
  const int guard_x = 9 * x;  // first bar of the left guard
  EXPECT_EQ(DarkInColumn(*ean, guard_x, 0, guards_end), guards_end);
  EXPECT_EQ(DarkInColumn(*ean, guard_x, guards_end, h), 0);
  // The last module of digit 2 (set A or B) is a bar that stops at the line.
  const int data_x = (12 + 7) * x - 1;
  EXPECT_EQ(DarkInColumn(*ean, data_x, 0, bars_end), bars_end);
  // Digits below the bars, beside the guards.
  EXPECT_GT(DarkPixels(*ean, bars_end, h), 0);

  // Add-on: its digits stand above its bars.
  SymbolBitmapPtr addon(EncodeLinearBarcode(17, "12", x, 0, 0, h, 0, 0, 3, nullptr));
  ASSERT_TRUE(addon);
  EXPECT_EQ(DarkInColumn(*addon, 0, 0, x * 31 / 3), 0);
  EXPECT_EQ(DarkInColumn(*addon, 0, x * 31 / 3, guards_end), guards_end - x * 31 / 3);
  EXPECT_GT(DarkPixels(*addon, 0, x * 31 / 3), 0);
}

TEST(LinearRendererTest, ReductionTrimsTheLeftEdgeOfEveryBar) {
  // Reduction 5 with module 3 is lowered to 2.
  SymbolBitmapPtr plain(EncodeLinearBarcode(1, "A", 3, 0, 9, 10, 0, 0, 0, nullptr));
  SymbolBitmapPtr trimmed(EncodeLinearBarcode(1, "A", 3, 5, 9, 10, 0, 0, 0, nullptr));
  ASSERT_TRUE(plain && trimmed);
  const std::string a = RowString(*plain, 0), b = RowString(*trimmed, 0);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool run_start = a[i] == '1' && (i == 0 || a[i - 1] == '0');
    if (run_start) {
      EXPECT_EQ(b.substr(i, 2), "00") << i;
      EXPECT_EQ(b[i + 2], '1') << i;
    }
  }
  // Every pixel row carries the same trimmed pattern.
  EXPECT_EQ(RowString(*trimmed, 9), b);
}

TEST(LinearRendererTest, SpreadTextPlacesEachCharacter) {
  // Five letters over the whole width: five glyph groups, the first at the
  // left edge and the last ending near the right edge.
  SymbolBitmapPtr s(EncodeLinearBarcode(1, "ABCDE", 2, 0, 5, 100, 0, 0, 4, nullptr));
  ASSERT_TRUE(s);
  const int width = s->width();
  std::string columns(width, '0');
  for (int x = 0; x < width; ++x)
    if (DarkInColumn(*s, x, 100 - 22, 100) > 0) columns[x] = '1';
  int groups = 0;
  for (int x = 0; x < width; ++x)
    if (columns[x] == '1' && (x == 0 || columns[x - 1] == '0')) ++groups;
  EXPECT_EQ(groups, 5) << columns;
  EXPECT_LT(columns.find('1'), 6u);
  EXPECT_GT(columns.find_last_of('1'), static_cast<std::size_t>(width - 12));
}

TEST(LinearRendererTest, RotationAndMirrorMatchTheBitmapOperations) {
  SymbolBitmapPtr upright(EncodeLinearBarcode(5, "ROTATE", 2, 0, 0, 70, 0, 0, 3, nullptr));
  ASSERT_TRUE(upright);
  for (int mirror : {0, 1, 2}) {
    for (int rotation : {0, 90, 180, 270}) {
      if (mirror == 0 && rotation == 0) continue;
      SymbolBitmapPtr turned(EncodeLinearBarcode(5, "ROTATE", 2, 0, 0, 70, rotation, mirror, 3, nullptr));
      SymbolBitmapPtr expected(RotateMirrorBitmap(*upright, rotation, mirror));
      ASSERT_TRUE(turned && expected);
      EXPECT_EQ(*turned, *expected) << mirror << "/" << rotation;
    }
  }
  std::int32_t word = 0;
  EXPECT_EQ(EncodeLinearBarcode(5, "X", 2, 0, 0, 70, 0, 3, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000008);
}

TEST(LinearRendererTest, WideTwinsNeverOverrunWhateverTheLength) {
  const std::u16string huge(100000, u'7');
  std::int32_t word = 0;
  EXPECT_EQ(EncodeLinearBarcodeW(4, huge.c_str(), 2, 0, 5, 60, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000006);
  EXPECT_EQ(EncodeCode128W(100, huge.c_str(), 2, 0, 60, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000006);
  EXPECT_EQ(EncodeItf14W(huge.c_str(), 2, 0, 5, 60, 0, 0, 0, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000006);
  EXPECT_EQ(EncodeEanUpcW(3, huge.c_str(), 1, 2, 0, 60, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(EncodeLinearBarcodeW(1, nullptr, 2, 0, 5, 60, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000006);
  SymbolBitmapPtr ok(EncodeLinearBarcodeW(1, u"abc", 2, 0, 5, 60, 0, 0, 3, nullptr));
  EXPECT_TRUE(ok);
}

TEST(LinearRendererTest, HugeSizesAreRefusedNotOverflowed) {
  std::int32_t word = 0;
  EXPECT_EQ(EncodeLinearBarcode(1, "ABC", 1 << 28, 0, 1 << 29, 60, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000008);
  EXPECT_EQ(EncodeLinearBarcode(5, "ABC", 4, 0, 0, 1 << 30, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000008);
  EXPECT_EQ(EncodeLinearBarcode(1, "ABC", 1 << 30, 0, 0x7FFFFFFF, 60, 0, 0, 3, &word), nullptr);
  EXPECT_EQ(word, 0x20000005);
  // A line far taller than any label needs is left out, not rasterised.
  SymbolBitmapPtr giant(EncodeLinearBarcode(1, "A", 800, 0, 1600, 9700, 0, 0, 3, &word));
  ASSERT_TRUE(giant);
  bool all_light = true;
  for (int y = 9700 - 8800; y < 9700; ++y)
    for (int i = 0; i < giant->stride(); ++i) all_light = all_light && giant->row(y)[i] == 0xFF;
  EXPECT_TRUE(all_light);
}

}  // namespace
