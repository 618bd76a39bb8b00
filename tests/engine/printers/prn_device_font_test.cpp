#include "engine/printers/prn_device_font.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/fonts/fonts_enum.h"

namespace {

const PrnDeviceFont* Row(int language, int dpi, const std::u16string& name) {
  for (const PrnDeviceFont& row : DeviceFontTable(language, dpi))
    if (name == row.name) return &row;
  return nullptr;
}

TEST(DeviceFontTableTest, GroupsByLanguageAndResolution) {
  struct Case {
    int language, dpi;
    size_t rows;
    const char16_t* font;
    int cellHeight, cellWidth, gap;
  } cases[] = {
      {1, 203, 8, u"Zebra OCR A", 21, 13, 6},      {1, 300, 8, u"Zebra OCR A", 34, 22, 6},
      {1, 150, 8, u"Zebra OCR A", 17, 11, 6},      {23, 179, 8, u"Zebra OCR B", 21, 10, 5},
      {23, 180, 8, u"Zebra OCR B", 28, 15, 5},     {1, 250, 8, u"Zebra OCR B", 42, 20, 5},
      {10, 600, 20, u"TEC Font A", 34, 15, 3},     {10, 300, 20, u"TEC Font A", 34, 15, 3},
      {10, 203, 20, u"TEC Font A", 34, 18, 2},     {10, 400, 20, u"TEC Font A", 34, 18, 2},
      {2, 250, 10, u"Datamax Font 0", 10, 7, 1},   {4, 350, 10, u"Datamax Font 0", 10, 7, 1},
      {16, 249, 10, u"Datamax Font 0", 7, 5, 1},   {2, 351, 10, u"Datamax Font 0", 7, 5, 1},
      {3, 203, 10, u"Tsc Font 8", 27, 21, 0},      {24, 600, 10, u"Tsc Roman", 36, 36, 0},
      {5, 203, 10, u"Argox Scalable", 36, 14, 0},  {6, 300, 2, u"EZ Font I", 26, 16, 1},
      {7, 203, 9, u"Intermec Font 22", 56, 30, 2}, {8, 203, 10, u"BY OCR B", 31, 20, 5},
      {9, 300, 12, u"SATO OCR B", 36, 30, 2},      {11, 203, 5, u"Intermec Font 5", 68, 36, 0},
      {22, 300, 5, u"Intermec Font 5", 80, 48, 0}, {15, 300, 7, u"Postek Font 5", 80, 48, 3},
      {17, 203, 12, u"FARSUN OCR A", 22, 15, 2},   {19, 300, 5, u"Argox Font 3", 36, 20, 0},
      {20, 203, 9, u"GP TSS24", 24, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "language " << c.language << " at " << c.dpi);
    EXPECT_EQ(DeviceFontTable(c.language, c.dpi).size(), c.rows);
    const PrnDeviceFont* row = Row(c.language, c.dpi, c.font);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cellHeight, c.cellHeight);
    EXPECT_EQ(row->cellWidth, c.cellWidth);
    EXPECT_EQ(row->gap, c.gap);
  }
  for (int language : {0, 12, 13, 14, 18, 101}) EXPECT_TRUE(DeviceFontTable(language, 203).empty());
}

TEST(DeviceFontTableTest, DerivedColumns) {
  struct Case {
    int language, dpi;
    const char16_t* font;
    int charSet, pitchAndFamily, flag, weight, kind, limit, minSize, maxSize;
    const char16_t* screenFace;
    const char16_t* id;
  } cases[] = {
      {1, 203, u"Zebra Scalable", 0, 0x22, 1, 700, 3, 1, 10, 1500, u"Arial", u"0"},
      {1, 203, u"Zebra OCR B", 2, 0x32, 1, 400, 1, 10, 0, 0, u"OCR-B-10 BT", u"E"},
      {2, 203, u"Datamax Scalable", 0, 0x22, 1, 400, 4, 24, 0, 0, u"Arial", u"9"},
      {2, 203, u"Datamax OCR A", 2, 0x32, 1, 400, 1, 24, 0, 0, u"OCR-A BT", u"7"},
      {3, 203, u"Tsc Roman", 0, 0x22, 1, 400, 8, 1, 10, 1500, u"Arial", u"ROMAN.TTF"},
      {3, 203, u"Tsc Font 7", 0, 0x32, 1, 400, 1, 10, 0, 0, u"Courier New", u"8"},
      {6, 203, u"EZ CG Triumvirate", 0, 0x22, 1, 400, 5, 10, 0, 0, u"Arial", u"9"},
      {7, 300, u"Intermec Font 2", 0, 0x32, 1, 700, 1, 9, 0, 0, u"Times New Roman", u"2"},
      {7, 203, u"Intermec Font 2", 0, 0x32, 1, 400, 1, 9, 0, 0, u"Times New Roman", u"2"},
      {9, 203, u"SATO Font XB", 0, 0x32, 1, 700, 2, 12, 0, 0, u"Arial", u"XB1"},
      {10, 300, u"TEC Font E", 0, 0x32, 1, 400, 1, 9, 0, 0, u"Times New Roman", u"E"},
      {10, 203, u"TEC Font E", 0, 0x32, 1, 700, 1, 9, 0, 0, u"Times New Roman", u"E"},
      {11, 203, u"Intermec Font 5", 0, 0x32, 1, 800, 1, 8, 0, 0, u"Courier New", u"5"},
      {15, 203, u"Postek Font 6", 0, 0x32, 1, 400, 1, 24, 0, 0, u"黑体", u"6"},
      {15, 203, u"Postek Font 6(Turetype)", 0, 0x22, 0, 400, 7, 1, 10, 1500, u"黑体", u"6"},
      {15, 203, u"Postek Font 1", 0, 0x32, 1, 400, 1, 8, 0, 0, u"Courier New", u"1"},
      {17, 300, u"FARSUN Font WB", 0, 0x32, 1, 700, 1, 12, 0, 0, u"Courier New", u"WB1"},
      {19, 300, u"Argox Font 4", 0, 0x32, 1, 400, 1, 8, 0, 0, u"Courier New", u"4"},
      {20, 203, u"GP TSS24", 134, 0x32, 1, 400, 2, 10, 0, 0, u"宋体", u"TSS24.BF2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "language " << c.language << " row " << std::u16string(c.font).size());
    const PrnDeviceFont* row = Row(c.language, c.dpi, c.font);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->charSet, c.charSet);
    EXPECT_EQ(row->pitchAndFamily, c.pitchAndFamily);
    EXPECT_EQ(row->flag, c.flag);
    EXPECT_EQ(row->weight, c.weight);
    EXPECT_EQ(row->scaleKind, c.kind);
    EXPECT_EQ(row->widthFactorLimit, c.limit);
    EXPECT_EQ(row->heightFactorLimit, c.limit);
    EXPECT_EQ(row->minWidth, c.minSize);
    EXPECT_EQ(row->maxWidth, c.maxSize);
    EXPECT_EQ(row->minHeight, c.minSize);
    EXPECT_EQ(row->maxHeight, c.maxSize);
    EXPECT_EQ(std::u16string(row->screenFace), c.screenFace);
    EXPECT_EQ(std::u16string(row->fontId), c.id);
    EXPECT_EQ(row->spare, 0);
  }
}

TEST(DeviceFontTableTest, FamilyWordReplacesTheFirstWord) {
  CFontsEnum catalogue;
  catalogue.AddPrinterFonts(11, 203, u"Honeywell", 0);
  ASSERT_EQ(catalogue.FontCount(), 5u);
  for (int i = 0; i < 5; ++i) {
    const char16_t digit[] = {static_cast<char16_t>(u'1' + i), 0};
    EXPECT_EQ(catalogue.FontAt(i).GetFaceName(), std::u16string(u"Honeywell Font ") + digit);
    EXPECT_EQ(catalogue.FontAt(i).m_fontId, digit);
  }
  catalogue.RemovePrinterFonts();
  catalogue.AddPrinterFonts(101, 203, u"", 0);
  catalogue.AddPrinterFonts(0, 203, nullptr, 0);
  EXPECT_EQ(catalogue.FontCount(), 0u);
}

}  // namespace
