#include "engine/objects/object_services.h"

#include "engine/core/process_stamp.h"
#include "engine/fonts/fonts_enum.h"
#include "engine/format/page_format.h"
#include "engine/objects/document_context.h"
#include "engine/printers/printer_enum.h"

CObjectServicesTable::CObjectServicesTable() : m_generation(NextProcessStamp()) {}

void CObjectServicesTable::Renew() {
  // Release: a thread that reads the new generation sees the new entries.
  m_generation.store(NextProcessStamp(), std::memory_order_release);
}

void CObjectServicesTable::Attach(const CDocumentContext* document, const ObjectServices& services) {
  std::lock_guard lock(m_mutex);
  if (services.processor == nullptr && services.fonts == nullptr && services.printers == nullptr) {
    m_table.erase(document);
  } else {
    m_table[document] = services;
  }
  Renew();
}

void CObjectServicesTable::Detach(const CDocumentContext* document) {
  std::lock_guard lock(m_mutex);
  m_table.erase(document);
  Renew();
}

ObjectServices CObjectServicesTable::Find(const CDocumentContext* document) const {
  // Laying a template out and printing it ask for one document's services
  // object after object. Each thread keeps its last answer with the
  // generation it was read in; the generation changes with every change of
  // any table's entries, so a kept answer is served only while it is still
  // the table's. A change under way when the generation is read counts as
  // made after this question.
  struct LastAnswer {
    std::uint64_t generation = 0;
    const CDocumentContext* document = nullptr;
    ObjectServices services;
  };
  thread_local LastAnswer last;
  if (last.generation == m_generation.load(std::memory_order_acquire) && last.document == document)
    return last.services;
  std::lock_guard lock(m_mutex);
  auto it = m_table.find(document);
  const ObjectServices found = it == m_table.end() ? ObjectServices{} : it->second;
  last = LastAnswer{m_generation.load(std::memory_order_relaxed), document, found};
  return found;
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
