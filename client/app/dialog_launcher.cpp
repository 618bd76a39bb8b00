#include "client/app/dialog_launcher.h"

#include "client/core/global_info.h"
#include "client/groups/group_template_dialog.h"
#include "client/groups/my_template_dialog.h"
#include "client/manage/template_dlg.h"
#include "client/ui/main_window.h"

namespace {

// The main window's buttons of the group-template and own-template dialogs.
constexpr int kGroupTemplatesButton = 1005;
constexpr int kMyTemplatesButton = 1006;

}  // namespace

CTqzDialogLauncher::CTqzDialogLauncher(CTamrixPrintDlg* window, CTqzGlobalInfo* info)
    : m_window(window), m_info(info) {
  connect(window, &CTamrixPrintDlg::dialogRequested, this, &CTqzDialogLauncher::OpenDialog);
  connect(window, &CTamrixPrintDlg::printDialogRequested, this, &CTqzDialogLauncher::OpenPrintDialog);
}

CTqzDialogLauncher::~CTqzDialogLauncher() = default;

void CTqzDialogLauncher::OpenDialog(int button_id) {
  // Each dialog gets its own case as it is built.
  switch (button_id) {
    // ---- template management ----
    case CTamrixPrintDlg::kIdTemplateManage: {
      CTqzTemplateDlg dialog(m_info, m_window);
      dialog.exec();
      break;
    }
    // ---- group templates and own templates ----
    case kGroupTemplatesButton: {
      CTqzGroupTmplDlg dialog(m_info, m_window);
      dialog.exec();
      break;
    }
    case kMyTemplatesButton: {
      CTqzMyTmplDlg dialog(m_info, m_window);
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
