#include "engine/records/child_read.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/data/data_size_limits.h"
#include "platform/profile/profile.h"

namespace {

constexpr int kPollSliceMilliseconds = 1000;
constexpr std::size_t kReadBlockBytes = 1 << 16;
constexpr char16_t kXlsReadSecondsValue[] = u"XlsReadSeconds";
constexpr int kDefaultXlsReadSeconds = 15;
constexpr int kLargestXlsReadSeconds = 600;

}  // namespace

ChildEnd RunInChild(const std::function<bool(int fd)>& work, std::chrono::milliseconds limit,
                    std::size_t max_reply_bytes, std::string& reply) {
  reply.clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return ChildEnd::kNotRun;
  const pid_t child = fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return ChildEnd::kNotRun;
  }
  if (child == 0) {
    ::close(fds[0]);
    bool ok = false;
    try {
      ok = work(fds[1]);
    } catch (...) {
      ok = false;
    }
    _exit(ok ? 0 : kChildRefusedExit);
  }
  ::close(fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  ChildEnd end = ChildEnd::kTimedOut;
  bool done = false;
  std::string block(kReadBlockBytes, '\0');
  while (!done) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watch{fds[0], POLLIN, 0};
    const int ready =
        poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), kPollSliceMilliseconds)));
    if (ready <= 0) continue;
    const ssize_t got = ::read(fds[0], block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The pipe's end: the child closed it by ending (or failed to read).
      end = ChildEnd::kOk;
      done = true;
    } else if (reply.size() + static_cast<std::size_t>(got) > max_reply_bytes) {
      end = ChildEnd::kTooLarge;
      done = true;
    } else {
      reply.append(block.data(), static_cast<std::size_t>(got));
    }
  }
  ::close(fds[0]);
  if (end != ChildEnd::kOk) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (end != ChildEnd::kOk) return end;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ChildEnd::kOk;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kChildRefusedExit) return ChildEnd::kRefused;
  return ChildEnd::kAbnormal;
}

std::chrono::milliseconds ConfiguredXlsReadLimit() {
  int seconds =
      platform::Profile::User().GetInt(kDataLimitsSection, kXlsReadSecondsValue, kDefaultXlsReadSeconds);
  if (seconds <= 0) seconds = kDefaultXlsReadSeconds;
  return std::chrono::seconds(std::min(seconds, kLargestXlsReadSeconds));
}
