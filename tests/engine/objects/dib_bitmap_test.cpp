// The device-independent bitmap: turning, mirroring, flipping and inverting
// at every bit depth as tables, the block checks, physical sizes, loading
// pictures with transparent colours, drawing, copying and comparing.
#include "engine/objects/dib_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/image/decoded_image.h"
#include "platform/text/ustring.h"
#include "tests/support/test_env.h"

namespace {

using Grid = std::vector<std::vector<std::uint32_t>>;

std::uint32_t Le32(const DibBlock& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void Put32(DibBlock& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Stored value of display pixel (x, y) of a block (index or pixel bytes).
std::uint32_t ValueAt(const DibBlock& b, int x, int y) {
  const int w = static_cast<int>(Le32(b, 18)), h = static_cast<int>(Le32(b, 22));
  const int bits = b[28];
  const size_t offset = Le32(b, 10);
  const std::uint8_t* row = b.data() + offset + static_cast<size_t>(h - 1 - y) * BytesPerRow(w, bits);
  switch (bits) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    case 8:
      return row[x];
    case 16:
      return row[2 * x] | (row[2 * x + 1] << 8);
    case 24:
      return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default:
      return Le32(b, offset + static_cast<size_t>(h - 1 - y) * BytesPerRow(w, bits) + 4 * x);
  }
}

Grid GridOf(const CDibBitmap& bmp) {
  Grid g(static_cast<size_t>(bmp.m_height));
  for (int y = 0; y < bmp.m_height; ++y) {
    for (int x = 0; x < bmp.m_width; ++x) g[y].push_back(ValueAt(bmp.Block(), x, y));
  }
  return g;
}

// A block of the given bit depth and display grid (rows top first), with a
// palette whose entry i is (i, 2i, 3i) and the given resolution.
DibBlock MakeBlock(int bits, const Grid& grid, int ppmX = 0, int ppmY = 0) {
  const int h = static_cast<int>(grid.size()), w = static_cast<int>(grid[0].size());
  const int colours = bits <= 8 ? 1 << bits : 0;
  const size_t offset = 54 + 4 * static_cast<size_t>(colours);
  const size_t rowBytes = static_cast<size_t>(BytesPerRow(w, bits));
  DibBlock b(offset + rowBytes * h, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, static_cast<std::uint32_t>(offset));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(w));
  Put32(b, 22, static_cast<std::uint32_t>(h));
  b[26] = 1;
  b[28] = static_cast<std::uint8_t>(bits);
  Put32(b, 34, static_cast<std::uint32_t>(rowBytes * h));
  Put32(b, 38, static_cast<std::uint32_t>(ppmX));
  Put32(b, 42, static_cast<std::uint32_t>(ppmY));
  for (int i = 0; i < colours; ++i) {
    b[54 + 4 * i] = static_cast<std::uint8_t>(3 * i);
    b[55 + 4 * i] = static_cast<std::uint8_t>(2 * i);
    b[56 + 4 * i] = static_cast<std::uint8_t>(i);
  }
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = b.data() + offset + static_cast<size_t>(h - 1 - y) * rowBytes;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = grid[y][x];
      switch (bits) {
        case 1:
          row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8));
          break;
        case 4:
          row[x / 2] |= static_cast<std::uint8_t>((v & 15) << (x % 2 ? 0 : 4));
          break;
        default:
          for (int i = 0; i < bits / 8; ++i) row[x * bits / 8 + i] = static_cast<std::uint8_t>(v >> (8 * i));
          break;
      }
    }
  }
  return b;
}

// The six pixels a..f of a 3 x 2 picture at each depth.
struct Depth {
  int bits;
  std::uint32_t a, b, c, d, e, f;
};
const Depth kDepths[] = {
    {1, 1, 0, 0, 0, 1, 1},
    {4, 1, 2, 3, 4, 5, 6},
    {8, 10, 20, 30, 40, 50, 60},
    {16, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666},
    {24, 0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112},
    {32, 0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10, 0x11121314, 0x15161718},
};

TEST(DibBitmap, TurnMirrorAndFlipAtEveryDepth) {
  for (const Depth& d : kDepths) {
    SCOPED_TRACE(d.bits);
    const Grid source = {{d.a, d.b, d.c}, {d.d, d.e, d.f}};
    struct Case {
      const char* name;
      bool (*op)(CDibBitmap&);
      Grid expected;
      int angle;
    } cases[] = {
        {"rotate 90", [](CDibBitmap& b) { return b.Rotate(90); }, {{d.c, d.f}, {d.b, d.e}, {d.a, d.d}}, 90},
        {"rotate 270",
         [](CDibBitmap& b) { return b.Rotate(270); },
         {{d.d, d.a}, {d.e, d.b}, {d.f, d.c}},
         270},
        {"rotate 180", [](CDibBitmap& b) { return b.Rotate(180); }, {{d.f, d.e, d.d}, {d.c, d.b, d.a}}, 180},
        {"mirror", [](CDibBitmap& b) { return b.Mirror(); }, {{d.c, d.b, d.a}, {d.f, d.e, d.d}}, 0},
        {"flip", [](CDibBitmap& b) { return b.FlipVertical(); }, {{d.d, d.e, d.f}, {d.a, d.b, d.c}}, 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      CDibBitmap bmp;
      ASSERT_TRUE(bmp.Attach(MakeBlock(d.bits, source, 3780, 2000)));
      const int pw = bmp.m_physicalWidth, ph = bmp.m_physicalHeight;
      ASSERT_TRUE(c.op(bmp));
      EXPECT_EQ(GridOf(bmp), c.expected);
      EXPECT_EQ(bmp.m_rotationAngle, c.angle);
      // The block is still a well-formed BMP of the new size, and reading
      // its headers again gives the same numbers.
      EXPECT_TRUE(IsValidDibBlock(bmp.Block().data(), bmp.Block().size()));
      EXPECT_EQ(Le32(bmp.Block(), 2), bmp.Block().size());
      const bool quarter = c.angle == 90 || c.angle == 270;
      EXPECT_EQ(bmp.m_physicalWidth, quarter ? ph : pw);
      EXPECT_EQ(bmp.m_physicalHeight, quarter ? pw : ph);
      CDibBitmap reread;
      ASSERT_TRUE(reread.Attach(bmp.Block()));
      EXPECT_EQ(reread.m_width, bmp.m_width);
      EXPECT_EQ(reread.m_physicalWidth, bmp.m_physicalWidth);
      EXPECT_EQ(reread.m_physicalHeight, bmp.m_physicalHeight);
    }
  }
}

TEST(DibBitmap, InvertAtEveryDepth) {
  for (const Depth& d : kDepths) {
    SCOPED_TRACE(d.bits);
    const Grid source = {{d.a, d.b, d.c}, {d.d, d.e, d.f}};
    CDibBitmap bmp;
    ASSERT_TRUE(bmp.Attach(MakeBlock(d.bits, source)));
    const DibBlock before = bmp.Block();
    ASSERT_TRUE(bmp.Invert());
    Grid expected = source;
    switch (d.bits) {
      case 1:
        for (auto& row : expected) {
          for (auto& v : row) v ^= 1;
        }
        break;
      case 24:
        for (auto& row : expected) {
          for (auto& v : row) v ^= 0xFFFFFF;
        }
        break;
      case 32:
        for (auto& row : expected) {
          for (auto& v : row) v = ~v;
        }
        break;
      default:  // 4 and 8 bits: the indexes stay; 16 bits: unchanged
        break;
    }
    EXPECT_EQ(GridOf(bmp), expected);
    if (d.bits == 4 || d.bits == 8) {
      // Entry i was (blue 3i, green 2i, red i, 0).
      for (int i = 0; i < (1 << d.bits); ++i) {
        EXPECT_EQ(bmp.Block()[54 + 4 * i], 255 - ((3 * i) & 0xFF));
        EXPECT_EQ(bmp.Block()[56 + 4 * i], 255 - i);
        EXPECT_EQ(bmp.Block()[57 + 4 * i], 0);
      }
    } else if (d.bits == 16) {
      EXPECT_EQ(bmp.Block(), before);
    }
    // Twice inverted is the original.
    ASSERT_TRUE(bmp.Invert());
    EXPECT_EQ(bmp.Block(), before);
  }
}

TEST(DibBitmap, TurnsUndoEachOtherAndBadAnglesChangeNothing) {
  for (const Depth& d : kDepths) {
    SCOPED_TRACE(d.bits);
    CDibBitmap bmp;
    ASSERT_TRUE(bmp.Attach(MakeBlock(d.bits, {{d.a, d.b, d.c}, {d.d, d.e, d.f}})));
    const DibBlock original = bmp.Block();
    ASSERT_TRUE(bmp.Rotate(90));
    ASSERT_TRUE(bmp.Rotate(270));
    EXPECT_EQ(bmp.Block(), original);
    EXPECT_EQ(bmp.m_rotationAngle, 0);
    ASSERT_TRUE(bmp.Rotate(180));
    ASSERT_TRUE(bmp.Rotate(180));
    EXPECT_EQ(bmp.Block(), original);
    EXPECT_EQ(bmp.m_rotationAngle, 0);
    EXPECT_FALSE(bmp.Rotate(45));
    EXPECT_EQ(bmp.m_status, CDibBitmap::kBadAngle);
    EXPECT_EQ(bmp.Block(), original);
  }
}

TEST(DibBitmap, OneBitPaddingStaysZeroAfterTurning) {
  CDibBitmap bmp;
  ASSERT_TRUE(bmp.Attach(MakeBlock(1, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}})));
  ASSERT_TRUE(bmp.Rotate(90));
  ASSERT_TRUE(bmp.Mirror());
  const DibBlock& b = bmp.Block();
  for (int row = 0; row < 3; ++row) {
    const size_t at = Le32(b, 10) + 4 * static_cast<size_t>(row);
    EXPECT_EQ(b[at], 0xE0);
    EXPECT_EQ(b[at + 1] | b[at + 2] | b[at + 3], 0);
  }
}

// One-bit rows are mirrored a byte at a time: rows that end inside a byte,
// on a byte's end and across several bytes all come out reversed.
TEST(DibBitmap, OneBitRowsOfEveryWidthMirror) {
  for (int width : {1, 2, 7, 8, 9, 13, 16, 17, 31, 32, 33, 70}) {
    SCOPED_TRACE(width);
    Grid source(2, std::vector<std::uint32_t>(static_cast<size_t>(width)));
    Grid expected = source;
    for (int x = 0; x < width; ++x) {
      // Two patterns that no shift of a byte maps onto themselves.
      source[0][x] = (x * 7 + 3) % 5 < 2 ? 1 : 0;
      source[1][x] = x % 3 == 0 ? 1 : 0;
    }
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < width; ++x) expected[y][x] = source[y][width - 1 - x];
    CDibBitmap bmp;
    ASSERT_TRUE(bmp.Attach(MakeBlock(1, source)));
    ASSERT_TRUE(bmp.Mirror());
    EXPECT_EQ(GridOf(bmp), expected);
  }
}

TEST(DibBitmap, OperationsWithoutAnImageFail) {
  CDibBitmap bmp;
  EXPECT_FALSE(bmp.Mirror());
  EXPECT_EQ(bmp.m_status, CDibBitmap::kNoImage);
  EXPECT_FALSE(bmp.FlipVertical());
  EXPECT_FALSE(bmp.Invert());
  EXPECT_FALSE(bmp.Rotate(90));
  platform::Bitmap32 target(4, 4);
  platform::DeviceContext dc(target);
  EXPECT_FALSE(bmp.Draw(dc, 0, 0, 4, 4, false, 0, 0));
  EXPECT_EQ(bmp.m_status, CDibBitmap::kNoImage);
}

TEST(DibBitmap, BlocksWhoseHeadersDisagreeAreRefused) {
  const DibBlock good = MakeBlock(24, {{1, 2, 3}, {4, 5, 6}});
  struct Case {
    const char* name;
    void (*damage)(DibBlock&);
  } cases[] = {
      {"truncated pixels", [](DibBlock& b) { b.resize(b.size() - 1); }},
      {"header only", [](DibBlock& b) { b.resize(54); }},
      {"shorter than a header", [](DibBlock& b) { b.resize(20); }},
      {"not BM", [](DibBlock& b) { b[0] = 'X'; }},
      {"core header", [](DibBlock& b) { Put32(b, 14, 12); }},
      {"version 5 header", [](DibBlock& b) { Put32(b, 14, 124); }},
      {"pixel offset", [](DibBlock& b) { Put32(b, 10, 60); }},
      {"bit count 2", [](DibBlock& b) { b[28] = 2; }},
      {"bit count 8 without a palette", [](DibBlock& b) { b[28] = 8; }},
      {"compressed", [](DibBlock& b) { Put32(b, 30, 1); }},
      {"two planes", [](DibBlock& b) { b[26] = 2; }},
      {"top-down rows", [](DibBlock& b) { Put32(b, 22, static_cast<std::uint32_t>(-2)); }},
      {"zero width", [](DibBlock& b) { Put32(b, 18, 0); }},
      {"huge width", [](DibBlock& b) { Put32(b, 18, 0x7FFFFFFF); }},
      {"huge height", [](DibBlock& b) { Put32(b, 22, 0x40000000); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DibBlock damaged = good;
    c.damage(damaged);
    CDibBitmap bmp;
    EXPECT_FALSE(bmp.Attach(damaged));
    EXPECT_FALSE(bmp.HasImage());
    EXPECT_EQ(bmp.m_status, CDibBitmap::kNoImage);
  }
  CDibBitmap bmp;
  EXPECT_TRUE(bmp.Attach(good));
  // Extra bytes after the pixels are kept as they are.
  DibBlock longer = good;
  longer.push_back(7);
  EXPECT_TRUE(bmp.Attach(longer));
  EXPECT_EQ(bmp.Block(), longer);
}

TEST(DibBitmap, PhysicalSizeFromTheResolution) {
  struct Case {
    int ppm;
    int width;
    int height;
    int physicalWidth;
    int physicalHeight;
  } cases[] = {
      {2834, 300, 255, 10586, 8998},  // 72 dots per inch
      {0, 300, 255, 7938, 6747},      // no resolution: 96 dots per inch
      {960, 96, 96, 2540, 2540},      // at most 960 counts as 96 dots per inch
      {11811, 300, 300, 2540, 2540},  // 300 dots per inch
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ppm);
    Grid grid(static_cast<size_t>(c.height), std::vector<std::uint32_t>(static_cast<size_t>(c.width), 0));
    CDibBitmap bmp;
    ASSERT_TRUE(bmp.Attach(MakeBlock(8, grid, c.ppm, c.ppm)));
    EXPECT_EQ(bmp.m_physicalWidth, c.physicalWidth);
    EXPECT_EQ(bmp.m_physicalHeight, c.physicalHeight);
  }
  CDibBitmap placeholder;
  ASSERT_TRUE(placeholder.LoadResource(CDibBitmap::kPlaceholderResource));
  EXPECT_EQ(placeholder.m_width, 300);
  EXPECT_EQ(placeholder.m_height, 255);
  EXPECT_EQ(placeholder.m_bitCount, 24);
  EXPECT_EQ(placeholder.m_physicalWidth, 10586);
  EXPECT_EQ(placeholder.m_physicalHeight, 8998);
  EXPECT_FALSE(placeholder.LoadResource(156));
  EXPECT_FALSE(placeholder.HasImage());
}

// The placeholder is shared and its turns come from a cache: every turn
// and every sequence of turns gives what turning its pixels gives, and a
// holder that changes its placeholder changes no other holder's.
TEST(DibBitmap, PlaceholderTurnsAreThoseOfItsPixelsAndChangesStayWithTheirHolder) {
  const std::vector<std::vector<int>> sequences = {{90}, {180}, {270}, {90, 90}, {90, 270}, {270, 180, 270}};
  for (const auto& turns : sequences) {
    SCOPED_TRACE(::testing::PrintToString(turns));
    CDibBitmap cached, turned;
    ASSERT_TRUE(cached.LoadResource(CDibBitmap::kPlaceholderResource));
    ASSERT_TRUE(turned.Attach(MakePlaceholderPicture()));
    for (int angle : turns) {
      ASSERT_TRUE(cached.Rotate(angle));
      ASSERT_TRUE(turned.Rotate(angle));
    }
    EXPECT_EQ(cached.Block(), turned.Block());
    EXPECT_EQ(cached.m_rotationAngle, turned.m_rotationAngle);
    EXPECT_EQ(std::pair(cached.m_width, cached.m_height), std::pair(turned.m_width, turned.m_height));
    EXPECT_EQ(std::pair(cached.m_physicalWidth, cached.m_physicalHeight),
              std::pair(turned.m_physicalWidth, turned.m_physicalHeight));
    // Changed after the turn, then turned again: still the same pixels.
    ASSERT_TRUE(cached.Invert());
    ASSERT_TRUE(turned.Invert());
    ASSERT_TRUE(cached.Rotate(90));
    ASSERT_TRUE(turned.Rotate(90));
    EXPECT_EQ(cached.Block(), turned.Block());
  }
  const DibBlock upright = MakePlaceholderPicture();
  CDibBitmap first, second;
  ASSERT_TRUE(first.LoadResource(CDibBitmap::kPlaceholderResource));
  ASSERT_TRUE(second.LoadResource(CDibBitmap::kPlaceholderResource));
  ASSERT_TRUE(first.Mirror());
  ASSERT_TRUE(first.FlipVertical());
  EXPECT_NE(first.Block(), upright);
  EXPECT_EQ(second.Block(), upright);
  ASSERT_TRUE(second.Rotate(180));
  // A copy shares the pixels until one side changes them.
  CDibBitmap copy;
  copy.CopyFrom(second);
  ASSERT_TRUE(copy.Invert());
  EXPECT_EQ(second.Block(), first.Block());
  CDibBitmap fresh;
  ASSERT_TRUE(fresh.LoadResource(CDibBitmap::kPlaceholderResource));
  EXPECT_EQ(fresh.Block(), upright);
  ASSERT_TRUE(fresh.Rotate(180));
  EXPECT_EQ(fresh.Block(), first.Block());
}

// Picture objects of documents on several threads take and turn the
// placeholder at once.
TEST(DibBitmap, PlaceholderTurnedOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  std::vector<DibBlock> expected;
  for (int turn : {0, 90, 180, 270}) {
    CDibBitmap bmp;
    ASSERT_TRUE(bmp.Attach(MakePlaceholderPicture()));
    if (turn != 0) {
      ASSERT_TRUE(bmp.Rotate(turn));
    }
    expected.push_back(bmp.Block());
  }
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &expected, &wrong] {
      for (int round = 0; round < kRounds; ++round) {
        const int turn = (t + round) % 4;
        CDibBitmap bmp;
        bmp.LoadResource(CDibBitmap::kPlaceholderResource);
        if (turn != 0) bmp.Rotate(turn * 90);
        if (bmp.Block() != expected[static_cast<size_t>(turn)]) ++wrong[static_cast<size_t>(t)];
        // A change on one thread never reaches the others' pixels.
        bmp.Invert();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

TEST(DibBitmap, ExtensionsAndFormatNumbers) {
  struct Case {
    const char16_t* ext;
    int type;
  } cases[] = {{u"bmp", 1},  {u"gif", 2},  {u"jpg", 3},  {u"jpeg", 3}, {u"png", 4},
               {u"ico", 5},  {u"tif", 6},  {u"tiff", 6}, {u"tga", 7},  {u"pcx", 8},
               {u"wbmp", 9}, {u"wmf", 10}, {u"emf", 10}, {u"jp2", 11}, {u"j2k", 11},
               {u"jpc", 12}, {u"j2c", 12}, {u"pgx", 13}, {u"pnm", 14}, {u"pgm", 14},
               {u"ppm", 14}, {u"ras", 15}, {u"PNG", 0},  {u"svg", 0},  {u"", 0}};
  for (const auto& c : cases) EXPECT_EQ(ImageTypeFromExtension(c.ext), c.type);
  EXPECT_EQ(GetFileExtension(u"/a/b/logo.Png"), u"Png");
  EXPECT_EQ(GetFileExtension(u"/a/b/logo"), u"");
  EXPECT_EQ(GetFileExtension(u"archive.tar.gz"), u"gz");
  EXPECT_EQ(GetFileExtension(u"name."), u"");
}

platform::UString FixturePath(const std::string& name) {
  return platform::FromUtf8(kvztest::Fixture("images/" + name));
}

TEST(DibBitmap, LoadingMakesTheTransparentColourWhite) {
  // keyed.png: palette entry 0 (black) is transparent and pixel (0, 0) uses
  // it; white_keyed.png: its transparent white stays white.
  CDibBitmap keyed;
  ASSERT_TRUE(keyed.LoadFile(FixturePath("keyed.png")));
  platform::Bitmap32 pixels = keyed.ToBitmap32();
  EXPECT_EQ(pixels.GetPixel(0, 0), platform::Rgb(255, 255, 255));
  CDibBitmap gif;
  ASSERT_TRUE(gif.LoadFile(FixturePath("keyed.gif")));
  EXPECT_EQ(gif.ToBitmap32(), pixels);
  CDibBitmap whiteKeyed;
  ASSERT_TRUE(whiteKeyed.LoadFile(FixturePath("white_keyed.png")));
  auto plain = platform::DecodeImageFile(kvztest::Fixture("images/white_keyed.png").c_str(), "png");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(whiteKeyed.Block(), platform::EncodeBmp(*plain));
}

// A picture kept smaller than its file keeps the file's physical size, with
// a resolution in the file (the bitmap's, the photograph's) or without (the
// PNGs, 96 dots per inch), read by rows or decoded whole. A one-bit picture
// is drawn by its nearest pixel and keeps its own pixels.
TEST(DibBitmap, APictureKeptSmallerKeepsItsPhysicalSize) {
  for (const char* name : {"rgb.png", "mark.png", "pal.png", "rgb.bmp", "photo.jpg", "rgb.tif", "mono.bmp"}) {
    SCOPED_TRACE(name);
    CDibBitmap whole, kept;
    ASSERT_TRUE(whole.LoadFile(FixturePath(name)));
    ASSERT_TRUE(kept.LoadFile(FixturePath(name), platform::PictureBound{6, 0}));
    if (whole.m_bitCount < 8) {
      EXPECT_EQ(kept.m_width, whole.m_width);
      EXPECT_EQ(kept.m_height, whole.m_height);
    } else {
      EXPECT_LE(std::max(kept.m_width, kept.m_height), 6);
      EXPECT_LT(kept.m_width, whole.m_width);
    }
    EXPECT_NEAR(kept.m_physicalWidth, whole.m_physicalWidth, 1);
    EXPECT_NEAR(kept.m_physicalHeight, whole.m_physicalHeight, 1);
    // A one-bit picture stays one bit.
    EXPECT_EQ(kept.m_bitCount == 1, whole.m_bitCount == 1);
  }
}

TEST(DibBitmap, LoadFileKeepsThePathAndFailuresLeaveNoImage) {
  CDibBitmap a, b;
  ASSERT_TRUE(a.LoadFile(FixturePath("rgb.png")));
  ASSERT_TRUE(b.LoadFile(FixturePath("rgb.png")));
  EXPECT_EQ(a.m_path, FixturePath("rgb.png"));
  EXPECT_TRUE(a.IsSameAs(b));
  // The same path again, or an empty one, changes nothing.
  a.m_x = 5;
  EXPECT_TRUE(a.LoadFile(FixturePath("rgb.png")));
  EXPECT_TRUE(a.LoadFile(u""));
  EXPECT_TRUE(a.HasImage());
  a.m_x = 0;
  ASSERT_TRUE(b.Rotate(90));
  EXPECT_FALSE(a.IsSameAs(b));
  for (const char* name : {"vector.emf", "missing.png", "rgb.png.ref.ppm.svg", "noextension"}) {
    SCOPED_TRACE(name);
    CDibBitmap c;
    EXPECT_FALSE(c.LoadFile(FixturePath(name)));
    EXPECT_FALSE(c.HasImage());
    EXPECT_EQ(c.m_status, CDibBitmap::kNoImage);
    EXPECT_EQ(c.m_path, FixturePath(name));
  }
  // A failing file also drops the picture loaded before it.
  EXPECT_FALSE(a.LoadFile(FixturePath("missing.png")));
  EXPECT_FALSE(a.HasImage());
}

TEST(DibBitmap, CopyAndCompare) {
  CDibBitmap a;
  ASSERT_TRUE(a.LoadFile(FixturePath("pal4.bmp")));
  ASSERT_TRUE(a.Rotate(90));
  CDibBitmap copy;
  copy.CopyFrom(a);
  EXPECT_EQ(copy.m_rotationAngle, 0);
  EXPECT_EQ(copy.Block(), a.Block());
  EXPECT_TRUE(copy.IsSameAs(a));
  copy.m_path = u"other";
  EXPECT_FALSE(copy.IsSameAs(a));
  copy.m_path = a.m_path;
  ASSERT_TRUE(copy.Invert());
  EXPECT_FALSE(copy.IsSameAs(a));
  CDibBitmap empty;
  copy.CopyFrom(empty);
  EXPECT_FALSE(copy.HasImage());
}

// A picture larger than its draw bound is drawn from a reduced copy, its
// stored block untouched: opaque and transparent (the mask made from the
// copy). One-bit pictures drawn so are printed in PictureCost.
TEST(DibBitmap, APictureLargerThanItsDrawBoundDrawsFromAReducedCopy) {
  const std::uint32_t K = 0x000000, W = 0xFFFFFF;
  for (const int bits : {16, 24, 32}) {
    SCOPED_TRACE(bits);
    // 40 x 40: the left half black, the right half white.
    std::vector<std::vector<std::uint32_t>> rows(40, std::vector<std::uint32_t>(40, W));
    for (auto& row : rows) std::fill(row.begin(), row.begin() + 20, K);
    CDibBitmap bmp;
    ASSERT_TRUE(bmp.Attach(MakeBlock(bits, rows)));
    const DibBlock stored = bmp.Block();
    bmp.SetDrawBound(platform::PictureBound{10, 0});
    for (const bool transparent : {false, true}) {
      SCOPED_TRACE(transparent);
      platform::Bitmap32 target(20, 20);
      const platform::ColorRef fill = platform::Rgb(10, 20, 30);
      target.Fill(fill);
      {
        platform::DeviceContext dc(target);
        ASSERT_TRUE(bmp.Draw(dc, 0, 0, 20, 20, transparent, 0, 0));
        dc.Flush();
      }
      for (int y = 0; y < 20; y += 3) {
        EXPECT_EQ(target.row(y)[2], K);
        EXPECT_EQ(target.row(y)[17], transparent ? platform::ColorToPixel(fill) : W);
      }
    }
    EXPECT_EQ(bmp.Block(), stored);
    EXPECT_EQ(bmp.ToBitmap32Within(platform::PictureBound{10, 0}).width(), 10);
  }
}

TEST(DibBitmap, DrawOpaqueTransparentAndMirrored) {
  // 3 x 2: red, white, blue / white, green, white.
  const std::uint32_t R = 0xFF0000, W = 0xFFFFFF, B = 0x0000FF, G = 0x00FF00;
  CDibBitmap bmp;
  ASSERT_TRUE(bmp.Attach(MakeBlock(24, {{R, W, B}, {W, G, W}})));
  const DibBlock stored = bmp.Block();
  auto pixel = [](const platform::Bitmap32& t, int x, int y) { return t.row(y)[x]; };
  {
    platform::Bitmap32 target(8, 8);
    target.Fill(platform::Rgb(10, 20, 30));
    platform::DeviceContext dc(target);
    ASSERT_TRUE(bmp.Draw(dc, 1, 2, 3, 2, false, 0, 0));
    dc.Flush();
    EXPECT_EQ(pixel(target, 1, 2), R);
    EXPECT_EQ(pixel(target, 2, 2), W);
    EXPECT_EQ(pixel(target, 3, 3), W);
    EXPECT_EQ(pixel(target, 0, 0), platform::ColorToPixel(platform::Rgb(10, 20, 30)));
    EXPECT_EQ(bmp.m_x, 1);
    EXPECT_EQ(bmp.m_y, 2);
  }
  {
    // White is transparent: the fill shows through.
    platform::Bitmap32 target(3, 2);
    const platform::ColorRef fill = platform::Rgb(10, 20, 30);
    target.Fill(fill);
    platform::DeviceContext dc(target);
    ASSERT_TRUE(bmp.Draw(dc, 0, 0, 3, 2, true, 0, 0));
    dc.Flush();
    EXPECT_EQ(pixel(target, 0, 0), R);
    EXPECT_EQ(pixel(target, 1, 0), platform::ColorToPixel(fill));
    EXPECT_EQ(pixel(target, 1, 1), G);
    EXPECT_EQ(pixel(target, 2, 1), platform::ColorToPixel(fill));
  }
  {
    // -1 draws at the last position again.
    platform::Bitmap32 target(3, 2);
    platform::DeviceContext dc(target);
    ASSERT_TRUE(bmp.Draw(dc, -1, -1, 3, 2, false, 0, 0));
    dc.Flush();
    EXPECT_EQ(pixel(target, 0, 0), R);
    EXPECT_EQ(bmp.m_x, 0);
  }
  {
    // Mirror mode 1 unturned mirrors left to right; turned, it flips. A
    // one-bit picture, sampled straight to the drawn size, alike: palette
    // entry 1 only at its top right.
    CDibBitmap mono;
    ASSERT_TRUE(mono.Attach(MakeBlock(1, {{0, 0, 1}, {0, 0, 0}})));
    const std::uint32_t K0 = platform::ColorToPixel(platform::Rgb(0, 0, 0));
    const std::uint32_t K1 = platform::ColorToPixel(platform::Rgb(1, 2, 3));
    struct Case {
      int mode, rotation;
      std::uint32_t topLeft, monoTopLeft;
    } cases[] = {{1, 0, B, K1}, {1, 1, W, K0}, {2, 0, W, K0}, {2, 1, B, K1}, {1, 4, R, K0}, {3, 0, R, K0}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.mode * 10 + c.rotation);
      for (CDibBitmap* drawn : {&bmp, &mono}) {
        platform::Bitmap32 target(3, 2);
        platform::DeviceContext dc(target);
        ASSERT_TRUE(drawn->Draw(dc, 0, 0, 3, 2, false, c.mode, c.rotation));
        dc.Flush();
        EXPECT_EQ(pixel(target, 0, 0), drawn == &bmp ? c.topLeft : c.monoTopLeft);
      }
    }
  }
  EXPECT_EQ(bmp.Block(), stored);
  {
    // A picture white everywhere drawn transparently leaves everything.
    CDibBitmap white;
    ASSERT_TRUE(white.Attach(MakeBlock(24, {{W, W}, {W, W}})));
    platform::Bitmap32 target(4, 4);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) target.SetPixel(x, y, platform::Rgb(x * 50, y * 60, 7));
    }
    const platform::Bitmap32 before = target;
    platform::DeviceContext dc(target);
    ASSERT_TRUE(white.Draw(dc, 0, 0, 4, 4, true, 0, 0));
    dc.Flush();
    EXPECT_EQ(target, before);
  }
  {
    // Onto one bit: a 1-bit picture maps colour by colour.
    CDibBitmap mono;
    ASSERT_TRUE(mono.Attach(MakeBlock(1, {{0, 1, 0, 1}})));  // palette: 0 black, 1 (1, 2, 3) dark
    platform::MonoBitmap target(4, 1);
    {
      platform::DeviceContext dc(target, 203, 203);
      ASSERT_TRUE(mono.Draw(dc, 0, 0, 4, 1, false, 0, 0));
    }
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(target.IsDark(x, 0));
  }
  platform::Bitmap32 target(2, 2);
  platform::DeviceContext dc(target);
  EXPECT_FALSE(bmp.Draw(dc, 0, 0, 0, 2, false, 0, 0));
  EXPECT_EQ(bmp.m_status, CDibBitmap::kDrawIncomplete);
}

// What a picture draws, as a fresh bitmap holding the same block draws it:
// the colour target (8 x 6, filled grey first) after a draw at (1, 1) of
// width x height, transparent or not.
platform::Bitmap32 DrawnFresh(const DibBlock& block, int width, int height, bool transparent) {
  CDibBitmap fresh;
  EXPECT_TRUE(fresh.Attach(block));
  platform::Bitmap32 target(8, 6, platform::Rgb(90, 90, 90));
  platform::DeviceContext dc(target);
  EXPECT_TRUE(fresh.Draw(dc, 1, 1, width, height, transparent, 0, 0));
  dc.Flush();
  return target;
}

// A picture keeps what it drew for the next draw; every change of the
// picture, and a draw of another size or kind, must show in the next draw
// as if the picture had never been drawn before.
TEST(DibBitmap, RepeatedDrawsFollowEveryChangeOfThePicture) {
  const std::uint32_t R = 0xFF0000, W = 0xFFFFFF, B = 0x0000FF, G = 0x00FF00;
  const DibBlock first = MakeBlock(24, {{R, W, B}, {W, G, W}});
  const DibBlock second = MakeBlock(8, {{10, 200, 30}, {40, 50, 255}});
  struct Change {
    const char* what;
    bool (*apply)(CDibBitmap& bmp, const DibBlock& other);
  };
  const Change changes[] = {
      {"invert", [](CDibBitmap& b, const DibBlock&) { return b.Invert(); }},
      {"mirror", [](CDibBitmap& b, const DibBlock&) { return b.Mirror(); }},
      {"flip", [](CDibBitmap& b, const DibBlock&) { return b.FlipVertical(); }},
      {"turn", [](CDibBitmap& b, const DibBlock&) { return b.Rotate(90); }},
      {"turn twice", [](CDibBitmap& b, const DibBlock&) { return b.Rotate(180); }},
      {"attach", [](CDibBitmap& b, const DibBlock& other) { return b.Attach(other); }},
      {"copy",
       [](CDibBitmap& b, const DibBlock& other) {
         CDibBitmap source;
         if (!source.Attach(other)) return false;
         b.CopyFrom(source);
         return true;
       }},
  };
  for (const bool transparent : {false, true}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.what) + (transparent ? " transparent" : ""));
      CDibBitmap bmp;
      ASSERT_TRUE(bmp.Attach(first));
      platform::Bitmap32 target(8, 6, platform::Rgb(90, 90, 90));
      {
        platform::DeviceContext dc(target);
        ASSERT_TRUE(bmp.Draw(dc, 1, 1, 6, 4, transparent, 0, 0));
      }
      EXPECT_EQ(target, DrawnFresh(first, 6, 4, transparent));
      ASSERT_TRUE(change.apply(bmp, second));
      // The same size again, then another size.
      for (const auto& [w, h] : {std::pair{6, 4}, std::pair{5, 3}}) {
        platform::Bitmap32 again(8, 6, platform::Rgb(90, 90, 90));
        {
          platform::DeviceContext dc(again);
          ASSERT_TRUE(bmp.Draw(dc, 1, 1, w, h, transparent, 0, 0));
        }
        EXPECT_EQ(again, DrawnFresh(bmp.Block(), w, h, transparent)) << w << " x " << h;
      }
    }
  }
  {
    // A 4-bit picture is mapped to black and white for a one-bit target
    // only: drawn on colour again afterwards it keeps its colours.
    CDibBitmap bmp;
    ASSERT_TRUE(bmp.Attach(MakeBlock(4, {{0, 15, 0, 15}})));  // palette 15: red 15, green 30, blue 45
    platform::Bitmap32 colour(4, 1);
    {
      platform::DeviceContext dc(colour);
      ASSERT_TRUE(bmp.Draw(dc, 0, 0, 4, 1, false, 0, 0));
    }
    EXPECT_EQ(colour.row(0)[1], platform::ColorToPixel(platform::Rgb(15, 30, 45)));
    platform::MonoBitmap mono(4, 1);
    {
      platform::DeviceContext dc(mono, 203, 203);
      ASSERT_TRUE(bmp.Draw(dc, 0, 0, 4, 1, false, 0, 0));
    }
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(mono.IsDark(x, 0)) << x;
    platform::Bitmap32 colourAgain(4, 1);
    {
      platform::DeviceContext dc(colourAgain);
      ASSERT_TRUE(bmp.Draw(dc, 0, 0, 4, 1, false, 0, 0));
    }
    EXPECT_EQ(colourAgain, colour);
  }
}

}  // namespace
