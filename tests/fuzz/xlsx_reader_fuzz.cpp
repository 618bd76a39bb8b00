// Fuzz target for the .xlsx reader: any bytes are opened as a workbook in
// memory and every sheet is read. Nothing may crash, leak, hang or read out
// of bounds, and memory stays bounded (a part stops at its inflated limit).
//
// Build and run with clang (not part of the normal build or CI):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVZ_FUZZ=ON -DKVZ_SANITIZE=ON \
//     -DKVZ_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target xlsx_reader_fuzz
//   tests/fuzz/make_workbook_seeds.sh /tmp/workbook-seeds
//   build-fuzz/tests/xlsx_reader_fuzz -max_total_time=600 -rss_limit_mb=4096 /tmp/workbook-seeds/xlsx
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
