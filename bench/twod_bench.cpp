// Two-dimensional symbol encoding beside zint on the same data: QR Code,
// Data Matrix and PDF417, from data bytes to the finished module matrix.
// After the run it prints our time divided by zint's for each symbology
// (below 1 means we are faster). BM_QrCodeSymbol and BM_DataMatrixSymbol
// time ours alone from data bytes to the drawn one-bit symbol (2 pixels a
// module), the work a label's barcode object asks for.
#include <benchmark/benchmark.h>
#include <zint.h>

#include <string>

#include "bench/ratio_reporter.h"
#include "bench/zint_runner.h"
#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/data_matrix.h"
#include "engine/barcode/pdf417.h"
#include "engine/barcode/qr_code.h"

namespace {

std::string Sample(int count) {
  static const std::string text =
      "Korvane label 2026-12-13 LOT A77/4410, net 12.5 kg, best before 2027-06-30; ";
  std::string s;
  while (static_cast<int>(s.size()) < count) s += text;
  s.resize(static_cast<std::size_t>(count));
  return s;
}

const std::string kQrData = Sample(300);
const std::string kDmData = Sample(300);
const std::string kPdfData = Sample(600);

using kvzbench::Bytes;
using kvzbench::RunZint;

void BM_QrCode_Ours(benchmark::State& state) {
  static QrMatrix m;
  for (auto _ : state) benchmark::DoNotOptimize(EncodeQrData(1, 0, 1, -1, Bytes(kQrData), 300, &m));
}
void BM_QrCode_Zint(benchmark::State& state) {
  RunZint(state, BARCODE_QRCODE, kQrData, 2);
}

void BM_DataMatrix_Ours(benchmark::State& state) {
  static DataMatrixSymbol s;
  for (auto _ : state) benchmark::DoNotOptimize(BuildDataMatrixSymbol(Bytes(kDmData), 300, &s));
}
void BM_DataMatrix_Zint(benchmark::State& state) {
  RunZint(state, BARCODE_DATAMATRIX, kDmData, 0);
}

void BM_Pdf417_Ours(benchmark::State& state) {
  Pdf417Symbol s;
  for (auto _ : state) {
    int rows = 0, columns = 0, level = -1;
    benchmark::DoNotOptimize(BuildPdf417Symbol(Bytes(kPdfData), 600, &rows, &columns, &level, 1, 3, 0, &s));
  }
}
void BM_Pdf417_Zint(benchmark::State& state) {
  RunZint(state, BARCODE_PDF417, kPdfData, -1);
}

constexpr SymbolOptions kSymbolOptions{.module_width = 2};

void BM_QrCodeSymbol(benchmark::State& state) {
  for (auto _ : state) {
    SymbolBitmapPtr s(EncodeQrCode(Bytes(kQrData), 300, kSymbolOptions, nullptr));
    benchmark::DoNotOptimize(s.get());
  }
}
void BM_DataMatrixSymbol(benchmark::State& state) {
  for (auto _ : state) {
    SymbolBitmapPtr s(EncodeDataMatrix(Bytes(kDmData), 300, kSymbolOptions, nullptr));
    benchmark::DoNotOptimize(s.get());
  }
}

BENCHMARK(BM_QrCode_Ours);
BENCHMARK(BM_QrCode_Zint);
BENCHMARK(BM_DataMatrix_Ours);
BENCHMARK(BM_DataMatrix_Zint);
BENCHMARK(BM_Pdf417_Ours);
BENCHMARK(BM_Pdf417_Zint);
BENCHMARK(BM_QrCodeSymbol);
BENCHMARK(BM_DataMatrixSymbol);

}  // namespace

int main(int argc, char** argv) {
  return kvzbench::RunWithRatios(argc, argv);
}
