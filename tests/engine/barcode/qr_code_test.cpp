/*
 * Tests QR Code generation at two levels: EncodeQrData builds the module matrix from a level, a
 * version, a flag that lets the version grow and a mask (-1 to choose one), while EncodeQrCode
 * renders a bitmap from SymbolOptions. Symbols are read back by ZXing at four rotations, and
 * matrices are compared module for module with zint once version and mask are pinned to the same
 * values. Further tests cover mask choice, version growth and range checks, and the switch to
 * Kanji mode only under a Shift JIS code page. They also cover mixed segments with dark-module
 * reduction, and renderer errors and size queries.
 */
#include "engine/barcode/qr_code.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <memory>
#include <string>

#include "engine/barcode/barcode_encoder.h"
#include "platform/text/codepage.h"
#include "platform/text/ustring.h"
#include "tests/support/twod_test_data.h"
#include "tests/support/zxing_decode.h"

namespace {

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

struct DecodeCase {
  const char* name;
  std::string data;
  int level;
  int expected_version;  // 0: not checked
};

// Every symbol, at every rotation, reads back as the exact input bytes.
TEST(QrCode, ZxingReadsEveryInputAtEveryRotation) {
  // The expected versions pin the boundaries: the limit cases must need version 40, and the last
  // pair sits on either side of the step from version 9 to 10.
  const DecodeCase cases[] = {
      {"two digits", "12", 1, 1},
      {"digits and letters", "0123456789AB", 1, 1},
      {"mixed text", "Label 42: price $3.50 / 10% off, lot A-77", 1, 0},
      {"chinese utf8", kvztest::ChineseUtf8(), 2, 0},
      {"chinese cp936", kvztest::ChineseCp936(), 2, 0},
      {"all bytes", kvztest::AllBytes(), 0, 0},
      {"numeric limit L", kvztest::Repeat("0123456789", 7089), 0, 40},
      {"alphanumeric limit L", kvztest::Repeat("ABC123 $%*+-./:", 4296), 0, 40},
      {"byte limit L", kvztest::Repeat("abcdefgh\x01\xfe", 2953), 0, 40},
      {"byte limit H", kvztest::Repeat("abcdefgh\x01\xfe", 1273), 3, 40},
      {"version 9/10 edge", kvztest::Repeat("xyz", 230), 0, 9},
      {"version 10", kvztest::Repeat("xyz", 231), 0, 10},
  };
  for (const DecodeCase& c : cases) {
    QrMatrix m;
    // The matrix is built first with free version and mask so that its side can check the bitmap
    // width; the same level goes to both calls.
    ASSERT_TRUE(EncodeQrData(c.level, 0, 1, -1, Bytes(c.data), static_cast<int>(c.data.size()), &m))
        << c.name;
    if (c.expected_version) {
      EXPECT_EQ(m.version, c.expected_version) << c.name;
    }
    for (int rotation : {0, 90, 180, 270}) {
      std::int32_t err = 0;
      const SymbolOptions options{.module_width = 3, .rotation = rotation, .qr_level = c.level};
      SymbolBitmapPtr bmp(EncodeQrCode(Bytes(c.data), static_cast<int>(c.data.size()), options, &err));
      ASSERT_TRUE(bmp) << c.name;
      EXPECT_EQ(err, kBarcodeOk);
      // Width is exactly side times the 3-pixel module, so no border is added around the symbol; a
      // square keeps that size at every rotation.
      EXPECT_EQ(bmp->width(), m.side * 3);
      kvztest::DecodedSymbol d = kvztest::ZxingDecode(*bmp, "QRCode", 8);
      ASSERT_TRUE(d.found) << c.name << " rotation " << rotation;
      EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), c.data) << c.name << " rotation " << rotation;
    }
  }
}

// With version and mask fixed to zint's, the matrices agree module for
// module for inputs whose mode choice is unambiguous.
TEST(QrCode, MatrixEqualsZint) {
  struct Case {
    std::string data;
    int level;
    int version;
    int mask;
  };
  const Case cases[] = {
      {"01234567", 1, 1, 0},
      {"12345678901234567890", 3, 2, 5},
      {"HELLO WORLD", 2, 1, 3},
      {"HTTPS://EXAMPLE.COM/LABEL/42", 1, 3, 6},
      {kvztest::Repeat("\x80\x9f\xa0\xff~abc\x01", 500), 0, 17, 2},
      {kvztest::ChineseCp936(), 3, 7, 7},
      {kvztest::Repeat("0123456789", 3000), 0, 28, 4},
      {kvztest::Repeat("abcdefgh", 1200), 2, 36, 1},
      {kvztest::Repeat("0123456789", 7089), 0, 40, 6},
  };
  for (const Case& c : cases) {
    QrMatrix m;
    ASSERT_TRUE(
        EncodeQrData(c.level, c.version, 0, c.mask, Bytes(c.data), static_cast<int>(c.data.size()), &m));
    kvztest::ZintMatrix z =
        kvztest::ZintEncode(BARCODE_QRCODE, c.data, c.level + 1, c.version, (c.mask + 1) << 8);
    ASSERT_EQ(z.rows, m.side) << c.data.substr(0, 20);
    ASSERT_EQ(z.columns, m.side);
    int diff = 0;
    for (int y = 0; y < m.side; ++y)
      for (int x = 0; x < m.side; ++x) {
        // zint modules are stored row by row, at index y * side + x.
        bool d = z.modules[static_cast<std::size_t>(y * m.side + x)] != m.Dark(x, y);
        // Only the first four differing modules are reported, but all of them are counted for the
        // final check.
        if (d && diff < 4) ADD_FAILURE() << "x " << x << " y " << y;
        diff += d;
      }
    EXPECT_EQ(diff, 0) << "version " << c.version << " mask " << c.mask;
  }
}

TEST(QrCode, ChoosesLowestPenaltyMaskLikeZintForPlainData) {
  // zint scores masks by the same four rules; where it picks a mask for
  // plain numeric data, ours matches.
  const std::string data = "314159265358979323846264338327950288419716939937510";
  QrMatrix m;
  ASSERT_TRUE(EncodeQrData(1, 0, 1, -1, Bytes(data), static_cast<int>(data.size()), &m));
  // The version is pinned to ours and the mask left as 0 for zint's own choice, so any difference
  // comes from the mask decision alone.
  kvztest::ZintMatrix z = kvztest::ZintEncode(BARCODE_QRCODE, data, 2, m.version, 0);
  ASSERT_EQ(z.rows, m.side);
  int diff = 0;
  for (int y = 0; y < m.side; ++y)
    for (int x = 0; x < m.side; ++x)
      diff += z.modules[static_cast<std::size_t>(y * m.side + x)] != m.Dark(x, y);
  EXPECT_EQ(diff, 0) << "our mask " << m.mask << " version " << m.version;
}

TEST(QrCode, VersionAndGrowth) {
  const std::string data = kvztest::Repeat("abc", 300);
  QrMatrix m;
  // The version found with the measured length is reused below with the explicit length 300.
  ASSERT_TRUE(EncodeQrData(0, 0, 1, -1, Bytes(data), 0, &m));  // length from the text
  const int found = m.version;
  EXPECT_EQ(found, 11);  // 303 codewords: version 10-L holds 274, 11-L 324
  // A third argument of 0 fixes the version, so version 10 cannot hold the data and the call
  // fails; with 1 the encoder may grow and lands on 11.
  EXPECT_FALSE(EncodeQrData(0, found - 1, 0, -1, Bytes(data), 300, &m));
  ASSERT_TRUE(EncodeQrData(0, found - 1, 1, -1, Bytes(data), 300, &m));
  EXPECT_EQ(m.version, found);
  // An explicit larger version and mask are kept as given rather than shrunk to fit the data.
  ASSERT_TRUE(EncodeQrData(0, 20, 0, 3, Bytes(data), 300, &m));
  EXPECT_EQ(m.version, 20);
  EXPECT_EQ(m.mask, 3);
  // Empty text with length 0, level 4 and version 41 are each outside what the encoder accepts.
  EXPECT_FALSE(EncodeQrData(0, 0, 1, -1, Bytes(""), 0, &m));
  EXPECT_FALSE(EncodeQrData(4, 0, 1, -1, Bytes(data), 300, &m));
  EXPECT_FALSE(EncodeQrData(0, 41, 1, -1, Bytes(data), 300, &m));
}

// Chinese text in the default code page never goes to Kanji mode: its
// first bytes fall in the Shift JIS lead ranges, which a reader would turn
// into Japanese characters.
TEST(QrCode, Cp936TextIsNotKanji) {
  // The test needs the default ANSI code page to be CP936, so it stops at once on any other.
  ASSERT_EQ(platform::AnsiCodePage(), "CP936");
  const std::string data = kvztest::ChineseCp936();
  QrMatrix m;
  ASSERT_TRUE(EncodeQrData(1, 0, 1, -1, Bytes(data), static_cast<int>(data.size()), &m));
  // Byte mode: 4 + 8 count + 8 per byte; Kanji would need 13 bits a pair.
  kvztest::ZintMatrix z = kvztest::ZintEncode(BARCODE_QRCODE, data, 2, m.version, (m.mask + 1) << 8);
  ASSERT_EQ(z.rows, m.side);
  int diff = 0;
  for (int y = 0; y < m.side; ++y)
    for (int x = 0; x < m.side; ++x)
      diff += z.modules[static_cast<std::size_t>(y * m.side + x)] != m.Dark(x, y);
  EXPECT_EQ(diff, 0);
}

// Where the ANSI code page really is Shift JIS, its double-byte characters
// do go in Kanji mode (13 bits a character instead of 16) and read back.
TEST(QrCode, ShiftJisTextUsesKanjiMode) {
  // The destructor puts the saved code page back even when an assertion leaves the test early.
  struct RestoreCodePage {
    std::string saved = platform::AnsiCodePage();
    ~RestoreCodePage() { platform::SetAnsiCodePage(saved); }
  } restore;
  const std::string utf8 = "日本語のラベル印刷テスト、漢字モード";
  const std::string sjis = platform::WideToCodePage(platform::FromUtf8(utf8), "CP932");
  // 36 bytes for 18 characters: each one converts to a two-byte Shift JIS pair.
  ASSERT_EQ(sjis.size(), 36u);
  QrMatrix byte_mode;
  // Encoded before the code page switch, the same bytes go in byte mode.
  ASSERT_TRUE(EncodeQrData(3, 0, 1, -1, Bytes(sjis), 36, &byte_mode));
  ASSERT_TRUE(platform::SetAnsiCodePage("CP932"));
  QrMatrix kanji;
  ASSERT_TRUE(EncodeQrData(3, 0, 1, -1, Bytes(sjis), 36, &kanji));
  // 18 characters at level H: 4 + 8 + 18 * 13 = 246 bits fit version 4
  // (36 data codewords); as bytes, 300 bits need version 5.
  EXPECT_EQ(kanji.version, 4);
  EXPECT_EQ(byte_mode.version, 5);
  // A null status pointer is passed, so success is judged by the bitmap alone.
  SymbolBitmapPtr bmp(EncodeQrCode(Bytes(sjis), 36, {.module_width = 4, .qr_level = kQrLevelH}, nullptr));
  ASSERT_TRUE(bmp);
  kvztest::DecodedSymbol d = kvztest::ZxingDecode(*bmp, "QRCode", 16);
  ASSERT_TRUE(d.found);
  // The reader turns the Kanji-mode characters back into the original UTF-8 text, so text rather
  // than bytes is compared.
  EXPECT_EQ(d.text, utf8);
}

// Ten digits and two letters stay numeric plus alphanumeric (72 bits)
// rather than one alphanumeric run (79 bits); the symbol reads back, also
// with its dark modules trimmed for ink spread.
TEST(QrCode, SegmentsAndReduction) {
  const std::string data = "0123456789AB";
  for (int reduction : {0, 1, 2}) {
    const SymbolOptions options{.module_width = 5, .reduction = reduction, .qr_level = kQrLevelM};
    SymbolBitmapPtr bmp(EncodeQrCode(Bytes(data), 12, options, nullptr));
    ASSERT_TRUE(bmp);
    kvztest::DecodedSymbol d = kvztest::ZxingDecode(*bmp, "QRCode", 20);
    ASSERT_TRUE(d.found) << reduction;
    EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), data);
  }
  QrMatrix m;
  // Version 1 is fixed with growth off and mask 4, matching zint's one-based level 2 and (4 + 1)
  // << 8 = 5 << 8.
  ASSERT_TRUE(EncodeQrData(1, 1, 0, 4, Bytes(data), 12, &m));
  kvztest::ZintMatrix z = kvztest::ZintEncode(BARCODE_QRCODE, data, 2, 1, 5 << 8);
  ASSERT_EQ(z.rows, m.side);
  int diff = 0;
  for (int y = 0; y < m.side; ++y)
    for (int x = 0; x < m.side; ++x)
      diff += z.modules[static_cast<std::size_t>(y * m.side + x)] != m.Dark(x, y);
  EXPECT_EQ(diff, 0);
}

TEST(QrCode, RendererErrors) {
  struct Case {
    const char* data;
    int length;
    int level;
    int module_width;
    int rotation;
    std::int32_t code;
  };
  const std::string too_long = kvztest::Repeat("0123456789", 4000);
  // A 4000-digit string at level H is too long, a null pointer or zero length reports the length
  // code, levels 4 and -1 are refused, and 100000-pixel modules fail only at allocation.
  const Case cases[] = {
      {"12", 2, 1, 2, 45, kBarcodeErrRotation},
      {"12", 2, 1, 0, 0, kBarcodeErrModuleWidth},
      {"12", 2, 4, 2, 0, kBarcodeErrLevel},
      {"12", 2, -1, 2, 0, kBarcodeErrLevel},
      {"12", 0, 1, 2, 0, kBarcodeErrLength},
      {nullptr, 2, 1, 2, 0, kBarcodeErrLength},
      {too_long.c_str(), 4000, 3, 2, 0, kBarcodeErrLength},
      {"12", 2, 1, 100000, 0, kBarcodeErrMemory},
  };
  for (const Case& c : cases) {
    std::int32_t err = 0;
    const SymbolOptions options{.module_width = c.module_width, .rotation = c.rotation, .qr_level = c.level};
    SymbolBitmapPtr bmp(
        EncodeQrCode(reinterpret_cast<const unsigned char*>(c.data), c.length, options, &err));
    EXPECT_FALSE(bmp);
    EXPECT_EQ(err, c.code) << std::hex << c.code;
  }
  // Starting from 5 by 5 shows that the query overwrites both sides.
  SymbolSize size{5, 5};
  EXPECT_EQ(GetQrCodeSize(&size, Bytes("12"), 2, {.module_width = 3, .rotation = 90, .qr_level = kQrLevelM},
                          nullptr),
            1);
  // "12" fits version 1, 21 modules a side, so 21 * 3 = 63 pixels; a square is unchanged by the
  // 90-degree turn.
  EXPECT_EQ(size.cx, 63);
  EXPECT_EQ(size.cy, 63);
  // The out-of-range level 9 returns 0 and sets the width to 0.
  EXPECT_EQ(GetQrCodeSize(&size, Bytes("12"), 2, {.module_width = 3, .rotation = 90, .qr_level = 9}, nullptr),
            0);
  EXPECT_EQ(size.cx, 0);
}

}  // namespace
