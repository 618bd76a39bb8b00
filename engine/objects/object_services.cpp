/*
 * Answers label objects' questions through what their document offers: ServicesOf gives all-null
 * services for a null document, and each query falls back to 0 or an empty text when its service
 * is missing.
 */
#include "engine/objects/object_services.h"

#include "engine/fonts/fonts_enum.h"
#include "engine/format/page_format.h"
#include "engine/objects/document_context.h"
#include "engine/printers/printer_enum.h"

ObjectServices ServicesOf(const CDocumentContext* document) {
  return document != nullptr ? document->OwnServices() : ObjectServices{};
}

const CFontsEnum& InstalledOutlineFaces() {
  // The static is initialised once, on first call; every later call returns the same catalogue.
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
