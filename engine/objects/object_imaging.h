// Small image operations of the label objects: turning a colour image over
// and drawing it with one colour left transparent.
#pragma once

#include "platform/gdi/bitmap32.h"
#include "platform/gdi/raster.h"

namespace platform {
class DeviceContext;
}

// Turns an image over in place (a device context drawing into it stays
// valid): left-right when horizontal, else top-bottom.
void FlipImage(platform::Bitmap32& image, bool horizontal);

// Draws an image with its top-left at (x, y); pixels of the transparent
// colour leave the target as it was. The classic three-blit way (invert,
// mask, invert), so one-bit targets work alike.
void DrawTransparentImage(platform::DeviceContext& dc, int x, int y, const platform::Bitmap32& image,
                          platform::ColorRef transparent);
