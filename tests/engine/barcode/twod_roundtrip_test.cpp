// Random data built from runs of every character class (digits, upper and
// lower case, punctuation, control and extended bytes) exercise the mode
// choices of all three symbologies; every symbol must read back exactly.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/barcode/barcode_encoder.h"
#include "tests/support/zxing_decode.h"

namespace {

std::string RandomRuns(std::mt19937& rng, int length) {
  static const std::string classes[] = {"0123456789",
                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                        "abcdefghijklmnopqrstuvwxyz",
                                        " ",
                                        "#%&+=^",
                                        ";<>@[\\]_`~!\n\"|()?{}'",
                                        "\t\r$*,-./:",
                                        "\x01\x02\x1b\x7f",
                                        "\x80\xa1\xb0\xc4\xd6\xff"};
  std::string s;
  while (static_cast<int>(s.size()) < length) {
    const std::string& cls = classes[rng() % 9];
    int run = 1 + static_cast<int>(rng() % 16);
    for (int i = 0; i < run; ++i) s.push_back(cls[rng() % cls.size()]);
  }
  s.resize(static_cast<std::size_t>(length));
  return s;
}

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(TwoDimensionalRoundTrip, RandomClassRuns) {
  std::mt19937 rng(20261213);
  for (int t = 0; t < 120; ++t) {
    const std::string data = RandomRuns(rng, 1 + static_cast<int>(rng() % 400));
    const int n = static_cast<int>(data.size());
    // QR Code at every level in turn, PDF417 normal and truncated in turn.
    SymbolBitmapPtr qr(EncodeQrCode(Bytes(data), n, {.module_width = 3, .qr_level = t % 4}, nullptr));
    SymbolBitmapPtr dm(EncodeDataMatrix(Bytes(data), n, {.module_width = 3}, nullptr));
    const SymbolOptions pdf_options{.module_width = 2, .pdf417 = {.row_height = 6, .truncated = t % 2}};
    SymbolBitmapPtr pdf(EncodePdf417(Bytes(data), n, pdf_options, nullptr));
    ASSERT_TRUE(qr && dm && pdf) << t;
    const struct {
      const platform::MonoBitmap* bitmap;
      const char* format;
    } symbols[] = {{qr.get(), "QRCode"}, {dm.get(), "DataMatrix"}, {pdf.get(), "PDF417"}};
    for (const auto& s : symbols) {
      kvztest::DecodedSymbol d = kvztest::ZxingDecode(*s.bitmap, s.format, 16);
      ASSERT_TRUE(d.found) << s.format << " case " << t;
      EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), data) << s.format << " case " << t;
    }
  }
}

}  // namespace
