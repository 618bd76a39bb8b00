// The engine's dialogs are a module of their own (Qt Widgets), opened from
// the engine library's folder when a program first asks for a dialog: a
// program that never shows one never maps Qt. The module reaches the
// engine only through CDialogEngine, handed in with every call, so that it
// works on the one engine of the library that opened it (its documents,
// settings and printers) and carries no copy of its own.
#pragma once

#include <string>
#include <vector>

#include "engine/printers/kept_job_options.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/print/spooler.h"
#include "platform/text/ustring.h"

class CMVDocument;

// The size of a document's label, in hundredths of a millimetre, and its
// columns.
struct DialogLabelSize {
  int width = 0;
  int height = 0;
  int columns = 0;
};

// What the dialogs ask of the engine. The dialogs touch no member of a
// document themselves.
class CDialogEngine {
 public:
  virtual ~CDialogEngine() = default;
  virtual DialogLabelSize LabelSize(const CMVDocument& document) = 0;
  virtual platform::UString PrinterName(const CMVDocument& document) = 0;
  // The document's label drawn to fit width x height (see
  // CMVDocument::RenderThumbnail); false when it cannot be drawn.
  virtual bool RenderPreview(CMVDocument& document, int width, int height, platform::HBitmap& bitmap) = 0;
  // Prints one label of copies on the document's printer; a failed print
  // is the printer's business, not the dialog's.
  virtual void Print(CMVDocument& document, int copies) = 0;
  // An amount of hundredths as the dialogs show it ("60", "60.5").
  virtual platform::UString FormatCents(int cents) = 0;
  // The job options of the document's printer the spooler offers; false
  // when they cannot be read.
  virtual bool PrinterOptions(const CMVDocument& document,
                              std::vector<platform::DestinationOption>* options) = 0;
  // The job options kept in the document, and keeping others instead.
  virtual JobOptionList KeptOptions(const CMVDocument& document) = 0;
  virtual void KeepOptions(CMVDocument& document, const JobOptionList& options) = 0;
};

// The engine's own calls behind CDialogEngine.
CDialogEngine& EngineForDialogs();

// The module's file, beside the engine library, and the entry of its
// table of calls (see platform/base/module_calls_entry.h).
inline constexpr char kDialogModule[] = "libkorvane-dialogs.so";
inline constexpr char kDialogCallsEntry[] = "KvzDialogCalls";

// The print dialog; kvz_result::kOk when it ended by printing,
// kvz_result::kFailed otherwise or without a QApplication on this thread.
int ShowOutputLabelDialog(CDialogEngine& engine, CMVDocument* document, int copies, bool close_after_print);
// The printer settings dialog; kvz_result::kOk once shown,
// kvz_result::kFailed when the printer's options cannot be read or without
// a QApplication on this thread.
int ShowPrinterPropertiesDialog(CDialogEngine& engine, CMVDocument& document, const void* parent);

// The module's table of calls: the two dialogs above.
struct DialogCalls {
  int (*output_label)(CDialogEngine& engine, CMVDocument* document, int copies, bool close_after_print);
  int (*printer_properties)(CDialogEngine& engine, CMVDocument& document, const void* parent);
};
