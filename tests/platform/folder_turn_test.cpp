// The turn at a folder: taken at once when free or held by this very
// process (told, or as /proc shows), waited for while another process
// holds it, given up after the wait with the holder named (stopped or not)
// and only when one holder kept it that long, a folder that cannot be
// opened said so, a forked child never keeping its parent's turn, and
// fork() never held up by a folder that is slow to open. /proc that fails
// (a holder ending while it is read, no /proc at all) only says less.
#include "platform/base/folder_turn.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The file the turns put in place.
constexpr char kFile[] = "OutFile.txt";

// Another process holding the folder's lock until it is killed.
class OtherHolder {
 public:
  explicit OtherHolder(const std::string& folder) {
    int ready[2];
    if (pipe(ready) != 0) return;
    m_pid = kvztest::ForkTiedChild();
    if (m_pid == 0) {
      const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      if (write(ready[1], "x", 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    m_holding = m_pid > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~OtherHolder() { End(); }
  OtherHolder(const OtherHolder&) = delete;
  OtherHolder& operator=(const OtherHolder&) = delete;

  bool holding() const { return m_holding; }
  pid_t pid() const { return m_pid; }
  // Kills the holder and waits for its end.
  void End() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  bool m_holding = false;
};

// Processes that take the folder's turn one after another, all waiting for
// it at once, each keeping it for `hold` (after replacing the folder's
// kFile when asked) and then ending.
class ChainOfHolders {
 public:
  ChainOfHolders(const std::string& folder, int count, milliseconds hold, bool replace_file) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = kvztest::ForkTiedChild();
      if (pid == 0) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        if (replace_file) {
          const std::string part = folder + "/part." + std::to_string(getpid());
          const int file = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          if (file < 0 || write(file, "job", 3) != 3 || close(file) != 0) _exit(1);
          if (rename(part.c_str(), (folder + "/" + kFile).c_str()) != 0) _exit(1);
        }
        usleep(static_cast<useconds_t>(hold.count() * 1000));
        _exit(0);
      }
      if (pid > 0) m_pids.push_back(pid);
    }
  }
  ~ChainOfHolders() {
    for (const pid_t pid : m_pids) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  ChainOfHolders(const ChainOfHolders&) = delete;
  ChainOfHolders& operator=(const ChainOfHolders&) = delete;

 private:
  std::vector<pid_t> m_pids;
};

// True once some process holds the folder's lock (waiting up to the
// loaded machine's bound).
bool Held(const std::string& folder) {
  const platform::FileDescriptor probe(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const auto deadline = Clock::now() + kvztest::kLoadedMachineWait;
  while (Clock::now() < deadline) {
    if (flock(probe.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    flock(probe.get(), LOCK_UN);
    std::this_thread::sleep_for(milliseconds(5));
  }
  return false;
}

// /proc in another place: an empty folder stands for a system without
// /proc, a folder of made-up files for what a system shows.
class ProcAt : public platform::ProcessFiles {
 public:
  explicit ProcAt(std::string root) : m_root(std::move(root)) {}

 protected:
  std::string Root() const override { return m_root; }

 private:
  std::string m_root;
};

// The system's /proc, where the holder ends (killed and waited for) once a
// file of it named `file` ("fdinfo" for any of those) is opened, before
// that file is read.
class HolderEndsWhileRead : public platform::ProcessFiles {
 public:
  HolderEndsWhileRead(OtherHolder& holder, std::string file)
      : m_holder(holder), m_prefix(std::to_string(holder.pid()) + "/" + std::move(file)) {}
  bool ended() const { return m_ended; }

 protected:
  void Opened(const std::string& path) const override {
    if (m_ended || !path.starts_with(m_prefix)) return;
    m_holder.End();
    m_ended = true;
  }

 private:
  OtherHolder& m_holder;
  std::string m_prefix;
  mutable bool m_ended = false;
};

}  // namespace

TEST(FolderTurn, IsTakenWaitedForOrRefusedWithItsHolderNamed) {
  const std::string folder = kvztest::MakeTempDir("turn");
  const platform::FileDescriptor probe(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(probe.valid());
  {
    // Free: taken, and held until the turn goes.
    platform::FolderTurn turn;
    ASSERT_TRUE(turn.Take(folder, kFile, milliseconds(0))) << turn.error();
    EXPECT_NE(flock(probe.get(), LOCK_EX | LOCK_NB), 0);
  }
  ASSERT_EQ(flock(probe.get(), LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(flock(probe.get(), LOCK_UN), 0);
  {
    // Held by this process through a lock of its own: the turn is its.
    const int own = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    ASSERT_EQ(flock(own, LOCK_EX), 0);
    platform::FolderTurn turn;
    EXPECT_TRUE(turn.Take(folder, kFile, milliseconds(0))) << turn.error();
    close(own);
  }
  OtherHolder other(folder);
  ASSERT_TRUE(other.holding());
  // The holder is a fork of this program, which its command line names.
  const std::string holder = "process " + std::to_string(other.pid()) + " (" + program_invocation_short_name;
  const struct {
    const char* name;
    bool stopped;
    std::string told;
  } cases[] = {
      {"a running holder", false, holder + ")"},
      {"a stopped holder", true, holder + ", stopped)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stopped) {
      ASSERT_EQ(kill(other.pid(), SIGSTOP), 0);
      // The signal is only sent; the holder reads as stopped once it is.
      int status = 0;
      ASSERT_EQ(waitpid(other.pid(), &status, WUNTRACED), other.pid());
      ASSERT_TRUE(WIFSTOPPED(status));
    }
    const platform::FileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(platform::HolderOfFolderLock(fd.get()).pid, other.pid());
    EXPECT_EQ(platform::HolderOfFolderLock(fd.get()).text, c.told);
    platform::FolderTurn turn;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(turn.Take(folder, kFile, milliseconds(300)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));
    EXPECT_EQ(turn.error(),
              "waited 300 ms for the lock on the folder " + folder + ", which " + c.told + " holds");
  }
  kill(other.pid(), SIGCONT);

  platform::FolderTurn missing;
  EXPECT_FALSE(missing.Take(folder + "/missing", kFile, milliseconds(0)));
  EXPECT_EQ(missing.error(),
            "the folder " + folder + "/missing cannot be opened (No such file or directory)");
}

TEST(FolderTurn, AForkedChildKeepsNoTurnOfItsParents) {
  const std::string folder = kvztest::MakeTempDir("turn-fork");
  const platform::FileDescriptor probe(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(probe.valid());
  // Another thread of this program holds the turn while the program forks a
  // child that lives on, as a daemon does.
  std::promise<bool> taken;
  std::promise<void> give_up;
  std::thread holder([&] {
    platform::FolderTurn turn;
    taken.set_value(turn.Take(folder, kFile, milliseconds(0)));
    give_up.get_future().wait();
  });
  ASSERT_TRUE(taken.get_future().get());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = kvztest::ForkTiedChild();
  if (child == 0) {
    if (write(ready[1], "x", 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  const bool child_runs = child > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  // The parent's turn holds while the child runs; once given up, the folder
  // is free though the child still runs.
  EXPECT_NE(flock(probe.get(), LOCK_EX | LOCK_NB), 0);
  give_up.set_value();
  holder.join();
  EXPECT_TRUE(child_runs);
  EXPECT_EQ(flock(probe.get(), LOCK_EX | LOCK_NB), 0) << "the forked child keeps the folder locked";
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
}

// /proc/locks names a file by its file system's device, which on a btrfs
// subvolume is not the device stat gives but the mount's (seen on a loop
// btrfs: stat 00:2a, /proc/locks and mountinfo 00:28): the mount's device
// is read from mountinfo's decimal into the hex /proc/locks writes.
TEST(FolderTurn, ReadsAMountsDeviceAsLocksNameIt) {
  const std::string mountinfo =
      "27 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
      "46 27 0:40 / /mnt/btr rw,relatime shared:30 - btrfs /dev/loop0 rw,subvolid=5,subvol=/\n"
      "5 27 259:17 / /big rw master:2 - xfs /dev/nvme0n1p1 rw\n"
      "malformed line\n";
  const struct {
    unsigned long long mount;
    const char* device;
  } cases[] = {{46, "00:28"}, {27, "fe:01"}, {5, "103:11"}, {4, ""}, {0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mount);
    EXPECT_EQ(platform::MountDeviceId(mountinfo, c.mount), c.device);
  }
}

// A program that took the turn itself and told so has it, whatever /proc
// shows; one that did not tell has it where /proc/self shows its lock, and
// without /proc waits for itself. A told descriptor counts only for its own
// folder, and only while it holds the lock.
TEST(FolderTurn, AProgramsOwnTurnIsKnownWithoutProc) {
  const std::string folder = kvztest::MakeTempDir("turn-own");
  const std::string elsewhere = kvztest::MakeTempDir("turn-elsewhere");
  const ProcAt no_proc(kvztest::MakeTempDir("no-proc"));
  const auto& system_proc = platform::ProcessFiles::System();
  enum class Holder { kThisProgram, kAnotherProcess };
  enum class Told { kNothing, kTheLock, kAnotherFolder, kAnUnlockedDescriptor };
  const struct {
    const char* name;
    const platform::ProcessFiles& proc;
    Holder holder;
    Told told;
    bool taken;
    std::string holder_named;  // when refused
  } cases[] = {
      {"told, without /proc", no_proc, Holder::kThisProgram, Told::kTheLock, true, ""},
      {"told, with /proc", system_proc, Holder::kThisProgram, Told::kTheLock, true, ""},
      {"not told, /proc shows it", system_proc, Holder::kThisProgram, Told::kNothing, true, ""},
      {"not told, without /proc", no_proc, Holder::kThisProgram, Told::kNothing, false, "another program"},
      {"told another folder's", no_proc, Holder::kThisProgram, Told::kAnotherFolder, false,
       "another program"},
      {"told a descriptor without the lock", system_proc, Holder::kAnotherProcess,
       Told::kAnUnlockedDescriptor, false, "process "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::FileDescriptor own(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const platform::FileDescriptor other_folder(open(elsewhere.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(own.valid() && other_folder.valid());
    // Nothing told outlives the case, however it ends.
    struct Untold {
      ~Untold() { platform::SetCallersTurn(-1); }
    } untold;
    std::optional<OtherHolder> other;
    if (c.holder == Holder::kThisProgram) {
      ASSERT_EQ(flock(own.get(), LOCK_EX), 0);
    } else {
      other.emplace(folder);
      ASSERT_TRUE(other->holding());
    }
    if (c.told == Told::kTheLock || c.told == Told::kAnUnlockedDescriptor) {
      ASSERT_TRUE(platform::SetCallersTurn(own.get()));
    } else if (c.told == Told::kAnotherFolder) {
      ASSERT_TRUE(platform::SetCallersTurn(other_folder.get()));
    }
    platform::FolderTurn turn(c.proc);
    const auto start = Clock::now();
    EXPECT_EQ(turn.Take(folder, kFile, milliseconds(200)), c.taken) << turn.error();
    if (c.taken) {
      // At once: the bound is only a margin against the wait it proves absent.
      EXPECT_LT(Clock::now() - start, milliseconds(200));
    } else {
      EXPECT_NE(turn.error().find("waited 200 ms for the lock on the folder " + folder + ", which " +
                                  c.holder_named),
                std::string::npos)
          << turn.error();
    }
  }
  // Only a folder's descriptor can be told.
  const platform::FileDescriptor file(open((folder + "/file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_TRUE(file.valid());
  EXPECT_FALSE(platform::SetCallersTurn(file.get()));
  EXPECT_FALSE(platform::SetCallersTurn(1000000));
}

// A child forked by a program that told the engine its turn did not tell
// it: the descriptor it inherits shares the parent's lock, but the turn is
// the parent's, and the child's print waits for it like any other.
TEST(FolderTurn, AForkedChildOfAProgramThatToldItsTurnDoesNotTakeIt) {
  const std::string folder = kvztest::MakeTempDir("turn-told-fork");
  const ProcAt no_proc(kvztest::MakeTempDir("no-proc"));
  const platform::FileDescriptor own(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(own.valid());
  ASSERT_EQ(flock(own.get(), LOCK_EX), 0);
  ASSERT_TRUE(platform::SetCallersTurn(own.get()));
  const pid_t child = kvztest::ForkTiedChild();
  if (child == 0) {
    platform::FolderTurn turn(no_proc);
    _exit(turn.Take(folder, kFile, milliseconds(0)) ? 1 : 0);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child took its parent's turn";
  // The parent still has it.
  platform::FolderTurn turn(no_proc);
  EXPECT_TRUE(turn.Take(folder, kFile, milliseconds(0))) << turn.error();
  platform::SetCallersTurn(-1);
}

// A holder that ends while its /proc files are read makes those reads fail
// (the files opened, the process gone before they are read): the waiter
// cannot name it then, and goes on to take the turn the holder left.
TEST(FolderTurn, AHolderEndingWhileItIsReadLeavesTheWaiterGoingOn) {
  const std::string folder = kvztest::MakeTempDir("turn-ending");
  for (const char* file : {"fdinfo", "cmdline", "stat"}) {
    SCOPED_TRACE(file);
    OtherHolder other(folder);
    ASSERT_TRUE(other.holding());
    const HolderEndsWhileRead proc(other, file);
    platform::FolderTurn turn(proc);
    EXPECT_TRUE(turn.Take(folder, kFile, milliseconds(30000))) << turn.error();
    EXPECT_TRUE(proc.ended());
  }
}

// A waiter behind holders that each keep the turn less than the bound, as
// prints do on a busy desktop, is not refused though its whole wait is
// longer: the bound is for one holder. Where no holder can be named (no
// /proc), a job put in place shows the turn moved on; a holder that puts
// none in place there is refused after the bound, as one named is.
TEST(FolderTurn, AWaiterBehindAChainOfHoldersIsNotRefused) {
  constexpr milliseconds kBound{1000};
  const ProcAt no_proc(kvztest::MakeTempDir("no-proc"));
  const struct {
    const char* name;
    const platform::ProcessFiles& proc;
    int holders;
    milliseconds hold;  // each
    bool replace_file;
    bool taken;
  } cases[] = {
      {"holders named", platform::ProcessFiles::System(), 8, milliseconds(200), false, true},
      {"holders unnamed, each putting a job in place", no_proc, 8, milliseconds(200), true, true},
      {"one unnamed holder keeping the turn", no_proc, 1, 3 * kBound, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = kvztest::MakeTempDir("turn-chain");
    const ChainOfHolders chain(folder, c.holders, c.hold, c.replace_file);
    ASSERT_TRUE(Held(folder));
    platform::FolderTurn turn(c.proc);
    EXPECT_EQ(turn.Take(folder, kFile, kBound), c.taken) << turn.error();
    if (!c.taken) {
      EXPECT_EQ(turn.error(),
                "waited 1 s for the lock on the folder " + folder + ", which another program holds");
    }
  }
}

// On btrfs /proc/locks names every subvolume's files by the whole file
// system's device, and per-user subvolume homes have their desktops at the
// same inode: a lock line for this folder's device and inode may be another
// desktop's. A process is named only when one of its descriptors leads to
// this very folder and holds the lock. Here a made-up /proc shows such
// lines: process 111 holds another desktop, process 222 this one (stopped),
// process 333 has this one open without the lock.
TEST(FolderTurn, NamesOnlyAProcessProvenToHoldThisVeryFolder) {
  const std::string folder = kvztest::MakeTempDir("turn-proof");
  const std::string another_desktop = kvztest::MakeTempDir("turn-another");
  const platform::FileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  struct stat info {};
  ASSERT_EQ(fstat(fd.get(), &info), 0);
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  const auto lock_line = [&](int pid) {
    return std::string("1: FLOCK  ADVISORY  WRITE ") + std::to_string(pid) + " " + id + " 0 EOF\n";
  };
  const struct {
    const char* name;
    std::vector<int> listed;  // the processes /proc/locks names, in its order
    bool locks_shown;
    pid_t pid;
    std::string text;
  } cases[] = {
      {"another desktop's holder listed first",
       {111, 222},
       true,
       222,
       "process 222 (korvane_print_example, stopped)"},
      {"only another desktop's holder", {111}, true, 0, ""},
      {"one with the folder open but not locked", {333}, true, 0, ""},
      {"no /proc/locks", {}, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = kvztest::MakeTempDir("made-proc");
    const auto process = [&](int pid, const std::string& target, bool locked, const std::string& cmdline,
                             const std::string& stat) {
      const std::string dir = root + "/" + std::to_string(pid);
      std::filesystem::create_directories(dir + "/fd");
      std::filesystem::create_directories(dir + "/fdinfo");
      std::filesystem::create_directory_symlink(target, dir + "/fd/4");
      ASSERT_TRUE(kvztest::WriteFileBytes(dir + "/fdinfo/4", "pos:\t0\nflags:\t02100000\nmnt_id:\t30\n" +
                                                                 (locked ? "lock:\t" + lock_line(pid) : "")));
      ASSERT_TRUE(kvztest::WriteFileBytes(dir + "/cmdline", cmdline));
      ASSERT_TRUE(kvztest::WriteFileBytes(dir + "/stat", stat));
    };
    process(111, another_desktop, true, std::string("/usr/bin/other\0", 15), "111 (other) S 1 1");
    process(222, folder, true, std::string("/opt/k/korvane_print_example\0a\0", 31),
            "222 (korvane_print_e) T 1 1");
    process(333, folder, false, std::string("/usr/bin/viewer\0", 16), "333 (viewer) S 1 1");
    if (c.locks_shown) {
      std::string locks;
      for (const int pid : c.listed) locks += lock_line(pid);
      ASSERT_TRUE(kvztest::WriteFileBytes(root + "/locks", locks));
    }
    const ProcAt proc(root);
    const platform::FolderLockHolder holder = platform::HolderOfFolderLock(fd.get(), proc);
    EXPECT_EQ(holder.pid, c.pid);
    EXPECT_EQ(holder.text, c.text);
  }
}

// fork() in the host never waits for a folder's opening, which a stalled
// network file system can hold up without bound: here a permission check
// (fanotify, as root) holds the opening of the turn's folder until the host
// has forked a few times. A fork that waited for the opening would finish
// only once the check gives up holding it, after kLoadedMachineWait.
TEST(FolderTurn, ForkNeverWaitsForAFolderSlowToOpen) {
  const std::string folder = kvztest::MakeTempDir("turn-slow");
  const platform::FileDescriptor fan(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE));
  std::string missing;
  if (!fan.valid() ||
      fanotify_mark(fan.get(), FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD, folder.c_str()) != 0) {
    missing = std::string("fanotify permission events (root) are not available: ") + std::strerror(errno);
  }
  KVZ_REQUIRE_TOOL(missing);
  std::promise<void> stalled;
  std::promise<void> forked;
  const std::shared_future<void> forks_done = forked.get_future().share();
  std::atomic<bool> gave_up{false};
  // Holds the first opening of the folder until the forks are done (or,
  // when they never end, gives up after kLoadedMachineWait), lets every
  // other one through at once.
  std::jthread checker([&](std::stop_token stop) {
    bool first = true;
    while (!stop.stop_requested()) {
      pollfd ready{fan.get(), POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      alignas(fanotify_event_metadata) char buffer[4096];
      ssize_t got = read(fan.get(), buffer, sizeof buffer);
      auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
      for (; got > 0 && FAN_EVENT_OK(event, got); event = FAN_EVENT_NEXT(event, got)) {
        if ((event->mask & FAN_OPEN_PERM) != 0) {
          if (first) {
            first = false;
            stalled.set_value();
            if (forks_done.wait_for(kvztest::kLoadedMachineWait) != std::future_status::ready) gave_up = true;
          }
          const fanotify_response answer{event->fd, FAN_ALLOW};
          if (write(fan.get(), &answer, sizeof answer) != sizeof answer) ADD_FAILURE() << "no answer";
        }
        if (event->fd >= 0) close(event->fd);
      }
    }
  });
  std::promise<bool> taken;
  std::jthread print([&] {
    platform::FolderTurn turn;
    taken.set_value(turn.Take(folder, kFile, milliseconds(0)));
  });
  ASSERT_EQ(stalled.get_future().wait_for(kvztest::kLoadedMachineWait), std::future_status::ready);
  // Forks while the opening is held.
  constexpr int kForks = 5;
  for (int i = 0; i < kForks; ++i) {
    const pid_t child = kvztest::ForkTiedChild();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
  }
  forked.set_value();
  EXPECT_TRUE(taken.get_future().get());
  EXPECT_FALSE(gave_up) << "the forks waited until the folder's opening was let through";
}
