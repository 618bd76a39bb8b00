// Pictures kept at the size the label can draw: the kept size under a
// bound, the reduction itself (the pixel at the centre for one and four
// bits, the average for eight and more), PNGs read row by row against the
// same picture decoded whole by GraphicsMagick and then reduced, and an
// 8 KB PNG of 8192 x 8192 one-bit pixels read within a small fraction of
// what it costs at its own size.
#include "platform/image/picture_reducer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// jpeglib.h uses FILE without including <cstdio>: it comes after it.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "platform/image/decoded_image.h"
#include "tests/support/child_program.h"
#include "tests/support/memory_limit.h"
#include "tests/support/netpbm.h"
#include "tests/support/test_env.h"

namespace {

using platform::DecodedImage;
using platform::PictureBound;

// A PNG written with libpng: each sample from `sample(x, y, channel)`.
struct PngLayout {
  int width = 0;
  int height = 0;
  int depth = 8;
  int colourType = PNG_COLOR_TYPE_RGB;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;     // tRNS of a palette picture
  std::optional<png_color_16> key;  // tRNS of a grey or colour picture
  std::function<unsigned(int x, int y, int channel)> sample;
  // For large pictures: row y as PNG stores it, in place of the samples.
  std::function<std::vector<png_byte>(int y)> packedRow;
};

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// The samples of one row packed as PNG stores them.
std::vector<png_byte> PackedRow(const PngLayout& s, int y, int channels) {
  std::vector<png_byte> row;
  if (s.depth < 8) {
    row.assign((static_cast<size_t>(s.width) * s.depth + 7) / 8, 0);
    for (int x = 0; x < s.width; ++x) {
      const unsigned v = s.sample(x, y, 0) & ((1u << s.depth) - 1);
      const int bit = x * s.depth;
      row[static_cast<size_t>(bit / 8)] |= static_cast<png_byte>(v << (8 - s.depth - bit % 8));
    }
    return row;
  }
  const int bytes = s.depth / 8;
  for (int x = 0; x < s.width; ++x) {
    for (int c = 0; c < channels; ++c) {
      const unsigned v = s.sample(x, y, c);
      if (bytes == 2) row.push_back(static_cast<png_byte>(v >> 8));
      row.push_back(static_cast<png_byte>(v));
    }
  }
  return row;
}

bool WritePngRows(std::string* out, const PngLayout& s) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, Append, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.depth,
               s.colourType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.alphas.empty()) png_set_tRNS(png, info, s.alphas.data(), static_cast<int>(s.alphas.size()), nullptr);
  if (s.key) png_set_tRNS(png, info, nullptr, 0, &*s.key);
  png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);  // 300 dots per inch
  png_set_compression_level(png, 9);
  // Rows that repeat become rows of zeros: the large pictures here fill
  // few kilobytes.
  png_set_filter(png, 0, PNG_FILTER_UP);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  std::vector<std::vector<png_byte>> rows;
  std::vector<png_bytep> pointers;
  for (int y = 0; y < s.height; ++y) rows.push_back(s.packedRow ? s.packedRow(y) : PackedRow(s, y, channels));
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string WritePng(const PngLayout& s) {
  std::string out;
  EXPECT_TRUE(WritePngRows(&out, s));
  return out;
}

// A JPEG of three channels at 300 dots per inch, quality 90, each row
// filled by `fill`.
std::string WriteJpeg(int width, int height, const std::function<void(int y, std::uint8_t* row)>& fill) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  c.write_JFIF_header = TRUE;
  c.density_unit = 1;
  c.X_density = c.Y_density = 300;
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(static_cast<size_t>(width) * 3);
  while (c.next_scanline < c.image_height) {
    fill(static_cast<int>(c.next_scanline), row.data());
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

// A TIFF of strips written with libtiff, 300 dots per inch; each sample
// from `sample(x, y, channel)`, or whole rows from `packedRow`.
struct TiffLayout {
  int width = 0;
  int height = 0;
  int bits = 8;
  int samples = 1;
  int photometric = PHOTOMETRIC_MINISBLACK;
  int compression = COMPRESSION_NONE;
  std::function<unsigned(int x, int y, int channel)> sample;
  std::function<std::vector<std::uint8_t>(int y)> packedRow;
};

std::string WriteTiff(const TiffLayout& s) {
  const std::string path = kvztest::MakeTempDir("tiff") + "/picture.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(t, nullptr);
  if (t == nullptr) return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(s.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(s.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(s.bits));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(s.samples));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(s.photometric));
  TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(s.compression));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
               static_cast<std::uint32_t>(s.compression == COMPRESSION_CCITTFAX4 ? s.height : 16));
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (s.samples == 4) {
    const std::uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, alpha);
  }
  std::vector<std::uint16_t> red, green, blue;
  if (s.photometric == PHOTOMETRIC_PALETTE) {
    for (int i = 0; i < (1 << s.bits); ++i) {
      red.push_back(static_cast<std::uint16_t>(i * 37 % 256 * 257));
      green.push_back(static_cast<std::uint16_t>((255 - i * 11 % 256) * 257));
      blue.push_back(static_cast<std::uint16_t>(i * 91 % 256 * 257));
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  for (int y = 0; y < s.height; ++y) {
    std::vector<std::uint8_t> row;
    if (s.packedRow) {
      row = s.packedRow(y);
    } else if (s.bits < 8) {
      row.assign((static_cast<size_t>(s.width) * s.bits + 7) / 8, 0);
      for (int x = 0; x < s.width; ++x) {
        const unsigned v = s.sample(x, y, 0) & ((1u << s.bits) - 1);
        const int bit = x * s.bits;
        row[static_cast<size_t>(bit / 8)] |= static_cast<std::uint8_t>(v << (8 - s.bits - bit % 8));
      }
    } else {
      for (int x = 0; x < s.width; ++x) {
        for (int c = 0; c < s.samples; ++c) {
          const unsigned v = s.sample(x, y, c);
          if (s.bits == 16) {
            const std::uint16_t v16 = static_cast<std::uint16_t>(v);
            const auto* b = reinterpret_cast<const std::uint8_t*>(&v16);
            row.insert(row.end(), b, b + 2);
          } else {
            row.push_back(static_cast<std::uint8_t>(v));
          }
        }
      }
    }
    EXPECT_EQ(TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0), 1);
  }
  TIFFClose(t);
  return kvztest::ReadFileBytes(path);
}

// The TIFF as netpbm's tifftopnm reads it, a decoder of its own, in colour
// at the resolution the writer above gives every TIFF.
std::optional<DecodedImage> TiffReference(const std::string& tiff) {
  const std::string folder = kvztest::MakeTempDir("tiffref");
  if (!kvztest::WriteFileBytes(folder + "/in.tif", tiff) ||
      kvztest::RunShell("tifftopnm " + folder + "/in.tif > " + folder + "/out.pnm 2>/dev/null", nullptr) != 0)
    return std::nullopt;
  const kvztest::PnmImage pnm = kvztest::ReadPnm(kvztest::ReadFileBytes(folder + "/out.pnm"));
  if (pnm.width == 0) return std::nullopt;
  DecodedImage image;
  image.width = pnm.width;
  image.height = pnm.height;
  image.xPelsPerMeter = image.yPelsPerMeter = 11811;
  for (size_t i = 0; i < static_cast<size_t>(pnm.width) * pnm.height; ++i) {
    for (int c = 0; c < 3; ++c)
      image.pixels.push_back(
          pnm.samples[i * static_cast<size_t>(pnm.channels) + (pnm.channels == 3 ? c : 0)]);
  }
  return image;
}

std::optional<DecodedImage> DecodeAs(const std::string& ext, const std::string& bytes,
                                     const PictureBound& bound) {
  return platform::DecodeImage(ext, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), bound);
}

std::optional<DecodedImage> Decode(const std::string& png, const PictureBound& bound = {}) {
  return platform::DecodeImage("png", reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), bound);
}

std::vector<png_color> Colours(int count) {
  std::vector<png_color> colours;
  for (int i = 0; i < count; ++i)
    colours.push_back(
        {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11), static_cast<png_byte>(i * 91)});
  return colours;
}

// Every pixel's colour alike, `tolerance` per channel; and the form unless
// only the colours are compared.
void ExpectSamePicture(const DecodedImage& got, const DecodedImage& want, int tolerance,
                       bool sameForm = true) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  if (sameForm) {
    EXPECT_EQ(got.bitCount, want.bitCount);
  }
  EXPECT_EQ(got.transparentIndex, want.transparentIndex);
  EXPECT_EQ(got.transparentColor, want.transparentColor);
  EXPECT_EQ(got.fileWidth, want.fileWidth);
  EXPECT_EQ(got.xPelsPerMeter, want.xPelsPerMeter);
  int differ = 0;
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      const platform::ColorRef a = got.PixelColor(x, y), b = want.PixelColor(x, y);
      if (std::abs(platform::RedOf(a) - platform::RedOf(b)) > tolerance ||
          std::abs(platform::GreenOf(a) - platform::GreenOf(b)) > tolerance ||
          std::abs(platform::BlueOf(a) - platform::BlueOf(b)) > tolerance) {
        ++differ;
      }
    }
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace

// Each side is cut to the bound on its own (a picture stretched into its box
// needs the box's dots on each side), then both shrink alike to the pixel
// count, never below the box side; pictures drawn by their nearest pixel
// keep their own size while it can be held.
TEST(PictureReducer, KeptSizeHoldsTheBoxOnEachSideWithinTheBound) {
  struct Case {
    int width, height, maxSide;
    long long maxPixels;
    int boxSide;
    bool sampled;
    int keptWidth, keptHeight;
  } cases[] = {
      {100, 50, 0, 0, 0, false, 100, 50},              // no bound
      {100, 50, 100, 5000, 0, false, 100, 50},         // fits exactly
      {8192, 8192, 2048, 0, 0, false, 2048, 2048},     // a side too long
      {8000, 2000, 1000, 0, 0, false, 1000, 1000},     // each side on its own
      {12000, 400, 1598, 0, 0, false, 1598, 400},      // a strip keeps its rows
      {8192, 8192, 0, 1000000, 0, false, 1000, 1000},  // too many pixels
      {8192, 4096, 10000, 2000000, 0, false, 2000, 1000},
      {12000, 1000, 4000, 1000000, 0, false, 2000, 500},    // shrunk alike...
      {12000, 1000, 4000, 1000000, 800, false, 1250, 800},  // ...but not below the box side
      {12000, 600, 4000, 1000000, 800, false, 1666, 600},   // nor below its own
      {65535, 1, 100, 0, 0, false, 100, 1},                 // a side never below one pixel
      {1, 65535, 0, 10, 0, false, 1, 10},
      {3, 3, 1, 1, 0, false, 1, 1},
      {8192, 8192, 2048, 2048LL * 2048, 1024, true, 8192, 8192},    // sampled: its own
      {20000, 20000, 2048, 2048LL * 2048, 1024, true, 8192, 8192},  // within what is held
      {8192, 8192, 0, 0, 0, true, 8192, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                 std::to_string(c.maxSide) + ", " + std::to_string(c.maxPixels) + ", " +
                 std::to_string(c.boxSide));
    const platform::KeptSize kept =
        platform::KeptPictureSize(c.width, c.height, {c.maxSide, c.maxPixels, c.boxSide}, c.sampled);
    EXPECT_EQ(kept.width, c.keptWidth);
    EXPECT_EQ(kept.height, c.keptHeight);
  }
}

TEST(PictureReducer, FewBitsKeepTheCentrePixelAndMoreBitsTheAverage) {
  // A one-bit picture of 4 x 2 in columns black, white, white, black: the
  // kept 2 x 1 pixels are those at the centres (columns 1 and 3 of row 1),
  // its palette and bits stay.
  DecodedImage mono;
  mono.width = 4;
  mono.height = 2;
  mono.bitCount = 1;
  mono.palette = {platform::Rgb(0, 0, 0), platform::Rgb(255, 255, 255)};
  mono.pixels = {0, 1, 1, 0, 0, 1, 1, 0};
  mono.transparentIndex = 1;
  mono.transparentColor = platform::Rgb(255, 255, 255);
  auto kept = platform::ReducePicture(mono, 2, 1);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->bitCount, 1);
  // Packed as a BMP row: the first pixel in the high bit.
  EXPECT_TRUE(kept->packed);
  EXPECT_EQ(kept->pixels, (std::vector<std::uint8_t>{0x80}));
  EXPECT_EQ(kept->palette, mono.palette);
  EXPECT_EQ(kept->transparentIndex, 1);
  EXPECT_EQ(kept->fileWidth, 4);
  // Colour: each kept pixel the rounded average of the pixels it stands
  // for, the transparent colour counted as white.
  DecodedImage colour;
  colour.width = 3;
  colour.height = 2;
  colour.pixels = {10, 20, 30, 0, 255, 0, 7, 7, 7,  //
                   11, 21, 31, 1, 2,   3, 7, 7, 7};
  colour.transparentColor = platform::Rgb(0, 255, 0);
  kept = platform::ReducePicture(colour, 1, 1);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->bitCount, 24);
  EXPECT_FALSE(kept->transparentColor.has_value());
  // (10 + 255 + 7 + 11 + 1 + 7) / 6 = 48.5, and so on.
  EXPECT_EQ(kept->pixels, (std::vector<std::uint8_t>{49, 52, 56}));
  // A grey palette of eight bits stays grey; a coloured one becomes colour.
  DecodedImage grey;
  grey.width = 2;
  grey.height = 1;
  grey.bitCount = 8;
  for (int i = 0; i < 256; ++i) grey.palette.push_back(platform::Rgb(i, i, i));
  grey.pixels = {100, 201};
  kept = platform::ReducePicture(grey, 1, 1);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->bitCount, 8);
  EXPECT_EQ(kept->PixelColor(0, 0), platform::Rgb(151, 151, 151));
  grey.palette[100] = platform::Rgb(100, 0, 0);
  kept = platform::ReducePicture(grey, 1, 1);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->bitCount, 24);
  EXPECT_EQ(kept->PixelColor(0, 0), platform::Rgb(151, 101, 101));
  // Rows out of order or missing fail rather than leave pixels unset.
  platform::PictureReducer shuffled(colour, 1, 1, false);
  shuffled.AddRow(1, colour.pixels.data() + 9);
  DecodedImage out;
  EXPECT_FALSE(shuffled.Finish(out));
  platform::PictureReducer missing(mono, 2, 2, false);
  missing.AddRow(0, mono.pixels.data());
  EXPECT_FALSE(missing.Finish(out));
}

// Each kind of PNG, larger than its bound, is read by rows; GraphicsMagick
// decodes the same file whole and our reduction of that must be the same
// picture. Interlaced files come in passes and are sampled; pictures of
// one and four bits keep their own size.
TEST(PictureReducer, PngsReadByRowsMatchTheWholePictureReduced) {
  auto pattern = [](int x, int y, int c) {
    return static_cast<unsigned>((x * 7 + y * 13 + c * 29) ^ (x * y));
  };
  png_color_16 rgbKey{};
  rgbKey.red = pattern(3, 4, 0) & 0xFF;
  rgbKey.green = pattern(3, 4, 1) & 0xFF;
  rgbKey.blue = pattern(3, 4, 2) & 0xFF;
  png_color_16 greyKey{};
  greyKey.gray = 2;
  std::vector<png_byte> oneClear = {255, 0, 255, 255};
  std::vector<png_byte> partial(200);
  for (size_t i = 0; i < partial.size(); ++i) partial[i] = static_cast<png_byte>(i * 5);
  struct Case {
    const char* name;
    int depth, colourType;
    int paletteSize;
    std::vector<png_byte> alphas;
    std::optional<png_color_16> key;
    int keptBits;
    int tolerance;
  } cases[] = {
      {"palette 1 bit", 1, PNG_COLOR_TYPE_PALETTE, 2, {}, {}, 1, 0},
      {"palette 2 bits", 2, PNG_COLOR_TYPE_PALETTE, 3, {}, {}, 4, 0},
      {"palette 4 bits, one clear entry", 4, PNG_COLOR_TYPE_PALETTE, 12, oneClear, {}, 24, 0},
      {"palette 8 bits, partly clear", 8, PNG_COLOR_TYPE_PALETTE, 200, partial, {}, 24, 0},
      {"grey 1 bit", 1, PNG_COLOR_TYPE_GRAY, 0, {}, {}, 1, 0},
      {"grey 2 bits", 2, PNG_COLOR_TYPE_GRAY, 0, {}, {}, 4, 0},
      {"grey 4 bits", 4, PNG_COLOR_TYPE_GRAY, 0, {}, {}, 4, 0},
      {"grey 2 bits with a key", 2, PNG_COLOR_TYPE_GRAY, 0, {}, greyKey, 24, 0},
      {"grey 8 bits", 8, PNG_COLOR_TYPE_GRAY, 0, {}, {}, 8, 0},
      {"grey 16 bits", 16, PNG_COLOR_TYPE_GRAY, 0, {}, {}, 8, 1},
      {"grey and alpha", 8, PNG_COLOR_TYPE_GRAY_ALPHA, 0, {}, {}, 24, 0},
      {"colour", 8, PNG_COLOR_TYPE_RGB, 0, {}, {}, 24, 0},
      {"colour 16 bits", 16, PNG_COLOR_TYPE_RGB, 0, {}, {}, 24, 1},
      {"colour and alpha", 8, PNG_COLOR_TYPE_RGBA, 0, {}, {}, 24, 0},
      {"colour with a key", 8, PNG_COLOR_TYPE_RGB, 0, {}, rgbKey, 24, 0},
  };
  for (const Case& c : cases) {
    for (const bool interlaced : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (interlaced ? ", interlaced" : ""));
      PngLayout layout;
      layout.width = 61;
      layout.height = 43;
      layout.depth = c.depth;
      layout.colourType = c.colourType;
      layout.interlaced = interlaced;
      layout.palette = Colours(c.paletteSize);
      layout.alphas = c.alphas;
      layout.key = c.key;
      const int levels = c.paletteSize > 0 ? c.paletteSize : 1 << std::min(c.depth, 16);
      layout.sample = [&](int x, int y, int ch) {
        const unsigned v = pattern(x, y, ch);
        return c.depth == 16 ? v * 257u % 65536u : v % static_cast<unsigned>(levels);
      };
      const std::string png = WritePng(layout);
      const PictureBound bound{20, 0};
      auto whole = Decode(png);
      ASSERT_TRUE(whole.has_value());
      ASSERT_EQ(platform::KeptPictureSize(whole->width, whole->height, bound).width, 20);
      const platform::KeptSize kept =
          platform::KeptPictureSize(whole->width, whole->height, bound, c.keptBits < 8);
      if (interlaced && !whole->IsPalette() && whole->transparentColor) {
        // Sampled as the picture shows: a key colour white.
        for (size_t i = 0; i < whole->pixels.size(); i += 3) {
          std::uint8_t* p = &whole->pixels[i];
          if (platform::Rgb(p[0], p[1], p[2]) == *whole->transparentColor) p[0] = p[1] = p[2] = 255;
        }
        whole->transparentColor.reset();
      }
      const auto want = platform::ReducePicture(*whole, kept.width, kept.height, interlaced);
      ASSERT_TRUE(want.has_value());
      if (!interlaced) {
        EXPECT_EQ(want->bitCount, c.keptBits);
      }
      auto got = Decode(png, bound);
      ASSERT_TRUE(got.has_value());
      ExpectSamePicture(*got, *want, c.tolerance);
      EXPECT_EQ(got->fileWidth, 61);
      EXPECT_EQ(got->fileHeight, 43);
    }
  }
}

// Each plain kind of TIFF is read by rows through libtiff and, larger than
// its bound, must equal the file as netpbm's tifftopnm reads it, reduced;
// pictures of one and four bits keep their own size. A layout the row
// reader leaves (alpha) is decoded whole by GraphicsMagick and reduced all
// the same.
TEST(PictureReducer, TiffsReadByRowsMatchTheWholePictureReduced) {
  auto pattern = [](int x, int y, int c) {
    return static_cast<unsigned>((x * 7 + y * 13 + c * 29) ^ (x * y));
  };
  struct Case {
    const char* name;
    int bits, samples, photometric, compression;
    int keptBits;
    int tolerance;
  } cases[] = {
      {"white is zero, 1 bit, G4", 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 1, 0},
      {"black is zero, 1 bit", 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 1, 0},
      {"grey 2 bits, LZW", 2, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 4, 0},
      {"grey 4 bits, PackBits", 4, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS, 4, 0},
      {"grey 8 bits, Deflate", 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, 8, 0},
      {"white is zero, 8 bits", 8, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, 8, 0},
      {"grey 16 bits", 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 8, 1},
      {"palette 1 bit", 1, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, 1, 0},
      {"palette 4 bits", 4, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, 4, 0},
      {"palette 8 bits", 8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, 24, 0},
      {"colour 8 bits, LZW", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 24, 0},
      {"colour 16 bits", 16, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, 24, 1},
      {"colour and alpha, read whole", 8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE, 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffLayout layout;
    layout.width = 61;
    layout.height = 43;
    layout.bits = c.bits;
    layout.samples = c.samples;
    layout.photometric = c.photometric;
    layout.compression = c.compression;
    layout.sample = [&](int x, int y, int ch) {
      const unsigned v = pattern(x, y, ch);
      if (c.samples == 4 && ch == 3) return 255u;  // opaque
      return c.bits == 16 ? v * 257u % 65536u : v % (1u << c.bits);
    };
    const std::string tiff = WriteTiff(layout);
    const PictureBound bound{20, 0};
    auto whole = TiffReference(tiff);
    ASSERT_TRUE(whole.has_value());
    // The row reader keeps the bits of grey and palette TIFFs of fewer than
    // 8 bits, so the whole picture is sampled as such a picture is.
    const bool sampled = c.keptBits < 8;
    const platform::KeptSize kept = platform::KeptPictureSize(whole->width, whole->height, bound, sampled);
    const auto want = platform::ReducePicture(*whole, kept.width, kept.height, sampled);
    ASSERT_TRUE(want.has_value());
    auto got = DecodeAs("tif", tiff, bound);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bitCount, c.keptBits);
    ExpectSamePicture(*got, *want, c.tolerance, false);
    EXPECT_EQ(got->fileWidth, 61);
  }
}

// The file promises 64 million pixels in 18 KB: decoded whole it held about
// 750 MB (GraphicsMagick's pixels at 16 bits a channel, a byte a pixel of
// ours, the bitmap). Read by rows it holds the kept picture and a row: one
// bit is kept at its own size, packed (8 MB), held to 32 MB against the
// child's heap. The same for a G4 TIFF.
TEST(PictureReducer, ALargeOneBitPngOrTiffIsReadWithinTheKeptPicturesCost) {
  PngLayout layout;
  layout.width = layout.height = 8192;
  layout.depth = 1;
  layout.colourType = PNG_COLOR_TYPE_GRAY;
  // White, with a black square in the middle.
  const std::vector<png_byte> white(1024, 0xFF);
  std::vector<png_byte> square = white;
  std::fill(square.begin() + 256, square.begin() + 768, 0);
  layout.packedRow = [&](int y) { return y >= 2048 && y < 6144 ? square : white; };
  // The same picture as a one-bit G4 TIFF.
  TiffLayout tiff;
  tiff.width = tiff.height = 8192;
  tiff.bits = 1;
  tiff.photometric = PHOTOMETRIC_MINISWHITE;
  tiff.compression = COMPRESSION_CCITTFAX4;
  const std::vector<std::uint8_t> blank(1024, 0);
  std::vector<std::uint8_t> middle = blank;
  std::fill(middle.begin() + 256, middle.begin() + 768, 0xFF);
  tiff.packedRow = [&](int y) { return y >= 2048 && y < 6144 ? middle : blank; };
  const std::pair<std::string, std::string> files[] = {{"png", WritePng(layout)}, {"tif", WriteTiff(tiff)}};
  for (const auto& [extension, bytes] : files) {
    SCOPED_TRACE(extension);
    ASSERT_LT(bytes.size(), 32u * 1024);
    const kvztest::LimitedRun run = kvztest::RunUnderMemoryLimit(std::size_t{32} << 20, [&] {
      auto image = DecodeAs(extension, bytes, PictureBound{2048, 2048LL * 2048});
      if (!image) return std::string("no picture");
      std::string answer = std::to_string(image->width) + "x" + std::to_string(image->height) + " " +
                           std::to_string(image->bitCount) + " bit ";
      // The square in the middle, white around it.
      for (const auto& [x, y] : {std::pair{4096, 4096}, {800, 800}, {7200, 4000}, {4000, 6143}, {4000, 6144}})
        answer += image->PixelColor(x, y) == platform::Rgb(0, 0, 0) ? "B" : "w";
      return answer + " " + std::to_string(image->fileWidth) + " " + std::to_string(image->xPelsPerMeter);
    });
    ASSERT_TRUE(run.completed) << run.failure;
    EXPECT_EQ(run.answer, "8192x8192 1 bit BwwBw 8192 11811");
  }
}

// A photograph of 12 million pixels for a bound of 600 pixels a side (each
// side on its own) is decoded by libjpeg at a quarter of its size (1000 x
// 750) and reduced from there: decoded whole it held about 130 MB (GraphicsMagick's pixels at 16
// bits a channel and ours), here a few megabytes, held to 40 MB. The
// colours are the photograph's, its size and resolution the file's.
TEST(PictureReducer, ALargePhotographIsDecodedAtASmallerScale) {
  const int width = 4000, height = 3000;
  const std::string jpeg = WriteJpeg(width, height, [&](int y, std::uint8_t* row) {
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(x * 255 / (width - 1));
      row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
      row[3 * x + 2] = 100;
    }
  });
  const kvztest::LimitedRun run = kvztest::RunUnderMemoryLimit(std::size_t{40} << 20, [&] {
    auto image = platform::DecodeImage("jpg", reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(),
                                       PictureBound{600, 0});
    if (!image) return std::string("no picture");
    // Each kept pixel against the gradient at its centre.
    int off = 0;
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        const double cx = (x + 0.5) * width / image->width, cy = (y + 0.5) * height / image->height;
        const platform::ColorRef c = image->PixelColor(x, y);
        if (std::abs(platform::RedOf(c) - cx * 255 / (width - 1)) > 4 ||
            std::abs(platform::GreenOf(c) - cy * 255 / (height - 1)) > 4 ||
            std::abs(platform::BlueOf(c) - 100) > 4)
          ++off;
      }
    }
    return std::to_string(image->width) + "x" + std::to_string(image->height) + " of " +
           std::to_string(image->fileWidth) + "x" + std::to_string(image->fileHeight) + " at " +
           std::to_string(image->xPelsPerMeter) + ", " + std::to_string(off) + " off";
  });
  ASSERT_TRUE(run.completed) << run.failure;
  EXPECT_EQ(run.answer, "600x600 of 4000x3000 at 11811, 0 off");
}

// Damaged and cut files give no picture and never more than a small cost.
TEST(PictureReducer, DamagedLargePicturesGiveNoPicture) {
  PngLayout layout;
  layout.width = layout.height = 2048;
  layout.colourType = PNG_COLOR_TYPE_RGB;
  std::vector<png_byte> row(2048 * 3);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<png_byte>(i * 7);
  layout.packedRow = [&](int y) {
    std::vector<png_byte> shifted = row;
    shifted[static_cast<size_t>(y) * 3] ^= 0xFF;
    return shifted;
  };
  const std::string png = WritePng(layout);
  const PictureBound bound{512, 0};
  ASSERT_TRUE(Decode(png, bound).has_value());
  for (size_t cut : {size_t{40}, png.size() / 3, png.size() - 20}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(Decode(png.substr(0, cut), bound).has_value());
  }
  // A palette index past the palette's entries.
  PngLayout indexes;
  indexes.width = indexes.height = 300;
  indexes.depth = 2;
  indexes.colourType = PNG_COLOR_TYPE_PALETTE;
  indexes.palette = Colours(3);
  indexes.sample = [](int x, int, int) { return x == 299 ? 3u : 1u; };
  const std::string broken = WritePng(indexes);
  EXPECT_FALSE(Decode(broken, bound).has_value());
  EXPECT_FALSE(Decode(broken, PictureBound{50, 0}).has_value());
  // A TIFF cut short.
  TiffLayout tiff;
  tiff.width = tiff.height = 2048;
  tiff.compression = COMPRESSION_LZW;
  tiff.packedRow = [&](int y) {
    return std::vector<std::uint8_t>(row.begin() + y % 3, row.begin() + y % 3 + 2048);
  };
  const std::string lzw = WriteTiff(tiff);
  ASSERT_TRUE(DecodeAs("tif", lzw, bound).has_value());
  for (size_t cut : {size_t{8}, lzw.size() / 3, lzw.size() - 20}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(DecodeAs("tif", lzw.substr(0, cut), bound).has_value());
  }
}
