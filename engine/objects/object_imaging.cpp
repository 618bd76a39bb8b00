#include "engine/objects/object_imaging.h"

#include <algorithm>

#include "platform/gdi/device_context.h"

void FlipImage(platform::Bitmap32& image, bool horizontal) {
  const int w = image.width(), h = image.height();
  if (horizontal) {
    for (int y = 0; y < h; ++y) std::reverse(image.row(y), image.row(y) + w);
  } else {
    for (int y = 0; y < h / 2; ++y) std::swap_ranges(image.row(y), image.row(y) + w, image.row(h - 1 - y));
  }
}

void DrawTransparentImage(platform::DeviceContext& dc, int x, int y, const platform::Bitmap32& image,
                          platform::ColorRef transparent) {
  if (image.empty()) return;
  const std::uint32_t key = platform::ColorToPixel(transparent);
  // The mask is white where the image is transparent and black elsewhere;
  // the image itself must be white (all bits set) where it is transparent
  // for the inverting blits to give the target back.
  platform::Bitmap32 mask(image.width(), image.height());
  platform::Bitmap32 source(image.width(), image.height());
  const std::uint32_t white = platform::ColorToPixel(platform::Rgb(255, 255, 255));
  for (int row = 0; row < image.height(); ++row) {
    for (int col = 0; col < image.width(); ++col) {
      const bool clear = image.row(row)[col] == key;
      mask.row(row)[col] = clear ? white : 0;
      source.row(row)[col] = clear ? 0 : image.row(row)[col];
    }
  }
  // A one-bit target turns colour into ink by its background colour; with
  // white the black and white of the masks keep their meaning.
  const platform::ColorRef oldBk = dc.SetBkColor(platform::Rgb(255, 255, 255));
  const int w = image.width(), h = image.height();
  dc.BitBlt(x, y, w, h, source, 0, 0, platform::RasterOp::kSrcInvert);
  dc.BitBlt(x, y, w, h, mask, 0, 0, platform::RasterOp::kSrcAnd);
  dc.BitBlt(x, y, w, h, source, 0, 0, platform::RasterOp::kSrcInvert);
  dc.SetBkColor(oldBk);
}
