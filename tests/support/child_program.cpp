#include "tests/support/child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "tests/support/test_env.h"

namespace kvztest {

namespace {

// How long a server child may take to start and name its port.
constexpr std::chrono::seconds kPortTimeout{20};
constexpr std::chrono::milliseconds kPortPoll{20};

}  // namespace

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& output) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  int null_in = open("/dev/null", O_RDONLY);
  if (null_in >= 0) {
    dup2(null_in, STDIN_FILENO);
    close(null_in);
  }
  execvp(program.c_str(), argv.data());
  _exit(127);
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& output_file, std::string* output) {
  unlink(output_file.c_str());
  pid_t pid = SpawnProgram(program, args, output_file);
  if (pid <= 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (output != nullptr) *output = ReadFileBytes(output_file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellOutput(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 256> buf{};
  while (fgets(buf.data(), buf.size(), pipe.get()) != nullptr) out += buf.data();
  return out;
}

int WaitForPortFile(pid_t& pid, const std::string& port_file) {
  if (pid <= 0) return 0;
  const auto deadline = std::chrono::steady_clock::now() + kPortTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string port = ReadFileBytes(port_file);
    if (!port.empty()) return std::atoi(port.c_str());
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return 0;
    }
    std::this_thread::sleep_for(kPortPoll);
  }
  return 0;
}

}  // namespace kvztest
