// Fuzz target for the delimited text record source: any bytes become a data
// file (the first byte chooses the field mode, separator, header line and
// start line) that is imported and exported again. Nothing may crash, leak,
// hang or read out of bounds. The files live in a private temporary folder
// that is removed at exit.
//
// Build and run with clang (scripts/test runs it for 200 inputs in its fuzz
// smoke stage, see README.md here):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVZ_FUZZ=ON -DKVZ_SANITIZE=ON \
//     -DKVZ_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target text_records_fuzz
//   mkdir -p /tmp/text-records-corpus  # new inputs go into the first folder
//   build-fuzz/tests/text_records_fuzz -max_total_time=600 /tmp/text-records-corpus tests/fixtures/data
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/records/text_record_source.h"
#include "tests/fuzz/fuzz_private_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kvzfuzz::PrivateFolder folder("kvz-text-records-fuzz");
  static const std::string in = [] {
    if (folder.path().empty()) std::abort();  // nowhere to put the files
    return folder.path() + "/in.txt";
  }();
  static const std::string out = folder.path() + "/out.txt";
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  {
    std::ofstream file(in, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const int separators[] = {'\t', ',', '#', ':', ';', '|', '"', 0x81};
  CMVTextDatabase source;
  source.m_fieldMode = choice & 3;
  source.m_separator = separators[(choice >> 2) & 7];
  source.m_firstLineNames = (choice & 0x20) != 0;
  source.m_startLine = (choice >> 6) & 3;
  if (source.ImportFile(platform::FromUtf8(in), nullptr, nullptr, -1, 0))
    (void)source.Export(platform::FromUtf8(out), nullptr, nullptr, nullptr, 0);
  return 0;
}
