// Previews of label templates: the engine's thumbnail bitmap taken over as
// a QImage, and the painter that draws a preview centred into the area
// kept for it, shrunk to fit but never enlarged.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include "engine/api/korvane.h"

class QPainter;

// The flags every client preview asks the engine for: the label on the
// workspace-coloured background.
inline constexpr int kPreviewFlags = KVZ_THUMB_WORKSPACE;
// Scale factors are worked out in ten-thousandths.
inline constexpr int kPreviewScaleUnit = 10000;

// Takes over a thumbnail the engine handed out: its pixels as an RGB32
// image, the handle freed. A null handle gives a null image.
QImage TakeThumbnailImage(KVZBitmapHandle bitmap);

// The preview of an open document for an area of `size`, with the objects
// of variable `mark_id` marked (0 marks none); a null image when the
// engine makes none.
QImage RenderDocumentPreview(int handle, const QSize& size, int mark_id);

// Where a bitmap of `bitmap` size is drawn inside `target`: centred, 1:1
// when it fits both ways, else scaled by the smaller of the two ratios
// (in ten-thousandths) keeping its proportions. Empty for an empty bitmap.
QRect PreviewPlacement(const QSize& bitmap, const QRect& target);

// Draws the bitmap at its placement in `target`; the painter's state is as
// before afterwards. Nothing is drawn for a null image.
void DrawPreviewBitmap(const QImage& bitmap, QPainter& painter, const QRect& target);
