// A watchdog for tests of code that must not hang (time-outs of outside
// services): when the guarded scope has not ended after a generous bound,
// the test program reports which step hung and ends, instead of blocking
// the test run until its overall time-out. It measures nothing; the bound
// is only there so that a hang becomes a failure.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kvztest {

class HangGuard {
 public:
  HangGuard(std::string what, std::chrono::seconds bound);
  // Ends the watch.
  ~HangGuard();
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::mutex m_mutex;
  std::condition_variable m_done_changed;
  bool m_done = false;
  std::thread m_thread;
};

}  // namespace kvztest
