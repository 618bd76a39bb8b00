// The print server's day in a few minutes: THREADS threads (8) each print
// JOBS jobs (100) of LABELS labels (10,000) through the public engine
// interface to a raw queue of a private CUPS scheduler of their own, in
// front of a loopback printer. Every job must be taken (result 0), reach
// its printer whole and in order, and leave no job behind in the queue.
// Prints the jobs' time, the labels a second and the peak resident size;
// exits with 1 when any job failed or arrived other than whole.
//
//   print_load [THREADS JOBS LABELS]
#include <cups/cups.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/korvane.h"
#include "tests/support/cups_server.h"

namespace {

int Argument(int argc, char** argv, int index, int fallback) {
  return argc > index ? std::atoi(argv[index]) : fallback;
}

// Occurrences of a text in the bytes.
std::size_t Count(const std::string& bytes, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + text.size()))
    ++n;
  return n;
}

// The UTF-16 form of an ASCII text.
std::u16string Ascii(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

long PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = Argument(argc, argv, 1, 8);
  const int jobs = Argument(argc, argv, 2, 100);
  const int labels = Argument(argc, argv, 3, 10000);
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  if (!server.running()) {
    std::fprintf(stderr, "no scheduler: %s\n", server.error().c_str());
    return 2;
  }
  std::vector<std::unique_ptr<kvztest::LoopbackListener>> printers;
  for (int t = 0; t < threads; ++t) {
    printers.push_back(std::make_unique<kvztest::LoopbackListener>());
    if (!server.AddQueue("load" + std::to_string(t), printers.back()->uri(), "",
                         {"mirovad-language-default=1", "printer-resolution-default=203dpi"})) {
      std::fprintf(stderr, "%s\n", server.error().c_str());
      return 2;
    }
  }
  if (KVZInitLibrary() != KVZ_OK) return 2;
  const std::u16string path = Ascii(KVZ_SAMPLE_TEMPLATE);
  std::atomic<int> failed{0};
  std::map<int, int> results;
  std::mutex results_mutex;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      int handle = 0;
      if (KVZOpenDocumentW(path.c_str(), &handle) != KVZ_OK) {
        failed += jobs;
        return;
      }
      const std::u16string queue = Ascii("load" + std::to_string(t));
      const std::u16string product = Ascii("THREAD" + std::to_string(t));
      if (KVZSetPrinterNameW(handle, queue.c_str()) != KVZ_OK ||
          KVZSetNamedVariableW(handle, u"Product", product.c_str()) != KVZ_OK) {
        failed += jobs;
        return;
      }
      for (int j = 0; j < jobs; ++j) {
        const int result = KVZOutputDocument(handle, labels, 1, 0);
        if (result != KVZ_OK) ++failed;
        std::lock_guard lock(results_mutex);
        ++results[result];
      }
      KVZCloseDocument(handle);
    });
  }
  for (std::thread& worker : workers) worker.join();
  const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Every job reaches its printer whole: the scheduler's side may lag.
  int whole = 0;
  int partial = 0;
  int left = 0;
  for (int t = 0; t < threads; ++t) {
    printers[t]->WaitForConnections(static_cast<std::size_t>(jobs), std::chrono::minutes(30));
    for (const std::string& bytes : printers[t]->Received()) {
      if (WholeJob(bytes, labels))
        ++whole;
      else
        ++partial;
    }
    for (const kvztest::CupsJobInfo& job : server.Jobs("load" + std::to_string(t))) {
      if (job.state != IPP_JSTATE_COMPLETED) ++left;
    }
  }
  const double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%d threads x %d jobs x %d labels: %.1f s to print, %.1f s until every job was at its printer\n",
      threads, jobs, labels, taken, all);
  std::printf("%.0f labels a second; results:", static_cast<double>(threads) * jobs * labels / all);
  for (const auto& [result, count] : results) std::printf(" %d x%d", result, count);
  std::printf("\njobs whole at the printer %d, partial %d, not completed in the queue %d; peak %ld MiB\n",
              whole, partial, left, PeakMiB());
  for (int t = 0; t < threads; ++t) server.RemoveQueue("load" + std::to_string(t));
  server.Stop();
  return failed == 0 && partial == 0 && left == 0 && whole == threads * jobs ? 0 : 1;
}
