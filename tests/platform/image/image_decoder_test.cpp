// Picture decoding: every fixture format against the pixels an independent
// decoder produced (tests/fixtures/images/make_fixtures.py), the BMP we
// write, and damaged, truncated, oversized and unusual files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/image/decoded_image.h"
#include "tests/support/child_program.h"
#include "tests/support/netpbm.h"
#include "tests/support/picture_variants.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

using platform::DecodedImage;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::string& path) {
  std::string s = kvztest::ReadFileBytes(path);
  return Bytes(s.begin(), s.end());
}

std::string ImagePath(const std::string& name) {
  return kvztest::Fixture("images/" + name);
}

std::string ExtensionOf(const std::string& name) {
  return name.substr(name.rfind('.') + 1);
}

// A binary PPM (P6, maxval 255) as written by the fixture script.
struct RefImage {
  int width = 0;
  int height = 0;
  Bytes rgb;
};

RefImage ReadRef(const std::string& name) {
  std::string s = kvztest::ReadFileBytes(ImagePath(name + ".ref.ppm"));
  std::istringstream in(s);
  std::string magic;
  int maxval = 0;
  RefImage ref;
  in >> magic >> ref.width >> ref.height >> maxval;
  in.get();
  ref.rgb.resize(static_cast<size_t>(ref.width) * ref.height * 3);
  in.read(reinterpret_cast<char*>(ref.rgb.data()), static_cast<std::streamsize>(ref.rgb.size()));
  return ref;
}

struct ManifestEntry {
  std::string name;
  bool exact;
  std::string transparent;  // RRGGBB or "-"
};

std::vector<ManifestEntry> ReadManifest() {
  std::istringstream in(kvztest::ReadFileBytes(ImagePath("manifest.txt")));
  std::vector<ManifestEntry> out;
  std::string name, kind, transparent;
  while (in >> name >> kind >> transparent) out.push_back({name, kind == "exact", transparent});
  return out;
}

// Why the file or the bytes gave no picture; kNone when they gave one.
platform::PictureFault FaultOfFile(const char* path, const std::string& ext) {
  platform::PictureFault fault = platform::PictureFault::kNone;
  platform::DecodeImageFile(path, ext, {}, &fault);
  return fault;
}

platform::PictureFault FaultOf(const std::string& ext, const std::string& bytes,
                               const platform::PictureBound& bound = {}) {
  platform::PictureFault fault = platform::PictureFault::kNone;
  platform::DecodeImage(ext, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), bound,
                        &fault);
  return fault;
}

platform::ColorRef ParseHex(const std::string& hex) {
  const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
  return platform::Rgb(static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 0xFF),
                       static_cast<int>(v & 0xFF));
}

TEST(ImageDecoder, EveryFixtureMatchesTheIndependentDecoder) {
  const auto manifest = ReadManifest();
  ASSERT_GE(manifest.size(), 30u);
  for (const auto& entry : manifest) {
    SCOPED_TRACE(entry.name);
    const RefImage ref = ReadRef(entry.name);
    ASSERT_GT(ref.width, 0);
    auto image = platform::DecodeImageFile(ImagePath(entry.name).c_str(), ExtensionOf(entry.name));
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, ref.width);
    ASSERT_EQ(image->height, ref.height);
    const int tolerance = entry.exact ? 0 : 3;
    int mismatches = 0;
    for (int y = 0; y < ref.height; ++y) {
      for (int x = 0; x < ref.width; ++x) {
        const platform::ColorRef c = image->PixelColor(x, y);
        const std::uint8_t* r = &ref.rgb[(static_cast<size_t>(y) * ref.width + x) * 3];
        if (std::abs(platform::RedOf(c) - r[0]) > tolerance ||
            std::abs(platform::GreenOf(c) - r[1]) > tolerance ||
            std::abs(platform::BlueOf(c) - r[2]) > tolerance) {
          ++mismatches;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    if (entry.transparent == "-") {
      EXPECT_FALSE(image->transparentColor.has_value());
      EXPECT_EQ(image->transparentIndex, -1);
    } else {
      ASSERT_TRUE(image->transparentColor.has_value());
      EXPECT_EQ(*image->transparentColor, ParseHex(entry.transparent));
      if (image->IsPalette()) {
        ASSERT_GE(image->transparentIndex, 0);
        EXPECT_EQ(image->palette[static_cast<size_t>(image->transparentIndex)], *image->transparentColor);
      }
    }
  }
}

TEST(ImageDecoder, PaletteAndGreyPicturesKeepAPalette) {
  struct Case {
    const char* name;
    int bitCount;
  } cases[] = {{"mono.bmp", 1}, {"mono.wbmp", 1}, {"pal4.bmp", 8},  {"pal.png", 8},
               {"gray.pgm", 8}, {"gray.jp2", 8},  {"gray8.pgx", 8}, {"rgb.png", 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = platform::DecodeImageFile(ImagePath(c.name).c_str(), ExtensionOf(c.name));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->bitCount, c.bitCount);
    if (image->IsPalette()) {
      EXPECT_EQ(image->palette.size(), size_t{1} << c.bitCount);
    }
  }
}

TEST(ImageDecoder, MetafilesAndUnknownExtensions) {
  // The red rectangle of the Windows metafile comes out red on white.
  auto wmf = platform::DecodeImageFile(ImagePath("red.wmf").c_str(), "wmf");
  ASSERT_TRUE(wmf.has_value());
  ASSERT_GT(wmf->width, 0);
  EXPECT_EQ(wmf->PixelColor(wmf->width / 2, wmf->height / 2), platform::Rgb(255, 0, 0));
  // No decoder for enhanced metafiles; unknown and empty extensions.
  using platform::PictureFault;
  EXPECT_EQ(FaultOfFile(ImagePath("vector.emf").c_str(), "emf"), PictureFault::kUnknownFormat);
  EXPECT_EQ(FaultOfFile(ImagePath("rgb.png").c_str(), "svg"), PictureFault::kUnknownFormat);
  EXPECT_EQ(FaultOfFile(ImagePath("rgb.png").c_str(), ""), PictureFault::kUnknownFormat);
  EXPECT_FALSE(platform::IsDecodableImageExtension("emf"));
  EXPECT_TRUE(platform::IsDecodableImageExtension("JPEG"));
  // The content names the decoder: a PNG named .gif is read as a PNG.
  EXPECT_TRUE(platform::DecodeImageFile(ImagePath("rgb.png").c_str(), "gif"));
  // The case of the extension does not matter.
  EXPECT_TRUE(platform::DecodeImageFile(ImagePath("rgb.png").c_str(), "PNG"));
}

// Each refusal says why: a printed label names the reason.
TEST(ImageDecoder, OnlyRegularFilesAreRead) {
  using platform::PictureFault;
  const std::string dir = kvztest::MakeTempDir("img");
  EXPECT_EQ(FaultOfFile(dir.c_str(), "png"), PictureFault::kNotAFile);
  EXPECT_EQ(FaultOfFile((dir + "/missing.png").c_str(), "png"), PictureFault::kNoFile);
  const std::string fifo = dir + "/pipe.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // No writer: a blocking open would hang here.
  EXPECT_EQ(FaultOfFile(fifo.c_str(), "png"), PictureFault::kNotAFile);
  const std::string empty = dir + "/empty.png";
  ASSERT_TRUE(kvztest::WriteFileBytes(empty, ""));
  EXPECT_EQ(FaultOfFile(empty.c_str(), "png"), PictureFault::kNotAFile);
  EXPECT_EQ(FaultOfFile(nullptr, "png"), PictureFault::kNoFile);
}

TEST(ImageDecoder, OversizedPicturesAreRefusedBeforeDecoding) {
  using platform::PictureFault;
  // Headers that promise far more pixels than the limit, read whole or
  // under a bound (only PNGs, TIFFs of strips and JPEGs may hold more).
  for (const platform::PictureBound bound :
       {platform::PictureBound{}, platform::PictureBound{2000, 4000000}}) {
    EXPECT_EQ(FaultOf("pgx", "PG ML + 8 100000 100000\n", bound), PictureFault::kTooManyPixels);
    EXPECT_EQ(FaultOf("pgm", "P5\n60000 60000\n255\n", bound), PictureFault::kTooManyPixels);
    // A JPEG 2000 code stream whose size marker says 100000 x 100000, in
    // one tile.
    std::string j2k = kvztest::ReadFileBytes(ImagePath("rgb.j2c"));
    for (const size_t at : {8, 12, 24, 28}) {  // width, height, tile width, tile height
      for (int i = 0; i < 4; ++i) j2k[at + i] = static_cast<char>((100000 >> (24 - 8 * i)) & 0xFF);
    }
    EXPECT_EQ(FaultOf("j2c", j2k, bound), PictureFault::kTooManyPixels);
  }
  // A PGX whose samples stop short.
  EXPECT_EQ(FaultOf("pgx", "PG ML + 8 4 4\n0123"), PictureFault::kDamaged);
}

// Every fixture cut short at several lengths is refused; damaged copies
// decode or are refused, but never crash or read out of bounds (this test is
// meant to run under the address sanitizer).
TEST(ImageDecoder, TruncatedAndDamagedFilesAreRejectedCleanly) {
  std::vector<std::string> names;
  for (const auto& entry : ReadManifest()) names.push_back(entry.name);
  names.push_back("red.wmf");
  std::mt19937 random(12345);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadBytes(ImagePath(name));
    ASSERT_FALSE(bytes.empty());
    const std::string ext = ExtensionOf(name);
    for (size_t cut : {size_t{0}, size_t{1}, size_t{8}, bytes.size() / 4, bytes.size() / 2}) {
      if (cut >= bytes.size()) continue;
      SCOPED_TRACE(cut);
      EXPECT_FALSE(platform::DecodeImage(ext, bytes.data(), cut).has_value());
    }
    for (int round = 0; round < 40; ++round) {
      Bytes damaged = bytes;
      const int flips = 1 + round % 4;
      for (int i = 0; i < flips; ++i) {
        damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
      }
      auto image = platform::DecodeImage(ext, damaged.data(), damaged.size());
      if (image) {
        EXPECT_GT(image->width, 0);
        EXPECT_EQ(image->pixels.size(),
                  static_cast<size_t>(image->width) * image->height * (image->IsPalette() ? 1 : 3));
      }
    }
  }
}

// Decoders' warnings: those of harmless things (stray bytes before a JPEG's
// end marker, a JFIF version, a PNG chunk or a TIFF tag it does not know)
// leave the picture whole, and it decodes; data cut short is a damaged
// picture, also where the decoder only warns of it (libjpeg of a JPEG cut
// in its scan, which it would draw grey from there). Each file is decoded whole and under a bound smaller
// than it (read by rows, or by libjpeg at a smaller scale).
TEST(ImageDecoder, HarmlessWarningsDecodeAndDataCutShortIsDamaged) {
  using platform::PictureFault;
  const std::string jpeg = kvztest::ReadFileBytes(ImagePath("photo.jpg"));
  const std::string png = kvztest::ReadFileBytes(ImagePath("gray.png"));
  // A PNG with a chunk after its header chunk (the signature and IHDR take
  // 33 bytes), its CRC right or wrong.
  auto withChunk = [&png](const std::string& type, const std::string& data, bool crcRight) {
    std::string chunk = type + data;
    // PNG's CRC-32 (ISO 3309) of the type and the data.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : chunk) {
      crc ^= static_cast<unsigned char>(byte);
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    if (!crcRight) crc ^= 1;
    auto be32 = [](std::uint32_t v) {
      return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
    };
    return png.substr(0, 33) + be32(static_cast<std::uint32_t>(data.size())) + chunk + be32(crc) +
           png.substr(33);
  };
  // A little-endian TIFF (as the fixtures are) with an entry of its
  // directory changed: its tag, or its value halved.
  auto withEntry = [](const std::string& name, std::uint16_t tag, bool newTag, std::uint16_t to) {
    std::string tiff = kvztest::ReadFileBytes(ImagePath(name));
    auto le = [&tiff](size_t at, int bytes) {
      std::uint32_t v = 0;
      for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(tiff[at + i])) << (8 * i);
      return v;
    };
    const size_t directory = le(4, 4);
    for (std::uint32_t i = 0; i < le(directory, 2); ++i) {
      const size_t entry = directory + 2 + 12 * i;
      if (le(entry, 2) != tag) continue;
      const size_t at = newTag ? entry : entry + 8;
      const std::uint32_t value = newTag ? to : le(entry + 8, 4) / 2;
      tiff[at] = static_cast<char>(value & 0xFF);
      tiff[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    }
    return tiff;
  };
  std::string strayBytes = jpeg;
  strayBytes.insert(strayBytes.size() - 2, "\x12\x34\x56");
  std::string jfix2 = jpeg;
  ASSERT_EQ(jfix2.substr(6, 5), std::string("JFIF\0", 5));
  jfix2[11] = 2;  // version 2.01
  struct Case {
    const char* name;
    const char* ext;
    std::string bytes;
    PictureFault fault;
  } cases[] = {
      {"JPEG as it is", "jpg", jpeg, PictureFault::kNone},
      {"stray bytes before the JPEG's end marker", "jpg", strayBytes, PictureFault::kNone},
      {"a JFIF version libjpeg does not know", "jpg", jfix2, PictureFault::kNone},
      {"a JPEG cut in its scan", "jpg", jpeg.substr(0, (jpeg.find("\xFF\xDA") + jpeg.size()) / 2),
       PictureFault::kDamaged},
      {"a private PNG chunk", "png", withChunk("prVt", "abc", true), PictureFault::kNone},
      {"a PNG sRGB chunk of an unknown intent", "png", withChunk("sRGB", "\x07", true), PictureFault::kNone},
      {"a PNG text chunk whose CRC is wrong", "png", withChunk("tEXt", std::string("a\0b", 3), false),
       PictureFault::kNone},
      {"a PNG cut in its pixels", "png", png.substr(0, png.size() - 20), PictureFault::kDamaged},
      {"a TIFF tag libtiff does not know", "tif", withEntry("rgb.tif", 284, true, 65000),
       PictureFault::kNone},
      {"a TIFF strip said to be half as long", "tif", withEntry("rgb.tiff", 279, false, 0),
       PictureFault::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FaultOf(c.ext, c.bytes), c.fault);
    EXPECT_EQ(FaultOf(c.ext, c.bytes, platform::PictureBound{4, 0}), c.fault);
  }
}

// Files as people meet them (tests/support/picture_variants.h): those every
// common reader shows whole decode to the picture, whole and under a bound
// (read by rows, or by libjpeg at a smaller scale), whatever their
// extension; those whose decoder has to make up rows are damaged; content
// of no format read here says so.
TEST(ImageDecoder, WhatEveryReaderShowsWholeDecodesAndWhatIsCutShortIsDamaged) {
  using platform::PictureFault;
  KVZ_REQUIRE_TOOL(kvztest::MissingPictureTools());
  const std::string folder = kvztest::MakeTempDir("variants");
  const std::vector<kvztest::PictureVariant> variants = kvztest::AllPictureVariants(folder);
  ASSERT_GE(variants.size(), 30u);
  // Each file on its own: a refusal stops only its own checks.
  auto check = [&](const kvztest::PictureVariant& v) {
    SCOPED_TRACE(v.name);
    const std::string ext = ExtensionOf(v.path);
    const PictureFault expected = v.verdict == kvztest::PictureVerdict::kWhole ? PictureFault::kNone
                                  : v.verdict == kvztest::PictureVerdict::kDamaged
                                      ? PictureFault::kDamaged
                                      : PictureFault::kNotAPicture;
    EXPECT_EQ(FaultOfFile(v.path.c_str(), ext), expected);
    const std::string bytes = kvztest::ReadFileBytes(v.path);
    EXPECT_EQ(FaultOf(ext, bytes, platform::PictureBound{40, 0}), expected);
    if (v.verdict != kvztest::PictureVerdict::kWhole) return;
    // Dark where GraphicsMagick's own command shows the file dark, light
    // where it shows it light, at almost every pixel (the JPEGs are
    // decoded by the same libjpeg, at another scale under the bound).
    const std::string reference = folder + "/reference.pgm";
    ASSERT_EQ(kvztest::RunShell("gm convert '" + v.path + "' -colorspace gray pgm:" + reference, nullptr), 0);
    const kvztest::PnmImage shown = kvztest::ReadPnm(kvztest::ReadFileBytes(reference));
    const auto image = platform::DecodeImageFile(v.path.c_str(), ext);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, shown.width);
    ASSERT_EQ(image->height, shown.height);
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) {
        const platform::ColorRef c = image->PixelColor(x, y);
        const int grey =
            (platform::RedOf(c) * 299 + platform::GreenOf(c) * 587 + platform::BlueOf(c) * 114) / 1000;
        wrong += (grey < 128) != (shown.samples[static_cast<size_t>(y) * shown.width + x] < 128) ? 1 : 0;
      }
    }
    EXPECT_LE(wrong, shown.width * shown.height / 100);
  };
  for (const kvztest::PictureVariant& v : variants) check(v);
}

std::uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(BmpWriter, HeadersPaletteAndBottomUpRows) {
  struct Case {
    int bitCount;
    size_t rowBytes;
  } cases[] = {{1, 4}, {4, 4}, {8, 8}, {24, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bitCount);
    DecodedImage image;
    image.width = 5;
    image.height = 3;
    image.bitCount = c.bitCount;
    image.xPelsPerMeter = 2835;
    image.yPelsPerMeter = 3780;
    const size_t colours = c.bitCount <= 8 ? size_t{1} << c.bitCount : 0;
    for (size_t i = 0; i < colours; ++i) image.palette.push_back(platform::Rgb(static_cast<int>(i), 2, 3));
    image.pixels.assign(15 * (c.bitCount == 24 ? 3 : 1), 0);
    // The top-left pixel carries a mark.
    image.pixels[0] = 1;
    const Bytes bmp = platform::EncodeBmp(image);
    const size_t offset = 54 + 4 * colours;
    ASSERT_EQ(bmp.size(), offset + c.rowBytes * 3);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), bmp.size());
    EXPECT_EQ(Le32(bmp, 10), offset);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(Le32(bmp, 18), 5u);
    EXPECT_EQ(Le32(bmp, 22), 3u);
    EXPECT_EQ(bmp[28], c.bitCount);
    EXPECT_EQ(Le32(bmp, 30), 0u);
    EXPECT_EQ(Le32(bmp, 34), c.rowBytes * 3);
    EXPECT_EQ(Le32(bmp, 38), 2835u);
    EXPECT_EQ(Le32(bmp, 42), 3780u);
    if (colours > 1) {
      EXPECT_EQ(bmp[54 + 4], 3);  // blue of entry 1
    }
    // The top row is stored last.
    const std::uint8_t first = bmp[offset + 2 * c.rowBytes];
    switch (c.bitCount) {
      case 1:
        EXPECT_EQ(first, 0x80);
        break;
      case 4:
        EXPECT_EQ(first, 0x10);
        break;
      case 8:
        EXPECT_EQ(first, 1);
        break;
      case 24:
        EXPECT_EQ(bmp[offset + 2 * c.rowBytes + 2], 1);  // red is the third byte
        break;
    }
    // Decoding our BMP gives the picture back.
    auto back = platform::DecodeImage("bmp", bmp.data(), bmp.size());
    ASSERT_TRUE(back.has_value());
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) EXPECT_EQ(back->PixelColor(x, y), image.PixelColor(x, y));
    }
  }
  DecodedImage bad;
  bad.width = 2;
  bad.height = 2;
  bad.pixels.resize(3);  // too few
  EXPECT_TRUE(platform::EncodeBmp(bad).empty());
}

}  // namespace
