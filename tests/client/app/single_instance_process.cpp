// One client per user, between two real TamrixPrint processes: the second
// start hands over to the running client (which takes the request) and
// ends at once, leaving the first one running and the saved login as it
// was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/profile/profile.h"
#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;

// A sanitizer-built client on a busy machine starts slowly (the second
// one as well, before it hands over).
constexpr auto kStartLimit = kvztest::kLoadedMachineWait;
constexpr auto kHandOverLimit = kvztest::kLoadedMachineWait;
constexpr auto kPoll = 50ms;

// Waits for a child to end within limit: its exit status, or -1 when it
// did not end (it is then killed).
int WaitForExit(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(kPoll);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(SingleInstance, ASecondStartHandsOverToTheRunningClientAndEnds) {
  const std::string folder = kvztest::MakeTempDir("instance");
  // The socket lives in the runtime folder: this test's own (the user's
  // alone, as Qt wants it).
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  kvztest::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", folder.c_str());
  kvztest::ScopedEnvironmentVariable platform_name("QT_QPA_PLATFORM", "offscreen");
  // No service answers: the installation log fails at once.
  kvztest::ScopedProfileValue server(u"WebService", u"Server", u"http://127.0.0.1:9");
  kvztest::ScopedProfileValue timeout(u"WebService", u"TimeoutSeconds", u"2");
  kvztest::ScopedProfileValue saved(u"Settings", u"ParvexLogin", u"kept-as-it-was");

  const pid_t first = kvztest::SpawnProgram(KVZ_TAMRIX_PROGRAM, {}, folder + "/first.log");
  ASSERT_GT(first, 0);
  const std::string socket = folder + "/TamrixPrint";
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(waitpid(first, nullptr, WNOHANG), 0) << kvztest::ReadFileBytes(folder + "/first.log");
    std::this_thread::sleep_for(kPoll);
  }
  ASSERT_TRUE(std::filesystem::exists(socket)) << "the first client never listened";

  const pid_t second = kvztest::SpawnProgram(KVZ_TAMRIX_PROGRAM, {}, folder + "/second.log");
  ASSERT_GT(second, 0);
  // It ends only when the first client answered that it took the request.
  EXPECT_EQ(WaitForExit(second, kHandOverLimit), 0) << kvztest::ReadFileBytes(folder + "/second.log");
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first client still runs";
  EXPECT_EQ(platform::Profile::User().GetString(u"Settings", u"ParvexLogin"), u"kept-as-it-was");

  kill(first, SIGTERM);
  waitpid(first, nullptr, 0);
}

}  // namespace
