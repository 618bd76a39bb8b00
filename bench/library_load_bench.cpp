// What a program pays to load the engine: a fresh process that loads
// libKorvane.so and calls KVZInitLibrary, beside a fresh process that loads
// a library linked to the same cairo, fontconfig, FreeType, pugixml and
// CUPS client (Load); and a fresh process that does the same and opens the
// sample template beside one that parses the template's file with pugixml
// (FirstOpen: what a program waits for its first template). Wall-clock
// time of the whole process, spawn to exit.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "bench/ratio_reporter.h"

extern char** environ;

namespace {

// Runs a probe program with its arguments (null-terminated) to its end.
bool RunProbe(const char* const* argv) {
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunProbes(benchmark::State& state, const char* const* argv) {
  for (auto _ : state) {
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
  RunProbes(state, argv);
}
void BM_FirstOpen_Peer(benchmark::State& state) {
  const char* argv[] = {KVZ_PARSE_PROBE, KVZ_SAMPLE_TEMPLATE, nullptr};
  RunProbes(state, argv);
}
BENCHMARK(BM_Load_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Peer)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOpen_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOpen_Peer)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kvzbench::RunWithRatios(argc, argv, "Peer", true);
}
