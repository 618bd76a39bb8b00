// Speed of the script interpreter on the work a print gives it: a loop in
// script code, and per label the host setting the globals and calling the
// event functions and a variable's OnGetData.
#include <benchmark/benchmark.h>

#include "platform/script/script_engine.h"

namespace {

using platform::script::ScriptEngine;
using platform::script::ScriptError;
using platform::script::Variant;

void BM_ScriptLoop(benchmark::State& state) {
  ScriptEngine engine;
  ScriptError error;
  engine.AddCode(
      u"Function Work(n)\n  Dim i, s, t\n  For i = 1 To n\n    s = s + i * 2\n    t = Mid(\"abcdef\", (i Mod "
      u"6) + 1, 1)\n"
      u"  Next\n  Work = s\nEnd Function",
      &error);
  Variant result;
  for (auto _ : state) {
    engine.Call(u"Work", 1000, &result, &error);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScriptLoop);

void BM_ScriptPerLabel(benchmark::State& state) {
  ScriptEngine engine;
  ScriptError error;
  engine.AddCode(
      u"Function UccMode10(Value)\n  Dim i, sum, weight\n  weight = 3\n  For i = Len(Value) To 1 Step -1\n"
      u"    sum = sum + CInt(Mid(Value, i, 1)) * weight\n    weight = 4 - weight\n  Next\n"
      u"  UccMode10 = (10 - sum Mod 10) Mod 10\nEnd Function\n"
      u"Sub OnBeginLabel()\nEnd Sub\nSub OnEndLabel()\nEnd Sub\n"
      u"Function OnGetData()\n  OnGetData = \"690\" & Right(\"000000000\" & V_LABELNO, 9) & "
      u"UccMode10(\"690\" & Right(\"000000000\" & V_LABELNO, 9))\nEnd Function",
      &error);
  Variant result;
  int label = 0;
  for (auto _ : state) {
    engine.SetGlobal(u"V_LABELNO", Variant::String(platform::Format(u"%d", ++label)));
    engine.Call(u"OnBeginLabel", std::nullopt, &result, &error);
    engine.Call(u"OnGetData", std::nullopt, &result, &error);
    engine.Call(u"OnEndLabel", std::nullopt, &result, &error);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ScriptPerLabel);

}  // namespace
