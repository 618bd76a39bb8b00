// What label objects ask of their document and its neighbours: the print
// processor's capability answers, the document's font catalogue and the
// engine's printer catalogue.
//
// A document offers its objects its own font catalogue
// (CDocumentContext::OwnServices). An object without a document, or of a
// document that offers none of them, gets the answers of "no print
// processor" (every capability 0), a catalogue of the installed outline
// faces at the page format's resolution, and no printer record.
#pragma once

#include "platform/text/ustring.h"

class CDocumentContext;
class CFontsEnum;
class CPrinterEnum;

// The questions label objects, the document and the print processor's own
// job steps ask of a print processor (QueryCapability's first argument).
// The detail is 0 unless said; a yes/no answer is 1 for yes.
enum PrnCapability : int {
  // The largest barcode module, in dots, the printer draws itself; detail:
  // the symbology.
  kCapLargestPrinterModule = 1,
  // Yes when the printer draws the symbology of the detail itself.
  kCapPrinterDrawsSymbology = 2,
  // Yes when inverse text in the printer's own faces shows.
  kCapInverseResidentText = 3,
  // Yes when the output can use colours.
  kCapColour = 4,
  // Yes when the printer draws rounded rectangles and ellipses (as the
  // objects see it).
  kCapRoundShapes = 5,
  // Yes when graphics downloaded once stay valid for the whole job.
  kCapGraphicsPersist = 8,
  // Yes when a barcode whose printer prints its text also gets that text
  // as a separate printer-font field.
  kCapSeparateReadableText = 9,
  // The largest module width in dots printer fitting allows (dots per
  // millimetre times 10); detail: the symbology.
  kCapFittingModuleLimit = 10,
  // Yes when printer-side counters cannot be used.
  kCapNoPrinterCounters = 12,
  // The longest graphic name the language takes.
  kCapGraphicNameLength = 13,
  // A second name length the languages ask for their own names.
  kCapLanguageNameLength = 14,
  // Yes when the printer draws diagonal lines.
  kCapDiagonalLines = 15,
  // Yes when the processor prints a document without a language itself.
  kCapPrintsWithoutLanguage = 16,
  // Yes when the printer's clock can print date and time fields.
  kCapPrinterClock = 17,
  // Yes when the printer draws rounded rectangles (as the job sees it).
  kCapRoundRectangles = 22,
  // Yes when the printer draws ellipses (as the job sees it).
  kCapEllipses = 23,
};

// The print processor's questions as the label objects ask them.
class CPrnCapabilityQuery {
 public:
  virtual ~CPrnCapabilityQuery() = default;
  // The answer to a capability with its detail; never fails.
  virtual int QueryCapability(int capability, int detail) const = 0;
  // Non-zero when the printer's clock can print fields.
  virtual int QueryFeature17(int detail) const {
    return QueryCapability(kCapPrinterClock, detail) != 0 ? 1 : 0;
  }
};

// What a document offers its objects; every pointer may be null and none
// is owned.
struct ObjectServices {
  const CPrnCapabilityQuery* processor = nullptr;
  const CFontsEnum* fonts = nullptr;
  CPrinterEnum* printers = nullptr;
};

// What a document offers its objects; all null for no document.
ObjectServices ServicesOf(const CDocumentContext* document);

// The installed outline faces, listed once per process and kept for its
// life: the catalogue of an object whose document has none attached.
const CFontsEnum& InstalledOutlineFaces();

// The capability answer of the document's print processor; 0 without one.
int QueryDocumentCapability(const CDocumentContext* document, int capability, int detail);
// The family text of the document's printer in the printer catalogue
// (taken from its row of the known-driver table); empty when the document
// has no printer record.
platform::UString DocumentPrinterFamily(const CDocumentContext* document);
