#include "client/groups/preview_area.h"

#include <QPainter>

#include "client/document/preview_bitmap.h"

CTqzPreviewArea::CTqzPreviewArea(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Sunken);
}

void CTqzPreviewArea::SetImage(const QImage& image) {
  m_image = image;
  update();
}

void CTqzPreviewArea::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  DrawPreviewBitmap(m_image, painter, contentsRect());
}
