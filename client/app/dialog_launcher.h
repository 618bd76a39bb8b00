// Opens the dialogs that the main window's buttons and the start page ask
// for. It lives as long as the main window, so what a dialog keeps between
// two openings (the data-file converter's files and mappings) lives with
// the window, as the user expects.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class CTamrixPrintDlg;
class CTqzFileConverter;
class CTqzGlobalInfo;

class CTqzDialogLauncher : public QObject {
  Q_OBJECT

 public:
  // Listens to the window's requests; both must outlive the launcher.
  CTqzDialogLauncher(CTamrixPrintDlg* window, CTqzGlobalInfo* info);
  ~CTqzDialogLauncher() override;
  CTqzDialogLauncher(const CTqzDialogLauncher&) = delete;
  CTqzDialogLauncher& operator=(const CTqzDialogLauncher&) = delete;

 public slots:
  // Runs the dialog of a main-window button (its control id) modally.
  void OpenDialog(int button_id);
  // Runs the print dialog with a template chosen beforehand (a recent
  // entry of the start page).
  void OpenPrintDialog(const QString& template_id);

 private:
  CTamrixPrintDlg* m_window;
  CTqzGlobalInfo* m_info;
  // The data-file converter: its files and mappings stay between openings.
  std::unique_ptr<CTqzFileConverter> m_converter;
};
