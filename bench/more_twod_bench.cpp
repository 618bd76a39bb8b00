// GS1 DataBar, MaxiCode and Han Xin code beside zint on the same data, from
// data to the module rows (or matrix). After the run it prints our time
// divided by zint's for each symbology (below 1 means we are faster).
#include <benchmark/benchmark.h>
#include <zint.h>

#include <string>

#include "bench/ratio_reporter.h"
#include "bench/zint_runner.h"
#include "engine/barcode/databar.h"
#include "engine/barcode/maxicode.h"
#include "hsencode/hanxin_encoder.h"

namespace {

const std::string kGtin = "0614141999996";
const std::string kMaxiData = "Korvane label 2026-12-13 LOT A77/4410, net 12.5 kg";
const std::string kHanXinData =
    "\xba\xba\xd0\xc5\xc2\xeb Korvane 2026-12-13 LOT A77/4410 \xb1\xea\xc7\xa9 "
    "123456789012345678901234567890";

using kvzbench::Bytes;
using kvzbench::RunZint;

// Both sides start from the same text: ours reads the item number from it
// as a DataBar object does, then builds the rows.
void BM_DataBar_Ours(benchmark::State& state) {
  for (auto _ : state) {
    long long item = 0;
    if (ParseDataBarItem(kGtin.c_str(), kDataBarStackedOmnidirectional, &item) != 0) {
      state.SkipWithError("the GTIN was refused");
      return;
    }
    benchmark::DoNotOptimize(BuildDataBarStackedPattern(item, 1, 5));
  }
}
void BM_DataBar_Zint(benchmark::State& state) {
  RunZint(state, BARCODE_DBAR_OMNSTK, kGtin, -1, 0);
}

void BM_MaxiCode_Ours(benchmark::State& state) {
  MaxiCodeCodewords codewords{};
  for (auto _ : state) {
    EncodeMaxiCodeCodewords(Bytes(kMaxiData), kMaxiData.size(), 4, &codewords);
    benchmark::DoNotOptimize(BuildMaxiCodeGrid(codewords));
  }
}
void BM_MaxiCode_Zint(benchmark::State& state) {
  RunZint(state, BARCODE_MAXICODE, kMaxiData, 4, 0);
}

void BM_HanXin_Ours(benchmark::State& state) {
  hsencode::HanXinSymbol symbol;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        hsencode::EncodeHanXin(Bytes(kHanXinData), kHanXinData.size(), 2, 0, -1, &symbol));
}
void BM_HanXin_Zint(benchmark::State& state) {
  RunZint(state, BARCODE_HANXIN, kHanXinData, 2, 200);
}

BENCHMARK(BM_DataBar_Ours);
BENCHMARK(BM_DataBar_Zint);
BENCHMARK(BM_MaxiCode_Ours);
BENCHMARK(BM_MaxiCode_Zint);
BENCHMARK(BM_HanXin_Ours);
BENCHMARK(BM_HanXin_Zint);

}  // namespace

int main(int argc, char** argv) {
  return kvzbench::RunWithRatios(argc, argv);
}
