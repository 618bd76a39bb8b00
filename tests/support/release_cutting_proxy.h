// A scheduler that goes away while it releases a job: a local socket in
// front of the private scheduler that passes every connection through until
// a request releases a job (sets job-hold-until to no-hold). That request
// it passes on or drops, as told; then it ends the connection before the
// answer and refuses every later one, so the client never learns what
// became of the release.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvztest {

class ReleaseCuttingProxy {
 public:
  // Listens at a new socket in a folder of its own, in front of the
  // scheduler's socket `scheduler`.
  ReleaseCuttingProxy(const std::string& scheduler, bool pass_release);
  ~ReleaseCuttingProxy();
  ReleaseCuttingProxy(const ReleaseCuttingProxy&) = delete;
  ReleaseCuttingProxy& operator=(const ReleaseCuttingProxy&) = delete;

  bool listening() const { return listen_fd_ >= 0; }
  // The socket's path, a server address for the CUPS client.
  const std::string& path() const { return path_; }
  // True once a release was met.
  bool cut() const { return cut_; }

 private:
  void Accept();
  void Relay(int client);

  std::string scheduler_;
  bool pass_release_;
  std::string path_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::atomic<bool> cut_{false};
  std::mutex mutex_;
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

}  // namespace kvztest
