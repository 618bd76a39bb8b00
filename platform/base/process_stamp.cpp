#include "platform/base/process_stamp.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <fstream>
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

std::string BootId() {
  std::string id = FirstLine("/proc/sys/kernel/random/boot_id");
  return id.empty() ? "-" : id;
}

// A process's state letter and start time in clock ticks after boot, from
// /proc/PID/stat; false when there is no such process (or no /proc).
bool ReadProcessStat(pid_t pid, char* state, std::string* start) {
  const std::string line = FirstLine(("/proc/" + std::to_string(pid) + "/stat").c_str());
  // The command name in parentheses may hold blanks and parentheses: the
  // fields are counted after the last ')'.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  // Field 3 is the state, field 22 the start time.
  if (values.size() < 20) return false;
  *state = values[0].empty() ? '?' : values[0][0];
  *start = values[19];
  return true;
}

}  // namespace

const std::string& OwnProcessStamp() {
  static const std::string stamp = [] {
    char state = 0;
    std::string start;
    if (!ReadProcessStat(getpid(), &state, &start)) start = "-";
    return HostName() + " " + BootId() + " " + std::to_string(getpid()) + " " + start;
  }();
  return stamp;
}

bool ProcessRunning(pid_t pid) {
  if (pid <= 0) return false;
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  char state = 0;
  std::string start;
  if (!ReadProcessStat(pid, &state, &start)) return true;  // it exists; /proc says no more
  return state != 'Z' && state != 'X';
}

StampedProcess JudgeProcessStamp(std::string_view stamp) {
  std::istringstream parts{std::string(stamp)};
  std::string host, boot, pid_text, start;
  if (!(parts >> host >> boot >> pid_text >> start)) return StampedProcess::kElsewhere;
  // What follows the four parts (a number of the thing stamped) says
  // nothing of the process.
  if (host + " " + boot + " " + pid_text + " " + start == OwnProcessStamp()) return StampedProcess::kThis;
  std::istringstream own_parts(OwnProcessStamp());
  std::string own_host, own_boot;
  own_parts >> own_host >> own_boot;
  if (host != own_host || host == "-") return StampedProcess::kElsewhere;
  // The machine booted since: whatever ran then has ended.
  if (boot != own_boot)
    return boot == "-" || own_boot == "-" ? StampedProcess::kElsewhere : StampedProcess::kGone;
  long pid = 0;
  const auto [end, error] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  if (error != std::errc() || end != pid_text.data() + pid_text.size() || pid <= 0 || pid > INT_MAX)
    return StampedProcess::kElsewhere;
  if (!ProcessRunning(static_cast<pid_t>(pid))) return StampedProcess::kGone;
  // The id may have been given to a later process.
  char state = 0;
  std::string now_start;
  if (start != "-" && ReadProcessStat(static_cast<pid_t>(pid), &state, &now_start) && now_start != start)
    return StampedProcess::kGone;
  return StampedProcess::kRunning;
}

}  // namespace platform
