// Exported functions that show the engine's own dialogs. They need the
// calling program's QApplication and must be called on its thread; without
// one they fail at once and show nothing. No exception leaves any of them.
#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/dialogs/dialog_host.h"
#include "engine/dialogs/print_dialog.h"
#include "engine/dialogs/printer_settings_dialog.h"
#include "engine/document/document.h"

namespace {

// Only the low byte of the close flag counts.
constexpr int kFlagByte = 0xFF;

}  // namespace

KVZAPI int KVZOutputLabel(int handle, int copies, int close_after_print) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    if (!DialogsAvailable()) return KVZ_ERR_FAILED;
    CKVZPrintDlg dialog(&*doc, copies, (close_after_print & kFlagByte) != 0);
    return dialog.exec() == QDialog::Accepted ? KVZ_OK : KVZ_ERR_FAILED;
  });
}

KVZAPI int KVZPrinterProperties(int handle, const void* parent) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    if (!DialogsAvailable()) return KVZ_ERR_FAILED;
    return ShowPrinterProperties(*doc, CallerWindow(parent)) ? KVZ_OK : KVZ_ERR_FAILED;
  });
}
