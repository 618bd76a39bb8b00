// The turn at a folder: taken at once when free or held by this very
// process, waited for while another process holds it, given up after the
// wait with the holder named (stopped or not), a folder that cannot be
// opened said so, and a forked child never keeping its parent's turn.
#include "platform/base/folder_turn.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/base/file_descriptor.h"
#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace {

using std::chrono::milliseconds;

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
  ~OtherHolder() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  OtherHolder(const OtherHolder&) = delete;
  OtherHolder& operator=(const OtherHolder&) = delete;

  bool holding() const { return m_holding; }
  pid_t pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  bool m_holding = false;
};

}  // namespace

TEST(FolderTurn, IsTakenWaitedForOrRefusedWithItsHolderNamed) {
  const std::string folder = kvztest::MakeTempDir("turn");
  const platform::FileDescriptor probe(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(probe.valid());
  {
    // Free: taken, and held until the turn goes.
    platform::FolderTurn turn;
    ASSERT_TRUE(turn.Take(folder, milliseconds(0))) << turn.error();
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
    EXPECT_TRUE(turn.Take(folder, milliseconds(0))) << turn.error();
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
    EXPECT_FALSE(turn.Take(folder, milliseconds(300)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));
    EXPECT_EQ(turn.error(),
              "waited 300 ms for the lock on the folder " + folder + ", which " + c.told + " holds");
  }
  kill(other.pid(), SIGCONT);

  platform::FolderTurn missing;
  EXPECT_FALSE(missing.Take(folder + "/missing", milliseconds(0)));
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
    taken.set_value(turn.Take(folder, milliseconds(0)));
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
