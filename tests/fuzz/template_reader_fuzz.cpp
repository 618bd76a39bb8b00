// Fuzz target for the template reader: any bytes are opened as template XML,
// and whatever opens is written back out and read again. Nothing may crash,
// leak or read out of bounds.
//
// Build and run with clang (scripts/test runs it for 200 inputs in its fuzz
// smoke stage, see README.md here):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVZ_FUZZ=ON -DKVZ_SANITIZE=ON \
//     -DKVZ_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target template_reader_fuzz
//   build-fuzz/tests/template_reader_fuzz -max_total_time=60 tests/fixtures/templates
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/xml_load.h"
#include "engine/document/document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  pugi::xml_document tree;
  if (!XmlLoadBytes(tree, bytes)) return 0;
  CMVDocument doc;
  if (!doc.ParseXml(tree)) return 0;
  platform::UString xml;
  doc.GetXml(xml);
  CMVDocument again;
  again.LoadFromXmlText(xml);
  return 0;
}
