// A print from a process of its own, for the tests of which jobs a later
// print's clean-up may touch: it opens a raw job on a queue, sends the
// first half of the document, says "open <job id>", and sends the rest and
// releases the job, at once or once it reads a byte from a FIFO (a long
// print the test keeps open). It ends saying "closed ok" or why not.
//
// Usage: spooler_print_probe QUEUE DOCUMENT [--hold-until WHEN] [--timeout SECONDS] [--wait FIFO] [--fork]
//                            [--end-main-thread]
//   --hold-until  the job's job-hold-until once whole
//   --timeout     the time-out of each call to the print server
//   --wait        waits for a byte on the FIFO before the rest; the end of
//                 the FIFO (the test ended) ends the probe as a kill would
//   --fork        prints a short job first, then forks and lets the parent
//                 end at once: the child prints the document, as a daemon
//                 that printed, forked and left its parent would
//   --end-main-thread  prints on a thread of its own while the main
//                 thread ends (pthread_exit), as a program that leaves
//                 its work to workers does
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "platform/print/spooler.h"

namespace {

// Exit statuses.
constexpr int kPrinted = 0;
constexpr int kPrintFailed = 1;
constexpr int kUsage = 2;
constexpr int kTestEnded = 3;

// Prints the document; `say` tells the job's progress on the standard
// output.
int Print(const std::string& queue, const std::string& document, const platform::JobDocument& options,
          std::chrono::milliseconds timeout, const char* fifo, bool say) {
  platform::RawPrintJob job;
  platform::SpoolerStatus status = job.Open(queue, "probe", timeout, options);
  if (!status.ok()) {
    if (say) std::printf("closed %s\n", status.message.c_str());
    return kPrintFailed;
  }
  const std::size_t half = document.size() / 2;
  status = job.Write(document.data(), half);
  if (say) std::printf("open %d\n", job.job_id());
  std::fflush(stdout);
  if (status.ok() && fifo != nullptr) {
    const int fd = open(fifo, O_RDONLY | O_CLOEXEC);
    char byte = 0;
    // Nothing to read: the test that held the FIFO ended. The job is left
    // as a killed print leaves it.
    if (fd < 0 || read(fd, &byte, 1) != 1) _exit(kTestEnded);
    close(fd);
  }
  if (status.ok()) status = job.Write(document.data() + half, document.size() - half);
  if (status.ok()) status = job.Close();
  if (say) std::printf("closed %s\n", status.ok() ? "ok" : status.message.c_str());
  return status.ok() ? kPrinted : kPrintFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return kUsage;
  const std::string queue = argv[1];
  const std::string document = argv[2];
  platform::JobDocument options;
  const char* fifo = nullptr;
  bool fork_first = false;
  bool end_main_thread = false;
  std::chrono::milliseconds timeout = platform::kDefaultSpoolerTimeout;
  for (int i = 3; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--hold-until" && i + 1 < argc) {
      options.options.emplace_back("job-hold-until", argv[++i]);
    } else if (arg == "--timeout" && i + 1 < argc) {
      timeout = std::chrono::seconds(std::atoi(argv[++i]));
    } else if (arg == "--wait" && i + 1 < argc) {
      fifo = argv[++i];
    } else if (arg == "--fork") {
      fork_first = true;
    } else if (arg == "--end-main-thread") {
      end_main_thread = true;
    } else {
      return kUsage;
    }
  }
  if (fork_first) {
    if (Print(queue, "before the fork: " + document, {}, timeout, nullptr, false) != kPrinted)
      return kPrintFailed;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return kPrintFailed;
    if (child > 0) _exit(kPrinted);
  }
  if (end_main_thread) {
    // The thread has its own copies: the main thread's end unwinds its
    // stack.
    std::thread([=] {
      const int status = Print(queue, document, options, timeout, fifo, true);
      std::fflush(stdout);
      _exit(status);
    }).detach();
    pthread_exit(nullptr);
  }
  return Print(queue, document, options, timeout, fifo, true);
}
