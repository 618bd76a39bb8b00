// Thumbnail exports: the bitmap form with its flags and the base64 PNG form.
#include <cairo.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/bitmap_handle.h"
#include "engine/api/korvane.h"
#include "engine/core/text_codecs.h"
#include "engine/view/view_info.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/profile/profile.h"
#include "tests/support/barcode_decode.h"
#include "tests/support/png_decode.h"
#include "tests/support/test_env.h"
#include "tests/support/zxing_decode.h"

namespace {

using platform::Rgb;

struct OpenFixture {
  explicit OpenFixture(const char* name) {
    platform::UString path = platform::FromUtf8(kvztest::Fixture(name));
    rc = KVZOpenDocumentW(path.c_str(), &handle);
  }
  ~OpenFixture() {
    if (handle) KVZCloseDocument(handle);
  }
  int rc = -1;
  int handle = 0;
};

TEST(ThumbnailExports, BitmapShowsTheLabelFaceWhereTheViewPutsIt) {
  OpenFixture doc("templates/minimal.mvdx");
  ASSERT_EQ(doc.rc, KVZ_OK);
  KVZBitmapHandle bitmap = reinterpret_cast<KVZBitmapHandle>(1);
  ASSERT_EQ(KVZGetThumbnailEx(doc.handle, &bitmap, 200, 150, KVZ_THUMB_WORKSPACE, 0), KVZ_OK);
  platform::UniqueBitmap owned(FromKvzBitmap(bitmap));
  ASSERT_NE(owned->color(), nullptr);
  const platform::Bitmap32& px = *owned->color();
  EXPECT_EQ(px.width(), 200);
  EXPECT_EQ(px.height(), 150);
  // A 100 x 70 mm label at 96 dpi in 200 x 150 pixels: zoom 52, origin
  // (1, 6), face 197 x 138 pixels with rounded corners.
  const platform::ColorRef workspace = EngineViewSettings().workspaceColor;
  EXPECT_EQ(px.GetPixel(0, 75), workspace);
  EXPECT_EQ(px.GetPixel(1, 75), Rgb(0, 0, 0));
  EXPECT_EQ(px.GetPixel(197, 75), Rgb(0, 0, 0));
  EXPECT_EQ(px.GetPixel(198, 75), workspace);
  EXPECT_EQ(px.GetPixel(100, 6), Rgb(0, 0, 0));
  EXPECT_EQ(px.GetPixel(100, 143), Rgb(0, 0, 0));
  EXPECT_EQ(px.GetPixel(100, 75), Rgb(255, 255, 255));
  EXPECT_EQ(px.GetPixel(1, 6), workspace);  // rounded corner

  // Freed by the export that the header names; a caller linking the
  // platform layer may still free it there.
  KVZBitmapHandle square = nullptr;
  ASSERT_EQ(KVZGetThumbnail(doc.handle, &square, 64), KVZ_OK);
  EXPECT_EQ(FromKvzBitmap(square)->width(), 64);
  EXPECT_EQ(FromKvzBitmap(square)->height(), 64);
  KVZFreeBitmap(square);
  KVZFreeBitmap(nullptr);
  ASSERT_EQ(KVZGetThumbnail(doc.handle, &square, 32), KVZ_OK);
  EXPECT_TRUE(platform::DeleteBitmap(FromKvzBitmap(square)));

  KVZBitmapHandle none = reinterpret_cast<KVZBitmapHandle>(1);
  EXPECT_EQ(KVZGetThumbnailEx(9999, &none, 10, 10, 0, 0), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(KVZGetThumbnailEx(doc.handle, nullptr, 10, 10, 0, 0), KVZ_ERR_FAILED);
}

TEST(ThumbnailExports, SizesThatCannotBeMadeAreRefused) {
  OpenFixture doc("templates/minimal.mvdx");
  ASSERT_EQ(doc.rc, KVZ_OK);
  constexpr int kMax = KVZ_THUMB_MAX_SIDE;
  struct Case {
    int width, height;
    int rc;
  } cases[] = {
      {0, 0, KVZ_ERR_FAILED},
      {-5, 10, KVZ_ERR_FAILED},
      {10, -5, KVZ_ERR_FAILED},
      {-100, -100, KVZ_ERR_FAILED},
      {INT_MAX, 10, KVZ_ERR_FAILED},
      {10, INT_MAX, KVZ_ERR_FAILED},
      {INT_MIN, 10, KVZ_ERR_FAILED},
      {kMax + 1, 1, KVZ_ERR_FAILED},
      {1, kMax + 1, KVZ_ERR_FAILED},
      {1, 1, KVZ_OK},
      {kMax, 1, KVZ_OK},
      {1, kMax, KVZ_OK},
  };
  for (const int flags : {0, KVZ_THUMB_LABEL_SIZE | KVZ_THUMB_OUTLINE}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " flags " +
                   std::to_string(flags));
      KVZBitmapHandle bitmap = reinterpret_cast<KVZBitmapHandle>(1);
      ASSERT_EQ(KVZGetThumbnailEx(doc.handle, &bitmap, c.width, c.height, flags, 0), c.rc);
      if (c.rc != KVZ_OK) {
        EXPECT_EQ(bitmap, nullptr);
        continue;
      }
      platform::UniqueBitmap owned(FromKvzBitmap(bitmap));
      ASSERT_NE(owned.get(), nullptr);
      if (flags != 0) continue;  // sized to the label at the zoom that fits
      EXPECT_EQ(owned->width(), c.width);
      EXPECT_EQ(owned->height(), c.height);
    }
  }
}

TEST(ThumbnailExports, Base64PngOfTheLabelSizedBitmap) {
  OpenFixture doc("templates/full.mvdx");
  ASSERT_EQ(doc.rc, KVZ_OK);
  std::u16string text = u"unchanged";
  EXPECT_EQ(KVZGetThumbnailXMLW(9999, 200, 150, text), KVZ_FALSE);
  EXPECT_EQ(text, u"unchanged");
  ASSERT_EQ(KVZGetThumbnailXMLW(doc.handle, 300, 200, text), KVZ_TRUE);
  std::string ascii(text.begin(), text.end());
  std::string viaAnsi;
  ASSERT_EQ(KVZGetThumbnailXMLA(doc.handle, 300, 200, viaAnsi), KVZ_TRUE);
  EXPECT_EQ(viaAnsi, ascii);
  std::vector<unsigned char> png(static_cast<size_t>(Base64DecodedSize(static_cast<int>(ascii.size()))) + 1);
  int length = 0;
  ASSERT_EQ(Base64Decode(ascii.c_str(), png.data(), &length), 0);
  ASSERT_GT(length, 8);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  cairo_surface_t* s = kvztest::DecodePng(png.data(), static_cast<size_t>(length));
  ASSERT_NE(s, nullptr);
  // Flags 3: sized to the label, outlined in grey at its edge.
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  EXPECT_TRUE(w >= 290 || h >= 190) << w << " x " << h;  // fits one side, whole percent zoom
  EXPECT_LE(w, 300);
  EXPECT_LE(h, 200);
  const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                           (h / 2) * cairo_image_surface_get_stride(s));
  EXPECT_EQ(row[0] & 0xFFFFFF, 0xACACACu);
  cairo_surface_destroy(s);
}

// The profile's workspace colour, read when the engine starts, is the
// colour around the label in a thumbnail. The engine reads its settings
// once per process, so the check runs in a fresh one.
TEST(ThumbnailExports, ProfileWorkspaceColourReachesTheThumbnail) {
  constexpr int kProfileColour = 0x123456;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::Profile::User().WriteInt(u"Settings", u"WorkSpaceColor", kProfileColour);
        KVZInitLibrary();
        OpenFixture doc("templates/minimal.mvdx");
        KVZBitmapHandle bitmap = nullptr;
        if (doc.rc != KVZ_OK ||
            KVZGetThumbnailEx(doc.handle, &bitmap, 200, 150, KVZ_THUMB_WORKSPACE, 0) != KVZ_OK)
          std::_Exit(2);
        platform::UniqueBitmap owned(FromKvzBitmap(bitmap));
        const platform::ColorRef pixel = owned->color()->GetPixel(0, 75);
        std::fprintf(stderr, "pixel %06X\n", static_cast<unsigned>(pixel));
        std::_Exit(pixel == static_cast<platform::ColorRef>(kProfileColour) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Pixels of the focus frame's orange in a thumbnail of the document with
// variable `mark` marked.
int OrangePixels(int handle, int mark) {
  KVZBitmapHandle bitmap = nullptr;
  if (KVZGetThumbnailEx(handle, &bitmap, 400, 300, KVZ_THUMB_WORKSPACE, mark) != KVZ_OK) return -1;
  platform::UniqueBitmap owned(FromKvzBitmap(bitmap));
  const platform::Bitmap32& px = *owned->color();
  int count = 0;
  for (int y = 0; y < px.height(); ++y)
    for (int x = 0; x < px.width(); ++x) count += px.GetPixel(x, y) == Rgb(0xFF, 0x80, 0x00);
  return count;
}

TEST(ThumbnailExports, ObjectsOfTheMarkedVariableGetAFocusFrame) {
  OpenFixture doc("templates/text_objects.mvdx");
  ASSERT_EQ(doc.rc, KVZ_OK);
  // Every variable listed with its number: "name TAB number" lines.
  std::u16string names;
  ASSERT_GE(KVZGetNamedVarNamesExCPPW(doc.handle, names), 0);
  std::vector<int> ids;
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = names.find(u'\n', start);
    if (end == std::u16string::npos) end = names.size();
    const std::u16string line = names.substr(start, end - start);
    const std::size_t tab = line.find(u'\t');
    if (tab != std::u16string::npos) ids.push_back(std::stoi(platform::ToUtf8(line.substr(tab + 1))));
    start = end + 1;
  }
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(OrangePixels(doc.handle, 0), 0);
  EXPECT_EQ(OrangePixels(doc.handle, 999999), 0);
  EXPECT_EQ(OrangePixels(doc.handle, -1), 0);
  for (int id : ids) EXPECT_GT(OrangePixels(doc.handle, id), 0) << "variable " << id;
}

}  // namespace

namespace {

// The thumbnail shows the label's objects, not only its face: the barcodes
// of the print fixture come out readable in a large thumbnail.
TEST(ThumbnailObjects, BarcodesOfTheLabelAreDrawnAndReadable) {
  OpenFixture doc("templates/zpl_end_to_end.mvdx");
  ASSERT_EQ(doc.rc, KVZ_OK);
  KVZBitmapHandle bitmap = nullptr;
  ASSERT_EQ(KVZGetThumbnailEx(doc.handle, &bitmap, 1600, 1200, KVZ_THUMB_WORKSPACE, 0), KVZ_OK);
  platform::UniqueBitmap owned(FromKvzBitmap(bitmap));
  ASSERT_NE(owned->color(), nullptr);
  const platform::Bitmap32& px = *owned->color();
  platform::MonoBitmap mono(px.width(), px.height());
  for (int y = 0; y < px.height(); ++y)
    for (int x = 0; x < px.width(); ++x) {
      const platform::ColorRef c = px.GetPixel(x, y);
      const int grey = (static_cast<int>(c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3;
      if (grey < 128) mono.SetDark(x, y);
    }
  kvztest::DecodedSymbol qr = kvztest::ZxingDecode(mono, "QRCode", 20);
  EXPECT_TRUE(qr.found);
  kvztest::DecodedBarcode linear = kvztest::DecodeLinearSymbol(mono);
  EXPECT_TRUE(linear.ok);
}

}  // namespace
