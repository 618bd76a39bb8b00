#include "engine/objects/object_services.h"

#include <map>
#include <mutex>

#include "engine/document/document.h"
#include "engine/document/fonts_enum.h"
#include "engine/print/printer_enum.h"

namespace {

std::mutex g_mutex;

std::map<const CMVDocument*, ObjectServices>& Table() {
  static std::map<const CMVDocument*, ObjectServices> table;
  return table;
}

}  // namespace

void AttachObjectServices(const CMVDocument* document, const ObjectServices& services) {
  if (document == nullptr) return;
  std::lock_guard lock(g_mutex);
  if (services.processor == nullptr && services.fonts == nullptr && services.printers == nullptr) {
    Table().erase(document);
  } else {
    Table()[document] = services;
  }
}

void DetachObjectServices(const CMVDocument* document) {
  std::lock_guard lock(g_mutex);
  Table().erase(document);
}

ObjectServices ServicesOf(const CMVDocument* document) {
  if (document == nullptr) return {};
  std::lock_guard lock(g_mutex);
  auto it = Table().find(document);
  return it == Table().end() ? ObjectServices{} : it->second;
}

const CFontsEnum& InstalledOutlineFaces() {
  static const CFontsEnum* catalogue = [] {
    auto* c = new CFontsEnum();  // kept for the life of the process
    c->ReadInstalledFaces();
    return c;
  }();
  return *catalogue;
}

int QueryDocumentCapability(const CMVDocument* document, int capability, int detail) {
  const CPrnCapabilityQuery* processor = ServicesOf(document).processor;
  return processor != nullptr ? processor->QueryCapability(capability, detail) : 0;
}

platform::UString DocumentPrinterFamily(const CMVDocument* document) {
  CPrinterEnum* printers = ServicesOf(document).printers;
  if (printers == nullptr || document == nullptr) return {};
  CMVPrn* printer = printers->FindPrinter(document->m_pageFormat.m_printer);
  return printer != nullptr ? printer->family : platform::UString();
}
