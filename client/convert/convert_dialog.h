// The data-file conversion dialog: the source's unmapped fields and the
// target fields side by side with the buttons that move them, both files'
// kinds and settings, the first thirty rows of the source, and the mapping
// XML's export and import. The converter it shows outlives it; the dialog
// binds it while open.
#pragma once

#include "engine/dialogs/resize_dialog.h"

class CMVListCtrl;
class CTqzFileConverter;

class CTqzFileConvertDlg : public CResizeDialog {
 public:
  static constexpr int kIdSampleGrid = 1055;
  static constexpr int kIdExportXml = 1066;
  static constexpr int kIdImportXml = 1069;
  static constexpr int kIdReturn = 2;

  // Builds the dialog and binds the converter (which must outlive it).
  CTqzFileConvertDlg(CTqzFileConverter* converter, QWidget* parent = nullptr);
  ~CTqzFileConvertDlg() override;
  CTqzFileConvertDlg(const CTqzFileConvertDlg&) = delete;
  CTqzFileConvertDlg& operator=(const CTqzFileConvertDlg&) = delete;

  // A command of a control (its id and notification code): the converter
  // and its record sources first, then the dialog's own buttons.
  void OnCommand(int id, int notification);
  // Shows the mapping XML in the text dialog.
  void OnBnClickedExportXml();
  // Takes a mapping XML the user enters in the text dialog; a text that is
  // no mapping changes nothing.
  void OnBnClickedImportXml();

  CMVListCtrl* grid() const { return m_grid; }

 protected:
  // Enter does not close the dialog.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CTqzFileConverter* m_converter;
  CMVListCtrl* m_grid;
};
