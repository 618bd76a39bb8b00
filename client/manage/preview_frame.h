// The preview area of the template dialogs: a frame that keeps the last
// preview the engine rendered of a document and paints it centred, never
// enlarged, as every preview of the client is painted.
#pragma once

#include <QFrame>
#include <QImage>

class CTqzPreviewFrame : public QFrame {
 public:
  explicit CTqzPreviewFrame(QWidget* parent = nullptr);

  // Replaces the picture by a preview of the document at the frame's inner
  // size, with the objects of marked_variable drawn marked (0 marks none).
  // A document that renders nothing (or handle 0) leaves the frame empty.
  // Repaints.
  void Render(int document, int marked_variable = 0);
  // Drops the picture and repaints.
  void Clear();
  // Whether a picture is kept.
  bool HasPicture() const { return !m_picture.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
};
