// An outside program that prints through the public header on a thread of
// its own while its main thread waits for SIGUSR1 and then calls exit(),
// the print still running: the engine must stop the print, cancel its job
// (or leave the output file as it was), and let the program end with the
// status it chose.
//
// Usage: exit_while_printing TEMPLATE COUNT (--printer NAME | --output-file) [--fork-exit]
//
// With --fork-exit SIGUSR1 has the main thread fork a child that calls
// exit() at once, as a daemon's intermediate child or a child whose exec
// failed does; the print goes on in the program. The program writes
// "forked child exited with status N" once the child has ended, or "forked
// child still runs after N s" and ends with status 4 when it has not (the
// child is then killed); it ends with status 0 once both the child and
// the print have.
//
// It writes "printing" to its standard output right before the print
// starts (the template is open and its printer set by then). Exit status
// 3 after the exit SIGUSR1 asks for, 0 when the print ended before (it
// printed every label), 1 on a usage error, 2 when the print failed before
// any exit was asked for.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "korvane.h"

namespace {

constexpr int kExitAsked = 3;
constexpr int kPrintFailed = 2;
constexpr int kChildHung = 4;
// A child that calls exit() and touches nothing else ends in a moment; one
// that has not after this long waits for something it never gets.
constexpr std::chrono::seconds kChildEnds{60};

// Set by the main thread right before its exit(): a print that fails from
// then on was stopped by it, and its thread only ends.
std::atomic<bool> g_exiting{false};
// With --fork-exit the main thread ends the program once the print has
// printed and the forked child has ended.
std::atomic<bool> g_fork_exit{false};
std::atomic<bool> g_printed{false};

struct Job {
  std::string template_path;
  int count = 0;
  std::string printer;  // empty: the output file
};

void Print(const Job& job) {
  const auto failed = [](const char* what, int result) {
    if (g_exiting.load()) return;
    std::fprintf(stderr, "%s failed with result %d\n", what, result);
    _exit(kPrintFailed);
  };
  int result = KVZInitLibrary();
  // The output file needs no spooler.
  const bool usable = result == KVZ_OK || (job.printer.empty() && result == KVZ_ERR_SPOOLER_NOT_ANSWERING);
  if (!usable) return failed("KVZInitLibrary", result);
  int document = 0;
  result = KVZOpenDocumentA(job.template_path.c_str(), &document);
  if (result != KVZ_OK) return failed("KVZOpenDocumentA", result);
  if (!job.printer.empty()) {
    result = KVZSetPrinterNameA(document, job.printer.c_str());
    if (result != KVZ_OK) return failed("KVZSetPrinterNameA", result);
  }
  std::printf("printing\n");
  std::fflush(stdout);
  int labels = 0;
  int language = 0;
  result = KVZOutputDocumentEx(
      document, job.count, 1, job.printer.empty() ? KVZ_TARGET_FILE : KVZ_TARGET_PRINTER, &labels, &language);
  if (result != KVZ_OK) return failed("KVZOutputDocumentEx", result);
  std::printf("%d label(s) printed\n", labels);
  std::fflush(stdout);
  if (g_fork_exit.load()) {
    g_printed.store(true);
    return;
  }
  _exit(0);
}

// Forks a child that calls exit() at once and waits for it to end; returns
// when it has ended, or ends the program when it does not.
void ForkChildThatExits() {
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // A child that does not end goes with the program.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(kChildHung);
    std::exit(0);
  }
  if (child < 0) {
    std::perror("fork");
    _exit(kChildHung);
  }
  const auto deadline = std::chrono::steady_clock::now() + kChildEnds;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      std::printf("forked child still runs after %lld s\n", static_cast<long long>(kChildEnds.count()));
      std::fflush(stdout);
      _exit(kChildHung);
    }
    usleep(10000);
  }
  if (WIFEXITED(status)) {
    std::printf("forked child exited with status %d\n", WEXITSTATUS(status));
  } else {
    std::printf("forked child killed by signal %d\n", WTERMSIG(status));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread starts, so every thread inherits it and the
  // signal waits for sigwait below however early it comes.
  sigset_t asked;
  sigemptyset(&asked);
  sigaddset(&asked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &asked, nullptr);

  Job job;
  const bool fork_exit = argc > 4 && std::strcmp(argv[argc - 1], "--fork-exit") == 0;
  if (fork_exit) --argc;
  g_fork_exit.store(fork_exit);
  if (argc == 5 && std::strcmp(argv[3], "--printer") == 0) {
    job.printer = argv[4];
  } else if (argc != 4 || std::strcmp(argv[3], "--output-file") != 0) {
    std::fprintf(stderr, "usage: %s TEMPLATE COUNT (--printer NAME | --output-file) [--fork-exit]\n",
                 argv[0]);
    return 1;
  }
  job.template_path = argv[1];
  job.count = std::atoi(argv[2]);
  std::thread(Print, job).detach();

  int signal = 0;
  while (sigwait(&asked, &signal) != 0) {
  }
  if (fork_exit) {
    ForkChildThatExits();
    // Waits for the print to end: printed, or failed, which ends the
    // program (a spooler call is bounded by the spooler's time-out).
    while (!g_printed.load()) usleep(10000);
    _exit(0);
  }
  g_exiting.store(true);
  std::exit(kExitAsked);
}
