#include "engine/print/document_printer.h"

#include <algorithm>
#include <memory>

#include "engine/core/result_codes.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/driver_print.h"
#include "engine/print/epl_printer.h"
#include "engine/print/gdi_printer.h"
#include "engine/print/ppl_printer.h"
#include "engine/print/tec_printer.h"
#include "engine/print/tspl_printer.h"
#include "engine/print/zpl_printer.h"
#include "platform/base/process_end.h"
#include "platform/fonts/font_library.h"

namespace {

constexpr char16_t kUnnamedPage[] = u"未命名";
// A4 in 0.01 mm: the sheet of a record that names none.
constexpr int kA4Width = 21000;
constexpr int kA4Height = 29700;

// Copies the printer's settings block into the page format; a printer
// without one leaves the document without one.
void CopyPrinterSettings(CPageFormat& page, const CMVPrn& printer) {
  if (printer.devmode.empty()) {
    page.SetDevMode({});
    return;
  }
  if (page.DevMode().bytes() == printer.devmode.bytes()) return;
  page.SetDevMode(printer.devmode);
}

// True when the block names a printer other than this one: it holds that
// printer's settings, which mean nothing to this one. A block naming no
// printer is taken as it is.
bool NamesAnotherPrinter(const platform::DevModeBlock& block, const CMVPrn& printer) {
  const std::optional<std::u16string> device =
      block.ReadText(platform::devmode::kDeviceName, platform::devmode::kDeviceNameUnits);
  // The block keeps the name cut to its field.
  const platform::UString name = printer.GetName().substr(0, platform::devmode::kDeviceNameUnits - 1);
  return device && !device->empty() && !platform::EqualsNoCase(*device, name);
}

// Makes the document's processor for the printer its page names (null
// when the catalogue has none of that name).
void MakeProcessorFor(CMVDocument& doc, CMVPrn* printer);

// How a printer is settled: for a document just read, whose objects are
// laid out already, or for one whose objects are laid out anew.
enum class Settling { kAfterRead, kAnew };

// The document's resident fonts from its printer language, and every
// object fitted to them: sizes the printer's fonts offer, whole-dot
// modules, the face the printer prints under its own barcodes. The low
// style bits are cleared meanwhile, so that the fitting lays each object
// out as it prints, and then restored. Right after a read that laid the
// objects out for these very fonts and this resolution, the fonts are
// kept and the objects lay out again only what the fitting changes.
void FitToPrinterLanguage(CMVDocument& doc, Settling settling) {
  const bool laidOut = doc.TakeReadLayout() && settling == Settling::kAfterRead;
  if (!laidOut) doc.RefreshPrinterFonts();
  for (std::size_t index = 0; index < doc.m_layers.size(); ++index) {
    for (auto& object : doc.m_layers[index]->m_objects) {
      const int style = object->m_style;
      object->m_style &= ~0xF;
      if (laidOut) {
        object->FitLaidOutToPrinter(static_cast<int>(index));
      } else {
        object->FitToPrinter(static_cast<int>(index));
      }
      object->m_style = style;
    }
  }
}

bool IsLabelLanguage(int language) {
  return printer_language::IsWritten(language);
}

// True when the printer prints the page on sheets: its driver lists A4 and
// the page goes through the driver in that language. A label language prints each label at
// the label's own size, whatever papers the queue's driver description
// lists beside its labels (CUPS's label drivers list A4 too).
bool PrintsSheets(const CMVPrn& printer, const CPageFormat& page, int language) {
  const bool driver_path = !IsLabelLanguage(language) || (page.m_set & CPageFormat::kSetDriverPrint) != 0;
  return printer.sheet != 0 && driver_path;
}

int SafeDiv(int a, int b) {
  return b > 0 ? a / b : 1;
}

// SelectPrinterModel; after a read, its objects' layout kept where the
// printer leaves it valid.
void SettlePrinter(CMVDocument& doc, Settling settling) {
  CPrinterEnum& catalogue = GetGlobalInfo().printers;
  CPageFormat& page = doc.m_pageFormat;
  // The fitting replaces the resident fonts; after a read they stay while
  // the printer keeps them.
  if (settling == Settling::kAnew) doc.m_fonts.RemovePrinterFonts();
  CMVPrn* printer = catalogue.FindPrinter(page.m_printer);
  const bool named = printer != nullptr;
  if (printer == nullptr) {
    // A port printer is no replacement: the port it would print to is the
    // template's own, and this template names another printer.
    printer = catalogue.GetDefaultPrinter();
    if (printer != nullptr && printer->language != page.m_lang) {
      for (CMVPrn& candidate : catalogue.printers) {
        if (candidate.language == page.m_lang && candidate.port_mode == 0) {
          printer = &candidate;
          break;
        }
      }
    }
    if (printer != nullptr && printer->language != page.m_lang) {
      for (CMVPrn& candidate : catalogue.printers) {
        if (candidate.port_mode != 0) continue;
        catalogue.EnsurePapers(candidate);
        if (PrintsSheets(candidate, page, candidate.language) == (page.m_type == 1)) {
          printer = &candidate;
          break;
        }
      }
    }
    if (printer != nullptr) {
      page.m_printer = printer->GetName();
      CopyPrinterSettings(page, *printer);
      page.m_lang = printer->language;
    }
  }
  // With no printer at all the document keeps what it has; printing then
  // fails because no printer takes the job.
  if (printer != nullptr) {
    if (!page.HasDevMode() || NamesAnotherPrinter(page.DevMode(), *printer))
      CopyPrinterSettings(page, *printer);
    if (doc.m_tag == u"mvd") {
      catalogue.EnsurePapers(*printer);
      page.m_type = PrintsSheets(*printer, page, page.m_lang) ? 1 : 0;
    }
    page.m_dpix = printer->xres;
    page.m_dpiy = printer->yres;
    catalogue.EnsurePapers(*printer);
  }
  // The printer the page named is the one just settled; one chosen in its
  // place is looked up by the name the page now holds. Without one the
  // page's name is the one just found missing.
  MakeProcessorFor(doc, named || printer == nullptr ? printer : catalogue.FindPrinter(page.m_printer));
  FitToPrinterLanguage(doc, settling);
}

}  // namespace

int SetPrinterName(CMVDocument& doc, const platform::UString& name) {
  CPrinterEnum& catalogue = GetGlobalInfo().printers;
  CMVPrn* printer = catalogue.FindPrinter(name);
  if (printer == nullptr) {
    // The spooler is asked about that one queue, and the caller told why
    // the catalogue has none of that name (KVZGetPrintErrorCPPW): no
    // scheduler runs there, it does not answer, it has no such queue, or
    // it describes the queue only to a login.
    const platform::SpoolerStatus why = CPrinterEnum::WhyNoPrinter(name);
    const bool not_answering = why.error == platform::SpoolerError::kNotAnswering;
    if (!doc.m_processor) CreatePrinterDriver(doc);
    if (CPrnProcessor* processor = DocumentProcessor(doc)) {
      processor->ForgetPrintError();
      processor->FailOutput(why.message, not_answering);
    }
    return not_answering ? kvz_result::kSpoolerNotAnswering : kvz_result::kNoPrinter;
  }
  CPageFormat& page = doc.m_pageFormat;
  page.m_printer = name;
  page.m_lang = printer->language;
  page.m_dpix = printer->xres;
  page.m_dpiy = printer->yres;
  CLabelFormat* label = doc.m_currentLayer != nullptr ? &doc.m_currentLayer->m_labelFormat : nullptr;
  if (page.m_type == 0) {
    catalogue.EnsurePapers(*printer);
    if (PrintsSheets(*printer, page, page.m_lang)) {
      // The queue's own sheet (the record keeps tenths of a millimetre).
      const CMVPaper& sheet = printer->sheet_paper;
      const bool named = sheet.width > 0 && sheet.height > 0;
      page.m_width = named ? sheet.width * 10 : kA4Width;
      page.m_height = named ? sheet.height * 10 : kA4Height;
      page.m_size = named ? sheet.paper_id : platform::devmode::kPaperA4;
      if (label != nullptr) {
        label->m_cols = std::max(1, SafeDiv(page.m_width, label->m_width + label->m_colgap));
        label->m_rows = std::max(1, SafeDiv(page.m_height, label->m_height + label->m_rowgap));
      }
      page.m_type = 1;
      page.m_code = u"0";
      page.m_name = kUnnamedPage;
      page.m_syslabel = false;
      if (label != nullptr) label->FitToPaper();
      SelectPrinterModel(doc);
      return kvz_result::kOk;
    }
  } else if (page.m_type == 1) {
    catalogue.EnsurePapers(*printer);
    if (!PrintsSheets(*printer, page, page.m_lang)) {
      page.m_size = 256;
      if (label != nullptr) {
        label->m_cols = 1;
        label->m_rows = 1;
        label->m_left = 100;
        label->m_top = 0;
        label->GetSheetSize(page.m_width, page.m_height);
      }
      page.m_type = 0;
      page.m_code = u"0";
      page.m_name = kUnnamedPage;
      page.m_syslabel = false;
    }
  }
  SelectPrinterModel(doc);
  return kvz_result::kOk;
}

void SelectPrinterModel(CMVDocument& doc) {
  SettlePrinter(doc, Settling::kAnew);
}

void SettleReadPrinter(CMVDocument& doc) {
  SettlePrinter(doc, Settling::kAfterRead);
}

int SetPrinterLanguage(CMVDocument& doc, int language) {
  if (!IsLabelLanguage(language)) return kvz_result::kFailed;
  CPageFormat& page = doc.m_pageFormat;
  page.m_lang = language;
  page.m_set &= ~CPageFormat::kSetDriverPrint;
  CreatePrinterDriver(doc);
  FitToPrinterLanguage(doc, Settling::kAnew);
  return kvz_result::kOk;
}

void CreatePrinterDriver(CMVDocument& doc) {
  MakeProcessorFor(doc, GetGlobalInfo().printers.FindPrinter(doc.m_pageFormat.m_printer));
}

namespace {

void MakeProcessorFor(CMVDocument& doc, CMVPrn* printer) {
  doc.m_processor.reset();
  const CPageFormat& page = doc.m_pageFormat;
  int code = page.m_lang;
  if (code == 0 || (page.m_set & CPageFormat::kSetDriverPrint) != 0) {
    code = printer != nullptr ? printer->port_model : 0;
    if (code == 255) code = 0;
  }
  const PrnDriverEntry* driver = printer != nullptr ? printer->driver_entry : nullptr;
  switch (code) {
    case 1:
    case 23:
      doc.m_processor = std::make_unique<CZPLPrinter>(&doc, driver);
      break;
    // The label languages beside ZPL II, by the printer catalogue's codes.
    case printer_language::kTspl:
    case printer_language::kXprinter:
    case printer_language::kVudivod:
      doc.m_processor = std::make_unique<CTSPLPrinter>(&doc, driver);
      break;
    case printer_language::kGpr:
      doc.m_processor = std::make_unique<CGPRPrinter>(&doc, driver);
      break;
    case printer_language::kTpcl:
      doc.m_processor = std::make_unique<CTECPrinter>(&doc, driver);
      break;
    case printer_language::kEpl:
    case printer_language::kZmin:
      doc.m_processor = std::make_unique<CEPLPrinter>(&doc, driver);
      break;
    case printer_language::kPplb:
      doc.m_processor = std::make_unique<CPPLPrinter>(&doc, driver);
      break;
    default:
      // No language, or one no generator serves: the pages go through the
      // printer's driver.
      doc.m_processor = std::make_unique<CGDIPrinter>(&doc, driver);
      break;
  }
}

}  // namespace

int JobLanguage(const CPageFormat& page) {
  return (page.m_set & CPageFormat::kSetDriverPrint) != 0 ? 0 : page.m_lang;
}

int PrintDocument(CMVDocument& doc, const char16_t* target) {
  // The failure of an earlier print is not this one's.
  if (CPrnProcessor* processor = DocumentProcessor(doc)) processor->ForgetPrintError();
  doc.m_printRecordError.clear();
  // The end of the process waits for this print to stop; once it has
  // begun, nothing more is printed.
  const platform::PrintInFlight in_flight;
  if (!in_flight.admitted()) return kvz_result::kPrint;
  CPageFormat& page = doc.m_pageFormat;
  if (page.m_total <= 0) return kvz_result::kPrint;
  // The faces the labels draw in are matched as they are laid out: the
  // font store writes what it learnt once, when the print is done.
  platform::FontLibrary::SnapshotBatch fontAnswers;
  // The print reads the data connection as it is now: a data file changed,
  // emptied or removed since the document opened is read again.
  doc.RefreshBoundData();
  // The data connection did not load (a file refused, missing or damaged):
  // its labels would go out without their data and be counted as printed.
  // Nothing is printed; the reason stays with the data connection.
  if (doc.m_recordCount == kBoundDataFailed) return kvz_result::kPrint;
  // A record chosen that the data no longer has, or a start past the last
  // record, prints nothing: never another record in its place.
  doc.m_printRecordError = doc.WhyCurrentRecordCannotPrint();
  if (!doc.m_printRecordError.empty()) return kvz_result::kPrint;
  const platform::UString t = target != nullptr ? platform::UString(target) : platform::UString();
  const bool to_file = platform::EqualsNoCase(t, u"file");
  // A queue whose language option names no language gets nothing: PDF or a
  // guessed language would reach a printer that may not read it.
  if (t.empty()) {
    const CMVPrn* printer = GetGlobalInfo().printers.FindPrinter(page.m_printer);
    if (printer != nullptr && !printer->language_refusal.empty()) {
      if (!doc.m_processor) CreatePrinterDriver(doc);
      if (CPrnProcessor* processor = DocumentProcessor(doc)) processor->RefuseJob(printer->language_refusal);
      return kvz_result::kPrint;
    }
  }
  if (JobLanguage(page) == 0) {
    // A driver job goes to the document's printer, or to the output file
    // when that is asked for; its failures are reported: nothing printed
    // is never reported as printed.
    return PrintThroughDriver(doc, to_file ? DriverTarget::kOutputFile : DriverTarget::kPrinter);
  }
  if (!doc.m_processor) CreatePrinterDriver(doc);
  CPrnProcessor* processor = DocumentProcessor(doc);
  if (processor == nullptr) return kvz_result::kPrint;
  if (!processor->BeginPrint(true)) return kvz_result::kPrint;
  platform::UString name;
  int mode = 0;
  if (to_file) {
    // The output file, which needs no printer.
    mode = 9100;
  } else if (t.empty()) {
    name = page.m_printer;
  } else {
    name = t;
    mode = 9100;
  }
  const bool ran = processor->RunJob(name, mode);
  processor->EndPrint();
  if (ran) return kvz_result::kOk;
  return processor->spooler_not_answering() ? kvz_result::kSpoolerNotAnswering : kvz_result::kPrint;
}

CPrnProcessor* DocumentProcessor(const CMVDocument& doc) {
  // Only CreatePrinterDriver gives a document its processor, and every one
  // it makes is a CPrnProcessor.
  return static_cast<CPrnProcessor*>(doc.m_processor.get());
}
