#include "tests/support/hang_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kvztest {

HangGuard::HangGuard(std::string what, std::chrono::seconds bound) {
  m_thread = std::thread([this, what = std::move(what), bound] {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_done_changed.wait_for(lock, bound, [this] { return m_done; })) return;
    std::fprintf(stderr, "HANG: %s has not returned after %lld s\n", what.c_str(),
                 static_cast<long long>(bound.count()));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  });
}

HangGuard::~HangGuard() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
  }
  m_done_changed.notify_all();
  m_thread.join();
}

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::seconds TestLimit() {
  const char* value = std::getenv("KVZ_TEST_HANG_SECONDS");
  if (value != nullptr && *value != '\0') {
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(value, &end, 10);
    if (errno == 0 && *end == '\0' && seconds > 0) return std::chrono::seconds(seconds);
  }
  return std::chrono::seconds(kTestLimitSeconds);
}

// What the program runs now and since when, and the thread that ends the
// program when one step has run past the limit. It lives as long as the
// process (never freed): the watch goes on through the program's exit,
// after GoogleTest has deleted its listeners.
class ProgramWatch {
 public:
  static ProgramWatch& Instance() {
    static ProgramWatch* const watch = new ProgramWatch();
    return *watch;
  }

  // The step `what` begins now.
  void Begin(std::string what) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_what = std::move(what);
    m_since = Clock::now();
    ++m_step;
    if (!m_watching) {
      m_watching = true;
      std::thread([this] { Watch(); }).detach();
    }
    m_changed.notify_all();
  }

 private:
  ProgramWatch() = default;

  [[noreturn]] void Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      const unsigned long step = m_step;
      if (m_changed.wait_until(lock, m_since + m_limit, [&] { return m_step != step; })) continue;
      // Written at once and without the standard streams: the hung thread
      // may hold their lock.
      const std::string message =
          "\nHUNG: " + std::string(program_invocation_short_name) + ": " + m_what + " has run for " +
          std::to_string(m_limit.count()) +
          " s, longer than any test may (KVZ_TEST_HANG_SECONDS); the program ends here\n";
      [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message.data(), message.size());
      std::_Exit(EXIT_FAILURE);
    }
  }

  const std::chrono::seconds m_limit = TestLimit();
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::string m_what;
  Clock::time_point m_since;
  unsigned long m_step = 0;
  bool m_watching = false;
};

// Tells the watch each step of the test program as GoogleTest begins it. A
// test's step covers its fixture's set-up, body, tear-down and
// destruction; a suite's set-up and tear-down are steps of their own.
class TestStepListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest&) override { Begin("the start (before the first test)"); }
  void OnEnvironmentsSetUpStart(const ::testing::UnitTest&) override { Begin("the global set-up"); }
  void OnTestSuiteStart(const ::testing::TestSuite& suite) override {
    Begin(std::string("the set-up of test suite ") + suite.name());
  }
  void OnTestStart(const ::testing::TestInfo& test) override {
    Begin(std::string(test.test_suite_name()) + "." + test.name());
  }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    Begin(std::string("the step after ") + test.test_suite_name() + "." + test.name() +
          " (the next test or its suite's tear-down)");
  }
  void OnEnvironmentsTearDownStart(const ::testing::UnitTest&) override { Begin("the global tear-down"); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { Begin("the exit (after the last test)"); }

 private:
  static void Begin(std::string what) { ProgramWatch::Instance().Begin(std::move(what)); }
};

// Registered before main runs, as the tests themselves are; GoogleTest owns
// the listener.
[[maybe_unused]] const bool g_watching = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestStepListener);
  return true;
}();

}  // namespace

}  // namespace kvztest
