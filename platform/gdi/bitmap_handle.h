// Bitmap handles: a bitmap the layer hands to a caller who frees it with
// DeleteBitmap, as thumbnails are handed out. The handle holds either a
// one-bit or a 32-bit bitmap.
#pragma once

#include <memory>
#include <variant>

#include "platform/gdi/bitmap32.h"
#include "platform/gdi/mono_bitmap.h"

namespace platform {

class GdiBitmap {
 public:
  explicit GdiBitmap(MonoBitmap bits) : bits_(std::move(bits)) {}
  explicit GdiBitmap(Bitmap32 bits) : bits_(std::move(bits)) {}

  int width() const;
  int height() const;
  // 1 or 32.
  int bitsPerPixel() const { return mono() ? 1 : 32; }
  MonoBitmap* mono() { return std::get_if<MonoBitmap>(&bits_); }
  const MonoBitmap* mono() const { return std::get_if<MonoBitmap>(&bits_); }
  Bitmap32* color() { return std::get_if<Bitmap32>(&bits_); }
  const Bitmap32* color() const { return std::get_if<Bitmap32>(&bits_); }

 private:
  std::variant<MonoBitmap, Bitmap32> bits_;
};

using HBitmap = GdiBitmap*;

// New handles owning the given bitmap; never null.
HBitmap CreateBitmapHandle(MonoBitmap bits);
HBitmap CreateBitmapHandle(Bitmap32 bits);
// Frees a handle made by the layer; false (and nothing done) for null.
bool DeleteBitmap(HBitmap bitmap);

// Owner of a handle inside our own code, released with DeleteBitmap.
struct BitmapHandleDeleter {
  void operator()(HBitmap bitmap) const { DeleteBitmap(bitmap); }
};
using UniqueBitmap = std::unique_ptr<GdiBitmap, BitmapHandleDeleter>;

}  // namespace platform
