#include "platform/base/folder_turn.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/file_stamp.h"
#include "platform/base/process_end.h"

namespace platform {
namespace {

// How often a waiting turn tries the lock again.
constexpr std::chrono::milliseconds kRetry{50};

// The descriptor on which the program holds a folder's turn itself, as it
// told (SetCallersTurn); -1 for none.
std::atomic<int> g_callers_turn{-1};

// The folders this process's turns hold open, by the thread that took each.
// A lock belongs to the open folder, and a forked child gets a copy of every
// open folder: a child that lives on (a daemon) would hold the folder locked
// after the parent gave its turn up. The list is held across fork(), and the
// child closes the folders of its parent's other threads. It only closes
// them: unlocking would take the lock from the parent, which still holds
// its turn. Never destroyed: a turn may end while the statics go.
//
// A fork handler never waits on a file system: the folder is opened, and
// unlocked and closed, outside the list's mutex (on a stalled network file
// system each may wait without bound). A child forked while a folder is
// being opened, before it is in the list, keeps a copy of it; the parent
// therefore unlocks a folder explicitly when its turn ends, which frees it
// whatever copies children hold. Only a parent killed within its turn
// (microseconds) then leaves the lock to such a child while the child runs.
class OpenTurns {
 public:
  static OpenTurns& Instance() {
    static OpenTurns* const turns = new OpenTurns();
    return *turns;
  }

  int Open(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fd;
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_open.emplace_back(std::this_thread::get_id(), fd);
    return fd;
  }

  // True when `fd` is a folder one of this process's turns holds open.
  bool Holds(int fd) {
    const std::lock_guard<std::mutex> hold(m_mutex);
    return std::any_of(m_open.begin(), m_open.end(), [fd](const auto& turn) { return turn.second == fd; });
  }

  void Close(int fd, bool locked) {
    if (locked) flock(fd, LOCK_UN);
    {
      const std::lock_guard<std::mutex> hold(m_mutex);
      std::erase_if(m_open, [fd](const auto& turn) { return turn.second == fd; });
    }
    close(fd);
  }

 private:
  OpenTurns() { pthread_atfork(&HoldForFork, &ReleaseAfterFork, &CloseInChild); }

  static void HoldForFork() { Instance().m_mutex.lock(); }
  static void ReleaseAfterFork() { Instance().m_mutex.unlock(); }
  // In the child the mutex is held by the forking thread (HoldForFork) and
  // is made anew (destroying it is undefined); the forking thread's own
  // turns stay, to be given up as they end.
  static void CloseInChild() {
    OpenTurns& turns = Instance();
    new (&turns.m_mutex) std::mutex();
    const std::thread::id self = std::this_thread::get_id();
    std::erase_if(turns.m_open, [self](const auto& turn) {
      if (turn.first == self) return false;
      close(turn.second);
      return true;
    });
  }

  std::mutex m_mutex;
  std::vector<std::pair<std::thread::id, int>> m_open;
};

// A wait as people read it: whole seconds, else milliseconds.
std::string WaitText(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " s";
  return std::to_string(wait.count()) + " ms";
}

// The names /proc/locks may give the folder: "fd:01:5678", its file
// system's device (hex) and its inode. That device is the one stat gives,
// except where parts of a file system have devices of their own (btrfs
// subvolumes, a common home folder): there the file system's device is its
// mount's in /proc/self/mountinfo.
std::vector<std::string> LockNames(int fd, const ProcessFiles& proc) {
  std::vector<std::string> ids;
  struct statx info {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &info) != 0) return ids;
  const std::string inode = ":" + std::to_string(info.stx_ino);
  char device[32];
  std::snprintf(device, sizeof device, "%02x:%02x", info.stx_dev_major, info.stx_dev_minor);
  ids.push_back(device + inode);
  if ((info.stx_mask & STATX_MNT_ID) != 0) {
    const std::string mount = MountDeviceId(proc.Read("self/mountinfo").value_or(""), info.stx_mnt_id);
    if (!mount.empty() && mount != device) ids.push_back(mount + inode);
  }
  return ids;
}

// A write flock in a line of /proc/locks, or after "lock:\t" in a
// descriptor's fdinfo, on a file of one of the names `ids`: "1: FLOCK
// ADVISORY  WRITE 1234 fd:01:5678 0 EOF" (a lock waited for has "->" after
// its number). The id of the process that took it is 0 where this /proc
// cannot see that process.
struct WriteFlock {
  bool found = false;
  long pid = 0;
};
WriteFlock WriteFlockOf(const std::string& line, const std::vector<std::string>& ids) {
  std::istringstream fields(line);
  std::string number, kind, advisory, mode, file;
  long pid = 0;
  fields >> number >> kind;
  if (kind != "FLOCK") return {};
  fields >> advisory >> mode >> pid >> file;
  if (!fields || mode != "WRITE" || std::find(ids.begin(), ids.end(), file) == ids.end()) return {};
  return {true, pid};
}

// True when `process` ("self" or an id) holds the write flock on the folder
// `folder` (stat of it) through one of its descriptors: one whose fdinfo
// shows the lock, under one of the names `ids`, and which leads to this
// very folder. The descriptors of this process's own turns do not count
// when `skip_own_turns` is set.
bool HoldsFolderLock(const ProcessFiles& proc, const std::string& process, const struct stat& folder,
                     const std::vector<std::string>& ids, bool skip_own_turns) {
  for (const std::string& name : proc.List(process + "/fd")) {
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
    if (skip_own_turns && OpenTurns::Instance().Holds(fd)) continue;
    // The lock first: most descriptors hold none, and reading fdinfo never
    // touches the file system of the file.
    const std::optional<std::string> info = proc.Read(process + "/fdinfo/" + name);
    if (!info) continue;
    bool locked = false;
    std::istringstream lines(*info);
    for (std::string line; !locked && std::getline(lines, line);) {
      if (line.starts_with("lock:")) locked = WriteFlockOf(line.substr(5), ids).found;
    }
    if (!locked) continue;
    struct stat target {};
    if (proc.Stat(process + "/fd/" + name, &target) && S_ISDIR(target.st_mode) &&
        target.st_dev == folder.st_dev && target.st_ino == folder.st_ino) {
      return true;
    }
  }
  return false;
}

// The program a process runs, as its command line names it (its first
// word, without folders), else as the kernel names it.
std::string ProgramOf(const ProcessFiles& proc, pid_t pid) {
  const std::string process = std::to_string(pid);
  std::string name = proc.Read(process + "/cmdline").value_or("");
  name = name.substr(0, name.find('\0'));
  if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (name.empty()) {
    name = proc.Read(process + "/comm").value_or("");
    if (!name.empty() && name.back() == '\n') name.pop_back();
  }
  return name;
}

// True when the process is stopped (a stop signal, Ctrl-Z, a debugger).
bool IsStopped(const ProcessFiles& proc, pid_t pid) {
  // "PID (COMM) STATE ...", where COMM may hold anything.
  const std::string stat = proc.Read(std::to_string(pid) + "/stat").value_or("");
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos || end + 2 >= stat.size()) return false;
  const char state = stat[end + 2];
  return state == 'T' || state == 't';
}

bool SameFolder(int fd, const struct stat& folder) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == folder.st_dev &&
         info.st_ino == folder.st_ino;
}

// True when the program holds the lock on the folder (open as `fd`) itself,
// through a descriptor that is none of this process's turns: the one it
// told of, which then holds the lock (trying it again changes nothing for
// a descriptor that holds it), else one /proc/self shows holding it.
bool HeldByCaller(int fd, const ProcessFiles& proc) {
  struct stat folder {};
  if (fstat(fd, &folder) != 0) return false;
  const int told = g_callers_turn.load(std::memory_order_acquire);
  if (told >= 0 && !OpenTurns::Instance().Holds(told) && SameFolder(told, folder) &&
      flock(told, LOCK_EX | LOCK_NB) == 0) {
    return true;
  }
  return HoldsFolderLock(proc, "self", folder, LockNames(fd, proc), true);
}

}  // namespace

std::string MountDeviceId(const std::string& mountinfo, unsigned long long mount_id) {
  // "46 27 0:40 / /mnt rw,relatime - btrfs /dev/loop0 rw": the mount's id,
  // its parent's, and the device, in decimal.
  std::istringstream lines(mountinfo);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    unsigned long long id = 0, parent = 0;
    unsigned int major_number = 0, minor_number = 0;
    char colon = 0;
    if (!(fields >> id >> parent >> major_number >> colon >> minor_number) || colon != ':') continue;
    if (id != mount_id) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%02x:%02x", major_number, minor_number);
    return text;
  }
  return {};
}

FolderLockHolder HolderOfFolderLock(int fd, const ProcessFiles& proc) {
  try {
    struct stat folder {};
    if (fstat(fd, &folder) != 0) return {};
    const std::vector<std::string> ids = LockNames(fd, proc);
    // Every process /proc/locks names for the folder's inode may hold
    // another folder of that inode; the first proven to hold this one is
    // the holder.
    std::istringstream locks(proc.Read("locks").value_or(""));
    for (std::string line; std::getline(locks, line);) {
      const long pid = WriteFlockOf(line, ids).pid;
      if (pid <= 0 || !HoldsFolderLock(proc, std::to_string(pid), folder, ids, false)) continue;
      FolderLockHolder holder;
      holder.pid = static_cast<pid_t>(pid);
      holder.text = "process " + std::to_string(pid);
      std::string detail = ProgramOf(proc, holder.pid);
      if (IsStopped(proc, holder.pid)) detail += detail.empty() ? "stopped" : ", stopped";
      if (!detail.empty()) holder.text += " (" + detail + ")";
      return holder;
    }
  } catch (...) {
    // Out of memory for a name: the holder cannot be told.
  }
  return {};
}

bool SetCallersTurn(int fd) {
  // A forked child did not tell: the descriptor it inherits shares its
  // parent's lock, and the turn stays the parent's.
  static const bool forgotten_in_child =
      pthread_atfork(nullptr, nullptr, [] { g_callers_turn.store(-1, std::memory_order_relaxed); }) == 0;
  (void)forgotten_in_child;
  struct stat info {};
  if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode))) return false;
  g_callers_turn.store(fd < 0 ? -1 : fd, std::memory_order_release);
  return true;
}

bool FolderTurn::Take(const std::string& folder, const std::string& file, std::chrono::milliseconds wait) {
  m_error.clear();
  Close();
  m_fd = OpenTurns::Instance().Open(folder);
  if (m_fd < 0) {
    // Written but not listed (d-wx): no program of this user can open the
    // folder to lock it, so no turn is taken there and none is waited for.
    if (errno == EACCES) return true;
    m_error = "the folder " + folder + " cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  const std::string path = folder + "/" + file;
  auto deadline = std::chrono::steady_clock::now() + wait;
  // Who held the turn when last seen (0: none could be named), and the
  // file as it was then.
  pid_t seen_holder = 0;
  FileStamp seen_file = FileStamp::Of(path);
  for (;;) {
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
      m_locked = true;
      return true;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      m_error = "the folder " + folder + " cannot be locked (" + std::strerror(errno) + ")";
      Close();
      return false;
    }
    if (HeldByCaller(m_fd, m_proc)) {
      // This program took the turn itself, around this very write.
      Close();
      return true;
    }
    // A program that is ending writes nothing more, and its end waits for
    // this print.
    if (ProcessEnding()) {
      m_error = "the program is ending";
      Close();
      return false;
    }
    // The bound is for one holder: while the turn passes on between
    // others, their turns end and this one comes. Where no holder can be
    // named, a job put in place shows that a turn ended.
    const FolderLockHolder holder = HolderOfFolderLock(m_fd, m_proc);
    const FileStamp file_now = FileStamp::Of(path);
    const bool moved_on = holder.pid != 0 ? holder.pid != seen_holder : !(file_now == seen_file);
    if (holder.pid != 0) seen_holder = holder.pid;
    seen_file = file_now;
    const auto now = std::chrono::steady_clock::now();
    if (moved_on) deadline = now + wait;
    if (now >= deadline) {
      m_error = "waited " + WaitText(wait) + " for the lock on the folder " + folder + ", which " +
                (holder.text.empty() ? "another program" : holder.text) + " holds";
      Close();
      return false;
    }
    std::this_thread::sleep_for(kRetry);
  }
}

void FolderTurn::Close() {
  if (m_fd < 0) return;
  OpenTurns::Instance().Close(m_fd, m_locked);
  m_fd = -1;
  m_locked = false;
}

}  // namespace platform
