// The symbol bitmap every encoder entry hands out: a one-bit bitmap (rows
// padded to 16-bit words, most significant bit first, set bit light, clear
// bit dark) in device pixels, already rotated and mirrored. The caller owns
// it and frees it with DeleteSymbolBitmap.
#pragma once

#include <memory>

#include "platform/gdi/mono_bitmap.h"

// Handle of a finished symbol; null when the encoder made none.
using HSYMBOLBITMAP = platform::MonoBitmap*;

// Frees a symbol bitmap returned by an encoder entry; null is ignored.
void DeleteSymbolBitmap(HSYMBOLBITMAP bitmap);

// Moves a finished pixel image into a new caller-owned handle. Null when the
// image is empty (a zero-sized symbol is a failure, as CreateBitmap's) or
// memory runs out.
HSYMBOLBITMAP CreateSymbolBitmap(platform::MonoBitmap&& image);

// Ownership inside the encoder, so every path releases what it made.
struct SymbolBitmapDeleter {
  void operator()(platform::MonoBitmap* bitmap) const { DeleteSymbolBitmap(bitmap); }
};
using SymbolBitmapPtr = std::unique_ptr<platform::MonoBitmap, SymbolBitmapDeleter>;
