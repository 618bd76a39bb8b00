// Stand-ins for a scheduler that misbehaves in the middle of a print: local
// sockets in front of the private scheduler that pass every connection
// through, each relayed by a thread of its own, and step in at one request.
//
// ReleaseCuttingProxy plays a scheduler that goes away while it releases a
// job: it passes every connection through until a request releases a job
// (sets job-hold-until to no-hold). That request it passes on or drops, as
// told; then it ends the connection before the answer and refuses every
// later one, so the client never learns what became of the release.
//
// AnswerHoldingProxy plays a scheduler whose answer to one request comes
// late: once a request carrying a marker (a text its bytes hold) has gone
// through, the scheduler's answers on that connection wait in the proxy
// until the test lets them go, so the client acts on an answer that is old
// by then.
//
// AnswerDroppingProxy plays a busy scheduler that drops answers: the first
// requests carrying a marker (as many as told) go through whole, and once
// the scheduler begins to answer one the connection ends, so the client
// never hears the answer; every other request passes, on that connection
// and on every later one.
#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvztest {

class SchedulerProxy {
 public:
  SchedulerProxy(const SchedulerProxy&) = delete;
  SchedulerProxy& operator=(const SchedulerProxy&) = delete;

  bool listening() const { return listen_fd_ >= 0; }
  // The socket's path, a server address for the CUPS client.
  const std::string& path() const { return path_; }

 protected:
  // Listens at a new socket in a folder of its own, in front of the
  // scheduler's socket `scheduler`; Start takes connections.
  explicit SchedulerProxy(const std::string& scheduler);
  // The proxies end their relays in their own destructors (Stop).
  ~SchedulerProxy();
  void Start();
  void Stop();

  // Relays one client connection until either side closes or the proxy
  // stops; the client's descriptor is the relay's to close.
  virtual void Relay(int client) = 0;
  // True once the proxy takes no more connections.
  virtual bool Refusing() const { return false; }
  // A new connection to the scheduler; -1 when it cannot be made.
  int ConnectUpstream() const;
  // Polled beside a relay's sockets: readable once the proxy stops.
  pollfd StopPoll() const { return {stop_pipe_[0], POLLIN, 0}; }

  // What becomes of a connection whose request carries a marker: it goes
  // on, it ends before the request is passed on (kDrop), or the request is
  // passed on whole and the connection ends once the scheduler begins to
  // answer (kCut).
  enum class AtMarker { kPass, kDrop, kCut };
  // Relays a client connection as Relay does, asking `at_marker` at each
  // request that carries the marker.
  void RelayUntilCut(int client, const std::string& marker, const std::function<AtMarker()>& at_marker);

 private:
  void Accept();

  std::string scheduler_;
  std::string path_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

class ReleaseCuttingProxy : public SchedulerProxy {
 public:
  ReleaseCuttingProxy(const std::string& scheduler, bool pass_release);
  ~ReleaseCuttingProxy();

  // True once a release was met.
  bool cut() const { return cut_; }

 private:
  void Relay(int client) override;
  bool Refusing() const override { return cut_; }

  bool pass_release_;
  std::atomic<bool> cut_{false};
};

class AnswerHoldingProxy : public SchedulerProxy {
 public:
  AnswerHoldingProxy(const std::string& scheduler, const std::string& marker);
  ~AnswerHoldingProxy();

  // Waits until the scheduler has begun to answer the marked request (the
  // answer waits in the proxy); false on time-out.
  bool WaitForHeldAnswer(std::chrono::milliseconds timeout);
  // Lets the held answers go, and every later one pass.
  void Release();

 private:
  void Relay(int client) override;

  std::string marker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool released_ = false;
};

class AnswerDroppingProxy : public SchedulerProxy {
 public:
  AnswerDroppingProxy(const std::string& scheduler, const std::string& marker, int drops);
  ~AnswerDroppingProxy();

  // The marked requests that went through, those whose answer was dropped
  // among them.
  int marked() const { return marked_; }
  // The answers dropped.
  int dropped() const { return dropped_; }

 private:
  void Relay(int client) override;

  std::string marker_;
  int drops_;
  std::atomic<int> marked_{0};
  std::atomic<int> dropped_{0};
};

}  // namespace kvztest
