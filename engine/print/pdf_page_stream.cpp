#include "engine/print/pdf_page_stream.h"

#include <cairo-pdf.h>

#include <utility>

namespace {

// PDF measures pages in points, 72 to the inch; the page format in 0.01 mm.
constexpr double kPointsPerInch = 72.0;
constexpr double kHimetricPerInch = 2540.0;

struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace

CPdfPageStream::CPdfPageStream(int width, int height, Writer writer) : m_writer(std::move(writer)) {
  m_block.reserve(kBlockSize);
  m_surface.reset(cairo_pdf_surface_create_for_stream(&CPdfPageStream::Take, this,
                                                      width * kPointsPerInch / kHimetricPerInch,
                                                      height * kPointsPerInch / kHimetricPerInch));
}

CPdfPageStream::~CPdfPageStream() {
  // A document given up half way is not finished: cairo must not write its
  // end into a writer that may be gone.
  m_failed = true;
}

cairo_status_t CPdfPageStream::Take(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<CPdfPageStream*>(closure);
  if (self->m_failed) return CAIRO_STATUS_WRITE_ERROR;
  self->m_block.append(reinterpret_cast<const char*>(data), length);
  if (self->m_block.size() >= kBlockSize && !self->Flush()) return CAIRO_STATUS_WRITE_ERROR;
  return CAIRO_STATUS_SUCCESS;
}

bool CPdfPageStream::Flush() {
  if (m_failed) return false;
  if (m_block.empty()) return true;
  if (!m_writer(m_block)) {
    m_failed = true;
    return false;
  }
  m_written += m_block.size();
  m_block.clear();
  return true;
}

bool CPdfPageStream::AddPage(platform::Bitmap32& bitmap, int dpix, int dpiy) {
  if (m_failed || cairo_surface_status(m_surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  std::unique_ptr<cairo_surface_t, SurfaceFree> image(
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.data()), CAIRO_FORMAT_RGB24,
                                          bitmap.width(), bitmap.height(), bitmap.stride()));
  std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(m_surface.get()));
  cairo_scale(cr.get(), kPointsPerInch / dpix, kPointsPerInch / dpiy);
  cairo_set_source_surface(cr.get(), image.get(), 0, 0);
  // Printer dots stay sharp edged: barcodes must not be smoothed.
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
  cairo_paint(cr.get());
  cairo_show_page(cr.get());
  // The page's bitmap is the caller's and is drawn over next: cairo takes
  // its own copy before the image surface goes.
  cairo_surface_finish(image.get());
  return cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS && !m_failed;
}

bool CPdfPageStream::Finish() {
  if (m_failed) return false;
  cairo_surface_finish(m_surface.get());
  if (cairo_surface_status(m_surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  return Flush();
}
