// The example program's print to a file is whole or nothing when the file
// lies on another file system than the engine's output file: killed at any
// moment, or stopped by a full file system, it leaves the earlier file of
// that name as it was, nothing beside it and no private copy of the
// template anywhere. Prints started together each write their own labels,
// also beside another program that prints to the engine's file target, and
// a copy a killed print left beside its file goes at the next print. A
// print that waits for a stopped one's turn at the desktop says whose it
// is and gives up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "tests/support/child_program.h"
#include "tests/support/hang_guard.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kExample = KVZ_PRINT_EXAMPLE;
// Another program on the engine's public interface, printing to its file
// target: once, or again and again until killed.
const std::string kFileTargetPrints = KVZ_FILE_TARGET_PRINTS;
// The sample: about a kilobyte a label, every label its own serial.
const std::string kTemplate = kvztest::SourcePath("examples/templates/sample.mvdx");
// A job of some megabytes, which takes a few seconds to make and to copy.
constexpr char kLabels[] = "20000";
constexpr int kKillsPerSignal = 6;
constexpr std::chrono::seconds kHangBound{900};
// The private copies an earlier example program made of its template.
constexpr char kPrivateCopyPrefix[] = "korvane-example-";

// The names in a folder.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.insert(entry.path().filename().string());
  return names;
}

// The private template copies in a temporary folder.
std::set<std::string> PrivateCopies(const std::string& folder) {
  std::set<std::string> copies;
  for (const std::string& name : Names(folder)) {
    if (name.starts_with(kPrivateCopyPrefix)) copies.insert(name);
  }
  return copies;
}

dev_t DeviceOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// Runs the example to its end; its exit status.
int RunExample(const std::vector<std::string>& args, const std::string& log) {
  return kvztest::RunProgram(kExample, args, log, nullptr);
}

// A folder on a memory file system, which the engine's output file (below
// the test home) is not on: the print's file must move across file systems.
class CrossFileSystemPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_desktop);
    m_folder = "/dev/shm/kvz-example-" + std::to_string(getpid());
    std::filesystem::remove_all(m_folder);
    const bool made = std::filesystem::create_directory(m_folder);
    KVZ_REQUIRE_TOOL(made && DeviceOf(m_folder) != DeviceOf(m_desktop)
                         ? ""
                         : "no memory file system at /dev/shm apart from the test home's");
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  const std::string m_desktop = kvztest::TestHome() + "/desktop";
  const std::string m_work = kvztest::MakeTempDir("example-file");
  std::string m_folder;
};

TEST_F(CrossFileSystemPrint, AKilledPrintLeavesTheEarlierFileAndNothingElse) {
  kvztest::HangGuard guard("example file prints killed midway", kHangBound);
  const std::string log = m_work + "/child.log";
  const std::string target = m_folder + "/labels.zpl";
  // No private copy in the temporary folder the prints are given, nor in
  // /tmp, where older examples made theirs whatever TMPDIR said.
  const std::set<std::string> copies_before = PrivateCopies("/tmp");
  const std::string temp = m_work + "/tmp";
  std::filesystem::create_directories(temp);
  const kvztest::ScopedEnvironmentVariable temp_folder("TMPDIR", temp.c_str());
  // The whole job, and how long it takes: the kills fall anywhere in it.
  const auto start = Clock::now();
  ASSERT_EQ(RunExample({kTemplate, kLabels, "--output", target}, log), 0) << kvztest::ReadFileBytes(log);
  const auto whole_time = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  const std::string whole = kvztest::ReadFileBytes(target);
  ASSERT_EQ(RunExample({kTemplate, "3", "--output", target}, log), 0) << kvztest::ReadFileBytes(log);
  const std::string earlier = kvztest::ReadFileBytes(target);
  ASSERT_FALSE(earlier.empty());
  ASSERT_NE(earlier, whole);

  std::mt19937 random(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
  std::uniform_int_distribution<long> moment(0, whole_time.count());
  for (int signal : {SIGTERM, SIGKILL}) {
    for (int i = 0; i < kKillsPerSignal; ++i) {
      SCOPED_TRACE(::testing::Message() << "signal " << signal << ", kill " << i);
      const pid_t child = kvztest::SpawnProgram(kExample, {kTemplate, kLabels, "--output", target}, log);
      ASSERT_GT(child, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
      kill(child, signal);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      const std::string now = kvztest::ReadFileBytes(target);
      if (WIFEXITED(status)) {
        // It ended before the kill: the new job, whole.
        ASSERT_EQ(WEXITSTATUS(status), 0) << kvztest::ReadFileBytes(log);
        EXPECT_TRUE(now == whole) << "a print that ended left " << now.size() << " bytes";
      } else {
        // Killed: the earlier file, or the new job whole when the kill came
        // after the file was put in place, before the program ended.
        EXPECT_TRUE(now == earlier || now == whole) << "a killed print left " << now.size() << " bytes";
      }
      if (now != earlier) {
        ASSERT_TRUE(kvztest::WriteFileBytes(target, earlier));
      }
      EXPECT_EQ(Names(m_folder), std::set<std::string>{"labels.zpl"});
    }
  }
  EXPECT_EQ(PrivateCopies(temp), std::set<std::string>{});
  EXPECT_EQ(PrivateCopies("/tmp"), copies_before);
}

// A file system too small for the job: the print fails with a reason and
// the earlier file stays. The file system is a small tmpfs mounted in a
// mount namespace of the print's own, where the print and the look at its
// result run; they leave their results in the work folder.
TEST_F(CrossFileSystemPrint, AFullFileSystemLeavesTheEarlierFile) {
  kvztest::HangGuard guard("an example file print on a full file system", kHangBound);
  const std::string mount_point = m_work + "/small";
  std::filesystem::create_directories(mount_point);
  std::string missing;
  const std::vector<std::string> unshare = kvztest::MountNamespaceArgs(mount_point, missing);
  KVZ_REQUIRE_TOOL(missing);
  // Other prints of this program leave the engine's output file; these
  // prints must take theirs away.
  std::filesystem::remove(m_desktop + "/OutFile.txt");
  // A job of about 5 MB onto 1 MB, after a whole one of 3 labels.
  const char* script = R"(set -e
mount -t tmpfs -o size=1m tmpfs "$1"
setpriv --pdeathsig KILL "$2" "$3" 3 --output "$1/labels.zpl" >"$4/small.log" 2>&1
cp "$1/labels.zpl" "$4/earlier.zpl"
set +e
setpriv --pdeathsig KILL "$2" "$3" 5000 --output "$1/labels.zpl" >"$4/large.log" 2>&1
echo $? >"$4/large.status"
cp "$1/labels.zpl" "$4/after.zpl"
ls -A "$1" >"$4/left"
)";
  std::vector<std::string> args = unshare;
  args.insert(args.end(), {"sh", "-c", script, "sh", mount_point, kExample, kTemplate, m_work});
  const std::string log = m_work + "/namespace.log";
  ASSERT_EQ(kvztest::RunProgram("unshare", args, log, nullptr), 0)
      << kvztest::ReadFileBytes(log) << kvztest::ReadFileBytes(m_work + "/small.log");
  EXPECT_EQ(kvztest::ReadFileBytes(m_work + "/large.status"), "2\n")
      << kvztest::ReadFileBytes(m_work + "/large.log");
  EXPECT_NE(kvztest::ReadFileBytes(m_work + "/large.log").find("cannot write " + mount_point + "/labels.zpl"),
            std::string::npos)
      << kvztest::ReadFileBytes(m_work + "/large.log");
  const std::string earlier = kvztest::ReadFileBytes(m_work + "/earlier.zpl");
  ASSERT_FALSE(earlier.empty());
  EXPECT_TRUE(kvztest::ReadFileBytes(m_work + "/after.zpl") == earlier);
  EXPECT_EQ(kvztest::ReadFileBytes(m_work + "/left"), "labels.zpl\n");
  // The engine's own output file stays: the job it wrote whole.
  EXPECT_TRUE(std::filesystem::exists(m_desktop + "/OutFile.txt"));
}

class ExampleFilePrint : public ::testing::Test {
 protected:
  const std::string m_work = kvztest::MakeTempDir("example-prints");
};

// Prints to files started at the same moment: each file holds the job of
// its own command, byte for byte as that command makes it alone, as each
// print reports. The engine writes every file job into the one output file
// on the desktop.
TEST_F(ExampleFilePrint, PrintsStartedTogetherEachWriteTheirOwnLabels) {
  kvztest::HangGuard guard("file prints started together", kHangBound);
  constexpr int kPrints = 6;
  constexpr int kRounds = 4;
  constexpr char kCount[] = "300";
  const auto args = [&](int print, const std::string& target) {
    return std::vector<std::string>{kTemplate, kCount, "--output", target,
                                    std::string("Product=PRINT-") + static_cast<char>('A' + print)};
  };
  // Each command's job, made alone.
  std::string alone[kPrints];
  for (int i = 0; i < kPrints; ++i) {
    const std::string target = m_work + "/alone.zpl";
    ASSERT_EQ(RunExample(args(i, target), m_work + "/alone.log"), 0)
        << kvztest::ReadFileBytes(m_work + "/alone.log");
    alone[i] = kvztest::ReadFileBytes(target);
    for (int other = 0; other < i; ++other) ASSERT_NE(alone[i], alone[other]);
  }
  for (int round = 0; round < kRounds; ++round) {
    pid_t children[kPrints] = {};
    for (int i = 0; i < kPrints; ++i) {
      const std::string base = m_work + "/p" + std::to_string(i);
      children[i] = kvztest::SpawnProgram(kExample, args(i, base + ".zpl"), base + ".log");
      ASSERT_GT(children[i], 0);
    }
    for (int i = 0; i < kPrints; ++i) {
      SCOPED_TRACE(::testing::Message() << "round " << round << ", print " << i);
      const std::string base = m_work + "/p" + std::to_string(i);
      int status = 0;
      ASSERT_EQ(waitpid(children[i], &status, 0), children[i]);
      const std::string log = kvztest::ReadFileBytes(base + ".log");
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
      EXPECT_NE(log.find(std::string(kCount) + " label(s) written to " + base + ".zpl"), std::string::npos)
          << log;
      EXPECT_TRUE(kvztest::ReadFileBytes(base + ".zpl") == alone[i]) << "the file holds another job";
    }
  }
}

// Another program prints to the engine's file target (the desktop's
// OutFile.txt, which the example copies from) again and again while the
// example prints: every print of the example reports its own labels, and
// its file holds them, byte for byte as the example makes them alone.
TEST_F(ExampleFilePrint, AnotherProgramsFilePrintsNeverComeUnderTheExamplesSuccess) {
  kvztest::HangGuard guard("file prints beside another program's", kHangBound);
  constexpr int kRuns = 20;
  constexpr char kCount[] = "1000";
  const std::string target = m_work + "/mine.zpl";
  const std::vector<std::string> args = {kTemplate, kCount, "--output", target, "Product=MINE"};
  const std::string log = m_work + "/mine.log";
  ASSERT_EQ(RunExample(args, log), 0) << kvztest::ReadFileBytes(log);
  const std::string alone = kvztest::ReadFileBytes(target);
  ASSERT_FALSE(alone.empty());

  const std::string other_log = m_work + "/other.log";
  pid_t other =
      kvztest::SpawnProgram(kFileTargetPrints, {kTemplate, "1", "--again", "Product=OTHER"}, other_log);
  ASSERT_GT(other, 0);
  const auto prints_of_other = [&] {
    const std::string said = kvztest::ReadFileBytes(other_log);
    std::size_t count = 0;
    for (std::size_t at = said.find("printed "); at != std::string::npos; at = said.find("printed ", at + 1))
      ++count;
    return count;
  };
  const auto deadline = Clock::now() + kvztest::kLoadedMachineWait;
  while (prints_of_other() == 0 && kvztest::ChildEnded(other).empty() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::size_t before = prints_of_other();
  ASSERT_GT(before, 0u) << kvztest::ReadFileBytes(other_log);
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(::testing::Message() << "run " << run);
    ASSERT_EQ(RunExample(args, log), 0) << kvztest::ReadFileBytes(log);
    EXPECT_NE(kvztest::ReadFileBytes(log).find(std::string(kCount) + " label(s) written to " + target),
              std::string::npos)
        << kvztest::ReadFileBytes(log);
    EXPECT_TRUE(kvztest::ReadFileBytes(target) == alone) << "the file holds another program's job";
  }
  // The other program printed all along, and none of its prints failed.
  EXPECT_EQ(kvztest::ChildEnded(other), "") << kvztest::ReadFileBytes(other_log);
  EXPECT_GT(prints_of_other(), before);
  if (other > 0) {
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
  }
}

// A file print stopped (SIGSTOP, Ctrl-Z) while it holds the desktop's
// turn: the example's next file print says at once which process it waits
// for, the engine's print in another program waits too, and both give up
// after their minute naming it, leaving no file. Let go, the stopped print
// finishes whole.
TEST_F(ExampleFilePrint, PrintsWaitingBehindAStoppedOneSayForWhomAndGiveUp) {
  kvztest::HangGuard guard("file prints behind a stopped one", kHangBound);
  const std::string desktop = kvztest::TestHome() + "/desktop";
  std::filesystem::create_directories(desktop);
  const std::string held_log = m_work + "/held.log";
  pid_t held =
      kvztest::SpawnProgram(kExample, {kTemplate, "20000", "--output", m_work + "/held.zpl"}, held_log);
  ASSERT_GT(held, 0);
  // Lets the stopped print go on however the test ends.
  struct Continued {
    pid_t& pid;
    ~Continued() {
      if (pid > 0) kill(pid, SIGCONT);
    }
  } continued{held};
  // The print holds the turn once the desktop folder's lock is taken.
  const platform::FileDescriptor folder(open(desktop.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder.valid());
  const auto deadline = Clock::now() + kvztest::kLoadedMachineWait;
  bool turn_taken = false;
  while (!turn_taken && Clock::now() < deadline) {
    if (flock(folder.get(), LOCK_EX | LOCK_NB) == 0) {
      flock(folder.get(), LOCK_UN);
      ASSERT_EQ(kvztest::ChildEnded(held), "") << kvztest::ReadFileBytes(held_log);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      turn_taken = errno == EWOULDBLOCK;
    }
  }
  ASSERT_TRUE(turn_taken) << kvztest::ReadFileBytes(held_log);
  ASSERT_EQ(kill(held, SIGSTOP), 0);
  // The signal is only sent; the waiting prints name the holder stopped
  // once it is.
  int stopped_status = 0;
  ASSERT_EQ(waitpid(held, &stopped_status, WUNTRACED), held);
  ASSERT_TRUE(WIFSTOPPED(stopped_status)) << kvztest::ReadFileBytes(held_log);

  const std::string holder = "process " + std::to_string(held) + " (korvane_print_example, stopped)";
  const auto start = Clock::now();
  const std::string waiting_log = m_work + "/waiting.log";
  const pid_t waiting =
      kvztest::SpawnProgram(kExample, {kTemplate, "1", "--output", m_work + "/waiting.zpl"}, waiting_log);
  const std::string program_log = m_work + "/program.log";
  const pid_t program = kvztest::SpawnProgram(kFileTargetPrints, {kTemplate, "1", "--once"}, program_log);
  ASSERT_GT(waiting, 0);
  ASSERT_GT(program, 0);
  int waiting_status = 0;
  int program_status = 0;
  ASSERT_EQ(waitpid(waiting, &waiting_status, 0), waiting);
  ASSERT_EQ(waitpid(program, &program_status, 0), program);
  // Each gives up after its minute; a loaded machine may add to that.
  EXPECT_LT(Clock::now() - start, std::chrono::minutes(5));
  const std::string said = kvztest::ReadFileBytes(waiting_log);
  EXPECT_TRUE(WIFEXITED(waiting_status) && WEXITSTATUS(waiting_status) == 2) << said;
  EXPECT_NE(
      said.find("waiting up to 60 s for the desktop folder " + desktop + ", which " + holder + " holds"),
      std::string::npos)
      << said;
  EXPECT_NE(said.find("gave up after 60 s waiting for the desktop folder " + desktop + ", which " + holder +
                      " still holds"),
            std::string::npos)
      << said;
  EXPECT_FALSE(std::filesystem::exists(m_work + "/waiting.zpl"));
  const std::string program_said = kvztest::ReadFileBytes(program_log);
  EXPECT_TRUE(WIFEXITED(program_status) && WEXITSTATUS(program_status) == 2) << program_said;
  EXPECT_NE(
      program_said.find("print failed with result 6: the output file was not replaced: waited 60 s for the "
                        "lock on the folder " +
                        desktop + ", which " + holder + " holds"),
      std::string::npos)
      << program_said;

  ASSERT_EQ(kill(held, SIGCONT), 0);
  int held_status = 0;
  ASSERT_EQ(waitpid(held, &held_status, 0), held);
  held = -1;
  EXPECT_TRUE(WIFEXITED(held_status) && WEXITSTATUS(held_status) == 0) << kvztest::ReadFileBytes(held_log);
  EXPECT_NE(kvztest::ReadFileBytes(held_log).find("20000 label(s) written to " + m_work + "/held.zpl"),
            std::string::npos)
      << kvztest::ReadFileBytes(held_log);
}

// Where /proc shows little or nothing, as integrators run the engine (a
// service with systemd's ProcSubset=pid, a masked /proc/locks, a PID
// namespace that kept the host's /proc, a container without /proc), a
// program that reads OutFile.txt back holds the desktop's turn and tells
// the engine so: the example and a program on the API each print their own
// labels at once, never waiting the minute a turn may be waited for. Where
// /proc/self still shows descriptors, a program that holds the turn without
// telling is known too.
TEST_F(ExampleFilePrint, ReadBackPrintsWorkWhereProcShowsLittleOrNothing) {
  kvztest::HangGuard guard("file prints where /proc shows little", kHangBound);
  const std::vector<std::string> values = {"Product=SERVICE"};
  const auto args = [&](std::vector<std::string> head) {
    head.insert(head.end(), values.begin(), values.end());
    return head;
  };
  // Each program's job, made where /proc shows everything.
  const std::string log = m_work + "/alone.log";
  ASSERT_EQ(RunExample(args({kTemplate, "30", "--output", m_work + "/alone-example.zpl"}), log), 0)
      << kvztest::ReadFileBytes(log);
  ASSERT_EQ(
      kvztest::RunProgram(kFileTargetPrints,
                          args({kTemplate, "30", "--read-back", m_work + "/alone-api.zpl"}), log, nullptr),
      0)
      << kvztest::ReadFileBytes(log);
  const std::string alone_example = kvztest::ReadFileBytes(m_work + "/alone-example.zpl");
  const std::string alone_api = kvztest::ReadFileBytes(m_work + "/alone-api.zpl");
  ASSERT_FALSE(alone_example.empty());
  ASSERT_FALSE(alone_api.empty());

  std::string missing;
  const std::vector<std::string> unshare = kvztest::MountNamespaceArgs(m_work, missing);
  KVZ_REQUIRE_TOOL(missing);
  // Without /proc the sanitizers' leak check cannot stop the process's
  // threads (it reads /proc/PID/task), and the sanitizers read their
  // options from /proc/self/environ: that /proc holds only that file, which
  // no code of ours reads, with the leak check off. Elsewhere it runs.
  std::string environ;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    environ += std::string(name) + "=" + (value != nullptr ? value : "");
    if (std::string(name) == "ASAN_OPTIONS") environ += ":detect_leaks=0";
    environ += '\0';
  }
  ASSERT_TRUE(kvztest::WriteFileBytes(m_work + "/environ", environ));
  const char* script = R"(
case "$1" in
  subset) mount -t proc -o subset=pid proc /proc || exit 99 ;;
  masked) mount --bind /dev/null /proc/locks || exit 99 ;;
  none) { mount -t tmpfs tmpfs /proc && mkdir /proc/self && cp "$6/environ" /proc/self/environ; } || exit 99 ;;
esac
set -e
setpriv --pdeathsig KILL "$2" "$4" 30 --output "$6/$1-example.zpl" "$5" >"$6/$1-example.log" 2>&1
setpriv --pdeathsig KILL "$3" "$4" 30 --read-back "$6/$1-api.zpl" "$5" >"$6/$1-api.log" 2>&1
[ "$1" = none ] || setpriv --pdeathsig KILL "$3" "$4" 30 --read-back-untold "$6/$1-untold.zpl" "$5" >"$6/$1-untold.log" 2>&1
)";
  const struct {
    const char* name;
    const char* kind;
    bool pid_namespace;
    bool untold;  // a program that does not tell is run too
  } cases[] = {
      {"/proc mounted subset=pid", "subset", false, true},
      {"/proc/locks masked", "masked", false, true},
      {"a PID namespace on the parent's /proc", "pidns", true, true},
      {"no /proc", "none", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> command = unshare;
    if (c.pid_namespace) command.insert(command.end(), {"--pid", "--fork"});
    command.insert(command.end(), {"sh", "-c", script, "sh", c.kind, kExample, kFileTargetPrints, kTemplate,
                                   values[0], m_work});
    const std::string base = m_work + "/" + c.kind;
    const auto start = Clock::now();
    const int status = kvztest::RunProgram("unshare", command, base + ".log", nullptr);
    const auto took = Clock::now() - start;
    RecordProperty(std::string(c.kind) + "_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    const std::string said =
        kvztest::ReadFileBytes(base + ".log") + kvztest::ReadFileBytes(base + "-example.log") +
        kvztest::ReadFileBytes(base + "-api.log") + kvztest::ReadFileBytes(base + "-untold.log");
    KVZ_REQUIRE_TOOL(status == 99 ? "a namespace cannot have " + std::string(c.name) + ": " + said : "");
    EXPECT_EQ(status, 0) << said;
    // A print that waited for its own program would take a minute.
    EXPECT_LT(took, std::chrono::seconds(30)) << said;
    EXPECT_NE(
        kvztest::ReadFileBytes(base + "-example.log").find("30 label(s) written to " + base + "-example.zpl"),
        std::string::npos)
        << said;
    EXPECT_TRUE(kvztest::ReadFileBytes(base + "-example.zpl") == alone_example) << "the example's file";
    EXPECT_TRUE(kvztest::ReadFileBytes(base + "-api.zpl") == alone_api) << "the API program's file";
    if (c.untold) {
      EXPECT_TRUE(kvztest::ReadFileBytes(base + "-untold.zpl") == alone_api) << "the untold program's file";
    }
  }
}

// A desktop the user may write but not list (d-wx): no program of the user
// can lock it, so file prints there take no turn, and print; the example
// says so, and never that the folder it found cannot be made. Root, which
// may read any folder, runs the prints without that power.
TEST_F(ExampleFilePrint, ADesktopThatCanBeWrittenButNotListedPrints) {
  const std::string home = m_work + "/home";
  const std::string desktop = home + "/desktop";
  std::filesystem::create_directories(desktop);
  const std::string target = m_work + "/labels.zpl";
  const std::string log = m_work + "/print.log";
  ASSERT_EQ(RunExample({kTemplate, "5", "--output", target}, log), 0) << kvztest::ReadFileBytes(log);
  const std::string alone = kvztest::ReadFileBytes(target);
  std::filesystem::remove(target);
  ASSERT_EQ(chmod(desktop.c_str(), 0300), 0);
  const kvztest::ScopedEnvironmentVariable mirovad_home("MIROVAD_HOME", home.c_str());
  const auto run = [&](const std::string& program, std::vector<std::string> args, std::string* said) {
    if (getuid() == 0) {
      args.insert(args.begin(), {"--bounding-set=-dac_override,-dac_read_search", program});
      return kvztest::RunProgram("setpriv", args, log, said);
    }
    return kvztest::RunProgram(program, args, log, said);
  };
  std::string said;
  EXPECT_EQ(run(kExample, {kTemplate, "5", "--output", target}, &said), 0) << said;
  EXPECT_NE(said.find("5 label(s) written to " + target), std::string::npos) << said;
  EXPECT_NE(said.find("cannot be listed, so no program takes turns there"), std::string::npos) << said;
  EXPECT_EQ(said.find("cannot make"), std::string::npos) << said;
  EXPECT_TRUE(kvztest::ReadFileBytes(target) == alone);
  std::filesystem::remove(desktop + "/OutFile.txt");
  EXPECT_EQ(run(kFileTargetPrints, {kTemplate, "5", "--once"}, &said), 0) << said;
  EXPECT_TRUE(kvztest::ReadFileBytes(desktop + "/OutFile.txt") == alone);
  chmod(desktop.c_str(), 0755);
}

// A print killed after naming its copy beside the file, before giving it
// the file's name, leaves that copy; the next print to that file removes
// it, and leaves what is not such a copy, or is one a print still writes.
TEST_F(ExampleFilePrint, ACopyAKilledPrintLeftBesideItsFileGoesAtTheNextPrint) {
  const std::string folder = m_work + "/out";
  std::filesystem::create_directories(folder);
  struct Row {
    const char* name;
    bool folder;   // a folder, not a file
    bool writing;  // a print still writes it (holds its lock)
    bool removed;
  };
  const Row rows[] = {
      {".labels.zpl.4242.17", false, false, true},  // a killed print's copy
      {".labels.zpl.4242.18", false, true, false},  // a live print's copy
      {".labels.zpl.notes", false, false, false},   // no name a print gives
      {".other.zpl.4242.19", false, false, false},  // another file's copy
      {".labels.zpl.4242.20", true, false, false},  // a folder
  };
  // The lock of the one copy a print still writes.
  platform::FileDescriptor writer;
  for (const Row& row : rows) {
    const std::string path = folder + "/" + row.name;
    if (row.folder) {
      ASSERT_TRUE(std::filesystem::create_directory(path));
      continue;
    }
    ASSERT_TRUE(kvztest::WriteFileBytes(path, "part of a job"));
    if (row.writing) {
      writer.reset(open(path.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(flock(writer.get(), LOCK_EX), 0);
    }
  }
  const std::string log = m_work + "/print.log";
  ASSERT_EQ(RunExample({kTemplate, "2", "--output", folder + "/labels.zpl"}, log), 0)
      << kvztest::ReadFileBytes(log);
  const std::set<std::string> left = Names(folder);
  EXPECT_TRUE(left.contains("labels.zpl"));
  for (const Row& row : rows) EXPECT_EQ(left.contains(row.name), !row.removed) << row.name;
}

}  // namespace
