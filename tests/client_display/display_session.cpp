#include "tests/client_display/display_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <regex>
#include <thread>

#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace kvztest {
namespace {

using Clock = std::chrono::steady_clock;

// Xvfb and the window manager on a busy machine: a margin against a hang.
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(20);
// A desktop screen, larger than every window of the client at its first
// size.
constexpr char kScreen[] = "1280x1024x24";

struct DisplayState {
  std::string error;
  bool tool_missing = false;
  pid_t server = -1;
  pid_t manager = -1;
  std::string manager_log;
  Clock::time_point manager_started;
  // How the last window manager ended, once it did.
  std::string manager_end;
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

bool PollUntil(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + kStartLimit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

bool Running(pid_t& pid) {
  return ChildEnded(pid).empty();
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// Starts Xvfb and openbox and points DISPLAY at them.
class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    DisplayState& state = State();
    for (const auto& [tool, args] : {std::pair<const char*, const char*>{"Xvfb", "-help"},
                                     {"openbox", "--version"},
                                     {"xdotool", "--version"}}) {
      const std::string missing = MissingCommand(tool, args);
      if (!missing.empty()) {
        state.error = missing;
        state.tool_missing = true;
        return;
      }
    }
    const std::string folder = MakeTempDir("display");
    chmod(folder.c_str(), 0700);
    const std::string server_log = folder + "/xvfb.log";
    state.server =
        SpawnProgram("Xvfb", {"-displayfd", "1", "-screen", "0", kScreen, "-nolisten", "tcp"}, server_log);
    // Xvfb writes the display number it took as a line of its own.
    static const std::regex kNumberLine("(^|\n)([0-9]+)\n");
    std::string display;
    PollUntil([&] {
      std::smatch match;
      const std::string log = ReadFileBytes(server_log);
      if (std::regex_search(log, match, kNumberLine)) display = match[2].str();
      return !display.empty() || !Running(state.server);
    });
    if (display.empty()) {
      state.error = "Xvfb did not start: " + ReadFileBytes(server_log);
      return;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    // The single-instance socket and the like go into a folder of the
    // program's own.
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    // No desktop session bus: without an address, D-Bus would start one for
    // the new display (and keep its buffers to the end), and a desktop the
    // tests run on is not theirs to talk to.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/no-session-bus").c_str(), 1);
    state.manager_log = folder + "/openbox.log";
    StartManager();
  }

  // Starts openbox on the display and waits until it manages it.
  static void StartManager() {
    DisplayState& state = State();
    state.manager = SpawnProgram("openbox", {"--sm-disable"}, state.manager_log);
    state.manager_started = Clock::now();
    state.manager_end.clear();
    // The current desktop is the window manager's to say: once it does, it
    // manages the windows that map.
    if (!PollUntil([] { return !ShellOutput("xdotool get_desktop 2>/dev/null").empty(); })) {
      state.error = "openbox did not start: " + ReadFileBytes(state.manager_log);
    }
  }

  void TearDown() override {
    Stop(State().manager);
    Stop(State().server);
  }
};

[[maybe_unused]] auto* const g_display_environment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

}  // namespace

std::string WindowManagerEnded() {
  DisplayState& state = State();
  if (state.manager > 0) {
    const std::string ended = ChildEnded(state.manager);
    if (ended.empty()) return {};
    const auto ran = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - state.manager_started);
    state.manager_end = "openbox " + ended + " " + std::to_string(ran.count()) +
                        " s after it started; its log: " + ReadFileBytes(state.manager_log);
  }
  return state.manager_end;
}

const std::string& DisplayError() {
  return State().error;
}

bool DisplayToolMissing() {
  return State().tool_missing;
}

QApplication& DisplayApplication() {
  static QApplication* application = [] {
    static int argc = 3;
    static char name[] = "client_display_tests";
    static char platform_option[] = "-platform";
    static char platform[] = "xcb";
    static char* argv[] = {name, platform_option, platform, nullptr};
    return new QApplication(argc, argv);
  }();
  return *application;
}

void DisplayClientTest::SetUp() {
  ClientServiceTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  if (DisplayToolMissing()) KVZ_REQUIRE_TOOL(DisplayError());
  ASSERT_TRUE(DisplayError().empty()) << DisplayError();
  // A window manager that ended under an earlier test is told of and
  // started again: each test shows its windows to a running one.
  if (const std::string ended = WindowManagerEnded(); !ended.empty()) {
    std::cerr << "The window manager had ended before this test: " << ended << "; starting it again\n";
    DisplayEnvironment::StartManager();
    ASSERT_TRUE(DisplayError().empty()) << DisplayError();
  }
  DisplayApplication();
}

}  // namespace kvztest
