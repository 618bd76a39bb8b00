// The printer-settings dialog: the job options the document's CUPS queue
// offers (paper, source, quality, colour, sides, resolution, ...), each a
// list of the queue's values. OK keeps the chosen values in the document's
// printer settings block, where every driver job of the document finds
// them; Cancel changes nothing.
#pragma once

#include <QComboBox>
#include <vector>

#include "engine/dialogs/resize_dialog.h"
#include "platform/print/spooler.h"

class CDialogEngine;
class CMVDocument;
class QPushButton;

class CPrinterSettingsDlg : public CResizeDialog {
 public:
  // The options of the document's printer, each showing the value the
  // document keeps, else the queue's default.
  CPrinterSettingsDlg(CDialogEngine& engine, CMVDocument& document,
                      std::vector<platform::DestinationOption> options, QWidget* parent = nullptr);

  // Keeps the chosen values in the document and ends the dialog with OK.
  void OnOK();

  // The list of an option by name; null when the queue does not offer it.
  QComboBox* OptionBox(const std::string& name) const;
  QPushButton* ok_button() const { return m_ok; }
  QPushButton* cancel_button() const { return m_cancel; }

 private:
  CDialogEngine& m_engine;
  CMVDocument& m_document;
  std::vector<platform::DestinationOption> m_options;
  std::vector<QComboBox*> m_boxes;  // one per option
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
};

// Shows the dialog for the document's printer, modal over parent: false
// when the printer's options cannot be read (no such queue, the spooler
// down or not answering), true once the dialog was shown, whether the
// user accepted or cancelled.
bool ShowPrinterProperties(CDialogEngine& engine, CMVDocument& document, QWidget* parent);
