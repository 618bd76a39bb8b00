// Thumbnail rendering through the view beside cairo drawing the same
// picture.
//
// Thumbnail<size>_Ours: the view renders a sample label (a label face with
// rounded corners, a frame, a title in 宋体 and four lines of text in Arial)
// into a new colour bitmap of size x 3/4 size pixels: the background laid
// down, the label face filled and outlined, the frame outlined and the five
// texts drawn by the engine's device context, without antialiasing.
// Thumbnail<size>_Cairo: a plain cairo program does the same into a new
// RGB24 image surface of the same size: paints the background, fills and
// strokes the same rounded label face and the frame at the same device
// rectangles, and shows the same five texts with the same glyphs at the
// same pixel sizes, without antialiasing: each text in runs of the face the
// engine draws it in (its named face as the engine's font aliases resolve
// it, and for a character that face lacks, such as the Chinese ones in
// Arial's text, the fallback face that has it), so both sides draw the same
// glyphs, the Chinese ones included. After the run the program prints ours / cairo's per size.
//
// BM_TemplateThumbnail times KVZGetThumbnailEx on the full fixture template
// (texts, barcodes, a picture, shapes) alone: no plain program draws all of
// that, so it has no peer; it shows what keeping the pictures' converted
// and stretched pixels between draws saves.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/core/label_units.h"
#include "engine/view/view_info.h"
#include "platform/fonts/font_library.h"
#include "platform/fonts/logfont.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/text/ustring.h"
#include "ratio_reporter.h"

namespace {

// The sample label's layout in model units (0.01 mm) and its texts.
constexpr int kLabelWidth = 10000;
constexpr int kLabelHeight = 7000;
constexpr platform::Rect kFrame{300, 300, 9700, 6700};
constexpr int kCornerSize = 200;   // the view's rounded-corner ellipse
constexpr int kTitleHeight = 500;  // 5 mm
constexpr int kBodyHeight = 300;   // 3 mm
constexpr int kBodyLines = 4;
constexpr int kTextInset = 4;      // pixels from the frame's corner
constexpr int kBodyTop = 40;       // pixels below the frame's top
constexpr int kBodyLineStep = 20;  // pixels between body lines
constexpr const char16_t* kTitleFace = u"宋体";
constexpr const char16_t* kBodyFace = u"Arial";
constexpr const char16_t* kTitle = u"产品标签 Product label";
constexpr const char16_t* kBody = u"Batch 2026-12-13 数量 100";

// A label like a typical template: a title, a few lines of text, frames.
class SampleLayer : public CViewLayer {
 public:
  ViewLabelFace LabelFace() const override {
    ViewLabelFace f;
    f.width = kLabelWidth;
    f.height = kLabelHeight;
    f.corner = 1;
    return f;
  }
  void Draw(platform::DeviceContext& dc, CMVViewInfo& view, int) override {
    platform::Rect frame = kFrame;
    view.ModelToDevice(frame, false);
    dc.SelectBrush(platform::Brush::Null());
    dc.Rectangle(frame.left, frame.top, frame.right, frame.bottom);
    platform::LogFont lf;
    lf.faceName = kTitleFace;
    lf.height = -units::HimetricToScreen(kTitleHeight, EngineViewSettings().screenDpiY, view.zoom);
    platform::Font title = platform::Font::Create(lf);
    lf.faceName = kBodyFace;
    lf.height = -units::HimetricToScreen(kBodyHeight, EngineViewSettings().screenDpiY, view.zoom);
    platform::Font body = platform::Font::Create(lf);
    dc.SetBkMode(platform::kTransparent);
    dc.SelectFont(title);
    dc.TextOut(frame.left + kTextInset, frame.top + kTextInset, kTitle);
    dc.SelectFont(body);
    for (int i = 0; i < kBodyLines; ++i)
      dc.TextOut(frame.left + kTextInset, frame.top + kBodyTop + i * kBodyLineStep, kBody);
  }
};

// The sample layer in a view zoomed to fit a thumbnail `width` pixels
// across and three quarters of that high.
class SampleView {
 public:
  explicit SampleView(int width) : m_width(width), m_height(width * 3 / 4) {
    m_view.layer = &m_layer;
    m_view.ZoomToFit(m_width, m_height);
  }
  SampleView(const SampleView&) = delete;
  SampleView& operator=(const SampleView&) = delete;

  CMVViewInfo& view() { return m_view; }
  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
  SampleLayer m_layer;
  CMVViewInfo m_view;
  int m_width;
  int m_height;
};

void ThumbnailOurs(benchmark::State& state, int w) {
  SampleView sample(w);
  for (auto _ : state) {
    platform::UniqueBitmap bmp(sample.view().RenderToBitmap(sample.width(), sample.height(), 0, 0));
    benchmark::DoNotOptimize(bmp.get());
  }
}

// A closed path of a rectangle with elliptic corners of ew x eh.
void RoundedRectangle(cairo_t* cr, double l, double t, double r, double b, double ew, double eh) {
  const double rx = ew / 2, ry = eh / 2;
  cairo_new_path(cr);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  cairo_save(cr);
  cairo_translate(cr, l, t);
  cairo_scale(cr, rx, ry);
  const double w = (r - l) / rx, h = (b - t) / ry;
  cairo_arc(cr, w - 1, 1, 1, -M_PI / 2, 0);
  cairo_arc(cr, w - 1, h - 1, 1, 0, M_PI / 2);
  cairo_arc(cr, 1, h - 1, 1, M_PI / 2, M_PI);
  cairo_arc(cr, 1, 1, 1, M_PI, 3 * M_PI / 2);
  cairo_restore(cr);
  cairo_close_path(cr);
}

// A piece of text drawn in one face.
struct FaceRun {
  cairo_font_face_t* face;
  std::string utf8;
};

// The text in runs of the faces that draw it: the face named, else for a
// character it lacks the fallback face that has it.
std::vector<FaceRun> RunsByFace(const char16_t* face_name, std::u16string_view text) {
  platform::FontLibrary& library = platform::FontLibrary::Instance();
  const platform::FaceInfo* named = library.Match(face_name, platform::kFwNormal, false);
  std::vector<FaceRun> runs;
  const platform::FaceInfo* current = nullptr;
  std::u16string piece;
  auto flush = [&] {
    if (!piece.empty() && current != nullptr)
      runs.push_back({current->CairoFace(false, false), platform::ToUtf8(piece)});
    piece.clear();
  };
  for (char16_t ch : text) {
    const platform::FaceInfo* face = named;
    if (face == nullptr || face->GlyphIndex(ch) == 0) {
      const platform::FaceInfo* fallback = library.Fallback(ch);
      if (fallback != nullptr) face = fallback;
    }
    if (face != current) flush();
    current = face;
    piece.push_back(ch);
  }
  flush();
  return runs;
}

void ShowRuns(cairo_t* cr, const std::vector<FaceRun>& runs, double size) {
  for (const FaceRun& run : runs) {
    cairo_set_font_face(cr, run.face);
    cairo_set_font_size(cr, size);
    cairo_show_text(cr, run.utf8.c_str());
  }
}

void ThumbnailCairo(benchmark::State& state, int w) {
  // The same device geometry and text sizes as the view works out.
  SampleView sample(w);
  CMVViewInfo& view = sample.view();
  const int h = sample.height();
  platform::Rect face{0, 0, kLabelWidth, kLabelHeight};
  view.ModelToDevice(face, false);
  platform::Rect frame = kFrame;
  view.ModelToDevice(frame, false);
  int ew = kCornerSize, eh = kCornerSize;
  view.ScaleSize(ew, eh);
  const double titlePx = units::HimetricToScreen(kTitleHeight, EngineViewSettings().screenDpiY, view.zoom);
  const double bodyPx = units::HimetricToScreen(kBodyHeight, EngineViewSettings().screenDpiY, view.zoom);
  const std::vector<FaceRun> title = RunsByFace(kTitleFace, kTitle);
  const std::vector<FaceRun> body = RunsByFace(kBodyFace, kBody);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  for (auto _ : state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    RoundedRectangle(cr, face.left + 0.5, face.top + 0.5, face.right - 0.5, face.bottom - 0.5, ew, eh);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
    cairo_rectangle(cr, frame.left + 0.5, frame.top + 0.5, frame.Width() - 1, frame.Height() - 1);
    cairo_stroke(cr);
    cairo_move_to(cr, frame.left + kTextInset, frame.top + kTextInset + titlePx);
    ShowRuns(cr, title, titlePx);
    for (int i = 0; i < kBodyLines; ++i) {
      cairo_move_to(cr, frame.left + kTextInset, frame.top + kBodyTop + i * kBodyLineStep + bodyPx);
      ShowRuns(cr, body, bodyPx);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    cairo_surface_destroy(s);
  }
  cairo_font_options_destroy(options);
}

// The thumbnail sizes timed, in pixels across.
constexpr int kThumbnailSizes[] = {200, 600};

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

}  // namespace

// Registers each size's pair under the names the ratio reporter pairs, then
// runs them and prints ours / cairo's.
int main(int argc, char** argv) {
  for (int size : kThumbnailSizes) {
    const std::string stem = "BM_Thumbnail" + std::to_string(size);
    benchmark::RegisterBenchmark((stem + "_Ours").c_str(), ThumbnailOurs, size);
    benchmark::RegisterBenchmark((stem + "_Cairo").c_str(), ThumbnailCairo, size);
  }
  return kvzbench::RunWithRatios(argc, argv, "Cairo");
}
