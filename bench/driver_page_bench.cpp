// The driver path per label beside cairo drawing the same page alone.
//
// The job: the example program's sample (examples/templates/sample.mvdx: a
// frame, two rules, the product text in bold, a serial number as text and as
// a Code 128) printed through the printer's driver, one 60 x 40 mm label a
// page at 203 dpi, 1,000 labels into a PDF document whose bytes are counted
// and dropped.
// - ours: the document's print processor prepares the job, then every page
//   is drawn by the engine (the label's variables, text layout, the Code 128
//   symbol stretched to its box) onto a page bitmap and added to the PDF
//   stream (WriteDriverPages, the very code a driver job runs).
// - cairo alone: a plain program that knows the layout draws the same page
//   with cairo into a one-bit (A1) image of the same size (the frame and
//   rules as filled rectangles, the texts in Liberation Sans at the same
//   sizes without antialiasing, the Code 128 bars zint encodes for the
//   serial as rectangles with the serial below them) and lays it on a page
//   of a cairo PDF surface as the same page ours writes: black through the
//   image as a mask, nearest-pixel filter.
// Both count the ink pixels of their first page ("ink_ours", "ink_cairo";
// -1 when ours came out in colour), to
// show that they draw pages of the same kind. Times are the thread's CPU
// time; the counter "ratio" is the median of ours over the median of cairo's
// of interleaved repetitions (the goal: below 1.5).
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <time.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/label_units.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/driver_print.h"
#include "engine/print/pdf_page_stream.h"
#include "engine/print/prn_processor.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/print_page.h"

namespace {

constexpr int kLabels = 1000;
constexpr int kFirstSerial = 1000;
constexpr int kDpi = 203;
// The sample's label and its objects, in 0.01 mm.
constexpr int kLabelWidth = 6000, kLabelHeight = 4000;
// Dots a module of the Code 128 takes.
constexpr int kModuleDots = 2;

int Dots(int hundredths) {
  return units::HimetricToDots(hundredths, kDpi);
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Counts the ink pixels of a one-bit (A1) page.
long long InkPixels(const unsigned char* data, int width, int height, int stride) {
  long long ink = 0;
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int i = 0; i < (width + 7) / 8; ++i) ink += __builtin_popcount(row[i]);
  }
  return ink;
}

// ---- Ours ----

// The driver job of `labels` labels into a byte count.
size_t PrintOurs(CMVDocument& doc, int labels, long long* first_page_ink) {
  size_t bytes = 0;
  doc.m_pageFormat.m_total = labels;
  CreatePrinterDriver(doc);
  CPrnProcessor* processor = DocumentProcessor(doc);
  if (processor == nullptr || !processor->BeginPrint(true)) return 0;
  const CLabelFormat& label = doc.m_currentLayer->m_labelFormat;
  const int width = Dots(doc.m_pageFormat.m_width), height = Dots(doc.m_pageFormat.m_height);
  CPdfPageStream document(doc.m_pageFormat.m_width, doc.m_pageFormat.m_height, [&](std::string_view b) {
    bytes += b.size();
    return true;
  });
  if (first_page_ink != nullptr) {
    platform::PrintPage page(width, height);
    {
      platform::DeviceContext dc(page, kDpi, kDpi);
      DrawDriverPage(*processor, label, dc, 1);
      dc.Flush();
    }
    // A colour page is no pairing for the one-bit peer.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A1, width);
    std::vector<unsigned char> bits(static_cast<size_t>(stride) * static_cast<size_t>(height));
    page.ink().WriteA1(bits.data(), stride);
    *first_page_ink = page.colour() ? -1 : InkPixels(bits.data(), width, height, stride);
  }
  const int pages =
      DriverPageCount(labels, 0, label.m_rows, label.m_cols, doc.m_pageFormat.m_lang, doc.m_pageFormat.m_set);
  if (!WriteDriverPages(*processor, label, pages, width, height, kDpi, kDpi, document)) bytes = 0;
  if (!document.Finish()) bytes = 0;
  processor->EndPrint();
  return bytes;
}

// ---- cairo alone ----

cairo_status_t CountBytes(void* closure, const unsigned char*, unsigned int length) {
  *static_cast<size_t*>(closure) += length;
  return CAIRO_STATUS_SUCCESS;
}

// Sets a face of Liberation Sans at a size in points at 203 dpi (the pixel
// size truncated, as the engine's font engine does), without grey edges.
void SelectFace(cairo_t* cr, cairo_font_weight_t weight, int points) {
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, weight);
  cairo_set_font_size(cr, points * kDpi / 72);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

void FillBox(cairo_t* cr, int left, int top, int right, int bottom) {
  cairo_rectangle(cr, Dots(left), Dots(top), Dots(right) - Dots(left), Dots(bottom) - Dots(top));
}

// Draws the sample's page for one serial into an empty one-bit image, with
// the program's Code 128 symbol.
void DrawPlainPage(cairo_t* cr, zint_symbol* symbol, const std::string& serial) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The frame (0.4 mm line) and the two rules (0.3 mm).
  const int frame = Dots(40);
  cairo_rectangle(cr, Dots(100), Dots(100), Dots(5900) - Dots(100), Dots(3900) - Dots(100));
  // The frame's inside, wound the other way, stays empty.
  cairo_rectangle(cr, Dots(100) + frame, Dots(3900) - frame, Dots(5900) - Dots(100) - 2 * frame,
                  -(Dots(3900) - Dots(100) - 2 * frame));
  FillBox(cr, 100, 1100, 5900, 1130);
  FillBox(cr, 3000, 1130, 3030, 3900);
  cairo_fill(cr);
  // The texts, their cells' tops at the objects' tops.
  SelectFace(cr, CAIRO_FONT_WEIGHT_BOLD, 14);
  cairo_font_extents_t extents;
  cairo_font_extents(cr, &extents);
  cairo_move_to(cr, Dots(300), Dots(250) + std::round(extents.ascent));
  cairo_show_text(cr, "SAMPLE");
  SelectFace(cr, CAIRO_FONT_WEIGHT_NORMAL, 12);
  cairo_font_extents(cr, &extents);
  cairo_move_to(cr, Dots(3300), Dots(1500) + std::round(extents.ascent));
  cairo_show_text(cr, serial.c_str());
  // The Code 128 of the serial: bars of two dots a module, 12 mm high, with
  // its text in 9 points centred below.
  ZBarcode_Clear(symbol);
  symbol->symbology = BARCODE_CODE128;
  symbol->show_hrt = 0;
  symbol->scale = 0.5f;
  if (ZBarcode_Encode_and_Buffer_Vector(symbol, reinterpret_cast<const unsigned char*>(serial.data()),
                                        static_cast<int>(serial.size()), 0) == 0 &&
      symbol->vector != nullptr) {
    const double left = Dots(300), top = Dots(1400), height = Dots(1200);
    for (const zint_vector_rect* bar = symbol->vector->rectangles; bar != nullptr; bar = bar->next)
      cairo_rectangle(cr, left + bar->x * kModuleDots, top, bar->width * kModuleDots, height);
    cairo_fill(cr);
    SelectFace(cr, CAIRO_FONT_WEIGHT_NORMAL, 9);
    cairo_font_extents(cr, &extents);
    cairo_text_extents_t text;
    cairo_text_extents(cr, serial.c_str(), &text);
    cairo_move_to(cr, std::round(left + (symbol->vector->width * kModuleDots - text.x_advance) / 2),
                  top + height + std::round(extents.ascent));
    cairo_show_text(cr, serial.c_str());
  }
}

// The same job with cairo alone: `labels` pages into a byte count. Each
// page is a new one-bit image, which cairo makes empty: clearing one of
// them by drawing costs pixman more than drawing the whole label.
size_t PrintPlain(int labels, long long* first_page_ink) {
  size_t bytes = 0;
  const int width = Dots(kLabelWidth), height = Dots(kLabelHeight);
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(CountBytes, &bytes, kLabelWidth * 72.0 / 2540,
                                                             kLabelHeight * 72.0 / 2540);
  zint_symbol* symbol = ZBarcode_Create();
  for (int i = 0; i < labels; ++i) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
    cairo_t* draw = cairo_create(image);
    DrawPlainPage(draw, symbol, std::to_string(kFirstSerial + i));
    cairo_destroy(draw);
    cairo_surface_flush(image);
    if (i == 0 && first_page_ink != nullptr)
      *first_page_ink = InkPixels(cairo_image_surface_get_data(image), width, height,
                                  cairo_image_surface_get_stride(image));
    cairo_t* page = cairo_create(pdf);
    cairo_scale(page, 72.0 / kDpi, 72.0 / kDpi);
    cairo_pattern_t* ink = cairo_pattern_create_for_surface(image);
    cairo_pattern_set_filter(ink, CAIRO_FILTER_NEAREST);
    cairo_set_source_rgb(page, 0, 0, 0);
    cairo_mask(page, ink);
    cairo_pattern_destroy(ink);
    cairo_show_page(page);
    cairo_destroy(page);
    cairo_surface_destroy(image);
  }
  ZBarcode_Delete(symbol);
  cairo_surface_finish(pdf);
  cairo_surface_destroy(pdf);
  return bytes;
}

void BM_DriverJob(benchmark::State& state) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  if (!doc.Open(platform::FromUtf8(KVZ_SAMPLE_TEMPLATE))) {
    state.SkipWithError("the sample template cannot be opened");
    return;
  }
  doc.m_pageFormat.m_set |= CPageFormat::kSetDriverPrint;
  long long ink_ours = 0, ink_plain = 0;
  if (PrintOurs(doc, 1, &ink_ours) == 0 || PrintPlain(1, &ink_plain) == 0) {
    state.SkipWithError("a driver job failed");
    return;
  }
  std::vector<double> ours, plain;
  size_t bytes_ours = 0, bytes_plain = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    bytes_ours = PrintOurs(doc, kLabels, nullptr);
    const double t1 = ThreadSeconds();
    bytes_plain = PrintPlain(kLabels, nullptr);
    const double t2 = ThreadSeconds();
    ours.push_back(t1 - t0);
    plain.push_back(t2 - t1);
  }
  const double ours_s = Median(ours), plain_s = Median(plain);
  state.counters["us_per_label"] = ours_s * 1e6 / kLabels;
  state.counters["cairo_us_per_label"] = plain_s * 1e6 / kLabels;
  state.counters["ratio"] = plain_s > 0 ? ours_s / plain_s : 0;
  state.counters["pdf_bytes"] = static_cast<double>(bytes_ours);
  state.counters["cairo_pdf_bytes"] = static_cast<double>(bytes_plain);
  state.counters["ink_ours"] = static_cast<double>(ink_ours);
  state.counters["ink_cairo"] = static_cast<double>(ink_plain);
}
BENCHMARK(BM_DriverJob)->Name("DriverJob/1000labels")->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
