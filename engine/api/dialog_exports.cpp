// Exported functions that show the engine's own dialogs. They need the
// calling program's QApplication and must be called on its thread; without
// one they fail at once and show nothing. The dialogs are a module of their
// own (see engine/dialogs/dialog_module.h), opened on the first dialog: a
// program without Qt Widgets loaded cannot run a QApplication, so it gets
// its failure without the module (and Qt) being loaded at all. No exception
// leaves any of these functions.
#include <dlfcn.h>

#include <mutex>

#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/dialogs/dialog_module.h"
#include "engine/document/document.h"
#include "platform/base/module_loader.h"

// A program built on the engine's layers themselves (the dialog tests)
// carries the dialogs it uses; the engine library opens the module.
extern "C" int KvzDialogOutputLabel(CDialogEngine&, CMVDocument*, int, bool)
    __attribute__((weak, visibility("hidden")));
extern "C" int KvzDialogPrinterProperties(CDialogEngine&, CMVDocument&, const void*)
    __attribute__((weak, visibility("hidden")));

namespace {

// Only the low byte of the close flag counts.
constexpr int kFlagByte = 0xFF;
// Loaded by every program that runs a QApplication.
constexpr char kQtWidgets[] = "libQt6Widgets.so.6";

struct DialogEntries {
  OutputLabelEntry output_label = nullptr;
  PrinterPropertiesEntry printer_properties = nullptr;
};

bool QtWidgetsLoaded() {
  void* widgets = dlopen(kQtWidgets, RTLD_NOW | RTLD_NOLOAD);
  if (widgets == nullptr) return false;
  dlclose(widgets);
  return true;
}

// The dialogs' entries; null ones when the program has no Qt Widgets or
// the module cannot be loaded.
const DialogEntries& Dialogs() {
  static std::mutex lock;
  static DialogEntries entries;
  static bool loaded = false;
  std::lock_guard<std::mutex> hold(lock);
  if (loaded) return entries;
  if (KvzDialogOutputLabel != nullptr && KvzDialogPrinterProperties != nullptr) {
    entries = {KvzDialogOutputLabel, KvzDialogPrinterProperties};
    loaded = true;
  } else if (QtWidgetsLoaded()) {
    // Loaded once tried: a missing module stays missing.
    void* module = platform::OpenModuleBeside(reinterpret_cast<const void*>(&Dialogs), kDialogModule);
    entries = {
        reinterpret_cast<OutputLabelEntry>(platform::ModuleEntry(module, kOutputLabelEntry)),
        reinterpret_cast<PrinterPropertiesEntry>(platform::ModuleEntry(module, kPrinterPropertiesEntry))};
    loaded = true;
  }
  return entries;
}

}  // namespace

KVZAPI int KVZOutputLabel(int handle, int copies, int close_after_print) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    const OutputLabelEntry show = Dialogs().output_label;
    if (show == nullptr) return KVZ_ERR_FAILED;
    return show(EngineForDialogs(), &*doc, copies, (close_after_print & kFlagByte) != 0);
  });
}

KVZAPI int KVZPrinterProperties(int handle, const void* parent) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    const PrinterPropertiesEntry show = Dialogs().printer_properties;
    if (show == nullptr) return KVZ_ERR_FAILED;
    return show(EngineForDialogs(), *doc, parent);
  });
}
