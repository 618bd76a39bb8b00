#include "client/app/dialog_launcher.h"

#include "client/convert/convert_dialog.h"
#include "client/convert/file_converter.h"
#include "client/core/global_info.h"
#include "client/ui/main_window.h"

CTqzDialogLauncher::CTqzDialogLauncher(CTamrixPrintDlg* window, CTqzGlobalInfo* info)
    : m_window(window), m_info(info), m_converter(std::make_unique<CTqzFileConverter>()) {
  connect(window, &CTamrixPrintDlg::dialogRequested, this, &CTqzDialogLauncher::OpenDialog);
  connect(window, &CTamrixPrintDlg::printDialogRequested, this, &CTqzDialogLauncher::OpenPrintDialog);
}

CTqzDialogLauncher::~CTqzDialogLauncher() = default;

void CTqzDialogLauncher::OpenDialog(int button_id) {
  // Each dialog gets its own case as it is built.
  switch (button_id) {
    case CTamrixPrintDlg::kIdFileConvert: {
      CTqzFileConvertDlg dialog(m_converter.get(), m_window);
      dialog.exec();
      break;
    }
    default:
      break;
  }
}

void CTqzDialogLauncher::OpenPrintDialog(const QString& template_id) {
  static_cast<void>(template_id);
}
