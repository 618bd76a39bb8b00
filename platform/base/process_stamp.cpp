#include "platform/base/process_stamp.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace platform {
namespace {

std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0') return "-";
  std::string host(name);
  // The stamp's parts are separated by blanks.
  for (char& c : host) {
    if (c == ' ') c = '_';
  }
  return host;
}

// The boot id names the boot of the machine; it does not change while the
// process (or any child of it) lives, so it is read once.
const std::string& BootId() {
  static const std::string id = [] {
    std::string line = FirstLine("/proc/sys/kernel/random/boot_id");
    return line.empty() ? std::string("-") : line;
  }();
  return id;
}

// What /proc/.../stat tells of a process.
struct ProcessStat {
  std::string pid;    // field 1: the id as that /proc counts it
  char state = '?';   // field 3
  std::string start;  // field 22: start time in clock ticks after boot
};

// Reads a /proc stat file; false when there is no such process (or no
// /proc).
bool ReadStatFile(const std::string& path, ProcessStat* out) {
  const std::string line = FirstLine(path.c_str());
  // The command name in parentheses may hold blanks and parentheses: the
  // fields are counted after the last ')'.
  const std::size_t open = line.find(' ');
  const std::size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  std::istringstream fields(line.substr(close + 1));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  // Field 3 is the state, field 22 the start time.
  if (values.size() < 20) return false;
  out->pid = line.substr(0, open);
  out->state = values[0].empty() ? '?' : values[0][0];
  out->start = values[19];
  return true;
}

// A process's state letter and start time, from /proc/PID/stat.
bool ReadProcessStat(pid_t pid, char* state, std::string* start) {
  ProcessStat stat;
  if (!ReadStatFile("/proc/" + std::to_string(pid) + "/stat", &stat)) return false;
  *state = stat.state;
  *start = stat.start;
  return true;
}

// The calling process's PID namespace and start ticks. Both are "-" when
// /proc is not this namespace's own (a namespace entered without mounting
// its /proc): ids read there would name other processes.
void OwnNamespaceAndStart(std::string* name_space, std::string* start) {
  *name_space = "-";
  *start = "-";
  ProcessStat stat;
  if (!ReadStatFile("/proc/self/stat", &stat) || stat.pid != std::to_string(getpid())) return;
  *start = stat.start;
  struct stat ns {};
  if (::stat("/proc/self/ns/pid", &ns) == 0) *name_space = std::to_string(ns.st_ino);
}

// The parts of a stamp; false when it has fewer than five.
struct StampParts {
  std::string host, boot, name_space, pid, start;
};
bool SplitStamp(std::string_view stamp, StampParts* parts) {
  std::istringstream in{std::string(stamp)};
  return static_cast<bool>(in >> parts->host >> parts->boot >> parts->name_space >> parts->pid >>
                           parts->start);
}

}  // namespace

std::string OwnProcessStamp() {
  std::string name_space, start;
  OwnNamespaceAndStart(&name_space, &start);
  return HostName() + " " + BootId() + " " + name_space + " " + std::to_string(getpid()) + " " + start;
}

bool ProcessRunning(pid_t pid) {
  if (pid <= 0) return false;
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  // A process runs while any of its threads does: one whose main thread
  // called pthread_exit shows that thread as a zombie while its other
  // threads go on working.
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(tasks.c_str()), closedir);
  if (!folder) return true;  // it exists; /proc says no more
  bool read_any = false;
  while (const dirent* entry = readdir(folder.get())) {
    if (entry->d_name[0] == '.') continue;
    ProcessStat stat;
    if (!ReadStatFile(tasks + "/" + entry->d_name + "/stat", &stat)) continue;
    read_any = true;
    if (stat.state != 'Z' && stat.state != 'X') return true;
  }
  // Every thread has ended; a process whose threads could not be read
  // (it ended meanwhile, or /proc hides them) is not taken for ended.
  return !read_any;
}

StampedProcess JudgeProcessStamp(std::string_view stamp) {
  StampParts parts;
  if (!SplitStamp(stamp, &parts)) return StampedProcess::kElsewhere;
  StampParts own;
  SplitStamp(OwnProcessStamp(), &own);
  if (parts.host != own.host || parts.host == "-") return StampedProcess::kElsewhere;
  // Another boot id is another machine as often as an earlier boot of this
  // one: cloned images and containers with a fixed host name share one
  // print server. Nothing can be said of it.
  if (parts.boot != own.boot || own.boot == "-") return StampedProcess::kElsewhere;
  // An id of another PID namespace names another process here, if any.
  if (parts.name_space != own.name_space || own.name_space == "-") return StampedProcess::kElsewhere;
  if (parts.pid == own.pid && parts.start == own.start) return StampedProcess::kThis;
  long pid = 0;
  const auto [end, error] = std::from_chars(parts.pid.data(), parts.pid.data() + parts.pid.size(), pid);
  if (error != std::errc() || end != parts.pid.data() + parts.pid.size() || pid <= 0 || pid > INT_MAX)
    return StampedProcess::kElsewhere;
  if (!ProcessRunning(static_cast<pid_t>(pid))) return StampedProcess::kGone;
  // The id may have been given to a later process.
  char state = 0;
  std::string now_start;
  if (parts.start != "-" && ReadProcessStat(static_cast<pid_t>(pid), &state, &now_start) &&
      now_start != parts.start)
    return StampedProcess::kGone;
  return StampedProcess::kRunning;
}

}  // namespace platform
