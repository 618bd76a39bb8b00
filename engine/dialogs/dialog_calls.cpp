// The dialogs module's table of calls (see dialog_module.h).
#include "engine/dialogs/dialog_module.h"
#include "platform/base/module_calls_entry.h"

namespace {

const DialogCalls kCalls = {
    .output_label = ShowOutputLabelDialog,
    .printer_properties = ShowPrinterPropertiesDialog,
};

}  // namespace

KVZ_MODULE_CALLS_ENTRY(KvzDialogCalls, kCalls)
