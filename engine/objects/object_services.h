// What label objects ask of their document's neighbours that the document
// does not hold itself yet: the print processor's capability answers, the
// document's font catalogue and the engine's printer catalogue.
//
// The print processors and the engine settings object attach themselves
// here for a document; an object of a document without attachments gets
// the answers of "no print processor" (every capability 0), a catalogue of
// the installed outline faces at the page format's resolution, and no
// printer record.
#pragma once

#include <map>
#include <mutex>

#include "platform/text/ustring.h"

class CFontsEnum;
class CMVDocument;
class CPrinterEnum;

// The print processor's questions as the label objects ask them.
class CPrnCapabilityQuery {
 public:
  virtual ~CPrnCapabilityQuery() = default;
  // The answer to a capability with its detail; never fails.
  virtual int QueryCapability(int capability, int detail) const = 0;
  // Non-zero when the printer's clock can print fields (capability 17).
  virtual int QueryFeature17(int detail) const { return QueryCapability(17, detail) != 0 ? 1 : 0; }
};

// What a document has attached; every pointer may be null and none is
// owned.
struct ObjectServices {
  const CPrnCapabilityQuery* processor = nullptr;
  const CFontsEnum* fonts = nullptr;
  CPrinterEnum* printers = nullptr;
};

// Every document's attachments. The engine settings object owns the one
// table the free functions below use, and keeps it until the documents it
// closes at unload have detached; documents on several threads attach and
// look up at once, so every access takes the table's lock.
class CObjectServicesTable {
 public:
  // Stores a document's services; all-null services remove its entry.
  void Attach(const CMVDocument* document, const ObjectServices& services);
  void Detach(const CMVDocument* document);
  // The document's services; all null when none.
  ObjectServices Find(const CMVDocument* document) const;

 private:
  mutable std::mutex m_mutex;
  std::map<const CMVDocument*, ObjectServices> m_table;
};

// Attaches (or, with all-null services, detaches) a document's services.
// The owner detaches before the document or a service goes away.
void AttachObjectServices(const CMVDocument* document, const ObjectServices& services);
void DetachObjectServices(const CMVDocument* document);
// The services attached to a document; all null when none.
ObjectServices ServicesOf(const CMVDocument* document);

// The installed outline faces, listed once per process and kept for its
// life: the catalogue of an object whose document has none attached.
const CFontsEnum& InstalledOutlineFaces();

// The capability answer of the document's print processor; 0 without one.
int QueryDocumentCapability(const CMVDocument* document, int capability, int detail);
// The family text of the document's printer in the printer catalogue
// (taken from its row of the known-driver table); empty when the document
// has no printer record.
platform::UString DocumentPrinterFamily(const CMVDocument* document);
