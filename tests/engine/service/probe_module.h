// A module the tests build beside the platform library to try the loader:
// one entry hands out its table as every module of this build does, the
// others as a module of another build would (module_calls_test.cpp).
#pragma once

inline constexpr char kProbeModule[] = "libkorvane-probe.so";
// This build's entry.
inline constexpr char kProbeCallsEntry[] = "KvzProbeCalls";
// The same table under another build's stamp.
inline constexpr char kProbeOtherBuildEntry[] = "KvzProbeCallsOtherBuild";
// The same table as a build before the stamps handed it out: the entry
// takes the size the loader expects and answers the table when it matches.
inline constexpr char kProbeUnstampedEntry[] = "KvzProbeCallsUnstamped";
// The stamp of the other build.
inline constexpr char kProbeOtherStamp[] = "0.0.0-another-build";

// The table. Another build may hold the same two calls in the other order:
// the same size, another layout.
struct ProbeCalls {
  int (*first)();
  int (*second)();
};
