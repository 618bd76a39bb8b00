/*
 * Runs work in a forked child under a memory limit, reads its answer back over a pipe, and
 * measures this process's own memory peaks two ways. Without shadow memory the child also caps its
 * address space; in every build the parent polls the child's resident memory and kills it past the
 * limit or the deadline. The child replies with its peak growth on one line and the work's answer
 * after it. ResidentPeak resets and reads the kernel's high-water mark; HeapPeak counts live bytes
 * through the sanitizer allocator's hooks.
 */
#include "tests/support/memory_limit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "tests/support/child_program.h"

namespace kvztest {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// True in ASan and TSan builds (and MSan under clang), whose shadow mappings make an address-space
// limit useless.
constexpr bool kShadowMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kShadowMemory = true;
#else
constexpr bool kShadowMemory = false;
#endif
#else
constexpr bool kShadowMemory = false;
#endif

// The allocator's hooks of a sanitizer build: called after each block is
// handed out and before each is taken back. Weak, so that a build without
// a sanitizer links (and finds them missing).
extern "C" {
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                                        std::size_t),
                                                                    void (*free_hook)(const volatile void*));
__attribute__((weak)) std::size_t __sanitizer_get_allocated_size(const volatile void* block);
}

// HeapPeak's count: live bytes over the scope's start, and their peak.
std::atomic<bool> g_heapCounting{false};
std::atomic<long long> g_heapLive{0};
std::atomic<long long> g_heapPeak{0};

// Called for every block while hooks are installed, so it returns at once outside a HeapPeak
// scope; the loop raises the peak only while this live total is higher, and a failed exchange
// reloads `peak` for the next try.
void CountAllocation(const volatile void*, std::size_t size) {
  if (!g_heapCounting.load(std::memory_order_relaxed)) return;
  const long long live = g_heapLive.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
  long long peak = g_heapPeak.load();
  while (live > peak && !g_heapPeak.compare_exchange_weak(peak, live)) {
  }
}

// The free hook passes no size, so the allocator is asked for the block's size before it is taken
// back.
void CountRelease(const volatile void* block) {
  if (!g_heapCounting.load(std::memory_order_relaxed)) return;
  g_heapLive.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(block)));
}

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = kKiB * kKiB;
// How often the parent looks at the child's memory while it waits for the
// answer.
constexpr int kWatchMilliseconds = 50;
// The exit code of a child whose work threw.
constexpr int kWorkThrewExit = 2;

// A value of /proc/<process>/status given in kB ("VmRSS:", "VmHWM:",
// "VmSize:"), in bytes; 0 when it cannot be read.
std::size_t StatusBytes(const std::string& process, const std::string& key) {
  // A line such as "VmRSS:    5120 kB" gives 5120 * 1024 bytes; rfind at 0 is a prefix test, and a
  // missing file or key gives 0.
  std::ifstream status("/proc/" + process + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::istringstream value(line.substr(key.size()));
    std::size_t kib = 0;
    value >> kib;
    return kib * kKiB;
  }
  return 0;
}

[[noreturn]] void RunChild(int fd, std::size_t limit, std::size_t start,
                           const std::function<std::string()>& work) {
  if (!kShadowMemory) {
    // The cap is what the child has mapped now plus `limit`, so the work gets `limit` bytes of new
    // address space.
    const rlim_t most = static_cast<rlim_t>(StatusBytes("self", "VmSize:") + limit);
    const rlimit space{most, most};
    setrlimit(RLIMIT_AS, &space);
  }
  std::string answer;
  try {
    answer = work();
  } catch (...) {
    // _exit skips the destructors and atexit handlers of the forked copy of the test program; the
    // parent reads this code as a thrown exception.
    _exit(kWorkThrewExit);
  }
  // The child's peak starts at what it held when it was made.
  const std::size_t peak = StatusBytes("self", "VmHWM:");
  // VmHWM already includes what the child inherited at fork, so the parent's resident size at the
  // start is taken off.
  const std::string reply = std::to_string(peak > start ? peak - start : 0) + "\n" + answer;
  std::size_t done = 0;
  // Loops over partial writes and retries on EINTR; any other failure stops writing, and the
  // parent then finds no newline or a short answer.
  while (done < reply.size()) {
    const ssize_t wrote = ::write(fd, reply.data() + done, reply.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  _exit(0);
}

}  // namespace

ResidentPeak::ResidentPeak() {
  // "5" resets the peak of resident memory to what the process holds now.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  // The stream's state after close tells whether the kernel took the reset.
  m_active = static_cast<bool>(clear);
  m_start = StatusBytes("self", "VmRSS:");
}

HeapPeak::HeapPeak() {
  if (kShadowMemory && __sanitizer_install_malloc_and_free_hooks != nullptr &&
      __sanitizer_get_allocated_size != nullptr) {
    // Static, so the hooks are installed once per process and stay in place; later scopes only
    // switch counting on and off.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountRelease) != 0;
    m_active = installed;
  }
  // Counting restarts from zero, so the peak read by Growth is growth over this scope's start.
  g_heapLive = 0;
  g_heapPeak = 0;
  g_heapCounting = m_active;
}

HeapPeak::~HeapPeak() {
  g_heapCounting = false;
}

std::size_t HeapPeak::Growth() const {
  return static_cast<std::size_t>(g_heapPeak.load());
}

std::size_t ResidentPeak::Growth() const {
  const std::size_t peak = StatusBytes("self", "VmHWM:");
  return peak > m_start ? peak - m_start : 0;
}

bool WriteRepeatedFile(const std::string& path, const std::string& piece, std::size_t bytes) {
  constexpr std::size_t kBlockBytes = kMiB;
  std::string block;
  while (!piece.empty() && block.size() < kBlockBytes) block += piece;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::size_t left = bytes; out && left > 0;) {
    const std::size_t now = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(now));
    left -= now;
  }
  out.close();
  return !piece.empty() && static_cast<bool>(out);
}

LimitedRun RunUnderMemoryLimit(std::size_t limit, const std::function<std::string()>& work,
                               std::chrono::seconds deadline) {
  LimitedRun run;
  int fds[2];
  // O_CLOEXEC keeps the pipe's ends out of any program the child or parent starts.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    run.failure = "no pipe";
    return run;
  }
  // Taken before the fork, so both the child's reported peak and the parent's kill threshold count
  // from the test program's resident size.
  const std::size_t start = StatusBytes("self", "VmRSS:");
  const pid_t child = ForkTiedChild();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    run.failure = "no child process";
    return run;
  }
  if (child == 0) {
    ::close(fds[0]);
    RunChild(fds[1], limit, start, work);
  }
  ::close(fds[1]);
  const std::string process = std::to_string(child);
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::string reply;
  char block[4096];
  bool answered = false;
  // Each pass checks the deadline, then the child's resident size, then waits up to 50 ms for
  // bytes; a read of 0 or an error other than EINTR ends the wait as answered.
  while (!answered && run.failure.empty()) {
    if (std::chrono::steady_clock::now() > end) {
      run.failure = "no answer within " + std::to_string(deadline.count()) + " s";
      break;
    }
    const std::size_t held = StatusBytes(process, "VmRSS:");
    if (held > start + limit) {
      run.failure = "the child held " + std::to_string((held - start) / kMiB) + " MiB more than at its start";
      break;
    }
    pollfd watch{fds[0], POLLIN, 0};
    if (poll(&watch, 1, kWatchMilliseconds) <= 0) continue;
    const ssize_t got = ::read(fds[0], block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      answered = true;
    } else {
      reply.append(block, static_cast<std::size_t>(got));
    }
  }
  ::close(fds[0]);
  // The child is killed only when the loop stopped for the deadline or the limit, then reaped in
  // every case so no zombie stays behind.
  if (!answered) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!answered) return run;
  const std::size_t newline = reply.find('\n');
  // A normal reply needs exit code 0 and the newline that ends the peak line.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || newline == std::string::npos) {
    run.failure = WIFSIGNALED(status) ? "the child died of signal " + std::to_string(WTERMSIG(status))
                  : WIFEXITED(status) && WEXITSTATUS(status) == kWorkThrewExit
                      ? std::string("the work threw an exception")
                      : "the child ended with status " + std::to_string(status);
    return run;
  }
  run.completed = true;
  // The first line holds the peak growth in bytes; all after the newline is the work's answer.
  run.peak_growth = std::stoull(reply.substr(0, newline));
  run.answer = reply.substr(newline + 1);
  return run;
}

}  // namespace kvztest
