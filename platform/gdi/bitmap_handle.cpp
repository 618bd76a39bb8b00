/*
 * Handles are heap GdiBitmaps owning the bitmap moved into them; DeleteBitmap deletes one (null
 * aside), so each handle is freed once.
 */
#include "platform/gdi/bitmap_handle.h"

namespace platform {

int GdiBitmap::width() const {
  return mono() ? mono()->width() : color()->width();
}
int GdiBitmap::height() const {
  return mono() ? mono()->height() : color()->height();
}

HBitmap CreateBitmapHandle(MonoBitmap bits) {
  return new GdiBitmap(std::move(bits));
}
HBitmap CreateBitmapHandle(Bitmap32 bits) {
  return new GdiBitmap(std::move(bits));
}

bool DeleteBitmap(HBitmap bitmap) {
  if (!bitmap) return false;
  delete bitmap;
  return true;
}

}  // namespace platform
