// A turn at a folder among programs: an exclusive lock (flock) on the
// folder itself, which programs that replace a file in it take while they
// put it in place, and a program that reads the file back after writing it
// takes around both. The wait for it is bounded and says whom it waits for.
//
// A process that holds the lock itself has the turn already: a program that
// took it around its own call of a writer in the same process is not made to
// wait for itself. The lock goes with its holder, however that ends, and a
// forked child never keeps a turn of its parent's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace platform {

// Who holds the lock on the open folder `fd` (read from /proc/locks): the
// process's id, and how it is told, "process 1234 (korvane_print_example)",
// with ", stopped" when it is stopped. Id 0 and an empty text when no
// process can be named (none holds it, or the system does not tell).
struct FolderLockHolder {
  pid_t pid = 0;
  std::string text;
};
FolderLockHolder HolderOfFolderLock(int fd);

// The device of mount `mount_id` as /proc/locks writes devices ("00:28",
// hex), read from `mountinfo` (the text of /proc/self/mountinfo); empty
// when no line is that mount's.
std::string MountDeviceId(const std::string& mountinfo, unsigned long long mount_id);

class FolderTurn {
 public:
  FolderTurn() = default;
  // Gives the turn up (when this turn took the lock).
  ~FolderTurn() { Close(); }
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;

  // Takes the turn at the folder, waiting up to `wait` while another
  // process holds it. False, with error() saying why, when the folder
  // cannot be opened, the wait ran out (error() then names the holder, as
  // far as it can be known, and the folder) or the process began to end
  // meanwhile (process_end.h).
  bool Take(const std::string& folder, std::chrono::milliseconds wait);
  const std::string& error() const { return m_error; }

 private:
  void Close();

  int m_fd = -1;
  std::string m_error;
};

}  // namespace platform
