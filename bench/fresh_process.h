// Timing work done in a fresh process: the program is started with
// posix_spawn, does the work once, and writes the nanoseconds it took, as
// measured inside it, on its standard output. What a first call pays (a
// cold heap, pages never touched, first-use set-up) shows there and not in
// a loop that repeats the work in one warm process; the start and the end
// of the process itself are left out.
#pragma once

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace kvzbench {

// Runs the program (argv null-terminated) to its end; the seconds it
// reported, or a negative number when it failed or reported nothing.
inline double SecondsInFreshProcess(const char* const* argv) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string reply;
  char buffer[256];
  for (ssize_t got; spawned == 0 && (got = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (got > 0) reply.append(buffer, static_cast<std::size_t>(got));
    if (got < 0 && errno != EINTR) break;
  }
  close(fds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  char* end = nullptr;
  const double nanoseconds = std::strtod(reply.c_str(), &end);
  constexpr double kNanosecondsPerSecond = 1e9;
  return end != reply.c_str() ? nanoseconds / kNanosecondsPerSecond : -1;
}

// A benchmark loop whose every iteration is one fresh process (use with
// UseManualTime).
inline void RunFreshProcesses(benchmark::State& state, const char* const* argv) {
  for (auto _ : state) {
    const double seconds = SecondsInFreshProcess(argv);
    if (seconds < 0) {
      state.SkipWithError("the probe failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

}  // namespace kvzbench
