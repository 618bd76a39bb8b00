// A text the user reads or enters in a large edit box (the converter's
// mapping XML): a label above it, OK and Cancel below. It opens maximised.
#pragma once

#include <QString>

#include "engine/dialogs/resize_dialog.h"

class QLabel;
class QPlainTextEdit;

class CInputDataDlg : public CResizeDialog {
 public:
  static constexpr int kIdLabel = 1070;
  static constexpr int kIdText = 1069;
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;

  explicit CInputDataDlg(QWidget* parent = nullptr);

  // Shows the label, the caption (when not empty) and the text, maximised.
  void OnInitDialog();
  // OnInitDialog, then runs the dialog; OK keeps the edited text in m_data.
  int exec() override;

  QString m_label;
  QString m_caption;
  QString m_data;

 private:
  void OnOK();

  QLabel* m_labelControl;
  QPlainTextEdit* m_text;
};
