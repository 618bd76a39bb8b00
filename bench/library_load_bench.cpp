// What a program pays to load the engine: a fresh process that loads
// libKorvane.so and calls KVZInitLibrary, beside a fresh process that loads
// a library linked to the same cairo, fontconfig, FreeType, pugixml and
// CUPS client. Wall-clock time of the whole process, spawn to exit.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "bench/ratio_reporter.h"

extern char** environ;

namespace {

bool RunProbe(const char* library, bool init) {
  const char* argv[] = {KVZ_LOAD_PROBE, library, init ? "--init" : nullptr, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, KVZ_LOAD_PROBE, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunLoads(benchmark::State& state, const char* library, bool init) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!RunProbe(library, init)) {
      state.SkipWithError("the probe failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_Load_Ours(benchmark::State& state) {
  RunLoads(state, KVZ_ENGINE_LIBRARY, true);
}
void BM_Load_Peer(benchmark::State& state) {
  RunLoads(state, KVZ_PEER_LIBRARY, false);
}
BENCHMARK(BM_Load_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Peer)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kvzbench::RunWithRatios(argc, argv, "Peer", true);
}
