// What the face names of a template cost: a template of 1,000 text objects
// opened and saved when they all name one face new to the process, beside
// the same template when each names a face of its own, all new (the font
// store then learns 1,000 names, and its snapshot is written once an open
// or save however many it learnt). Both in the same loop, new names every
// iteration. Counters: "one_ms" and "many_ms", the open and save of each,
// and "names_ratio" = many / one (the goal: below 3).
//
// The run keeps its font store in a folder of its own (MIROVAD_HOME), so
// the names never reach the user's snapshot. With
// FONTCONFIG_FILE=bench/fonts/font_rules.conf (an absolute path) it runs on
// a configuration with font rules that compare families by part.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/document/document.h"
#include "engine/env/global_info.h"

namespace {

// The run's own home folder, made before the engine first looks for it and
// removed at the end.
struct RunHome {
  std::string path;
  RunHome() {
    char pattern[] = "/tmp/kvz_face_names_bench_XXXXXX";
    if (mkdtemp(pattern) != nullptr) {
      path = pattern;
      setenv("MIROVAD_HOME", pattern, 1);
    }
  }
  ~RunHome() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};
const RunHome kHome;

constexpr int kObjects = 1000;

// A template of kObjects text objects; object i names the face name(i).
template <typename Name>
std::string FacesTemplate(Name name) {
  std::string xml = "<mirovaddocument docid='f'><labelform><labellayer><labelobjects>";
  for (int i = 1; i <= kObjects; ++i) {
    xml += "<drawobj type='drawtext' id='" + std::to_string(i) +
           "' left='0' top='0' right='2000' bottom='500'><text type='0'/><font facename='" + name(i) +
           "' height='900'/></drawobj>";
  }
  xml += "</labelobjects></labellayer></labelform></mirovaddocument>";
  return xml;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

// Opens the template at `path` and saves it beside; false on a failure.
bool OpenAndSave(const std::string& path) {
  CMVDocument doc;
  return doc.Open(platform::FromUtf8(path)) && doc.Save(platform::FromUtf8(path + ".saved.mvdx"));
}

void BM_FaceNames(benchmark::State& state) {
  if (kHome.path.empty()) {
    state.SkipWithError("no folder for the run's font store");
    return;
  }
  GetGlobalInfo().Init();
  const std::string one = kHome.path + "/one.mvdx", many = kHome.path + "/many.mvdx";
  using Clock = std::chrono::steady_clock;
  Clock::duration oneTime{}, manyTime{};
  int round = 0;
  for (auto _ : state) {
    // Names no earlier iteration used, so that the store learns them now.
    const std::string tag = "Bench" + std::to_string(::getpid()) + "r" + std::to_string(round++);
    state.PauseTiming();
    const bool written = WriteFile(one, FacesTemplate([&](int) { return tag + "One"; })) &&
                         WriteFile(many, FacesTemplate([&](int i) { return tag + "N" + std::to_string(i); }));
    state.ResumeTiming();
    if (!written) {
      state.SkipWithError("the templates cannot be written");
      return;
    }
    const auto t0 = Clock::now();
    const bool oneDone = OpenAndSave(one);
    const auto t1 = Clock::now();
    const bool manyDone = OpenAndSave(many);
    const auto t2 = Clock::now();
    if (!oneDone || !manyDone) {
      state.SkipWithError("a template does not open or save");
      return;
    }
    oneTime += t1 - t0;
    manyTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double oneMs = std::chrono::duration<double, std::milli>(oneTime).count() / n;
  const double manyMs = std::chrono::duration<double, std::milli>(manyTime).count() / n;
  state.counters["one_ms"] = oneMs;
  state.counters["many_ms"] = manyMs;
  state.counters["names_ratio"] = oneMs > 0 ? manyMs / oneMs : 0;
}
BENCHMARK(BM_FaceNames)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
