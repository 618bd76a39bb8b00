// Printer selection and the print entry of a document.
#include <algorithm>
#include <memory>

#include "engine/document/document.h"
#include "engine/document/global_info.h"
#include "engine/print/zpl_printer.h"

namespace {

constexpr char16_t kUnnamedPage[] = u"未命名";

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

int SafeDiv(int a, int b) {
  return b > 0 ? a / b : 1;
}

}  // namespace

int CMVDocument::SetPrinterName(const platform::UString& name) {
  CPrinterEnum& catalogue = GetGlobalInfo().printers;
  CMVPrn* printer = catalogue.FindPrinter(name);
  if (printer == nullptr) return CPrinterEnum::SpoolerNotAnswering(name) ? kResultSpoolerNotAnswering : 11;
  CPageFormat& page = m_pageFormat;
  page.m_printer = name;
  page.m_lang = printer->language;
  page.m_dpix = printer->xres;
  page.m_dpiy = printer->yres;
  CLabelFormat* label = m_currentLayer != nullptr ? &m_currentLayer->m_labelFormat : nullptr;
  if (page.m_type == 0) {
    catalogue.EnsurePapers(*printer);
    if (printer->sheet != 0) {
      page.m_height = 29700;
      page.m_size = 9;
      page.m_width = 21000;
      if (label != nullptr) {
        label->m_cols = std::max(1, SafeDiv(21000, label->m_width + label->m_colgap));
        label->m_rows = std::max(1, SafeDiv(29700, label->m_height + label->m_rowgap));
      }
      page.m_type = 1;
      page.m_code = u"0";
      page.m_name = kUnnamedPage;
      page.m_syslabel = false;
      if (label != nullptr) label->FitToPaper();
      SelectPrinterModel();
      return 0;
    }
  } else if (page.m_type == 1) {
    catalogue.EnsurePapers(*printer);
    if (printer->sheet == 0) {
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
  SelectPrinterModel();
  return 0;
}

void CMVDocument::SelectPrinterModel() {
  CPrinterEnum& catalogue = GetGlobalInfo().printers;
  CPageFormat& page = m_pageFormat;
  m_fonts.RemovePrinterFonts();
  CMVPrn* printer = catalogue.FindPrinter(page.m_printer);
  if (printer == nullptr) {
    printer = catalogue.GetDefaultPrinter();
    if (printer != nullptr && printer->language != page.m_lang) {
      for (CMVPrn& candidate : catalogue.printers) {
        if (candidate.language == page.m_lang) {
          printer = &candidate;
          break;
        }
      }
    }
    if (printer != nullptr && printer->language != page.m_lang) {
      for (CMVPrn& candidate : catalogue.printers) {
        catalogue.EnsurePapers(candidate);
        if ((candidate.sheet != 0) == (page.m_type == 1)) {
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
    if (!page.HasDevMode()) CopyPrinterSettings(page, *printer);
    if (m_tag == u"mvd") {
      catalogue.EnsurePapers(*printer);
      page.m_type = printer->sheet != 0 ? 1 : 0;
    }
    page.m_dpix = printer->xres;
    page.m_dpiy = printer->yres;
    catalogue.EnsurePapers(*printer);
  }
  CreatePrinterDriver();
  RefreshPrinterFonts();
  // Every object fits itself to the new printer: sizes the printer's fonts
  // offer, whole-dot modules, the face the printer prints under its own
  // barcodes. The low style bits are cleared meanwhile, so that the fitting
  // lays each object out as it prints, and then restored.
  for (std::size_t index = 0; index < m_layers.size(); ++index) {
    for (auto& object : m_layers[index]->m_objects) {
      const int style = object->m_style;
      object->m_style &= ~0xF;
      object->FitToPrinter(static_cast<int>(index));
      object->m_style = style;
    }
  }
}

void CMVDocument::RefreshPrinterFonts() {
  m_fonts.RemovePrinterFonts();
  const CPageFormat& page = m_pageFormat;
  if (page.m_lang == 0) return;
  CMVPrn* printer = GetGlobalInfo().printers.FindPrinter(page.m_printer);
  const platform::UString family = printer != nullptr ? printer->family : platform::UString();
  const std::uint8_t driver = (page.m_set & CPageFormat::kSetDriverPrint) != 0 ? 1 : 0;
  m_fonts.AddPrinterFonts(page.m_lang, page.m_dpix, family.c_str(), driver);
}

int CMVDocument::CreatePrinterDriver() {
  m_processor.reset();
  const CPageFormat& page = m_pageFormat;
  CMVPrn* printer = GetGlobalInfo().printers.FindPrinter(page.m_printer);
  int code = page.m_lang;
  if (code == 0 || (page.m_set & CPageFormat::kSetDriverPrint) != 0) {
    code = printer != nullptr ? printer->port_model : 0;
    if (code == 255) code = 0;
  }
  const PrnDriverEntry* driver = printer != nullptr ? printer->driver_entry : nullptr;
  switch (code) {
    case 1:
    case 23:
      m_processor = std::make_unique<CZPLPrinter>(this, driver);
      break;
    default:
      // The other languages and the driver path have no processor here yet.
      break;
  }
  return 1;
}

int CMVDocument::Print(const char16_t* target) {
  CPageFormat& page = m_pageFormat;
  if (page.m_total <= 0) return 6;
  if (page.m_lang == 0 || (page.m_set & CPageFormat::kSetDriverPrint) != 0) {
    // Printing through the printer driver is not available; nothing printed
    // is never reported as printed.
    return 6;
  }
  if (!m_processor) CreatePrinterDriver();
  if (!m_processor) return 6;
  if (!m_processor->BeginPrint(true)) return 6;
  platform::UString name;
  int mode = 0;
  const platform::UString t = target != nullptr ? platform::UString(target) : platform::UString();
  if (platform::EqualsNoCase(t, u"file")) {
    // The output file, which needs no printer.
    mode = 9100;
  } else if (t.empty()) {
    name = page.m_printer;
  } else {
    name = t;
    mode = 9100;
  }
  const bool ran = m_processor->RunJob(name, mode);
  m_processor->EndPrint();
  if (ran) return 0;
  return m_processor->spooler_not_answering() ? kResultSpoolerNotAnswering : 6;
}

CScriptEngine* CMVDocument::PrintScriptEngine() const {
  return m_processor ? m_processor->running_script() : nullptr;
}
