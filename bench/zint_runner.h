// The zint side of the symbol benchmarks: one reused symbol, encoded from the
// same data bytes our encoders are given, once per benchmark iteration.
#pragma once

#include <benchmark/benchmark.h>
#include <zint.h>

#include <string>

namespace kvzbench {

// The bytes of a string as our encoders and zint take them.
inline const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Times zint encoding `data` (raw bytes) as `symbology` with its option_1 and
// option_3 settings; output (bitmap, vector) is not drawn.
inline void RunZint(benchmark::State& state, int symbology, const std::string& data, int option_1,
                    int option_3 = 0) {
  zint_symbol* sym = ZBarcode_Create();
  for (auto _ : state) {
    ZBarcode_Clear(sym);
    sym->symbology = symbology;
    sym->input_mode = DATA_MODE;
    sym->option_1 = option_1;
    sym->option_3 = option_3;
    int rc = ZBarcode_Encode(sym, Bytes(data), static_cast<int>(data.size()));
    benchmark::DoNotOptimize(rc);
  }
  ZBarcode_Delete(sym);
}

}  // namespace kvzbench
