// Runs the registered benchmarks and, after the usual console output, prints
// for every pair BM_<name>_Ours / BM_<name>_Zint our time divided by the
// peer's: below 1 means we are faster.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kvzbench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    static const std::string kOurs = "_Ours";
    for (const auto& [name, ours] : times_) {
      if (name.size() <= kOurs.size() + 3 ||
          name.compare(name.size() - kOurs.size(), kOurs.size(), kOurs) != 0)
        continue;
      const std::string stem = name.substr(3, name.size() - 3 - kOurs.size());
      auto zint = times_.find("BM_" + stem + "_Zint");
      if (zint == times_.end() || zint->second <= 0) continue;
      std::printf("%-10s ours/zint = %.3f\n", stem.c_str(), ours / zint->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

// The benchmark program's main: run, then print the ratios.
inline int RunWithRatios(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kvzbench
