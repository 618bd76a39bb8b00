// The one-bit file images printer graphics are downloaded in: PCX with its
// run-length coding and the bits past the width white, BMP bottom-up with
// rows padded to 4 bytes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/print/prn_image_encodings.h"

TEST(PrinterImages, PcxHeaderRowsAndRuns) {
  platform::MonoBitmap dark(10, 2);
  dark.Clear(true);
  const std::vector<std::uint8_t> pcx = prn::BitmapToPcx(dark);
  ASSERT_EQ(pcx.size(), 128u + 4u);
  EXPECT_EQ(pcx[0], 0x0A);
  EXPECT_EQ(pcx[1], 5);
  EXPECT_EQ(pcx[2], 1);
  EXPECT_EQ(pcx[3], 1);
  EXPECT_EQ(pcx[8], 9);      // Xmax
  EXPECT_EQ(pcx[10], 1);     // Ymax
  EXPECT_EQ(pcx[66], 2);     // bytes per line
  EXPECT_EQ(pcx[65], 1);     // planes
  EXPECT_EQ(pcx[19], 0xFF);  // palette entry 1 white
  // Each row: the 10 dark pixels, then six white bits.
  EXPECT_EQ(std::vector<std::uint8_t>(pcx.begin() + 128, pcx.end()),
            (std::vector<std::uint8_t>{0x00, 0x3F, 0x00, 0x3F}));
  // Runs of equal bytes as count | 0xC0; a single byte of 0xC0 or more is
  // marked as a run of one.
  platform::MonoBitmap light(32, 1);
  const std::vector<std::uint8_t> runs = prn::BitmapToPcx(light);
  EXPECT_EQ(std::vector<std::uint8_t>(runs.begin() + 128, runs.end()),
            (std::vector<std::uint8_t>{0xC4, 0xFF}));
  platform::MonoBitmap mixed(16, 1);
  mixed.SetDark(7, 0);  // 0xFE then 0xFF
  const std::vector<std::uint8_t> singles = prn::BitmapToPcx(mixed);
  EXPECT_EQ(std::vector<std::uint8_t>(singles.begin() + 128, singles.end()),
            (std::vector<std::uint8_t>{0xC1, 0xFE, 0xC1, 0xFF}));
  EXPECT_TRUE(prn::BitmapToPcx(platform::MonoBitmap()).empty());
  // Runs end at 63 bytes; the last used byte takes its white tail before it
  // is compared with the run before it.
  platform::MonoBitmap wide(1020, 2);  // 128 bytes a row, 4 bits of tail
  wide.Clear(true);
  const std::vector<std::uint8_t> cut = prn::BitmapToPcx(wide);
  const std::vector<std::uint8_t> row = {0xFF, 0x00, 0xFF, 0x00, 0x00, 0x0F};
  std::vector<std::uint8_t> rows = row;
  rows.insert(rows.end(), row.begin(), row.end());
  EXPECT_EQ(std::vector<std::uint8_t>(cut.begin() + 128, cut.end()), rows);
}

TEST(PrinterImages, BmpFileBottomUp) {
  platform::MonoBitmap bitmap(10, 2);
  bitmap.SetDark(0, 0);  // top row
  const std::vector<std::uint8_t> bmp = prn::BitmapToRows(bitmap, prn::ImageLayout::kBmp);
  ASSERT_EQ(bmp.size(), 62u + 2u * 4u);  // stride 2 padded to 4
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(bmp[2], 70);
  EXPECT_EQ(bmp[10], 62);
  EXPECT_EQ(bmp[18], 10);
  EXPECT_EQ(bmp[22], 2);
  EXPECT_EQ(bmp[28], 1);
  EXPECT_EQ(bmp[38] | (bmp[39] << 8), 7991);
  // The top row is written last.
  EXPECT_EQ(bmp[62], 0xFF);
  EXPECT_EQ(bmp[66], 0x7F);
}

TEST(PrinterImages, InkRowsClearThePadding) {
  platform::MonoBitmap bitmap(12, 1);  // light: no ink, padding included
  EXPECT_EQ(prn::InkRows(bitmap), (std::vector<std::uint8_t>{0x00, 0x00}));
  bitmap.Clear(true);
  EXPECT_EQ(prn::InkRows(bitmap), (std::vector<std::uint8_t>{0xFF, 0xF0}));
}
