// libFuzzer target for the script parser: any bytes, read as UTF-8, must
// either parse or give a syntax error with a line number; never crash, hang
// or overflow. What parses is also run on a small step budget, so the
// interpreter meets the odd trees the parser accepts. Build and run with
// tests/fuzz/build_script_parser_fuzz.sh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/script/parser.h"
#include "platform/script/script_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  platform::UString source = platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  platform::script::ScriptError error;
  std::unique_ptr<platform::script::Program> program = platform::script::ParseProgram(source, &error);
  if (!program) {
    // A failed parse always says where.
    if (!error.syntax || error.line < 1 || error.number == 0 || error.description.empty()) std::abort();
    return 0;
  }
  platform::script::ScriptEngine engine;
  platform::script::ScriptLimits limits;
  limits.max_steps = 100;
  limits.max_milliseconds = 0;  // steps only, so a run is repeatable
  engine.SetLimits(limits);
  if (!engine.AddCode(source, &error) && (error.syntax || error.number == 0)) std::abort();
  for (const auto& procedure : program->procedures) {
    platform::script::Variant result;
    engine.Call(procedure->display, std::nullopt, &result, &error);
    engine.Call(procedure->display, 7, &result, &error);
  }
  return 0;
}
