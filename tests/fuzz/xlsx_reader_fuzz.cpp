// Fuzz target for the .xlsx reader: any bytes are opened as a workbook in
// memory and every sheet is read. Nothing may crash, leak, hang or read out
// of bounds, and memory stays bounded (a part stops at its inflated limit).
//
// Build and run with clang (scripts/test runs it for 200 inputs in its fuzz
// smoke stage, see README.md here):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVZ_FUZZ=ON -DKVZ_SANITIZE=ON \
//     -DKVZ_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target xlsx_reader_fuzz
//   mkdir -p /tmp/xlsx-corpus  # new inputs go into the first folder
//   build-fuzz/tests/xlsx_reader_fuzz -max_total_time=600 -rss_limit_mb=4096 /tmp/xlsx-corpus \
//     tests/fuzz/workbook_seeds/xlsx
// The seeds in tests/fuzz/workbook_seeds were made once with
// make_workbook_seeds.sh, which needs LibreOffice.
#include <cstddef>
#include <cstdint>

#include "engine/records/xlsx_workbook.h"
#include "tests/fuzz/workbook_module.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kvzfuzz::RequireWorkbookModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  XlsxWorkbook workbook;
  platform::UString error;
  if (!workbook.OpenBytes(data, size, error)) return 0;
  for (std::size_t i = 0; i < workbook.SheetNames().size(); ++i) {
    SheetRowsBuilder rows;
    (void)workbook.ReadSheet(i, rows, nullptr, error);
  }
  return 0;
}
