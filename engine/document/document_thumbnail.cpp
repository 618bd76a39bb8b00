// Thumbnails of a document: its current layer painted through a view,
// handed out as a bitmap or as base64 PNG text.
#include <cstdlib>

#include "engine/core/png_encoding.h"
#include "engine/core/text_codecs.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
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

  // A thumbnail shows no selection: every object is drawn as not selected,
  // which shows only its marker (a printer font, a printer field). The
  // objects that show the highlighted variable (a number above 0) get
  // their focus frame, once each, so a client's preview points at what a
  // prompt fills.
  void Draw(platform::DeviceContext& dc, CMVViewInfo& view, int highlight) override {
    for (const auto& object : m_layer.m_objects) {
      object->Draw(dc, &view);
      if (highlight > 0 && ShowsVariable(*object, highlight))
        object->DrawFocusRect(&view, dc, kFocusFrameArgument);
      object->DrawTracker(&view, dc, kNotSelected);
    }
  }

 private:
  // The argument the layer hands a focus frame; the objects do not use it.
  static constexpr int kFocusFrameArgument = 3;
  // The tracker state of an object outside the view's selection.
  static constexpr int kNotSelected = 1;

  static bool ShowsVariable(const CDrawObj& object, int id) {
    for (const CVariable* variable : object.m_variables)
      if (variable != nullptr && variable->m_id == id) return true;
    return false;
  }

  const CMVDocument& m_doc;
  const CLabelLayer& m_layer;
};

}  // namespace

bool CMVDocument::RenderThumbnail(int width, int height, platform::HBitmap& bitmap, int flags, int extra) {
  bitmap = nullptr;
  if (!m_currentLayer) return false;
  if (width < 1 || height < 1 || width > kMaxThumbnailSide || height > kMaxThumbnailSide) return false;
  LayerForView layer(*this, *m_currentLayer);
  // The workspace colour of the user's profile, once the engine has read
  // its settings.
  ViewSettings settings = EngineViewSettings();
  const CGlobalInfo& info = GetGlobalInfo();
  if (info.IsInitialised()) settings.workspaceColor = info.workspace_color;
  CMVViewInfo view(settings);
  view.layer = &layer;
  view.ZoomToFit(width, height);
  bitmap = view.RenderToBitmap(width, height, flags, extra);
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
