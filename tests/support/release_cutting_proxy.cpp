#include "tests/support/release_cutting_proxy.h"

#include <fcntl.h>
#include <poll.h>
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

int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_un addr = SocketAddress(path);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

ReleaseCuttingProxy::ReleaseCuttingProxy(const std::string& scheduler, bool pass_release)
    : scheduler_(scheduler), pass_release_(pass_release) {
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
  acceptor_ = std::thread([this] { Accept(); });
}

ReleaseCuttingProxy::~ReleaseCuttingProxy() {
  if (stop_pipe_[1] >= 0) {
    char byte = 0;
    [[maybe_unused]] ssize_t n = write(stop_pipe_[1], &byte, 1);
  }
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& relay : relays_) relay.join();
  for (int fd : {listen_fd_, stop_pipe_[0], stop_pipe_[1]}) {
    if (fd >= 0) close(fd);
  }
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path_).parent_path(), ec);
  }
}

// Takes connections, each relayed by a thread of its own, until the stop
// pipe is written or a release was met; then the listening socket closes,
// so that every later connection is refused.
void ReleaseCuttingProxy::Accept() {
  while (!cut_) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // A short wait, so that a release met by a relay stops the taking soon.
    if (poll(fds, 2, 50) < 0) continue;
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0 || cut_) continue;
    const int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    relays_.emplace_back([this, client] { Relay(client); });
  }
  close(listen_fd_);
  listen_fd_ = -1;
}

// Passes bytes both ways until either side closes. A request that releases
// a job ends the connection: dropped at once, or passed on whole and ended
// once the scheduler starts to answer, so that the scheduler has acted on
// it and the client never hears so.
void ReleaseCuttingProxy::Relay(int client_fd) {
  platform::FileDescriptor client(client_fd);
  platform::FileDescriptor upstream(ConnectTo(scheduler_));
  if (!upstream.valid()) return;
  // The end of the bytes read so far, so that a release split across two
  // reads is met too.
  std::string tail;
  bool releasing = false;
  char buffer[65536];
  for (;;) {
    pollfd fds[3] = {{client.get(), POLLIN, 0}, {upstream.get(), POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) continue;
    if (fds[2].revents != 0) return;
    if (fds[0].revents != 0) {
      const ssize_t n = read(client.get(), buffer, sizeof(buffer));
      if (n <= 0) return;
      tail.append(buffer, static_cast<std::size_t>(n));
      releasing = releasing || tail.find(kRelease) != std::string::npos;
      if (tail.size() > kRelease.size()) tail.erase(0, tail.size() - kRelease.size());
      if (releasing) {
        cut_ = true;
        if (!pass_release_) return;
      }
      if (!platform::WriteAll(upstream.get(), buffer, static_cast<std::size_t>(n))) return;
    }
    if (fds[1].revents != 0) {
      const ssize_t n = read(upstream.get(), buffer, sizeof(buffer));
      if (n <= 0 || releasing || !platform::WriteAll(client.get(), buffer, static_cast<std::size_t>(n)))
        return;
    }
  }
}

}  // namespace kvztest
