#include "tests/support/png_decode.h"

#include <cstring>

namespace kvztest {
namespace {

struct Reader {
  const unsigned char* data;
  size_t size, pos = 0;
};

// Hands cairo the next `length` bytes; a read past the end is an error.
cairo_status_t ReadChunk(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<Reader*>(closure);
  if (r->pos + length > r->size) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

cairo_surface_t* DecodePng(const unsigned char* data, size_t size) {
  Reader r{data, size};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadChunk, &r);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

}  // namespace kvztest
