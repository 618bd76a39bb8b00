// Fuzz target for the print path: any bytes that open as a template are
// printed as a short job into memory, through classification, the label
// loop, printer-font text placement, graphics and the generator of a
// printer language the input's last byte picks (the template's own, ZPL II,
// TSPL, GPR, TPCL, EPL2 or PPLB). Nothing may crash, leak, hang or read out
// of bounds, whatever the template says.
//
// Build and run with clang (scripts/test runs it for 200 inputs in its fuzz
// smoke stage, see README.md here):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVZ_FUZZ=ON -DKVZ_SANITIZE=ON \
//     -DKVZ_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target print_job_fuzz
//   build-fuzz/tests/print_job_fuzz -max_total_time=60 -rss_limit_mb=4096 tests/fixtures/templates
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "engine/core/xml_load.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "tests/fuzz/fuzz_print.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = [] {
    GetGlobalInfo().Init();
    return true;
  }();
  (void)initialised;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  pugi::xml_document tree;
  if (!XmlLoadBytes(tree, bytes)) return 0;
  CMVDocument doc;
  if (!doc.ParseXml(tree)) return 0;
  // 0 keeps the template's own language.
  constexpr int kLanguages[] = {0, 1, 3, 20, 10, 11, 15};
  PrintFewLabels(doc, size == 0 ? 0 : kLanguages[data[size - 1] % std::size(kLanguages)]);
  return 0;
}
