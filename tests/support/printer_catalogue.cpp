#include "tests/support/printer_catalogue.h"

#include <utility>

#include "engine/env/global_info.h"

namespace kvztest {

CMVPrn TestPrinter(const char16_t* name, int language, int dpi, int sheet, int paperWidth, int paperHeight) {
  CMVPrn p;
  p.name = name;
  p.language = language;
  p.xres = p.yres = dpi;
  p.sheet = sheet;
  p.papers.emplace_back(u"Label", paperWidth, paperHeight, 256);
  return p;
}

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
