// Runs the registered benchmarks and, after the usual console output, prints
// for every pair BM_<name>_Ours / BM_<name>_Zint (or another peer suffix)
// our time divided by the peer's: below 1 means we are faster.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kvzbench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // `peer` is the name suffix of the peer benchmarks ("Zint" for _Zint).
  // Benchmarks whose work is done by other processes compare wall-clock
  // time (real_time), the others CPU time unless they report manual time.
  explicit RatioReporter(std::string peer = "Zint", bool real_time = false)
      : peer_(std::move(peer)), real_time_(real_time) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // The pair's names without the "/real_time" or "/manual_time" part.
      std::string name = r.run_name.str();
      if (!r.run_name.time_type.empty()) name.resize(name.size() - r.run_name.time_type.size() - 1);
      // Work timed in another process (manual time) is compared by the
      // time it reported.
      const bool wall = real_time_ || r.run_name.time_type == "manual_time";
      const double time = wall ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) times_[name].push_back(time);
      // With --benchmark_report_aggregates_only only the aggregates come.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") medians_[name] = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Ratios of the medians over every repetition, so that one disturbed run
  // does not decide the figure.
  void PrintRatios() {
    static const std::string kOurs = "_Ours";
    std::map<std::string, bool> from_aggregates;
    for (const auto& [name, median] : medians_) {
      if (times_.find(name) != times_.end()) continue;
      times_[name] = {median};
      from_aggregates[name] = true;
    }
    for (const auto& [name, ours] : times_) {
      if (name.size() <= kOurs.size() + 3 ||
          name.compare(name.size() - kOurs.size(), kOurs.size(), kOurs) != 0)
        continue;
      const std::string stem = name.substr(3, name.size() - 3 - kOurs.size());
      auto peer = times_.find("BM_" + stem + "_" + peer_);
      if (peer == times_.end()) continue;
      const double peer_time = Median(peer->second);
      if (peer_time <= 0) continue;
      if (from_aggregates.count(name) != 0) {
        std::printf("%-10s ours/%s = %.3f (median aggregates)\n", stem.c_str(), peer_.c_str(),
                    Median(ours) / peer_time);
      } else {
        std::printf("%-10s ours/%s = %.3f (medians of %zu and %zu runs)\n", stem.c_str(), peer_.c_str(),
                    Median(ours) / peer_time, ours.size(), peer->second.size());
      }
    }
  }

 private:
  static double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    if (values.size() % 2 != 0) return *mid;
    return (*mid + *std::max_element(values.begin(), mid)) / 2;
  }

  std::string peer_;
  bool real_time_;
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
};

// The benchmark program's main: run, then print the ratios.
inline int RunWithRatios(int argc, char** argv, const std::string& peer = "Zint", bool real_time = false) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(peer, real_time);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kvzbench
