// PNG bytes of a bitmap handle, for thumbnails handed to callers as PNG
// data. The bitmap handle stays the caller's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/bitmap_handle.h"

// Encodes the bitmap as PNG into stream (replacing its contents) and sets
// size to the byte count. 0 on success, -1 for a null handle; a failed
// encoding still succeeds with whatever was written (possibly nothing).
int BitmapToPngStream(platform::HBitmap bitmap, std::vector<std::uint8_t>& stream, int& size);
// A new buffer with the PNG bytes, released by the caller with free(), and
// their count; null for a null handle or when no buffer can be had.
std::uint8_t* BitmapToPngBytes(platform::HBitmap bitmap, int& size);
