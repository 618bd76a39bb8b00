// A 10,000-label ZPL job (serial number, a printer-drawn Code 128 of the
// serial, two text fields in the printer's resident fonts: the example
// program's sample with its texts and barcode line set in Zebra fonts, as
// bench/templates/print_job.mvdx) printed into a memory sink, beside zint
// encoding the same 10,000 Code 128 symbols in the same run. Counters:
// labels per second of the job, symbols per second of zint, and the ratio
// job time / zint time (the goal is below 3).
//
// Two forms of the same template: as it stands (its serial grows from
// 1000 past 9999, so the printer cannot count it within the start value's
// digits and every label is written with its own values), and with the
// serial counting printed labels ("serealreptype" 1), which the engine
// always computes label by label. A third form prints the example
// program's own sample, whose texts are in outline faces: the serial's text
// is drawn by the engine and downloaded as a graphic on every label.
#include <benchmark/benchmark.h>
#include <zint.h>

#include <chrono>
#include <sstream>
#include <string>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/prn_processor.h"

namespace {

constexpr int kLabels = 10000;

void ZintSerials() {
  for (int i = 0; i < kLabels; ++i) {
    const std::string text = std::to_string(1000 + i);
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_CODE128;
    s->scale = 1.0f;
    s->height = 50.0f;
    ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size()), 0);
    benchmark::DoNotOptimize(s->bitmap);
    ZBarcode_Delete(s);
  }
}

// Prints the document's 10,000 labels into a memory sink beside zint
// encoding the same symbols, every iteration, and reports both rates and
// their ratio.
void MeasureBesideZint(benchmark::State& state, CMVDocument& doc) {
  using Clock = std::chrono::steady_clock;
  Clock::duration job{}, peer{};
  size_t bytes = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    doc.m_pageFormat.m_total = kLabels;
    CreatePrinterDriver(doc);
    std::ostringstream out;
    if (doc.m_processor && DocumentProcessor(doc)->BeginPrint(true)) {
      DocumentProcessor(doc)->RunJobToStream(out);
      DocumentProcessor(doc)->EndPrint();
    }
    bytes = out.str().size();
    auto t1 = Clock::now();
    ZintSerials();
    auto t2 = Clock::now();
    job += t1 - t0;
    peer += t2 - t1;
  }
  const double job_s = std::chrono::duration<double>(job).count() / static_cast<double>(state.iterations());
  const double peer_s = std::chrono::duration<double>(peer).count() / static_cast<double>(state.iterations());
  state.counters["labels_per_s"] = job_s > 0 ? kLabels / job_s : 0;
  state.counters["zint_per_s"] = peer_s > 0 ? kLabels / peer_s : 0;
  state.counters["ratio"] = peer_s > 0 ? job_s / peer_s : 0;
  state.counters["job_bytes"] = static_cast<double>(bytes);
  state.counters["print_mode"] = doc.m_processor ? DocumentProcessor(doc)->print_mode : -1;
}

void BM_PrintJob(benchmark::State& state) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  const char* path = state.range(0) == 2 ? KVZ_SAMPLE_TEMPLATE : KVZ_PRINT_JOB_TEMPLATE;
  if (!doc.Open(platform::FromUtf8(path))) {
    state.SkipWithError("the job template cannot be opened");
    return;
  }
  if (state.range(0) == 1) {
    for (auto& variable : doc.m_variables)
      if (variable->m_kind == CVariable::kSerial) variable->m_serealreptype = 1;
  }
  MeasureBesideZint(state, doc);
}

// The job template as it stands printed in another label language (the
// argument: its language code). Its texts are in Zebra fonts, which the
// other languages do not have: they are drawn by the engine and sent as
// graphics.
void BM_PrintJobInLanguage(benchmark::State& state) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  if (!doc.Open(platform::FromUtf8(KVZ_PRINT_JOB_TEMPLATE)) ||
      SetPrinterLanguage(doc, static_cast<int>(state.range(0))) != KVZ_OK) {
    state.SkipWithError("the job template cannot be opened in the language");
    return;
  }
  MeasureBesideZint(state, doc);
}

}  // namespace

BENCHMARK(BM_PrintJob)
    ->Name("PrintJob/10000labels/template")
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintJob)
    ->Name("PrintJob/10000labels/printed_label_serial")
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintJob)
    ->Name("PrintJob/10000labels/outline_text_graphics")
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// TSPL, GPR, TPCL, EPL2, PPLB.
BENCHMARK(BM_PrintJobInLanguage)
    ->Name("PrintJob/10000labels/language")
    ->Arg(3)
    ->Arg(20)
    ->Arg(10)
    ->Arg(11)
    ->Arg(15)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
