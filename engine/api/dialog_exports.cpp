// Exported functions that show the engine's own dialogs. They need the
// calling program's QApplication and must be called on its thread; without
// one they fail at once and show nothing. The dialogs are a module of their
// own (see engine/dialogs/dialog_module.h), opened on the first dialog: a
// program without Qt Widgets loaded cannot run a QApplication, so it gets
// its failure without the module (and Qt) being loaded at all. No exception
// leaves any of these functions.
#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/dialogs/dialog_module.h"
#include "engine/document/document.h"
#include "platform/base/module_loader.h"

// A program built on the engine's layers themselves (the dialog tests)
// carries the dialogs it uses; the engine library opens the module.
extern "C" void KvzDialogCalls(platform::ModuleCallsAnswer* answer)
    __attribute__((weak, visibility("hidden")));

namespace {

// Only the low byte of the close flag counts.
constexpr int kFlagByte = 0xFF;
// Loaded by every program that runs a QApplication.
constexpr char kQtWidgets[] = "libQt6Widgets.so.6";

// The dialogs' calls; null when the program has no Qt Widgets (asked again
// next time: it may load them later) or the module cannot be loaded (tried
// once: a missing module stays missing).
const DialogCalls* Dialogs() {
  static platform::ModuleCalls<DialogCalls> module(kDialogModule, kDialogCallsEntry, KvzDialogCalls);
  if (KvzDialogCalls == nullptr && !platform::IsLibraryLoaded(kQtWidgets)) return nullptr;
  return module.Get();
}

}  // namespace

KVZAPI int KVZOutputLabel(int handle, int copies, int close_after_print) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    const DialogCalls* dialogs = Dialogs();
    if (dialogs == nullptr) return KVZ_ERR_FAILED;
    return dialogs->output_label(EngineForDialogs(), &*doc, copies, (close_after_print & kFlagByte) != 0);
  });
}

KVZAPI int KVZPrinterProperties(int handle, const void* parent) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    const DialogCalls* dialogs = Dialogs();
    if (dialogs == nullptr) return KVZ_ERR_FAILED;
    return dialogs->printer_properties(EngineForDialogs(), *doc, parent);
  });
}
