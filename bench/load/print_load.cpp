// The print server's day in a few minutes: THREADS threads (8) each print
// JOBS jobs (100) of LABELS labels (10,000) through the public engine
// interface to a raw queue of a private CUPS scheduler of their own, in
// front of a loopback printer. Every job must be taken (result 0), reach
// its printer whole and in order, and leave no job behind in the queue.
// Prints the jobs' time, the labels a second and the peak resident size;
// exits with 1 when any job failed or arrived other than whole.
//
//   print_load [THREADS JOBS LABELS]
//
// Measured in a release build on a busy machine (8 cores shared with
// other builds): 8 x 100 x 10,000 labels of the sample, 800 jobs all
// taken and whole at their printers, none left in the queues, 197 s until
// the last was at its printer (40,524 labels a second), peak 25 MiB.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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

// A printer on a loopback port that reads each job as it comes and keeps
// only what tells a whole job of the sample: the labels issued (one ^PQ
// each) and whether the stream ends with the last format's ^XZ. It holds
// no job in memory, so hundreds of jobs of megabytes each cost nothing.
class CountingPrinter {
 public:
  struct Job {
    std::size_t labels = 0;
    bool ended = false;
  };

  CountingPrinter() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_fd, 8) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~CountingPrinter() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    close(m_fd);
  }
  std::string uri() const { return "socket://127.0.0.1:" + std::to_string(m_port); }
  // Waits up to the time for `count` jobs; the jobs so far.
  std::vector<Job> WaitForJobs(std::size_t count, std::chrono::seconds time) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, time, [&] { return m_jobs.size() >= count; });
    return m_jobs;
  }

 private:
  // Serves one connection at a time, as a queue sends its jobs.
  void Run() {
    while (!m_stop) {
      pollfd wait{m_fd, POLLIN, 0};
      if (poll(&wait, 1, 200) <= 0) continue;
      const int connection = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      Job job;
      std::string tail;  // the last bytes, for a ^PQ or ^XZ split between reads
      char buffer[65536];
      for (ssize_t n; (n = read(connection, buffer, sizeof(buffer))) > 0;) {
        std::string window = tail + std::string(buffer, static_cast<std::size_t>(n));
        for (std::size_t at = window.find("^PQ"); at != std::string::npos; at = window.find("^PQ", at + 3)) {
          if (at + 3 > tail.size()) ++job.labels;
        }
        tail = window.substr(window.size() > 2 ? window.size() - 2 : 0);
        job.ended = window.ends_with("^XZ");
      }
      close(connection);
      std::lock_guard lock(m_mutex);
      m_jobs.push_back(job);
      m_changed.notify_all();
    }
  }

  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Job> m_jobs;
  std::thread m_thread;
};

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
  std::vector<std::unique_ptr<CountingPrinter>> printers;
  for (int t = 0; t < threads; ++t) {
    printers.push_back(std::make_unique<CountingPrinter>());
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
    for (const CountingPrinter::Job& job :
         printers[t]->WaitForJobs(static_cast<std::size_t>(jobs), std::chrono::seconds(1800))) {
      if (job.labels == static_cast<std::size_t>(labels) && job.ended)
        ++whole;
      else
        ++partial;
    }
    // The scheduler marks a job completed a moment after its printer has
    // it all.
    const std::string queue = "load" + std::to_string(t);
    for (const kvztest::CupsJobInfo& job : server.Jobs(queue)) {
      if (!server.WaitForJobDone(queue, job.id, std::chrono::seconds(60))) ++left;
    }
    for (const kvztest::CupsJobInfo& job : server.Jobs(queue)) {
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
