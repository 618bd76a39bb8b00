// The engine's own print dialog: a preview of the document's label, its
// size, a copies field and a print button. Each print prints one label
// with the copies typed (at least 1) on the document's printer; with the
// close flag the first print also ends the dialog with OK.
#pragma once

#include <QImage>
#include <QWidget>

#include "engine/dialogs/resize_dialog.h"

class CDialogEngine;
class CMVDocument;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CKVZPrintDlg : public CResizeDialog {
 public:
  // The document may be null (nothing to print); it stays the caller's.
  // copies is shown in the copies field at first. The engine draws the
  // preview and prints.
  CKVZPrintDlg(CDialogEngine& engine, CMVDocument* document, int copies, bool close_after_print,
               QWidget* parent = nullptr);

  // Prints with the copies typed; see the class comment.
  void OnOK();
  // Copies printed from this dialog so far.
  int copies_printed() const { return m_copies; }

  QLineEdit* copies_edit() const { return m_copiesEdit; }
  QPushButton* print_button() const { return m_print; }
  QPushButton* cancel_button() const { return m_cancel; }
  QLabel* size_label() const { return m_sizeText; }
  // The preview's picture and where it is drawn in the preview area.
  const QImage& preview() const { return m_preview; }
  QRect PreviewPlacement() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class PreviewArea;

  // Renders the label's preview for the preview area's size.
  void RenderPreview();

  CDialogEngine& m_engine;
  CMVDocument* m_document;
  int m_copies = 0;
  bool m_closeAfterPrint;
  QImage m_preview;
  PreviewArea* m_area = nullptr;
  QLabel* m_sizeText = nullptr;
  QLineEdit* m_copiesEdit = nullptr;
  QSpinBox* m_upDown = nullptr;
  QPushButton* m_print = nullptr;
  QPushButton* m_more = nullptr;
  QPushButton* m_cancel = nullptr;
};

// Where a picture of that size is drawn in an area: scaled down to fit
// with its proportions kept when it is wider or taller, else at its own
// size; centred either way.
QRect FitPreview(const QSize& picture, const QRect& area);
