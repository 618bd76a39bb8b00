/*
 * Turns engine thumbnails into QImages and paints them into a target rectangle.
 * RenderDocumentPreview asks the engine for a bitmap and passes it to TakeThumbnailImage. That
 * function takes ownership and copies colour rows directly, or converts a monochrome bitmap first.
 * DrawPreviewBitmap places the image with PreviewPlacement's integer scaling and draws it without
 * smoothing.
 */
#include "client/document/preview_bitmap.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "engine/api/bitmap_handle.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/bitmap_handle.h"

namespace {

// A colour bitmap's rows copied into an image: both hold 0x00RRGGBB in a
// native-endian word per pixel.
QImage ColorImage(const platform::Bitmap32& bits) {
  QImage image(bits.width(), bits.height(), QImage::Format_RGB32);
  // A size QImage cannot allocate gives a null image, which is returned before any scan line is
  // touched.
  if (image.isNull()) return image;
  for (int y = 0; y < bits.height(); ++y) {
    std::memcpy(image.scanLine(y), bits.row(y), static_cast<std::size_t>(bits.stride()));
  }
  return image;
}

}  // namespace

QImage TakeThumbnailImage(KVZBitmapHandle bitmap) {
  // The owning handle frees the engine bitmap on every return path, including those that give a
  // null image.
  const platform::UniqueBitmap owned(FromKvzBitmap(bitmap));
  if (!owned) return QImage();
  if (const platform::Bitmap32* color = owned->color()) return ColorImage(*color);
  if (const platform::MonoBitmap* mono = owned->mono()) return ColorImage(platform::MonoToColor(*mono));
  return QImage();
}

QImage RenderDocumentPreview(int handle, const QSize& size, int mark_id) {
  if (handle <= 0 || size.isEmpty()) return QImage();
  KVZBitmapHandle bitmap = nullptr;
  if (KVZGetThumbnailEx(handle, &bitmap, size.width(), size.height(), kPreviewFlags, mark_id) != KVZ_OK) {
    // On failure the taking path below is skipped, so whatever the call left in bitmap is freed
    // here.
    KVZFreeBitmap(bitmap);
    return QImage();
  }
  return TakeThumbnailImage(bitmap);
}

QRect PreviewPlacement(const QSize& bitmap, const QRect& target) {
  if (bitmap.isEmpty()) return QRect();
  int width = bitmap.width();
  int height = bitmap.height();
  if (width > target.width() || height > target.height()) {
    // For example, a 400x200 bitmap in a 300x300 target gives scale = min(7500, 15000) = 7500, so
    // it is drawn at 300x150 and offset 75 pixels down to centre it.
    const int scale = std::min(platform::MulDiv(target.width(), kPreviewScaleUnit, width),
                               platform::MulDiv(target.height(), kPreviewScaleUnit, height));
    width = platform::MulDiv(width, scale, kPreviewScaleUnit);
    height = platform::MulDiv(height, scale, kPreviewScaleUnit);
  }
  return QRect(target.left() + (target.width() - width) / 2, target.top() + (target.height() - height) / 2,
               width, height);
}

void DrawPreviewBitmap(const QImage& bitmap, QPainter& painter, const QRect& target) {
  if (bitmap.isNull()) return;
  const QRect placed = PreviewPlacement(bitmap.size(), target);
  if (placed.isEmpty()) return;
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  // A plain copy of the pixels, as a stretching blit makes it: no
  // smoothing that would blur the bars of a barcode.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // An unscaled bitmap is drawn at a point, so no resampling takes place.
  if (placed.size() == bitmap.size()) {
    painter.drawImage(placed.topLeft(), bitmap);
  } else {
    painter.drawImage(placed, bitmap);
  }
  painter.restore();
}
