// The engine's side of the opaque KVZBitmapHandle of korvane.h: a handle is
// the platform layer's bitmap handle under the name the public header gives
// it, so that the header names no type of the platform layer while a C++
// caller that links the platform layer may still read the bitmap and free
// it with platform::DeleteBitmap as well as with KVZFreeBitmap.
#pragma once

#include "engine/api/korvane.h"
#include "platform/gdi/bitmap_handle.h"

// The public handle of a platform bitmap handle (null stays null).
inline KVZBitmapHandle ToKvzBitmap(platform::HBitmap bitmap) {
  return reinterpret_cast<KVZBitmapHandle>(bitmap);
}

// The platform bitmap handle behind a public handle (null stays null).
inline platform::HBitmap FromKvzBitmap(KVZBitmapHandle bitmap) {
  return reinterpret_cast<platform::HBitmap>(bitmap);
}
