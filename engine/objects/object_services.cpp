#include "engine/objects/object_services.h"

#include "engine/core/process_stamp.h"
#include "engine/fonts/fonts_enum.h"
#include "engine/format/page_format.h"
#include "engine/objects/document_context.h"
#include "engine/printers/printer_enum.h"

CObjectServicesTable::CObjectServicesTable() : m_generation(NextProcessStamp()) {}

void CObjectServicesTable::Renew() {
  // Release: a thread that reads the new generation or size sees the new
  // entries.
  m_entries.store(m_table.size(), std::memory_order_release);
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
  // Whoever attached for the document did so before it goes away, so an
  // empty table holds nothing of it.
  if (m_entries.load(std::memory_order_acquire) == 0) return;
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
  // The kept answer is the table's (whether it held the document, and
  // what); the document's own services are asked of the document, since
  // another document may later stand at the same address.
  if (document == nullptr) return {};
  if (m_entries.load(std::memory_order_acquire) == 0) return document->OwnServices();
  struct LastAnswer {
    std::uint64_t generation = 0;
    const CDocumentContext* document = nullptr;
    bool attached = false;
    ObjectServices services;
  };
  thread_local LastAnswer last;
  if (last.generation != m_generation.load(std::memory_order_acquire) || last.document != document) {
    std::lock_guard lock(m_mutex);
    auto it = m_table.find(document);
    const bool attached = it != m_table.end();
    last = LastAnswer{m_generation.load(std::memory_order_relaxed), document, attached,
                      attached ? it->second : ObjectServices{}};
  }
  return last.attached ? last.services : document->OwnServices();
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
