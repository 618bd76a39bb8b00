#include "tests/support/printer_catalogue.h"

#include <utility>

#include "engine/env/global_info.h"

namespace kvztest {

ScopedPrinterCatalogue::ScopedPrinterCatalogue(std::vector<CMVPrn> records) {
  CGlobalInfo& info = GetGlobalInfo();
  info.Init();
  // Swapping keeps the set-aside records where they are, so the settings
  // object's default printer still points at one of them.
  m_saved.swap(info.printers.printers);
  for (CMVPrn& record : records) info.printers.printers.push_back(std::move(record));
}

ScopedPrinterCatalogue::~ScopedPrinterCatalogue() {
  GetGlobalInfo().printers.printers.swap(m_saved);
}

}  // namespace kvztest
