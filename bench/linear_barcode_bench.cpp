// Linear barcode encoding beside zint: Code 128 and EAN-13, each encoded and
// rasterised with its human-readable line into an image of the same size
// (2 pixels per module, 100 pixels high with the line: zint's bars are 84
// pixels high and its line takes 16 below them, ours takes 24 of our 100).
// zint hands back its raster as one character a pixel rather than turning
// it into RGB, work ours does not do either. The Ratio benchmarks time both
// in the same run, after checking both images have the same size, and
// report ours / zint's per symbol.
//
// Both sides make and free their symbol per call: ours a one-bit bitmap,
// zint its symbol and RGB raster. zint's raster buffers are large enough
// that glibc's default settings hand them back to the kernel on every free,
// so without a common setting the pairing timed zint's page faults rather
// than its encoding. The program therefore keeps freed memory in the heap
// for both sides alike (one mallopt before any benchmark runs), and each
// side reuses the same heap blocks from one call to the next.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zint.h>

#include <chrono>
#include <cstring>

#include "engine/barcode/barcode_encoder.h"

namespace {

constexpr const char* kCode128Text = "Quorvel-128 0123456789";
constexpr const char* kEan13Text = "400638133393";

// Two-pixel modules, 100 pixels high, the line centred below.
constexpr SymbolOptions kOptions{.module_width = 2, .bar_height = 100, .text_mode = kTextCentred};

// Blocks up to this size come from the heap, and freed memory stays there
// until this much lies unused at its top: far above either side's buffers.
constexpr int kHeapBlockLimit = 64 << 20;
constexpr int kHeapTrimLimit = 128 << 20;

// The allocator setting both sides run under, made before the benchmarks.
const bool kEqualAllocatorSettings = [] {
  return mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit) == 1 && mallopt(M_TRIM_THRESHOLD, kHeapTrimLimit) == 1;
}();

void OursCode128() {
  SymbolBitmapPtr s(EncodeCode128(kCode128Text, kOptions, nullptr));
  benchmark::DoNotOptimize(s.get());
}

void OursEan13() {
  SymbolBitmapPtr s(EncodeLinearBarcode(Symbology::kEan13, kEan13Text, kOptions, nullptr));
  benchmark::DoNotOptimize(s.get());
}

// zint's bar height in modules: 84 pixels of bars, its 16-pixel line below.
constexpr float kZintBarModules = 42.0f;

// A zint symbol encoded and rasterised; the caller deletes it.
zint_symbol* ZintSymbol(int symbology, const char* text) {
  zint_symbol* s = ZBarcode_Create();
  s->symbology = symbology;
  s->scale = 1.0f;  // 2 pixels per module
  s->height = kZintBarModules;
  s->output_options = OUT_BUFFER_INTERMEDIATE;
  ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(text),
                             static_cast<int>(std::strlen(text)), 0);
  return s;
}

void Zint(int symbology, const char* text) {
  zint_symbol* s = ZintSymbol(symbology, text);
  benchmark::DoNotOptimize(s->bitmap);
  ZBarcode_Delete(s);
}

// Whether both sides draw an image of the same size, so that the pairing
// times the same work.
bool SameImageSize(Symbology ours, int symbology, const char* text) {
  SymbolBitmapPtr mine(ours == Symbology::kCode128 ? EncodeCode128(text, kOptions, nullptr)
                                                   : EncodeLinearBarcode(ours, text, kOptions, nullptr));
  zint_symbol* peer = ZintSymbol(symbology, text);
  const bool same = mine && peer->bitmap != nullptr && mine->width() == peer->bitmap_width &&
                    mine->height() == peer->bitmap_height;
  ZBarcode_Delete(peer);
  return same;
}

void ZintCode128() {
  Zint(BARCODE_CODE128, kCode128Text);
}
void ZintEan13() {
  Zint(BARCODE_EANX, kEan13Text);
}

template <void (*F)()>
void BM_Encode(benchmark::State& state) {
  for (auto _ : state) F();
}

// Both encoders in the same run; the counters give each one's time per
// symbol and the ratio ours / zint (below 1 means we are faster).
template <void (*Ours)(), void (*Peer)(), Symbology kOurs, int kZint, const char* const* kText>
void BM_Ratio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kRound = 200;
  if (!kEqualAllocatorSettings) {
    state.SkipWithError("the allocator setting both sides share could not be made");
    return;
  }
  if (!SameImageSize(kOurs, kZint, *kText)) {
    state.SkipWithError("the two sides draw images of different sizes");
    return;
  }
  Clock::duration ours{}, peer{};
  std::int64_t symbols = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kRound; ++i) Ours();
    auto t1 = Clock::now();
    for (int i = 0; i < kRound; ++i) Peer();
    auto t2 = Clock::now();
    ours += t1 - t0;
    peer += t2 - t1;
    symbols += kRound;
  }
  const double ours_ns = std::chrono::duration<double, std::nano>(ours).count() / symbols;
  const double peer_ns = std::chrono::duration<double, std::nano>(peer).count() / symbols;
  state.counters["ours_ns"] = ours_ns;
  state.counters["zint_ns"] = peer_ns;
  state.counters["ratio"] = peer_ns > 0 ? ours_ns / peer_ns : 0;
}

BENCHMARK(BM_Encode<OursCode128>)->Name("Code128/ours");
BENCHMARK(BM_Encode<ZintCode128>)->Name("Code128/zint");
BENCHMARK(BM_Encode<OursEan13>)->Name("EAN13/ours");
BENCHMARK(BM_Encode<ZintEan13>)->Name("EAN13/zint");
constexpr const char* const* kCode128Input = &kCode128Text;
constexpr const char* const* kEan13Input = &kEan13Text;
BENCHMARK(BM_Ratio<OursCode128, ZintCode128, Symbology::kCode128, BARCODE_CODE128, kCode128Input>)
    ->Name("Code128/ratio");
BENCHMARK(BM_Ratio<OursEan13, ZintEan13, Symbology::kEan13, BARCODE_EANX, kEan13Input>)->Name("EAN13/ratio");

}  // namespace

// fontconfig keeps a few blocks of its configuration parse unreferenced for
// the life of the process; not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
