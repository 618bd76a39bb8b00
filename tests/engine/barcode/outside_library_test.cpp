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

// Default payload for the Han Xin tests; the zint comparison below is fed these same bytes, so
// both encoders see identical input.
const std::string kData = "\xba\xba\xd0\xc5\xc2\xeb 2026-12-13 GB/T 21049";

// Han Xin options: a level, a version (0 the library's choice), the module
// width and a rotation; no encryption.
SymbolOptions HanXin(int level, int version, int module_width, int rotation = 0) {
  // Members not named here are value-initialised, so hanxin.encryption is 0 unless a caller sets
  // it afterwards, as the encryption check does.
  return {.module_width = module_width, .rotation = rotation, .hanxin = {.level = level, .version = version}};
}

SymbolBitmapPtr DrawHanXin(int level, int version, int module_width, int rotation, std::int32_t* word,
                           const std::string& data = kData) {
  // Failures return no bitmap, so callers read the status from *word next to the returned pointer;
  // data defaults to kData and only the failure table passes its own.
  return SymbolBitmapPtr(EncodeHanXin(reinterpret_cast<const unsigned char*>(data.data()),
                                      static_cast<int>(data.size()), nullptr, 0,
                                      HanXin(level, version, module_width, rotation), word));
}

std::string FolderOf(const std::string& path) {
  // For "/x/y/lib.so" this gives "/x/y", the folder whose permission bits the tests inspect.
  return std::filesystem::path(path).parent_path().string();
}

bool FileHoldsImage(const std::string& path) {
  std::string bytes = kvztest::ReadFileBytes(path);
  // The size test must come first: the three-iterator std::equal walks the whole file and would
  // read past the image if the file were longer.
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
  EXPECT_EQ(word, kBarcodeOk);
  EXPECT_TRUE(FileHoldsImage(path));
  struct stat st {};
  ASSERT_EQ(stat(FolderOf(path).c_str(), &st), 0);
  // Only the permission bits are compared; 0700 leaves the folder to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(IsHanXinEncoderLoaded());  // released after the symbol, and really unloaded
  // RTLD_NOLOAD only finds an object that is already mapped, so a null result shows the library
  // has left the process, beyond what IsHanXinEncoderLoaded reports.
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  // Later symbols reuse the file as it is.
  struct stat before {
  }, after{};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  EXPECT_TRUE(DrawHanXin(2, 0, 3, 0, &word));
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // An unchanged inode shows the second draw kept the file in place instead of deleting it and
  // writing it again.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_TRUE(FileHoldsImage(path));
}

TEST(HanXinLibrary, TamperedOrReplacedFileIsRewrittenBeforeLoading) {
  const std::string path = HanXinEncoderPath();
  ASSERT_FALSE(path.empty());
  std::string tampered(reinterpret_cast<const char*>(HanXinEncoderImage()), HanXinEncoderImageSize());
  // Keeping the length means a size check alone would pass, so the rewrite expected below shows
  // the contents were compared.
  tampered[tampered.size() / 2] ^= 0x5A;  // same size, one byte changed
  ASSERT_TRUE(kvztest::WriteFileBytes(path, tampered));
  std::int32_t word = 0;
  EXPECT_TRUE(DrawHanXin(1, 0, 2, 0, &word));
  EXPECT_TRUE(FileHoldsImage(path));

  // A link planted in its place is replaced by the real file, its target untouched.
  const std::string target = kvztest::MakeTempDir("elsewhere") + "/target";
  ASSERT_TRUE(kvztest::WriteFileBytes(target, "not a library"));
  std::filesystem::remove(path);
  // The link points at an ordinary file outside the private folder; the draw must remove the link
  // rather than write through it.
  std::filesystem::create_symlink(target, path);
  EXPECT_TRUE(DrawHanXin(1, 0, 2, 0, &word));
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_TRUE(FileHoldsImage(path));
  // Unchanged target bytes show the writer did not follow the link.
  EXPECT_EQ(kvztest::ReadFileBytes(target), "not a library");

  // A folder opened up to others is made private again.
  ASSERT_EQ(chmod(FolderOf(path).c_str(), 0755), 0);
  // After the folder is widened to 0755, this draw must narrow it back to 0700.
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
    // Zint gives one string of '0' and '1' per module row, so the row count is the symbol's side
    // in modules.
    const int side = static_cast<int>(rows.size());
    ASSERT_EQ(bitmap->width(), side * x);
    ASSERT_EQ(bitmap->height(), side * x);
    // Each module is sampled one pixel in from its top-left corner; with x = 3 that is the centre
    // pixel of its 3 by 3 block.
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c)
        ASSERT_EQ(bitmap->IsDark(c * x + 1, r * x + 1), rows[r][c] == '1') << level << " " << r << "," << c;
    // Each turned symbol must equal the unturned bitmap turned by the helper, pixel for pixel.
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
      {0, 0, 2, 0, kData, kBarcodeErrLevel},                   // level outside 1-4
      {5, 0, 2, 0, kData, kBarcodeErrLevel},                   //
      {1, 1, 2, 0, std::string(200, '7'), kBarcodeErrLength},  // too much for version 1
      {1, 0, 2, 0, "", kBarcodeErrLength},                     // nothing to encode
      {1, 0, 0, 0, kData, kBarcodeErrModuleWidth},             // module width 0
      {1, 0, 2, 45, kData, kBarcodeErrMemory},                 // the rotation fails last
  };
  for (const Case& c : cases) {
    std::int32_t word = 0;
    EXPECT_FALSE(DrawHanXin(c.level, c.version, c.module_width, c.rotation, &word, c.data)) << c.code;
    EXPECT_EQ(word, c.code);
    // Even a refused request must leave the encoder library unloaded.
    EXPECT_FALSE(IsHanXinEncoderLoaded());
  }
  SymbolSize size;
  EXPECT_EQ(GetHanXinSize(&size, reinterpret_cast<const unsigned char*>(kData.data()),
                          static_cast<int>(kData.size()), nullptr, 0, HanXin(3, 10, 4)),
            1);
  // Version 10 has 2 * 10 + 21 = 41 modules a side, so with 4-pixel modules both sides are 164
  // pixels.
  EXPECT_EQ(size.cx, (2 * 10 + 21) * 4);
  EXPECT_EQ(size.cy, size.cx);
  EXPECT_EQ(GetHanXinSize(&size, reinterpret_cast<const unsigned char*>(kData.data()),
                          static_cast<int>(kData.size()), nullptr, 0, HanXin(9, 10, 4)),
            0);
  // The invalid level 9 makes the query return 0 and zero the width rather than leave the earlier
  // 164.
  EXPECT_EQ(size.cx, 0);
  EXPECT_FALSE(IsHanXinEncoderLoaded());
  // Encryption has no public description and is refused.
  std::int32_t word = 0;
  SymbolOptions enciphered = HanXin(1, 0, 2);
  enciphered.hanxin.encryption = 1;
  EXPECT_FALSE(EncodeHanXinW(reinterpret_cast<const unsigned char*>(kData.data()),
                             static_cast<int>(kData.size()), u"密钥", 2, enciphered, &word));
  // Only a non-OK status is required here, not a particular code.
  EXPECT_NE(word, kBarcodeOk);
}

// Four-pixel modules, the library's options 1 to 3, a width and a height.
SymbolOptions CloudCode(int width, int height, int rotation = 0) {
  return {.module_width = 4, .rotation = rotation, .cloud = {1, 2, 3, width, height}};
}

TEST(CloudCode, WithoutItsLibraryNothingIsDrawn) {
  const unsigned char text[] = "cloud";
  // The word goes in carrying display flags and must come out as kBarcodeErrUnsupported whichever
  // flags were set.
  for (std::int32_t options : {0, kBarcodeShowErrors, kBarcodeShowErrors | kBarcodeShowWarnings}) {
    std::int32_t word = options;
    EXPECT_EQ(EncodeQuantumCloudCode(text, 5, CloudCode(120, 120), &word), nullptr);
    EXPECT_EQ(word, kBarcodeErrUnsupported);  // reported, so no caller takes it for a drawn symbol
  }
  // A null status pointer is accepted and still yields no symbol.
  EXPECT_EQ(EncodeQuantumCloudCode(text, 5, CloudCode(120, 120), nullptr), nullptr);
  SymbolSize size;
  // The size is reported even though nothing can be drawn: at 90 degrees the requested 120 by 80
  // swaps to 80 by 120, while at 180 the width stays 120.
  EXPECT_EQ(GetQuantumCloudCodeSize(&size, text, 5, CloudCode(120, 80, 90)), 1);
  EXPECT_EQ(size.cx, 80);
  EXPECT_EQ(size.cy, 120);
  EXPECT_EQ(GetQuantumCloudCodeSize(&size, text, 5, CloudCode(120, 80, 180)), 1);
  EXPECT_EQ(size.cx, 120);
}

}  // namespace
