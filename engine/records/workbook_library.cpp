#include "engine/records/workbook_library.h"

#include "platform/base/module_loader.h"

const WorkbookCalls* WorkbookLibrary(std::string* error) {
  static platform::ModuleCalls<WorkbookCalls> module(kWorkbookModule, kWorkbookCallsEntry);
  return module.Get(error);
}
