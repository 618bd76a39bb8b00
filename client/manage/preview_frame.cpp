#include "client/manage/preview_frame.h"

#include <QPainter>

#include "client/document/preview_bitmap.h"

CTqzPreviewFrame::CTqzPreviewFrame(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
}

void CTqzPreviewFrame::Render(int document, int marked_variable) {
  m_picture =
      document > 0 ? RenderDocumentPreview(document, contentsRect().size(), marked_variable) : QImage();
  update();
}

void CTqzPreviewFrame::Clear() {
  m_picture = QImage();
  update();
}

void CTqzPreviewFrame::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  DrawPreviewBitmap(m_picture, painter, contentsRect());
}
