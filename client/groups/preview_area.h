// The framed area a template dialog shows its preview in: it paints the
// preview image centred into itself, shrunk to fit but never enlarged.
#pragma once

#include <QFrame>
#include <QImage>

class CTqzPreviewArea : public QFrame {
 public:
  explicit CTqzPreviewArea(QWidget* parent = nullptr);

  // Shows image (a null image shows the empty area) and repaints.
  void SetImage(const QImage& image);
  const QImage& image() const { return m_image; }

 protected:
  // The frame, then the image into the area inside it.
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_image;
};
