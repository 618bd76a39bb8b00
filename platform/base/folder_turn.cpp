#include "platform/base/folder_turn.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/process_end.h"

namespace platform {
namespace {

// How often a waiting turn tries the lock again.
constexpr std::chrono::milliseconds kRetry{50};

// The folders this process's turns hold open, by the thread that took each.
// A lock belongs to the open folder, and a forked child gets a copy of every
// open folder: a child that lives on (a daemon) would hold the folder locked
// after the parent gave its turn up. The list is held across fork(), so that
// a folder is in it from its opening to its closing, and the child closes
// the folders of its parent's other threads. It only closes them: unlocking
// would take the lock from the parent, which still holds its turn. Never
// destroyed: a turn may end while the statics go.
class OpenTurns {
 public:
  static OpenTurns& Instance() {
    static OpenTurns* const turns = new OpenTurns();
    return *turns;
  }

  int Open(const std::string& folder) {
    const std::lock_guard<std::mutex> hold(m_mutex);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) m_open.emplace_back(std::this_thread::get_id(), fd);
    return fd;
  }

  void Close(int fd) {
    const std::lock_guard<std::mutex> hold(m_mutex);
    std::erase_if(m_open, [fd](const auto& turn) { return turn.second == fd; });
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

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A wait as people read it: whole seconds, else milliseconds.
std::string WaitText(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " s";
  return std::to_string(wait.count()) + " ms";
}

// The program a process runs, as its command line names it (its first
// word, without folders), else as the kernel names it.
std::string ProgramOf(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string name = ReadWhole(proc + "/cmdline");
  name = name.substr(0, name.find('\0'));
  if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (name.empty()) {
    name = ReadWhole(proc + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
  }
  return name;
}

// True when the process is stopped (a stop signal, Ctrl-Z, a debugger).
bool IsStopped(pid_t pid) {
  // "PID (COMM) STATE ...", where COMM may hold anything.
  const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos || end + 2 >= stat.size()) return false;
  const char state = stat[end + 2];
  return state == 'T' || state == 't';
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

FolderLockHolder HolderOfFolderLock(int fd) {
  FolderLockHolder holder;
  struct statx info {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &info) != 0) return holder;
  // /proc/locks names a file by its file system's device and its inode
  // ("fd:01:5678", the device in hex). That device is the one stat gives,
  // except where parts of a file system have devices of their own (btrfs
  // subvolumes, a common home folder): there the file system's device is
  // its mount's in /proc/self/mountinfo.
  std::vector<std::string> ids;
  const std::string inode = ":" + std::to_string(info.stx_ino);
  char device[32];
  std::snprintf(device, sizeof device, "%02x:%02x", info.stx_dev_major, info.stx_dev_minor);
  ids.push_back(device + inode);
  if ((info.stx_mask & STATX_MNT_ID) != 0) {
    const std::string mount = MountDeviceId(ReadWhole("/proc/self/mountinfo"), info.stx_mnt_id);
    if (!mount.empty() && mount != device) ids.push_back(mount + inode);
  }
  // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"; a lock waited for
  // has "->" after its number.
  std::istringstream locks(ReadWhole("/proc/locks"));
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, file;
    long pid = 0;
    fields >> number >> kind;
    if (kind != "FLOCK") continue;
    fields >> advisory >> mode >> pid >> file;
    if (!fields || mode != "WRITE" || pid <= 0) continue;
    if (std::find(ids.begin(), ids.end(), file) == ids.end()) continue;
    holder.pid = static_cast<pid_t>(pid);
    holder.text = "process " + std::to_string(pid);
    std::string detail = ProgramOf(holder.pid);
    if (IsStopped(holder.pid)) detail += detail.empty() ? "stopped" : ", stopped";
    if (!detail.empty()) holder.text += " (" + detail + ")";
    break;
  }
  return holder;
}

bool FolderTurn::Take(const std::string& folder, std::chrono::milliseconds wait) {
  m_error.clear();
  Close();
  m_fd = OpenTurns::Instance().Open(folder);
  if (m_fd < 0) {
    m_error = "the folder " + folder + " cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      m_error = "the folder " + folder + " cannot be locked (" + std::strerror(errno) + ")";
      Close();
      return false;
    }
    const FolderLockHolder holder = HolderOfFolderLock(m_fd);
    if (holder.pid == getpid()) {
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
    if (std::chrono::steady_clock::now() >= deadline) {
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
  OpenTurns::Instance().Close(m_fd);
  m_fd = -1;
}

}  // namespace platform
