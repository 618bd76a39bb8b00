#include "engine/objects/object_services.h"

#include "engine/document/document.h"
#include "engine/document/fonts_enum.h"
#include "engine/document/global_info.h"
#include "engine/print/printer_enum.h"

void CObjectServicesTable::Attach(const CMVDocument* document, const ObjectServices& services) {
  std::lock_guard lock(m_mutex);
  if (services.processor == nullptr && services.fonts == nullptr && services.printers == nullptr) {
    m_table.erase(document);
  } else {
    m_table[document] = services;
  }
}

void CObjectServicesTable::Detach(const CMVDocument* document) {
  std::lock_guard lock(m_mutex);
  m_table.erase(document);
}

ObjectServices CObjectServicesTable::Find(const CMVDocument* document) const {
  std::lock_guard lock(m_mutex);
  auto it = m_table.find(document);
  return it == m_table.end() ? ObjectServices{} : it->second;
}

void AttachObjectServices(const CMVDocument* document, const ObjectServices& services) {
  if (document == nullptr) return;
  GetGlobalInfo().object_services.Attach(document, services);
}

void DetachObjectServices(const CMVDocument* document) {
  GetGlobalInfo().object_services.Detach(document);
}

ObjectServices ServicesOf(const CMVDocument* document) {
  if (document == nullptr) return {};
  return GetGlobalInfo().object_services.Find(document);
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
