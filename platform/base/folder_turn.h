// A turn at a folder among programs: an exclusive lock (flock) on the
// folder itself, which programs that replace a file in it take while they
// put it in place, and a program that reads the file back after writing it
// takes around both. The wait for it is bounded and says whom it waits for.
//
// A program that took the lock itself, around its own call of a writer in
// the same process, has the turn already and is not made to wait for
// itself. It tells so (SetCallersTurn), which needs nothing of /proc; one
// that does not tell is known only where /proc shows the lock on one of
// its descriptors (/proc/self/fdinfo). The lock goes with its holder,
// however that ends, and a forked child never keeps a turn of its
// parent's. Taking a turn never holds up fork(): the folder's opening,
// which a stalled network file system can make wait, runs outside every
// lock a fork handler takes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "platform/base/process_files.h"

namespace platform {

// Who holds the lock on the open folder `fd`: the process's id, and how it
// is told, "process 1234 (korvane_print_example)", with ", stopped" when it
// is stopped. A process is named only when proven to hold this very
// folder: /proc/locks names it for the folder's inode, and one of its
// descriptors leads to this folder and holds the lock (its fdinfo shows
// it), since /proc/locks names a btrfs subvolume's files by the whole file
// system's device, which other subvolumes' folders of the same inode share.
// Id 0 and an empty text when no process can be named (none holds it, the
// system does not tell, or the holder's descriptors cannot be read).
struct FolderLockHolder {
  pid_t pid = 0;
  std::string text;
};
FolderLockHolder HolderOfFolderLock(int fd, const ProcessFiles& proc = ProcessFiles::System());

// The device of mount `mount_id` as /proc/locks writes devices ("00:28",
// hex), read from `mountinfo` (the text of /proc/self/mountinfo); empty
// when no line is that mount's.
std::string MountDeviceId(const std::string& mountinfo, unsigned long long mount_id);

// The descriptor of a folder on which the program holds that folder's turn
// itself (LOCK_EX): while it is set, a turn taken at that folder in this
// process goes on at once within the program's. -1 sets none. False (and
// nothing set) for a descriptor that is not of an open folder. One
// descriptor at a time, for the whole process.
bool SetCallersTurn(int fd);

class FolderTurn {
 public:
  explicit FolderTurn(const ProcessFiles& proc = ProcessFiles::System()) : m_proc(proc) {}
  // Gives the turn up (when this turn took the lock).
  ~FolderTurn() { Close(); }
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;

  // Takes the turn at the folder, in which the file named `file` is put in
  // place, waiting while another process holds it: up to `wait` for one
  // holder, the bound beginning anew whenever the turn moves on to another
  // (another process named, or, where none can be named, `file` replaced).
  // True at once when the program holds the turn itself, and when the
  // folder may not be read (written but not listed): no program of this
  // user can take its turn, so there is none to wait for. False, with
  // error() saying why, when the folder cannot be opened, the wait ran out
  // (error() then names the holder, as far as it can be known, and the
  // folder) or the process began to end meanwhile (process_end.h).
  bool Take(const std::string& folder, const std::string& file, std::chrono::milliseconds wait);
  const std::string& error() const { return m_error; }

 private:
  void Close();

  const ProcessFiles& m_proc;
  int m_fd = -1;
  bool m_locked = false;
  std::string m_error;
};

}  // namespace platform
