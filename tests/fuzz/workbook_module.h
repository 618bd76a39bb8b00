// The workbook libraries are a module of the engine's own, found beside the
// platform library. A fuzz run without it would refuse every input and
// look clean, so a target that reads workbooks stops at once when it cannot
// be loaded. Loaded before the run, the module is mapped before libFuzzer
// starts collecting coverage.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/records/workbook_library.h"

namespace kvzfuzz {

inline void RequireWorkbookModule() {
  std::string why;
  if (WorkbookLibrary(&why) == nullptr) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::abort();
  }
}

}  // namespace kvzfuzz
