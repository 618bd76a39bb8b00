// What a document's thumbnail shows besides the objects themselves: the
// marker of an object that the printer fills or draws with a font of its
// own (a printer field, a printer font), drawn as for an object outside the
// selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/document/document.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/label_layer.h"
#include "engine/objects/marker_glyphs.h"
#include "engine/view/view_info.h"
#include "platform/gdi/bitmap_handle.h"
#include "tests/support/test_env.h"

namespace {

// An object that draws nothing and has the marker it is given.
class MarkedObj : public CDrawObj {
 public:
  explicit MarkedObj(int marker) : m_marker(marker) {
    m_kind = kText;
    m_rect = {2000, 2000, 6000, 4000};
  }
  int GetMarkerKind() const override { return m_marker; }

 private:
  int m_marker;
};

// The thumbnail of the minimal template with one object of that marker.
platform::UniqueBitmap ThumbnailWithMarker(int marker) {
  CMVDocument doc;
  EXPECT_TRUE(doc.LoadFromXmlText(
      platform::FromUtf8(kvztest::ReadFileBytes(kvztest::Fixture("templates/minimal.mvdx")))));
  EXPECT_NE(doc.m_currentLayer, nullptr);
  if (doc.m_currentLayer == nullptr) return nullptr;
  doc.m_currentLayer->m_objects.push_back(std::make_unique<MarkedObj>(marker));
  platform::HBitmap bitmap = nullptr;
  EXPECT_TRUE(doc.RenderThumbnail(400, 300, bitmap, kViewWorkspaceBackground, 0));
  return platform::UniqueBitmap(bitmap);
}

TEST(ThumbnailMarks, PrinterFontAndPrinterFieldMarkersShow) {
  const platform::UniqueBitmap plain = ThumbnailWithMarker(-1);
  ASSERT_NE(plain, nullptr);
  const platform::Bitmap32& before = *plain->color();
  // 2: a text in a printer font; 6: a field the printer fills.
  for (const int marker : {2, 6}) {
    SCOPED_TRACE(marker);
    const platform::UniqueBitmap marked = ThumbnailWithMarker(marker);
    ASSERT_NE(marked, nullptr);
    const platform::Bitmap32& after = *marked->color();
    int changed = 0, left = after.width(), top = after.height(), right = -1, bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
      for (int x = 0; x < after.width(); ++x) {
        if (after.GetPixel(x, y) == before.GetPixel(x, y)) continue;
        ++changed;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
    }
    // The glyph, and nothing else, at the object's top-left corner (20 mm
    // from the label's corner: 75 pixels at 96 dpi, times the zoom).
    EXPECT_GT(changed, kMarkerGlyphWidth);
    EXPECT_LT(right - left, kMarkerGlyphWidth);
    EXPECT_LT(bottom - top, kMarkerGlyphHeight);
    EXPECT_GT(left, 0);
    EXPECT_GT(top, 0);
  }
}

}  // namespace
