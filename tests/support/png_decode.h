// Reading PNG bytes back with cairo's own decoder, to check what we encode.
#pragma once

#include <cairo.h>

#include <cstddef>

namespace kvztest {

// Decodes PNG bytes into an image surface the caller destroys; null when
// cairo cannot read them.
cairo_surface_t* DecodePng(const unsigned char* data, size_t size);

}  // namespace kvztest
