// The real client on a real X display (Xvfb with the openbox window
// manager) against a service that takes every connection and never
// answers: the main window is on screen, and a key press gets its answer,
// while the installation log still waits for the service. What tells a
// window that waits for the service from one that does not is the
// client's time-out on the service: both limits are a fraction of it, so
// that the verdict does not depend on how fast the machine is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/client_test_support.h"
#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Xvfb, the window manager and the client's first call on a machine busy
// with other work.
constexpr auto kDisplayLimit = 120s;
// The client's limit on an exchange, and a service that holds every answer
// far longer: a window that waited for the service would come, and answer
// a key, only after this time-out.
constexpr int kTimeoutSeconds = 120;
constexpr int kStallSeconds = 600;
// A fraction of the time-out: a window that does not wait for the service
// is well inside it even under AddressSanitizer on a loaded machine.
constexpr auto kWindowLimit = 30s;
constexpr auto kAnswerLimit = 30s;
static_assert(kWindowLimit * 4 <= std::chrono::seconds(kTimeoutSeconds));
constexpr auto kPoll = 20ms;

// A child program, ended (SIGTERM) and reaped when the object goes.
class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& log)
      : m_pid(kvztest::SpawnProgram(program, args, log)) {}
  ~ChildProcess() {
    // One that ended was reaped: its number may be another process's now.
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return m_pid; }
  bool Running() { return Ended().empty(); }
  // How the program ended; empty while it runs.
  std::string Ended() {
    if (m_pid > 0) m_ended = kvztest::ChildEnded(m_pid);
    return m_ended;
  }

 private:
  pid_t m_pid;
  std::string m_ended;
};

bool WaitUntil(Clock::duration limit, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

// The ids of the visible windows whose title matches the pattern.
std::vector<std::string> VisibleWindows(const std::string& pattern) {
  std::istringstream ids(
      kvztest::ShellOutput("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null"));
  std::vector<std::string> found;
  for (std::string id; ids >> id;) found.push_back(id);
  return found;
}

// The display number Xvfb wrote on its -displayfd line, or empty.
std::string DisplayNumber(const std::string& log) {
  std::smatch match;
  static const std::regex kLine("(^|\n)([0-9]+)\n");
  return std::regex_search(log, match, kLine) ? match[2].str() : std::string();
}

class SlowServiceOnADisplay : public kvztest::ClientServiceTest {
 protected:
  SlowServiceOnADisplay() : ClientServiceTest("display") {}

  void SetUp() override {
    ClientServiceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    KVZ_REQUIRE_TOOL(kvztest::MissingCommand("Xvfb", "-help"));
    KVZ_REQUIRE_TOOL(kvztest::MissingCommand("openbox", "--version"));
    KVZ_REQUIRE_TOOL(kvztest::MissingCommand("xdotool", "--version"));
  }
};

TEST_F(SlowServiceOnADisplay, TheMainWindowShowsAtOnceAndAnswersAKey) {
  StartClient(
      kvztest::ScriptWith(kvztest::ClientScript(), R"("mode":"stall","login":"stall","stall_seconds":)" +
                                                       std::to_string(kStallSeconds)),
      true, kTimeoutSeconds, false);
  ASSERT_FALSE(HasFatalFailure());

  const std::string folder = kvztest::MakeTempDir("display-run");
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  ChildProcess server("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                      folder + "/xvfb.log");
  std::string display;
  ASSERT_TRUE(WaitUntil(kDisplayLimit, [&] {
    display = DisplayNumber(kvztest::ReadFileBytes(folder + "/xvfb.log"));
    return !display.empty() || !server.Running();
  }));
  ASSERT_FALSE(display.empty()) << kvztest::ReadFileBytes(folder + "/xvfb.log");
  kvztest::ScopedEnvironmentVariable display_name("DISPLAY", (":" + display).c_str());
  kvztest::ScopedEnvironmentVariable platform_name("QT_QPA_PLATFORM", "xcb");
  // The single-instance socket goes into a runtime folder of the test's own.
  kvztest::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", folder.c_str());
  std::optional<ChildProcess> manager;
  // Starts the window manager and waits until it manages the display.
  auto start_manager = [&] {
    manager.emplace("openbox", std::vector<std::string>{"--sm-disable"}, folder + "/openbox.log");
    return WaitUntil(kDisplayLimit, [] {
      // The current desktop is the window manager's to say.
      return !kvztest::ShellOutput("xdotool get_desktop 2>/dev/null").empty();
    });
  };
  ASSERT_TRUE(start_manager()) << kvztest::ReadFileBytes(folder + "/openbox.log");

  const auto start = Clock::now();
  ChildProcess client(KVZ_TAMRIX_PROGRAM, {}, folder + "/client.log");
  ASSERT_GT(client.pid(), 0);
  std::vector<std::string> windows;
  const bool shown = WaitUntil(kWindowLimit, [&] {
    windows = VisibleWindows("^TamrixPrint ");
    return !windows.empty() || !client.Running();
  });
  const auto shown_after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  ASSERT_TRUE(shown && !windows.empty()) << "no main window after " << shown_after.count() << " ms\n"
                                         << kvztest::ReadFileBytes(folder + "/client.log");
  RecordProperty("window_shown_ms", static_cast<int>(shown_after.count()));
  // The installation log goes out (on a busy machine it may reach the
  // service only after the window shows) and never has its answer: the
  // window did not wait for it.
  EXPECT_TRUE(WaitUntil(kDisplayLimit, [&] {
    return m_service->CallsOf("tqz_log_SoftInstall_AddProc").size() == 1u;
  })) << "the installation log never reached the service";

  // The window has the focus (on its first button, 登录); Space presses
  // it, and the login dialog shows.
  // A window manager that has just started may not list what it supports
  // yet (seen on a busy machine: it answered the desktop, then refused the
  // activation); the activation is tried until it takes. One that ended
  // meanwhile is told of and started again. Only the key's answer below is
  // timed.
  std::string refused;
  ASSERT_TRUE(WaitUntil(kDisplayLimit,
                        [&] {
                          if (!manager->Running()) {
                            std::cerr << "The window manager ended: " << manager->Ended()
                                      << "; its log: " << kvztest::ReadFileBytes(folder + "/openbox.log")
                                      << "\nstarting it again\n";
                            start_manager();
                          }
                          refused = kvztest::ShellOutput("xdotool windowactivate --sync " + windows.front() +
                                                         " 2>&1");
                          return refused.empty();
                        }))
      << refused << "window manager: " << (manager->Running() ? "running" : manager->Ended())
      << "; its log: " << kvztest::ReadFileBytes(folder + "/openbox.log");
  const auto pressed = Clock::now();
  kvztest::ShellOutput("xdotool key --clearmodifiers space");
  const bool answered = WaitUntil(kAnswerLimit, [] { return !VisibleWindows("^登录$").empty(); });
  const auto answered_after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
  EXPECT_TRUE(answered) << "no login dialog " << answered_after.count() << " ms after the key";
  RecordProperty("key_answered_ms", static_cast<int>(answered_after.count()));
  EXPECT_TRUE(client.Running()) << kvztest::ReadFileBytes(folder + "/client.log");
}

}  // namespace
