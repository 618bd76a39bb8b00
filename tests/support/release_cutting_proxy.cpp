#include "tests/support/release_cutting_proxy.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/base/file_descriptor.h"

namespace kvztest {
namespace {

// The value a request that releases a job carries, as it travels in the
// request's bytes.
constexpr std::string_view kRelease = "no-hold";

sockaddr_un SocketAddress(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  return addr;
}

// Keeps the last bytes of what a connection carried, so that a text split
// across two reads is met too; true once `text` was met.
bool Met(std::string& tail, const char* bytes, std::size_t size, std::string_view text) {
  tail.append(bytes, size);
  const bool met = tail.find(text) != std::string::npos;
  if (tail.size() > text.size()) tail.erase(0, tail.size() - text.size());
  return met;
}

}  // namespace

SchedulerProxy::SchedulerProxy(const std::string& scheduler) : scheduler_(scheduler) {
  // A short folder of its own: socket paths are limited to about 100 bytes.
  char folder[] = "/tmp/kvzproxy-XXXXXX";
  if (mkdtemp(folder) == nullptr || pipe2(stop_pipe_, O_CLOEXEC) != 0) return;
  path_ = std::string(folder) + "/cups.sock";
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un addr = SocketAddress(path_);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(fd, 16) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  listen_fd_ = fd;
}

SchedulerProxy::~SchedulerProxy() {
  Stop();
  for (int fd : {listen_fd_, stop_pipe_[0], stop_pipe_[1]}) {
    if (fd >= 0) close(fd);
  }
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path_).parent_path(), ec);
  }
}

void SchedulerProxy::Start() {
  if (listen_fd_ >= 0) acceptor_ = std::thread([this] { Accept(); });
}

void SchedulerProxy::Stop() {
  if (stop_pipe_[1] >= 0) {
    char byte = 0;
    [[maybe_unused]] ssize_t n = write(stop_pipe_[1], &byte, 1);
  }
  if (acceptor_.joinable()) acceptor_.join();
  std::lock_guard lock(mutex_);
  for (std::thread& relay : relays_) {
    if (relay.joinable()) relay.join();
  }
}

int SchedulerProxy::ConnectUpstream() const {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_un addr = SocketAddress(scheduler_);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Takes connections, each relayed by a thread of its own, until the stop
// pipe is written or the proxy refuses; then the listening socket closes,
// so that every later connection is refused.
void SchedulerProxy::Accept() {
  while (!Refusing()) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, StopPoll()};
    // A short wait, so that a proxy that begins to refuse stops soon.
    if (poll(fds, 2, 50) < 0) continue;
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0 || Refusing()) continue;
    const int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    relays_.emplace_back([this, client] { Relay(client); });
  }
  close(listen_fd_);
  listen_fd_ = -1;
}

// Passes bytes both ways until either side closes.
void SchedulerProxy::RelayUntilCut(int client_fd, const std::string& marker,
                                   const std::function<AtMarker()>& at_marker) {
  platform::FileDescriptor client(client_fd);
  platform::FileDescriptor upstream(ConnectUpstream());
  if (!upstream.valid()) return;
  std::string tail;
  bool cutting = false;
  char buffer[65536];
  for (;;) {
    pollfd fds[3] = {{client.get(), POLLIN, 0}, {upstream.get(), POLLIN, 0}, StopPoll()};
    if (poll(fds, 3, -1) < 0) continue;
    if (fds[2].revents != 0) return;
    if (fds[0].revents != 0) {
      const ssize_t n = read(client.get(), buffer, sizeof(buffer));
      if (n <= 0) return;
      if (Met(tail, buffer, static_cast<std::size_t>(n), marker)) {
        // Each request carries the marker once: a later one is met anew.
        tail.clear();
        const AtMarker action = at_marker();
        if (action == AtMarker::kDrop) return;
        cutting = cutting || action == AtMarker::kCut;
      }
      if (!platform::WriteAll(upstream.get(), buffer, static_cast<std::size_t>(n))) return;
    }
    if (fds[1].revents != 0) {
      const ssize_t n = read(upstream.get(), buffer, sizeof(buffer));
      if (n <= 0 || cutting || !platform::WriteAll(client.get(), buffer, static_cast<std::size_t>(n))) return;
    }
  }
}

ReleaseCuttingProxy::ReleaseCuttingProxy(const std::string& scheduler, bool pass_release)
    : SchedulerProxy(scheduler), pass_release_(pass_release) {
  Start();
}

ReleaseCuttingProxy::~ReleaseCuttingProxy() {
  Stop();
}

// A request that releases a job ends the connection: dropped at once, or
// passed on whole and ended once the scheduler starts to answer, so that
// the scheduler has acted on it and the client never hears so.
void ReleaseCuttingProxy::Relay(int client_fd) {
  RelayUntilCut(client_fd, std::string(kRelease), [this] {
    cut_ = true;
    return pass_release_ ? AtMarker::kCut : AtMarker::kDrop;
  });
}

AnswerHoldingProxy::AnswerHoldingProxy(const std::string& scheduler, const std::string& marker)
    : SchedulerProxy(scheduler), marker_(marker) {
  Start();
}

AnswerHoldingProxy::~AnswerHoldingProxy() {
  Release();
  Stop();
}

bool AnswerHoldingProxy::WaitForHeldAnswer(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return holding_; });
}

void AnswerHoldingProxy::Release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

// Passes bytes both ways until either side closes; after the marked
// request the scheduler's bytes are kept until the release, then passed on
// in order.
void AnswerHoldingProxy::Relay(int client_fd) {
  platform::FileDescriptor client(client_fd);
  platform::FileDescriptor upstream(ConnectUpstream());
  if (!upstream.valid()) return;
  std::string tail;
  bool marked = false;
  std::string held;
  char buffer[65536];
  for (;;) {
    bool hold = false;
    {
      std::lock_guard lock(mutex_);
      hold = marked && !released_;
    }
    if (!hold && !held.empty()) {
      if (!platform::WriteAll(client.get(), held.data(), held.size())) return;
      held.clear();
    }
    pollfd fds[3] = {{client.get(), POLLIN, 0}, {upstream.get(), POLLIN, 0}, StopPoll()};
    // While holding, a short wait, so that the release is met soon.
    if (poll(fds, 3, hold ? 20 : -1) < 0) continue;
    if (fds[2].revents != 0) return;
    if (fds[0].revents != 0) {
      const ssize_t n = read(client.get(), buffer, sizeof(buffer));
      if (n <= 0) return;
      marked = Met(tail, buffer, static_cast<std::size_t>(n), marker_) || marked;
      if (!platform::WriteAll(upstream.get(), buffer, static_cast<std::size_t>(n))) return;
    }
    if (fds[1].revents != 0) {
      const ssize_t n = read(upstream.get(), buffer, sizeof(buffer));
      if (n <= 0) {
        // The scheduler closed: what it said still reaches the client.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return released_; });
        lock.unlock();
        platform::WriteAll(client.get(), held.data(), held.size());
        return;
      }
      if (hold) {
        held.append(buffer, static_cast<std::size_t>(n));
        std::lock_guard lock(mutex_);
        holding_ = true;
        changed_.notify_all();
      } else if (!platform::WriteAll(client.get(), buffer, static_cast<std::size_t>(n))) {
        return;
      }
    }
  }
}

AnswerDroppingProxy::AnswerDroppingProxy(const std::string& scheduler, const std::string& marker, int drops)
    : SchedulerProxy(scheduler), marker_(marker), drops_(drops) {
  Start();
}

AnswerDroppingProxy::~AnswerDroppingProxy() {
  Stop();
}

// A marked request to be dropped is passed on whole; the connection ends
// when the scheduler begins to answer it, so that the scheduler has acted
// on it and the client hears nothing.
void AnswerDroppingProxy::Relay(int client_fd) {
  RelayUntilCut(client_fd, marker_, [this] {
    if (++marked_ > drops_) return AtMarker::kPass;
    ++dropped_;
    return AtMarker::kCut;
  });
}

}  // namespace kvztest
