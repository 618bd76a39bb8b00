#include "hsencode/hanxin_encoder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hsencode/hsencode.h"
#include "tests/engine/barcode/barcode_peers.h"

namespace {

using barcode_peers::ZintOptions;
using barcode_peers::ZintRows;

std::vector<std::string> Rows(const hsencode::HanXinSymbol& symbol) {
  std::vector<std::string> rows;
  for (int y = 0; y < symbol.side; ++y) {
    std::string row;
    for (int x = 0; x < symbol.side; ++x)
      row.push_back(symbol.modules[static_cast<size_t>(y) * symbol.side + x] ? '1' : '0');
    rows.push_back(row);
  }
  return rows;
}

std::string Digits(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + (i * 7 + 3) % 10));
  return s;
}

std::string Text(int count) {
  static const char kChars[] = "Han Xin Code 2D, GB/T 21049! abc XYZ; @#";
  std::string s;
  for (int i = 0; i < count; ++i) s.push_back(kChars[i % (sizeof(kChars) - 1)]);
  return s;
}

std::string Hanzi(int count) {
  // CP936 (GB 2312) bytes of region 1 and region 2 characters, and a GBK one.
  static const char* const kChars[] = {"\xba\xba", "\xd0\xc5", "\xc2\xeb",
                                       "\xd8\xa1", "\xf7\xfe", "\x81\x40"};
  std::string s;
  for (int i = 0; i < count; ++i) s += kChars[i % 6];
  return s;
}

struct Case {
  const char* name;
  std::string data;
  int level;
  int version;
};

const Case kCases[] = {
    {"digits", Digits(10), 1, 1},
    {"text", "Hello World", 2, 2},
    {"mixed text", "ABC123abc!@#xyz", 3, 3},
    {"Hanzi", Hanzi(6), 1, 2},
    {"Hanzi and digits", Hanzi(8) + "20261213" + Hanzi(3), 2, 5},
    {"bytes", std::string("\x80\xff\x00\x80\xff\x01\x7f\x80", 8), 4, 4},
    {"long digits", Digits(500), 2, 30},
    {"long text", Text(700), 1, 40},
    {"mixed near capacity", Digits(1000) + Text(1500) + Hanzi(300), 1, 84},
    // 30 codewords: exactly the data capacity of version 4 at level L3.
    {"exactly full", "\xba\xba\xd0\xc5\xc2\xeb 2026-12-13 GB/T 21049", 3, 4},
    {"four-byte GB 18030", std::string("\x81\x30\x81\x30\x95\x32\x82\x36", 8) + "AB", 1, 7},
};

// zint reads the same bytes as GB 18030 when asked for full multibyte.
std::vector<std::string> Zint(const Case& c, int mask) {
  ZintOptions options;
  options.option_1 = c.level;
  options.option_2 = c.version;
  options.option_3 = 200 | ((mask + 1) << 8);
  std::string error;
  std::vector<std::string> rows = ZintRows(BARCODE_HANXIN, c.data, options, &error);
  EXPECT_FALSE(rows.empty()) << c.name << ": " << error;
  return rows;
}

TEST(HanXinEncoder, MatricesEqualZintForEveryMask) {
  for (const Case& c : kCases) {
    for (int mask = 0; mask < 4; ++mask) {
      hsencode::HanXinSymbol symbol;
      ASSERT_TRUE(hsencode::EncodeHanXin(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size(),
                                         c.level, c.version, mask, &symbol))
          << c.name;
      EXPECT_EQ(symbol.side, 2 * c.version + 21);
      EXPECT_EQ(Rows(symbol), Zint(c, mask)) << c.name << " mask " << mask;
    }
  }
}

TEST(HanXinEncoder, AutomaticMaskAndVersionEqualZint) {
  for (const Case& c : kCases) {
    hsencode::HanXinSymbol symbol;
    ASSERT_TRUE(hsencode::EncodeHanXin(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size(),
                                       c.level, 0, -1, &symbol));
    ZintOptions options;
    options.option_1 = c.level;
    options.option_3 = 200;
    EXPECT_EQ(Rows(symbol), ZintRows(BARCODE_HANXIN, c.data, options)) << c.name;
  }
}

TEST(HanXinEncoder, RandomMixedDataEqualsZint) {
  std::mt19937 random(21049);
  const std::string pieces[] = {"1234",
                                "7",
                                "ABCdef",
                                " ,.!",
                                "\xba\xba\xd0\xc5",
                                "\xd8\xa1\xf7\xfe",
                                "\x81\x40\x95\x7e",
                                "\x81\x30\x81\x30",
                                "\x80\xff",
                                "\x01\x1f",
                                "9876543210"};
  for (int round = 0; round < 40; ++round) {
    std::string data;
    const int parts = 1 + static_cast<int>(random() % 12);
    for (int p = 0; p < parts; ++p) data += pieces[random() % std::size(pieces)];
    const int level = 1 + static_cast<int>(random() % 4);
    hsencode::HanXinSymbol symbol;
    ASSERT_TRUE(hsencode::EncodeHanXin(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), level,
                                       0, -1, &symbol));
    ZintOptions options;
    options.option_1 = level;
    options.option_3 = 200;
    EXPECT_EQ(Rows(symbol), ZintRows(BARCODE_HANXIN, data, options)) << round;
  }
}

TEST(HanXinEncoder, Refusals) {
  hsencode::HanXinSymbol symbol;
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_FALSE(hsencode::EncodeHanXin(abc, 0, 1, 0, -1, &symbol));
  EXPECT_FALSE(hsencode::EncodeHanXin(nullptr, 3, 1, 0, -1, &symbol));
  EXPECT_FALSE(hsencode::EncodeHanXin(abc, 3, 0, 0, -1, &symbol));
  EXPECT_FALSE(hsencode::EncodeHanXin(abc, 3, 5, 0, -1, &symbol));
  EXPECT_FALSE(hsencode::EncodeHanXin(abc, 3, 1, 85, -1, &symbol));
  EXPECT_FALSE(hsencode::EncodeHanXin(abc, 3, 1, 0, 4, &symbol));
  // Too much for the requested version, and too much for any version.
  std::string digits = Digits(200);
  EXPECT_FALSE(hsencode::EncodeHanXin(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size(), 4,
                                      1, -1, &symbol));
  std::string huge(8000, '\xff');
  EXPECT_FALSE(hsencode::EncodeHanXin(reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size(), 1, 0,
                                      -1, &symbol));
  EXPECT_EQ(hsencode::HanXinSide(1), 23);
  EXPECT_EQ(hsencode::HanXinSide(84), 189);
  EXPECT_EQ(hsencode::HanXinSide(0), 0);
}

// The built library: its three entry points, bound by name as the engine does.
TEST(HSEncodeLibrary, EntryPoints) {
  std::unique_ptr<void, int (*)(void*)> library(dlopen(HSENCODE_LIBRARY, RTLD_NOW | RTLD_LOCAL), dlclose);
  ASSERT_TRUE(library) << dlerror();
  auto encode = reinterpret_cast<HSEncodeEncodeFn>(dlsym(library.get(), "Encode"));
  auto release = reinterpret_cast<HSEncodeFreeFn>(dlsym(library.get(), "EncodeFree"));
  auto dims = reinterpret_cast<HSEncodeDimsFn>(dlsym(library.get(), "getDimsByVersion"));
  ASSERT_TRUE(encode && release && dims);
  // The encoder's own names stay inside the library.
  EXPECT_EQ(dlsym(library.get(), "_ZN8hsencode12EncodeHanXinEPKhmiiiPNS_12HanXinSymbolE"), nullptr);

  const std::string data = Hanzi(4) + "12345";
  int level = 2, version = 0;
  unsigned char* grid = nullptr;
  ASSERT_EQ(encode(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()), 0,
                   &level, 0, 0, nullptr, 0, &grid, &version),
            0);
  ASSERT_NE(grid, nullptr);
  EXPECT_GE(version, 1);
  const int side = dims(version);
  hsencode::HanXinSymbol symbol;
  ASSERT_TRUE(hsencode::EncodeHanXin(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), 2,
                                     version, -1, &symbol));
  ASSERT_EQ(side, symbol.side);
  for (int k = 0; k < side * side; ++k) ASSERT_EQ(grid[k] != 0, symbol.modules[static_cast<size_t>(k)] != 0);
  release(grid);

  // Failures leave no grid: encryption, a bad level, a version too small.
  int bad_level = 7;
  version = 0;
  EXPECT_NE(encode(reinterpret_cast<const unsigned char*>("x"), 1, 0, &bad_level, 0, 0, nullptr, 0, &grid,
                   &version),
            0);
  EXPECT_EQ(grid, nullptr);
  EXPECT_NE(encode(reinterpret_cast<const unsigned char*>("x"), 1, 0, &level, 0, 1,
                   reinterpret_cast<const unsigned char*>("key"), 3, &grid, &version),
            0);
  EXPECT_EQ(grid, nullptr);
  std::string digits = Digits(300);
  version = 1;
  EXPECT_NE(encode(reinterpret_cast<const unsigned char*>(digits.data()), static_cast<int>(digits.size()), 0,
                   &level, 0, 0, nullptr, 0, &grid, &version),
            0);
  EXPECT_EQ(grid, nullptr);
  release(nullptr);
  EXPECT_EQ(dims(84), 189);
  EXPECT_EQ(dims(85), 0);
}

}  // namespace
