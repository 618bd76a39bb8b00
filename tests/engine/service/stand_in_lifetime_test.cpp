// The stand-in services die with the test program that started them, however
// it ends: a service left behind by a crashed or killed program would keep
// holding the test log open, and the test run would wait for it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/child_program.h"
#include "tests/support/page_file_server.h"
#include "tests/support/required_tool.h"
#include "tests/support/rest_stand_in.h"
#include "tests/support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPoll{50};

// Whether a server takes connections on the loopback port.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return connected;
}

int PortOf(const std::string& url) {
  return std::stoi(url.substr(url.rfind(':') + 1));
}

struct Service {
  const char* name;
  // Starts the service (left running) and returns its port, 0 when it did
  // not start.
  std::function<int()> start;
};

// A stand-in program: forks a child that starts the service, tells its
// port, and waits to be killed. The port, or 0.
int StartInChild(const Service& service, pid_t& child) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  child = kvztest::ForkTiedChild();
  if (child == 0) {
    close(fds[0]);
    const int port = service.start();
    [[maybe_unused]] const ssize_t wrote = write(fds[1], &port, sizeof port);
    for (;;) pause();
  }
  close(fds[1]);
  int port = 0;
  if (child < 0 || read(fds[0], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) port = 0;
  close(fds[0]);
  return port;
}

TEST(StandInServices, DieWithTheProgramThatStartedThem) {
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("python3", "-c 1"));
  const std::string root = kvztest::MakeTempDir("served");
  // Made in the child and never freed: the child is killed, not ended.
  const Service services[] = {
      {"RestStandIn", [] { return (new kvztest::RestStandIn("{}", "Key"))->port(); }},
      {"PageFileServer", [&root] { return PortOf((new kvztest::PageFileServer(root))->url()); }},
  };
  for (const Service& service : services) {
    SCOPED_TRACE(service.name);
    pid_t child = -1;
    const int port = StartInChild(service, child);
    ASSERT_GT(child, 0);
    EXPECT_GT(port, 0) << "the service did not start";
    EXPECT_TRUE(port > 0 && Accepts(port));
    // What a crash or the test runner's time-out does to a test program.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (port <= 0) continue;
    // The kernel ends the service at once; the margin is for a machine
    // busy with other work.
    const auto deadline = Clock::now() + kvztest::kLoadedMachineWait;
    while (Accepts(port) && Clock::now() < deadline) std::this_thread::sleep_for(kPoll);
    EXPECT_FALSE(Accepts(port)) << "the service outlived its program";
  }
}

}  // namespace
