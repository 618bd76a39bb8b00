// Watchdogs that turn a hang into a failure that names what hung, instead
// of a test run blocked until its overall time-out. They measure nothing:
// their bounds are generous and only there so that a hang ends.
//
// HangGuard watches one scope of a test (a call to an outside service that
// must time out). Besides, every test program that carries these helpers
// watches each of its tests: when one test (with its fixture's set-up and
// tear-down), a suite's set-up or tear-down, or the program's start or exit
// runs longer than the test limit, the program prints its name and what was
// running ("HUNG: PROGRAM: SUITE.TEST has run for N s ...") and ends with a
// failure. The limit is kTestLimitSeconds, or KVZ_TEST_HANG_SECONDS when set.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kvztest {

// The time one test may take before it counts as hung: many times what the
// slowest test (a print through a private scheduler, beside other work on
// two cores) takes, and short enough that a hung program still fails well
// inside the test run's budget.
inline constexpr int kTestLimitSeconds = 900;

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
