// Fuzz target for the .xls reader: any bytes become a workbook file that is
// opened and whose every sheet is read. Nothing may crash, leak, hang or
// read out of bounds, in the target or in the reader's child process (a
// child that crashes or reports a sanitizer fault aborts the target). The file lives in a private temporary
// folder that is removed at exit.
//
// Build and run with clang (not part of the normal build or CI):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVZ_FUZZ=ON -DKVZ_SANITIZE=ON \
//     -DKVZ_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target xls_reader_fuzz
//   tests/fuzz/make_workbook_seeds.sh /tmp/workbook-seeds
//   build-fuzz/tests/xls_reader_fuzz -max_total_time=600 -rss_limit_mb=4096 /tmp/workbook-seeds/xls
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/records/xls_workbook.h"
#include "tests/fuzz/fuzz_private_folder.h"
#include "tests/fuzz/workbook_module.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kvzfuzz::RequireWorkbookModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kvzfuzz::PrivateFolder folder("kvz-xls-fuzz");
  static const std::string path = [] {
    if (folder.path().empty()) std::abort();  // nowhere to put the workbook
    return folder.path() + "/book.xls";
  }();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  XlsWorkbook workbook;
  platform::UString error;
  // The library runs in a child: a crash or a sanitizer report there only
  // fails the read, so the target makes it a failure of its own.
  const auto check_child = [&workbook] {
    if (workbook.ChildEndedAbnormally()) std::abort();
  };
  const bool opened = workbook.Open(path, error);
  check_child();
  if (!opened) return 0;
  for (std::size_t i = 0; i < workbook.SheetNames().size(); ++i) {
    SheetRowsBuilder rows;
    (void)workbook.ReadSheet(i, rows, nullptr, error);
    check_child();
  }
  return 0;
}
