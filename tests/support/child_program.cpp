/*
 * Starts child processes for tests on Linux and collects their exit status and output. Every child
 * comes from ForkTiedChild, so the kernel kills it when the forking thread's process ends.
 * SpawnProgram and RunShell redirect the child's streams and exec a program or /bin/sh. RunProgram
 * and RunShell wait for the exit status. ChildEnded and WaitForPortFile poll a spawned child
 * without blocking, and set its pid to -1 once it is reaped so it is not waited for twice.
 */
#include "tests/support/child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/test_env.h"

namespace kvztest {

namespace {

constexpr std::chrono::milliseconds kPortPoll{20};
// The exit status of a child that could not become the program it was
// to run.
constexpr int kNotStarted = 127;

// Points a standard stream of this (child) process at fd.
void Redirect(int fd, int stream) {
  // A failed open passes a negative fd, and the stream stays as inherited.
  if (fd < 0) return;
  dup2(fd, stream);
  if (fd != stream) close(fd);
}

// The exit status of a child, waited for to its end; -1 when it was killed.
int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A wait error and a child ended by a signal both give -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

pid_t ForkTiedChild() {
  // Taken before fork so the child can check that its parent is still the process that forked it.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  // The parent gets the child's pid, or a negative value if fork failed; only the child goes on
  // below.
  if (pid != 0) return pid;
  // The request holds from here on; a parent that ended before it made
  // this child an orphan already (its parent is then another process).
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(kNotStarted);
  return 0;
}

pid_t EndedProcessId() {
  // The child exits at once and is reaped, so the pid returned names a process that has ended.
  const pid_t pid = ForkTiedChild();
  if (pid == 0) _exit(0);
  if (pid > 0) WaitForExit(pid);
  return pid;
}

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& output) {
  // argv points into program and args and is built before fork, so the child only opens, redirects
  // and execs.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ForkTiedChild();
  if (pid != 0) return pid;
  // Stdout and stderr share the output file in append mode; if it cannot be opened, both stay as
  // inherited.
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    dup2(fd, STDOUT_FILENO);
    Redirect(fd, STDERR_FILENO);
  }
  Redirect(open("/dev/null", O_RDONLY), STDIN_FILENO);
  // execvp searches PATH and returns only on failure, so the exit below gives status 127.
  execvp(program.c_str(), argv.data());
  _exit(kNotStarted);
}

std::string ChildEnded(pid_t& pid) {
  // A pid of 0 or less, including the -1 set by an earlier call, reports not started.
  if (pid <= 0) return "not started";
  int status = 0;
  const pid_t got = waitpid(pid, &status, WNOHANG);
  // An empty string means the child is still running.
  if (got == 0) return {};
  pid = -1;
  if (got < 0) return "gone (" + std::string(std::strerror(errno)) + ")";
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& output_file, std::string* output) {
  // The child appends, so earlier output is removed first.
  unlink(output_file.c_str());
  pid_t pid = SpawnProgram(program, args, output_file);
  if (pid <= 0) return -1;
  const int status = WaitForExit(pid);
  if (output != nullptr) *output = ReadFileBytes(output_file);
  return status;
}

int RunShell(const std::string& command, std::string* output) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the shell; the stdout copy made by dup2 in the child
  // lacks the flag and stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ForkTiedChild();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    Redirect(fds[1], STDOUT_FILENO);
    Redirect(open("/dev/null", O_RDONLY), STDIN_FILENO);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(kNotStarted);
  }
  // Once the parent's write end is closed, read returns 0 when every copy in the child side is
  // closed.
  close(fds[1]);
  std::array<char, 4096> buf{};
  // The pipe is drained before waiting, so a child that writes more than the pipe holds is not
  // left blocked; only stdout is captured.
  for (;;) {
    const ssize_t got = read(fds[0], buf.data(), buf.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (output != nullptr) output->append(buf.data(), static_cast<std::size_t>(got));
  }
  close(fds[0]);
  return WaitForExit(pid);
}

std::string ShellOutput(const std::string& command) {
  std::string out;
  // The exit status is dropped.
  RunShell(command, &out);
  return out;
}

int WaitForPortFile(pid_t& pid, const std::string& port_file) {
  if (pid <= 0) return 0;
  const auto deadline = std::chrono::steady_clock::now() + kLoadedMachineWait;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string port = ReadFileBytes(port_file);
    // The file is checked before the child's exit, so a port written by a child that has since
    // ended is still returned.
    if (!port.empty()) return std::atoi(port.c_str());
    int status = 0;
    // A child that ended is reaped here, and 0 means no port.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return 0;
    }
    std::this_thread::sleep_for(kPortPoll);
  }
  return 0;
}

}  // namespace kvztest
