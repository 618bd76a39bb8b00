// Per-label cost of variable values in a print run: a serial counter, a
// formatted date beside the C library's strftime, the output formatting,
// and a script variable's OnGetData in the print engine.
#include <benchmark/benchmark.h>

#include <ctime>

#include "engine/core/engine_resources.h"
#include "engine/data/date_time_format.h"
#include "engine/data/label_no.h"
#include "engine/data/script_engine.h"
#include "engine/data/variable.h"
#include "engine/data/variable_services.h"
#include "engine/document/document.h"

namespace {

void BM_SerialValue(benchmark::State& state) {
  CVariable v;
  v.m_kind = CVariable::kSerial;
  v.m_data = u"LOT-000000";
  int i = 0;
  for (auto _ : state) {
    CLabelNo label(i, i, 0);
    benchmark::DoNotOptimize(v.GetSerialValue(&label));
    ++i;
  }
}
BENCHMARK(BM_SerialValue);

std::tm SomeDay() {
  std::time_t t = 1796000000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

void BM_FormatDateTime(benchmark::State& state) {
  const std::tm tm = SomeDay();
  for (auto _ : state) benchmark::DoNotOptimize(FormatDateTime(u"%A, %d %B, %Y %#I:%M:%S %p", tm));
}
BENCHMARK(BM_FormatDateTime);

// The C library's own formatter on the same fields, for scale.
void BM_Strftime(benchmark::State& state) {
  const std::tm tm = SomeDay();
  char buffer[128];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strftime(buffer, sizeof buffer, "%A, %d %B, %Y %-I:%M:%S %p", &tm));
  }
}
BENCHMARK(BM_Strftime);

void BM_FormatValue(benchmark::State& state) {
  CVariable v;
  v.m_trimLeft = v.m_trimRight = true;
  v.m_keepSet = true;
  v.m_keeptype = 2;
  v.m_keepchars = 2;
  v.m_minLengthSet = true;
  v.m_minlength = 10;
  for (auto _ : state) benchmark::DoNotOptimize(v.FormatValue(u"  1234.5678 "));
}
BENCHMARK(BM_FormatValue);

class PrintEngineServices : public CVariableServices {
 public:
  CScriptEngine* PrintScriptEngine(const CVariableContext&) const override { return engine; }
  CScriptEngine* engine = nullptr;
};

// One label's script value: the variable's script is added to the print
// engine and its OnGetData called, as the print loop does per label.
void BM_ScriptVariablePerLabel(benchmark::State& state) {
  CMVDocument doc;
  CScriptEngine engine;
  engine.StartEngine();
  engine.AddScript(LoadScriptResource(kScriptHelperLibrary));
  PrintEngineServices services;
  services.engine = &engine;
  SetVariableServices(&services);
  CVariable v;
  v.SetDocument(&doc);
  v.m_kind = CVariable::kScript;
  v.m_scriptpriv =
      u"Function OnGetData()\r\n  OnGetData = \"69012345678\" & UccMode10(\"69012345678\")\r\nEnd Function";
  for (auto _ : state) benchmark::DoNotOptimize(v.GetPrintValue(nullptr, nullptr));
  SetVariableServices(nullptr);
}
BENCHMARK(BM_ScriptVariablePerLabel);

}  // namespace
