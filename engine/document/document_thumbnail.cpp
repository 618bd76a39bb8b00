// Thumbnails of a document: its current layer painted through a view,
// handed out as a bitmap or as base64 PNG text.
#include <cstdlib>

#include "engine/core/png_encoding.h"
#include "engine/core/text_codecs.h"
#include "engine/document/document.h"
#include "engine/objects/draw_obj.h"
#include "engine/view/view_info.h"

namespace {

// The view's picture of a document layer: the label format's size, shape
// and hole, the page format's colour, and the layer's objects in list order.
class LayerForView : public CViewLayer {
 public:
  LayerForView(const CMVDocument& doc, const CLabelLayer& layer) : m_doc(doc), m_layer(layer) {}

  ViewLabelFace LabelFace() const override {
    const CLabelFormat& f = m_layer.m_labelFormat;
    ViewLabelFace face;
    face.width = f.m_width;
    face.height = f.m_height;
    face.rotation = f.m_rotation;
    face.viewrotate = f.m_viewrotate;
    face.corner = f.m_corner;
    face.hole = f.m_hole;
    face.holesize = f.m_holesize;
    face.faceColor = f.m_pageFormat ? f.m_pageFormat->m_color : m_doc.m_pageFormat.m_color;
    return face;
  }

  // A thumbnail shows no selection and no highlighted variable.
  void Draw(platform::DeviceContext& dc, CMVViewInfo& view, const char16_t*) override {
    for (const auto& object : m_layer.m_objects) object->Draw(dc, &view);
  }

 private:
  const CMVDocument& m_doc;
  const CLabelLayer& m_layer;
};

}  // namespace

bool CMVDocument::RenderThumbnail(int width, int height, platform::HBitmap& bitmap, int flags, int extra) {
  bitmap = nullptr;
  if (!m_currentLayer) return false;
  LayerForView layer(*this, *m_currentLayer);
  CMVViewInfo view;
  view.layer = &layer;
  view.ZoomToFit(width, height);
  bitmap = view.RenderToBitmap(width, height, flags, nullptr);
  (void)extra;
  return bitmap != nullptr;
}

void CMVDocument::GetThumbnailBase64(int width, int height, platform::UString& text) {
  platform::HBitmap bitmap = nullptr;
  if (!RenderThumbnail(width, height, bitmap, kViewOutlineOnly | kViewSizeToLabel, 0)) return;
  platform::UniqueBitmap owned(bitmap);
  int size = 0;
  std::uint8_t* bytes = BitmapToPngBytes(owned.get(), size);
  if (bytes) {
    platform::UString encoded;
    Base64EncodeToText(bytes, size, encoded);
    text = std::move(encoded);
    std::free(bytes);
  }
}
