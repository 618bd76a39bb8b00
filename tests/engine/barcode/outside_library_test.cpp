// Han Xin code through the carried HSEncode library, and the cloud code
// whose library the system does not have.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/hanxin.h"
#include "tests/engine/barcode/barcode_peers.h"
#include "tests/support/test_env.h"

namespace {

const std::string kData = "\xba\xba\xd0\xc5\xc2\xeb 2026-12-13 GB/T 21049";

SymbolBitmapPtr DrawHanXin(int level, int version, int module_width, int rotation, std::int32_t* word,
                           const std::string& data = kData) {
  return SymbolBitmapPtr(EncodeHanXin(reinterpret_cast<const unsigned char*>(data.data()),
                                      static_cast<int>(data.size()), level, 0, nullptr, 0, version,
                                      module_width, rotation, 0, 0, word));
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

bool FileHoldsImage(const std::string& path) {
  std::string bytes = kvztest::ReadFileBytes(path);
  return bytes.size() == HanXinEncoderImageSize() &&
         std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(HanXinEncoderImage()));
}

TEST(HanXinLibrary, FirstSymbolWritesTheLibraryIntoThePrivateFolder) {
  const std::string path = HanXinEncoderPath();
  ASSERT_FALSE(path.empty());
  std::filesystem::remove(path);
  std::int32_t word = 0;
  SymbolBitmapPtr bitmap = DrawHanXin(2, 0, 3, 0, &word);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(word, 0);
  EXPECT_TRUE(FileHoldsImage(path));
  struct stat st {};
  ASSERT_EQ(stat(FolderOf(path).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(IsHanXinEncoderLoaded());  // released after the symbol, and really unloaded
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  // Later symbols reuse the file as it is.
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  EXPECT_TRUE(DrawHanXin(2, 0, 3, 0, &word));
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_TRUE(FileHoldsImage(path));
}

TEST(HanXinLibrary, TamperedOrReplacedFileIsRewrittenBeforeLoading) {
  const std::string path = HanXinEncoderPath();
  ASSERT_FALSE(path.empty());
  std::string tampered(reinterpret_cast<const char*>(HanXinEncoderImage()), HanXinEncoderImageSize());
  tampered[tampered.size() / 2] ^= 0x5A;  // same size, one byte changed
  ASSERT_TRUE(kvztest::WriteFileBytes(path, tampered));
  std::int32_t word = 0;
  EXPECT_TRUE(DrawHanXin(1, 0, 2, 0, &word));
  EXPECT_TRUE(FileHoldsImage(path));

  // A link planted in its place is replaced by the real file, its target untouched.
  const std::string target = kvztest::MakeTempDir("elsewhere") + "/target";
  ASSERT_TRUE(kvztest::WriteFileBytes(target, "not a library"));
  std::filesystem::remove(path);
  std::filesystem::create_symlink(target, path);
  EXPECT_TRUE(DrawHanXin(1, 0, 2, 0, &word));
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_TRUE(FileHoldsImage(path));
  EXPECT_EQ(kvztest::ReadFileBytes(target), "not a library");

  // A folder opened up to others is made private again.
  ASSERT_EQ(chmod(FolderOf(path).c_str(), 0755), 0);
  EXPECT_TRUE(DrawHanXin(1, 0, 2, 0, &word));
  struct stat st {};
  ASSERT_EQ(stat(FolderOf(path).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(HanXinSymbol, ModulesEqualZintAndRotationsTurnTheSymbol) {
  const int x = 3;
  for (int level = 1; level <= 4; ++level) {
    std::int32_t word = 0;
    SymbolBitmapPtr bitmap = DrawHanXin(level, 0, x, 0, &word);
    ASSERT_TRUE(bitmap) << level;
    barcode_peers::ZintOptions options;
    options.option_1 = level;
    options.option_3 = 200;  // the same bytes read as GB 18030
    std::vector<std::string> rows = barcode_peers::ZintRows(BARCODE_HANXIN, kData, options);
    ASSERT_FALSE(rows.empty());
    const int side = static_cast<int>(rows.size());
    ASSERT_EQ(bitmap->width(), side * x);
    ASSERT_EQ(bitmap->height(), side * x);
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c)
        ASSERT_EQ(bitmap->IsDark(c * x + 1, r * x + 1), rows[r][c] == '1') << level << " " << r << "," << c;
    for (int degrees : {90, 180, 270}) {
      SymbolBitmapPtr turned = DrawHanXin(level, 0, x, degrees, &word);
      ASSERT_TRUE(turned);
      EXPECT_TRUE(barcode_peers::SamePixels(*turned, barcode_peers::Turn(*bitmap, degrees))) << degrees;
    }
  }
}

TEST(HanXinSymbol, FailuresAndSizes) {
  struct Case {
    int level;
    int version;
    int module_width;
    int rotation;
    std::string data;
    std::int32_t code;
  } cases[] = {
      {0, 0, 2, 0, kData, 0x2000000A},                  // level outside 1-4
      {5, 0, 2, 0, kData, 0x2000000A},                  //
      {1, 1, 2, 0, std::string(200, '7'), 0x20000006},  // too much for version 1
      {1, 0, 2, 0, "", 0x20000006},                     // nothing to encode
      {1, 0, 0, 0, kData, 0x20000002},                  // module width 0
      {1, 0, 2, 45, kData, 0x20000008},                 // the rotation fails last
  };
  for (const Case& c : cases) {
    std::int32_t word = 0;
    EXPECT_FALSE(DrawHanXin(c.level, c.version, c.module_width, c.rotation, &word, c.data)) << c.code;
    EXPECT_EQ(word, c.code);
    EXPECT_FALSE(IsHanXinEncoderLoaded());
  }
  SymbolSize size;
  EXPECT_EQ(GetHanXinSize(&size, reinterpret_cast<const unsigned char*>(kData.data()),
                          static_cast<int>(kData.size()), 3, 0, nullptr, 0, 10, 4, 0, 0),
            1);
  EXPECT_EQ(size.cx, (2 * 10 + 21) * 4);
  EXPECT_EQ(size.cy, size.cx);
  EXPECT_EQ(GetHanXinSize(&size, reinterpret_cast<const unsigned char*>(kData.data()),
                          static_cast<int>(kData.size()), 9, 0, nullptr, 0, 10, 4, 0, 0),
            0);
  EXPECT_EQ(size.cx, 0);
  EXPECT_FALSE(IsHanXinEncoderLoaded());
  // Encryption has no public description and is refused.
  std::int32_t word = 0;
  EXPECT_FALSE(EncodeHanXinW(reinterpret_cast<const unsigned char*>(kData.data()),
                             static_cast<int>(kData.size()), 1, 1, u"密钥", 2, 0, 2, 0, 0, 0, &word));
  EXPECT_NE(word, 0);
}

TEST(CloudCode, WithoutItsLibraryNothingIsDrawn) {
  const unsigned char text[] = "cloud";
  for (std::int32_t options : {0, 1, 3}) {
    std::int32_t word = options;
    EXPECT_EQ(EncodeQuantumCloudCode(text, 5, 1, 2, 3, 120, 120, 4, 0, 0, 0, &word), nullptr);
    EXPECT_EQ(word, 0x20000001);  // reported, so no caller takes it for a drawn symbol
  }
  EXPECT_EQ(EncodeQuantumCloudCode(text, 5, 1, 2, 3, 120, 120, 4, 0, 0, 0, nullptr), nullptr);
  SymbolSize size;
  EXPECT_EQ(GetQuantumCloudCodeSize(&size, text, 5, 1, 2, 3, 120, 80, 4, 90, 0), 1);
  EXPECT_EQ(size.cx, 80);
  EXPECT_EQ(size.cy, 120);
  EXPECT_EQ(GetQuantumCloudCodeSize(&size, text, 5, 1, 2, 3, 120, 80, 4, 180, 0), 1);
  EXPECT_EQ(size.cx, 120);
}

}  // namespace
