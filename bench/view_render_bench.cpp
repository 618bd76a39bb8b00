// Thumbnail rendering through the view against the floor of a cairo fill of
// a surface of the same size; the ratio of the two is what to watch.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>

#include "engine/api/korvane.h"
#include "engine/core/label_units.h"
#include "engine/view/view_info.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/text/ustring.h"

namespace {

// A label like a typical template: a title, a few lines of text, frames.
class SampleLayer : public CViewLayer {
 public:
  ViewLabelFace LabelFace() const override {
    ViewLabelFace f;
    f.width = 10000;
    f.height = 7000;
    f.corner = 1;
    return f;
  }
  void Draw(platform::DeviceContext& dc, CMVViewInfo& view, const char16_t*) override {
    platform::Rect frame{300, 300, 9700, 6700};
    view.ModelToDevice(frame, false);
    dc.SelectBrush(platform::Brush::Null());
    dc.Rectangle(frame.left, frame.top, frame.right, frame.bottom);
    platform::LogFont lf;
    lf.faceName = u"宋体";
    lf.height = -units::HimetricToScreen(500, EngineViewSettings().screenDpiY, view.zoom);  // 5 mm
    platform::Font title = platform::Font::Create(lf);
    lf.faceName = u"Arial";
    lf.height = -units::HimetricToScreen(300, EngineViewSettings().screenDpiY, view.zoom);  // 3 mm
    platform::Font body = platform::Font::Create(lf);
    dc.SetBkMode(platform::kTransparent);
    dc.SelectFont(title);
    dc.TextOut(frame.left + 4, frame.top + 4, u"产品标签 Product label");
    dc.SelectFont(body);
    for (int i = 0; i < 4; ++i)
      dc.TextOut(frame.left + 4, frame.top + 40 + i * 20, u"Batch 2026-12-13 数量 100");
  }
};

void BM_ThumbnailRender(benchmark::State& state) {
  SampleLayer layer;
  CMVViewInfo view;
  view.layer = &layer;
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  view.ZoomToFit(w, h);
  for (auto _ : state) {
    platform::UniqueBitmap bmp(view.RenderToBitmap(w, h, 0, nullptr));
    benchmark::DoNotOptimize(bmp.get());
  }
}
BENCHMARK(BM_ThumbnailRender)->Arg(200)->Arg(600);

// The fixture template beside this source tree's benchmarks.
platform::UString FixtureTemplate() {
  std::string here = __FILE__;
  return platform::FromUtf8(here.substr(0, here.rfind("/bench/")) + "/tests/fixtures/templates/full.mvdx");
}

void BM_TemplateThumbnail(benchmark::State& state) {
  int handle = 0;
  if (KVZOpenDocumentW(FixtureTemplate().c_str(), &handle) != KVZ_OK) {
    state.SkipWithError("fixture template did not open");
    return;
  }
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  for (auto _ : state) {
    KVZBitmapHandle bmp = nullptr;
    KVZGetThumbnailEx(handle, &bmp, w, h, 0, 0);
    KVZFreeBitmap(bmp);
  }
  KVZCloseDocument(handle);
}
BENCHMARK(BM_TemplateThumbnail)->Arg(200)->Arg(600);

void BM_CairoFillSameSize(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
  for (auto _ : state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    cairo_surface_destroy(s);
  }
}
BENCHMARK(BM_CairoFillSameSize)->Arg(200)->Arg(600);

}  // namespace
