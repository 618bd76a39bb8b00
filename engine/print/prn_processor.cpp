#include "engine/print/prn_processor.h"

#include <memory>
#include <sstream>

#include "engine/barcode/symbology.h"
#include "engine/data/print_value_pass.h"
#include "engine/data/script_engine.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/objects/label_layer.h"
#include "engine/print/output_port.h"
#include "engine/printers/kept_job_options.h"
#include "platform/base/muldiv.h"
#include "platform/text/codepage.h"

CPrnProcessor::CPrnProcessor(CMVDocument* document, const PrnDriverEntry* driver)
    : driver_entry(driver), document_(document) {
  LoadFormat();
}

CPrnProcessor::~CPrnProcessor() = default;

void CPrnProcessor::LoadFormat() {
  if (document_ == nullptr) return;
  const CPageFormat& page = document_->m_pageFormat;
  format.dpix = page.m_dpix;
  format.dpiy = page.m_dpiy;
  format.page_left = page.m_leftoffect;
  format.page_top = page.m_topoffect;
  format.copies = page.m_copy;
  format.total = page.m_total;
  format.form_prefix = page.m_lang != 0 && (page.m_set & CPageFormat::kSetStoredForm) != 0 &&
                       (page.m_set & CPageFormat::kSetDriverPrint) == 0;
  // Page flag: the stored program runs at the printer's power-up.
  constexpr std::uint32_t kSetPowerUpProgram = 0x20;
  format.power_up_program = (page.m_set & kSetPowerUpProgram) != 0;
  language = page.m_lang;
  devmode = page.DevMode();
  // A block of a print queue's options is no driver's layout, whatever row
  // of the known-driver table the queue's name matched: the languages read
  // it as the queue's options.
  if (HoldsKeptJobOptions(devmode)) driver_entry = nullptr;
  if (document_->m_currentLayer != nullptr) {
    const CLabelFormat& label = document_->m_currentLayer->m_labelFormat;
    format.label_width = label.m_width;
    format.label_height = label.m_height;
    format.columns = label.Cols();
    format.column_gap = label.m_colgap;
    format.row_gap = label.m_rowgap;
    format.left_margin = label.m_left;
    format.vertical_order = label.m_vertical == 1;
  }
}

int CPrnProcessor::QueryCapability(int type, int kind) {
  // Graphic and language names of up to eight characters.
  constexpr int kNameLength = 8;
  switch (type) {
    case kCapPrinterDrawsSymbology: {
      const SymbologyInfo* symbology = FindSymbology(kind);
      return symbology != nullptr && !symbology->printer_command ? 0 : 1;
    }
    case kCapGraphicsPersist:
      return 1;
    case kCapFittingModuleLimit:
      // Dots per millimetre times 10.
      return platform::MulDiv(100, format.dpix, 1000);
    case kCapGraphicNameLength:
    case kCapLanguageNameLength:
      return kNameLength;
    default:
      return 0;
  }
}

void CPrnProcessor::BeginJob(bool) {
  job = JobSettings{};
}

void CPrnProcessor::WriteSetup(CPrinter&) {}
void CPrnProcessor::FinishJob(CPrinter&) {}
void CPrnProcessor::IssueLabel(CPrinter&, int, int, int, int, int) {}
void CPrnProcessor::DownloadGraphic(CPrinter&, const std::string&, const platform::MonoBitmap&) {}
void CPrnProcessor::OffsetToColumn(int&, int&, int) {}
void CPrnProcessor::HimetricToDots(int&, int&) {}
std::string CPrnProcessor::ConvertBarcodeData(const std::string&, int) {
  return {};
}
void CPrnProcessor::EmitBarcode(CPrinter&, int, int, const PrnBarcodeField&, int) {}
void CPrnProcessor::EmitTextField(CPrinter&, int, int, const PrnTextField&, const std::string&, int) {}
void CPrnProcessor::EmitLine(CPrinter&, int, int, int, int, int) {}
void CPrnProcessor::EmitBox(CPrinter&, int, int, int, int, int) {}
void CPrnProcessor::EmitGraphic(CPrinter&, int, int, const std::string&) {}
void CPrnProcessor::EmitRfid(CPrinter&, const PrnRfidField&, int) {}

void CPrnProcessor::RefuseQueueSetting(const char* language, platform::UStringView setting) {
  if (!uncarried_setting_.empty()) return;
  uncarried_setting_ = u"打印机语言 " + platform::FromUtf8(language) + u" 没有命令执行打印队列的设置：" +
                       platform::UString(setting);
}

void CPrnProcessor::WriteJob(CPrinter& sink, bool port_printer) {
  uncarried_setting_.clear();
  BeginJob(port_printer);
  if (!uncarried_setting_.empty()) {
    refused_value_ = uncarried_setting_;
    sink.Abort(platform::ToUtf8(refused_value_));
    return;
  }
  stored_field_counter = 0;
  // What was kept in an earlier job is not trusted in this one.
  ForgetKeptJobState();
  WriteSetup(sink);
  if (!sink.Flush()) return;
  // Without a script nothing outside the engine runs while the labels are
  // written: the variables' settings hold still for the whole job.
  CPrintValuePass values(script_running_ ? nullptr : document_);
  PrintLabels(sink);
  values.Close();
  if (!sink.failed()) FinishJob(sink);
  sink.Flush();
}

platform::UString CPrnProcessor::print_error() const {
  return !refused_value_.empty() ? refused_value_ : platform::FromUtf8(last_error_);
}

void CPrnProcessor::ForgetPrintError() {
  last_error_.clear();
  refused_value_.clear();
  notice_.clear();
  spooler_not_answering_ = false;
}

void CPrnProcessor::AddPrintNotice(const std::string& item) {
  if (!notice_.empty()) notice_ += "; ";
  notice_ += item;
}

void CPrnProcessor::NoteQueueState(const std::string& printer, const platform::QueueState& state) {
  if (!state.stopped) return;
  // As the client warns: the job is whole on the queue and prints once it
  // runs again, so printing the labels again would print them twice.
  AddPrintNotice("printer \"" + printer + "\" is stopped" +
                 (state.message.empty() ? "" : " (" + state.message + ")") +
                 ": the labels wait on its queue and print when it runs again; do not print them again");
}

void CPrnProcessor::FailOutput(std::string why, bool spooler_not_answering) {
  last_error_ = std::move(why);
  spooler_not_answering_ = spooler_not_answering;
}

bool CPrnProcessor::RunJob(const platform::UString& printer_name, int output_mode) {
  ForgetPrintError();
  std::unique_ptr<CPrinter> sink;
  bool port_printer = false;
  if (output_mode != 0) {
    // The output file needs no printer of the catalogue.
    sink = std::make_unique<CPrinter>();
  } else {
    CMVPrn* printer = GetGlobalInfo().printers.FindPrinter(printer_name);
    if (printer == nullptr) {
      const platform::SpoolerStatus why = CPrinterEnum::WhyNoPrinter(printer_name);
      spooler_not_answering_ = why.error == platform::SpoolerError::kNotAnswering;
      last_error_ = why.message;
      return false;
    }
    if (printer->port_mode >= 1) return RunPortJob(*printer);
    sink = std::make_unique<CPrinter>(printer->GetName().c_str(), job_name.c_str());
  }
  if (sink->Open() == 0) {
    WriteJob(*sink, port_printer);
    sink->Close();
  }
  if (sink->failed()) {
    last_error_ = sink->error();
    spooler_not_answering_ = sink->spooler_not_answering();
    return false;
  }
  if (output_mode == 0) NoteQueueState(platform::ToUtf8(printer_name), sink->queue_state());
  return true;
}

bool CPrnProcessor::RunPortJob(const CMVPrn& printer) {
  const CLabelLayer* layer = document_ != nullptr ? document_->m_currentLayer : nullptr;
  PortSettings settings;
  if (layer != nullptr) settings.Parse(layer->m_labelFormat.m_portSettings);
  if (settings.kind() == PortSettings::kOtherPrinter) {
    // The job goes to another printer's spooler queue as it is.
    CPrinter sink(layer->m_labelFormat.m_portPrinter.c_str(), job_name.c_str());
    if (sink.Open() == 0) {
      WriteJob(sink, true);
      sink.Close();
    }
    last_error_ = sink.error();
    spooler_not_answering_ = sink.spooler_not_answering();
    return !sink.failed();
  }
  // The whole job is made first, so the port is held only while it is sent.
  std::ostringstream memory;
  if (!RunJobToStream(memory, true)) return false;
  settings.values[PortSettings::kFlags] = printer.port_entry != nullptr ? printer.port_entry->flags : 0;
  COutputPort port(&settings);
  if (port.SendFile(memory.view()) != kPortOk) {
    last_error_ = port.error();
    return false;
  }
  return true;
}

bool CPrnProcessor::RunJobToStream(std::ostream& stream, bool port_printer) {
  ForgetPrintError();
  CPrinter sink(&stream);
  if (sink.Open() != 0) {
    last_error_ = sink.error();
    return false;
  }
  WriteJob(sink, port_printer);
  sink.Close();
  if (sink.failed()) last_error_ = sink.error();
  return !sink.failed();
}
