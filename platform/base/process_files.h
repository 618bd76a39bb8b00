// Reading what /proc tells of processes, where a failure only means that it
// cannot be told. /proc may be missing (a container), show only processes
// (a service's ProcSubset=pid), hide files (a masked /proc/locks) or belong
// to another PID namespace; a process read may end between the opening of
// one of its files and the reading, which then fails (ESRCH). None of this
// throws: a reader gets nothing, and says less.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

class ProcessFiles {
 public:
  ProcessFiles() = default;
  virtual ~ProcessFiles() = default;
  ProcessFiles(const ProcessFiles&) = delete;
  ProcessFiles& operator=(const ProcessFiles&) = delete;

  // The system's /proc.
  static const ProcessFiles& System();

  // The whole of a file below /proc ("locks", "self/mountinfo",
  // "1234/cmdline"); nothing when it cannot be opened or read whole.
  std::optional<std::string> Read(const std::string& path) const noexcept;
  // The names in a folder below /proc ("1234/fd"); empty when it cannot be
  // listed.
  std::vector<std::string> List(const std::string& path) const noexcept;
  // What stat says of the file a path below /proc leads to (a descriptor
  // link such as "1234/fd/5" leads to the open file); false when it cannot
  // be told.
  bool Stat(const std::string& path, struct stat* info) const noexcept;

 protected:
  // Where /proc is.
  virtual std::string Root() const { return "/proc"; }
  // Called between the opening of a file and its reading: a process read
  // may end there, as it may at any moment.
  virtual void Opened(const std::string& /*path*/) const {}
};

}  // namespace platform
