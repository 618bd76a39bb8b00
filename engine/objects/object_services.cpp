#include "engine/objects/object_services.h"

#include "engine/fonts/fonts_enum.h"
#include "engine/format/page_format.h"
#include "engine/objects/document_context.h"
#include "engine/printers/printer_enum.h"

void CObjectServicesTable::Attach(const CDocumentContext* document, const ObjectServices& services) {
  std::lock_guard lock(m_mutex);
  if (services.processor == nullptr && services.fonts == nullptr && services.printers == nullptr) {
    m_table.erase(document);
  } else {
    m_table[document] = services;
  }
}

void CObjectServicesTable::Detach(const CDocumentContext* document) {
  std::lock_guard lock(m_mutex);
  m_table.erase(document);
}

ObjectServices CObjectServicesTable::Find(const CDocumentContext* document) const {
  std::lock_guard lock(m_mutex);
  auto it = m_table.find(document);
  return it == m_table.end() ? ObjectServices{} : it->second;
}

CObjectServicesTable& ObjectServicesTable() {
  static CObjectServicesTable table;
  return table;
}

void AttachObjectServices(const CDocumentContext* document, const ObjectServices& services) {
  if (document == nullptr) return;
  ObjectServicesTable().Attach(document, services);
}

void DetachObjectServices(const CDocumentContext* document) {
  ObjectServicesTable().Detach(document);
}

ObjectServices ServicesOf(const CDocumentContext* document) {
  if (document == nullptr) return {};
  return ObjectServicesTable().Find(document);
}

const CFontsEnum& InstalledOutlineFaces() {
  static const CFontsEnum* catalogue = [] {
    auto* c = new CFontsEnum();  // kept for the life of the process
    c->UseInstalledFaces();
    return c;
  }();
  return *catalogue;
}

int QueryDocumentCapability(const CDocumentContext* document, int capability, int detail) {
  const CPrnCapabilityQuery* processor = ServicesOf(document).processor;
  return processor != nullptr ? processor->QueryCapability(capability, detail) : 0;
}

platform::UString DocumentPrinterFamily(const CDocumentContext* document) {
  CPrinterEnum* printers = ServicesOf(document).printers;
  if (printers == nullptr || document == nullptr) return {};
  CMVPrn* printer = printers->FindPrinter(document->PageFormat().m_printer);
  return printer != nullptr ? printer->family : platform::UString();
}
