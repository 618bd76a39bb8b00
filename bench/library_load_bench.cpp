// What a program pays to load the engine: a fresh process that loads
// libKorvane.so and calls KVZInitLibrary, beside a fresh process that loads
// a library linked to the same cairo, fontconfig, FreeType, pugixml and
// CUPS client (Load); and a fresh process that does the same and opens the
// sample template beside one that parses the template's file with pugixml
// (FirstOpen: what a program waits for its first template). Wall-clock
// time of the whole process, spawn to exit.
//
// The engine's probes run with a home folder of the benchmark's own
// (MIROVAD_HOME), so that the font store's snapshot in its cache folder is
// neither the user's nor left behind. FirstOpen times the usual case, a
// snapshot made by an earlier process (one untimed run makes it);
// FirstOpenNoSnapshot the first process of a user, or the first after
// fonts or the locale changed, which reads fontconfig's configuration and
// writes the snapshot.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"

extern char** environ;

namespace {

// The benchmark's own home folder (made on first use, removed at exit) and
// the environment of the engine's probes, which names it.
class ProbeHome {
 public:
  static ProbeHome& Instance() {
    static ProbeHome home;
    return home;
  }
  char** environment() { return pointers_.data(); }
  // Removes the font store's snapshots.
  void ForgetFonts() { std::filesystem::remove_all(folder_ + "/cache"); }

 private:
  ProbeHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvzbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("MIROVAD_HOME=", 0) != 0) variables_.emplace_back(*e);
    variables_.push_back("MIROVAD_HOME=" + folder_);
    for (std::string& v : variables_) pointers_.push_back(v.data());
    pointers_.push_back(nullptr);
  }
  ~ProbeHome() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }

  std::string folder_;
  std::vector<std::string> variables_;
  std::vector<char*> pointers_;
};

// Runs a probe program with its arguments (null-terminated) to its end.
bool RunProbe(const char* const* argv) {
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv),
                  ProbeHome::Instance().environment()) != 0)
    return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Times the probe; `before`, when given, runs untimed before each run.
void RunProbes(benchmark::State& state, const char* const* argv, void (*before)() = nullptr) {
  for (auto _ : state) {
    if (before) before();
    const auto start = std::chrono::steady_clock::now();
    if (!RunProbe(argv)) {
      state.SkipWithError("the probe failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_Load_Ours(benchmark::State& state) {
  const char* argv[] = {KVZ_LOAD_PROBE, KVZ_ENGINE_LIBRARY, "--init", nullptr};
  RunProbes(state, argv);
}
void BM_Load_Peer(benchmark::State& state) {
  const char* argv[] = {KVZ_LOAD_PROBE, KVZ_PEER_LIBRARY, nullptr};
  RunProbes(state, argv);
}
void BM_FirstOpen_Ours(benchmark::State& state) {
  const char* argv[] = {KVZ_LOAD_PROBE, KVZ_ENGINE_LIBRARY, "--init", KVZ_SAMPLE_TEMPLATE, nullptr};
  // An earlier process has made the snapshot.
  if (!RunProbe(argv)) state.SkipWithError("the probe failed");
  RunProbes(state, argv);
}
void BM_FirstOpen_Peer(benchmark::State& state) {
  const char* argv[] = {KVZ_PARSE_PROBE, KVZ_SAMPLE_TEMPLATE, nullptr};
  RunProbes(state, argv);
}
void BM_FirstOpenNoSnapshot_Ours(benchmark::State& state) {
  const char* argv[] = {KVZ_LOAD_PROBE, KVZ_ENGINE_LIBRARY, "--init", KVZ_SAMPLE_TEMPLATE, nullptr};
  RunProbes(state, argv, [] { ProbeHome::Instance().ForgetFonts(); });
}
void BM_FirstOpenNoSnapshot_Peer(benchmark::State& state) {
  const char* argv[] = {KVZ_PARSE_PROBE, KVZ_SAMPLE_TEMPLATE, nullptr};
  RunProbes(state, argv);
}
BENCHMARK(BM_Load_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Peer)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOpen_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOpen_Peer)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOpenNoSnapshot_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOpenNoSnapshot_Peer)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kvzbench::RunWithRatios(argc, argv, "Peer", true);
}
