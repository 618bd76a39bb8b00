/*
 * Encodes one-bit and colour bitmap handles to PNG, decodes the bytes back with cairo, and
 * compares sizes and chosen pixels. A null handle must give -1 or a null buffer.
 */
#include "engine/core/png_encoding.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/png_decode.h"

namespace {

std::uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  // Cairo image pixels are native 32-bit words with alpha in the top byte, so the mask keeps only
  // the 0xRRGGBB part.
  return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
}

TEST(PngEncodingTest, NullHandle) {
  std::vector<std::uint8_t> stream;
  int size = 123;
  EXPECT_EQ(BitmapToPngStream(nullptr, stream, size), -1);
  EXPECT_EQ(BitmapToPngBytes(nullptr, size), nullptr);
}

TEST(PngEncodingTest, OneBitAndColourBitmapsDecodeBack) {
  // A width of 19 is not a multiple of eight, so the last byte of each one-bit row is partly
  // padding.
  platform::MonoBitmap mono(19, 7);
  mono.SetDark(0, 0);
  mono.SetDark(18, 6);
  platform::Bitmap32 colour(5, 3);
  colour.Fill(platform::Rgb(255, 255, 255));
  colour.SetPixel(1, 2, platform::Rgb(10, 20, 30));
  platform::UniqueBitmap handles[] = {platform::UniqueBitmap(platform::CreateBitmapHandle(mono)),
                                      platform::UniqueBitmap(platform::CreateBitmapHandle(colour))};
  for (const platform::UniqueBitmap& h : handles) {
    int size = 0;
    std::uint8_t* bytes = BitmapToPngBytes(h.get(), size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_GT(size, 8);
    EXPECT_EQ(std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8), 0);
    cairo_surface_t* s = kvztest::DecodePng(bytes, static_cast<size_t>(size));
    std::free(bytes);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(s), h->width());
    EXPECT_EQ(cairo_image_surface_get_height(s), h->height());
    // Dark one-bit pixels must decode to black and the rest to white, checked at both dark corners
    // and at a neighbour of each.
    if (h->mono()) {
      EXPECT_EQ(PixelAt(s, 0, 0), 0u);
      EXPECT_EQ(PixelAt(s, 1, 0), 0xFFFFFFu);
      EXPECT_EQ(PixelAt(s, 18, 6), 0u);
      EXPECT_EQ(PixelAt(s, 17, 6), 0xFFFFFFu);
    } else {
      EXPECT_EQ(PixelAt(s, 1, 2), 0x0A141Eu);
      EXPECT_EQ(PixelAt(s, 0, 0), 0xFFFFFFu);
    }
    cairo_surface_destroy(s);
  }
}

}  // namespace
