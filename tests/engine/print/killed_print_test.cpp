// A print that is killed midway: a job becomes printable only once its
// document is whole, so a print process killed (SIGTERM, then SIGKILL) at
// any moment prints no label of its job, and the held job it leaves behind
// is cancelled at the next print to the queue. A killed print to the output
// file leaves the earlier file as it was and no temporary file beside it.
// A print whose program calls exit() on another thread ends the same way:
// nothing of it prints and its job is cancelled, not released. A child the
// program forks meanwhile, which calls exit(), is no such end: the child
// ends at once, and the program's print goes on whole.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/print/spooler.h"
#include "tests/support/child_program.h"
#include "tests/support/cups_server.h"
#include "tests/support/hang_guard.h"
#include "tests/support/test_env.h"

namespace {

using kvztest::CupsServer;
using Clock = std::chrono::steady_clock;

// The example program prints a template's labels through the public engine
// interface, to a queue or to the output file.
const std::string kPrintProgram = KVZ_PRINT_EXAMPLE;
// The sample: a serial number (in a text and a Code 128), a typed product
// name, a box and lines; every label carries its own serial, about a
// kilobyte a label, so a job of 100,000 labels streams for far longer than
// the kills wait.
const std::string kTemplate = kvztest::SourcePath("examples/templates/sample.mvdx");
constexpr char kLabels[] = "100000";
// A program that prints on one thread and, asked by SIGUSR1, calls exit()
// on another with the print still running; it then ends with kExitAsked.
const std::string kExitingProgram = KVZ_EXIT_WHILE_PRINTING;
constexpr int kExitAsked = 3;
constexpr int kKillsPerSignal = 20;
// Latest moment of a kill after the child starts, and after its job has
// appeared on the queue: a 100,000-label job streams far longer than this.
constexpr int kLatestEarlyKillMs = 1500;
constexpr int kLatestStreamingKillMs = 2000;
// After this long a child that has not made its job counts as stuck.
constexpr std::chrono::seconds kJobAppears = kvztest::kLoadedMachineWait;
constexpr std::chrono::seconds kHangBound{600};

// The ways a print is ended midway: the example program killed by a
// signal, or a program whose other thread calls exit().
struct Ending {
  const char* name;
  int signal;      // sent to the printing program
  bool exit_call;  // the program is kExitingProgram, which then calls exit()
};
constexpr Ending kEndings[] = {
    {"SIGTERM", SIGTERM, false}, {"SIGKILL", SIGKILL, false}, {"exit() on another thread", SIGUSR1, true}};

// Starts a print of kLabels labels, to the queue or, when it is empty, to
// the output file (`output`, for the example program), that `ending` is to
// end; its output goes to `log`, replaced.
pid_t StartPrint(const Ending& ending, const std::string& queue, const std::string& output,
                 const std::string& log) {
  std::filesystem::remove(log);
  std::vector<std::string> args = {kTemplate, kLabels};
  if (!queue.empty()) {
    args.insert(args.end(), {"--printer", queue});
  } else if (ending.exit_call) {
    args.push_back("--output-file");
  } else {
    args.insert(args.end(), {"--output", output});
  }
  return kvztest::SpawnProgram(ending.exit_call ? kExitingProgram : kPrintProgram, args, log);
}

// Waits until the exiting program has started its print (the example
// program gives no sign; true at once), or the child ends.
bool WaitUntilPrinting(const Ending& ending, const std::string& log, pid_t child) {
  if (!ending.exit_call) return true;
  const auto deadline = Clock::now() + kJobAppears;
  while (Clock::now() < deadline) {
    if (kvztest::ReadFileBytes(log).find("printing") != std::string::npos) return true;
    if (waitpid(child, nullptr, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The child ended as `ending` ends it, not by finishing its print nor by
// a crash: killed by the signal, or by the exit() it was asked for.
::testing::AssertionResult EndedAsAsked(const Ending& ending, int status) {
  if (ending.exit_call ? WIFEXITED(status) && WEXITSTATUS(status) == kExitAsked
                       : WIFSIGNALED(status) && WTERMSIG(status) == ending.signal) {
    return ::testing::AssertionSuccess();
  }
  auto failure = ::testing::AssertionFailure() << "the print of 100,000 labels ";
  if (WIFSIGNALED(status)) return failure << "ended by signal " << WTERMSIG(status);
  return failure << "ended with status " << WEXITSTATUS(status) << " before " << ending.name << " ended it";
}

std::set<int> JobIds(CupsServer& server, const std::string& queue) {
  std::set<int> ids;
  for (const kvztest::CupsJobInfo& job : server.Jobs(queue)) ids.insert(job.id);
  return ids;
}

// Waits until a job that is not among `known` appears on the queue, or the
// child ends; true when one appeared.
bool WaitForNewJob(CupsServer& server, const std::string& queue, const std::set<int>& known, pid_t child) {
  const auto deadline = Clock::now() + kJobAppears;
  while (Clock::now() < deadline) {
    for (int id : JobIds(server, queue)) {
      if (!known.contains(id)) return true;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Waits until every thread of the process sleeps (in a system call), three
// looks in a row; false when it does not within kJobAppears.
bool WaitUntilAsleep(pid_t process) {
  const auto deadline = Clock::now() + kJobAppears;
  for (int asleep = 0; asleep < 3 && Clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bool all = true;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", error)) {
      // "TID (NAME) STATE ...".
      const std::string stat = kvztest::ReadFileBytes(task.path().string() + "/stat");
      const std::size_t end = stat.rfind(')');
      all = all && end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
    }
    asleep = all && !error ? asleep + 1 : 0;
  }
  return Clock::now() < deadline;
}

class KilledPrintTest : public ::testing::Test {
 protected:
  static constexpr char kQueue[] = "whole_jobs";

  void SetUp() override {
    ASSERT_TRUE(m_server.running()) << m_server.error();
    ASSERT_TRUE(m_printer.listening());
    ASSERT_TRUE(m_server.AddQueue(kQueue, m_printer.uri(), "",
                                  {"mirovad-language-default=1", "printer-resolution-default=203dpi"}))
        << m_server.error();
  }
  void TearDown() override { EXPECT_TRUE(m_server.RemoveQueue(kQueue)) << m_server.error(); }

  CupsServer& m_server = CupsServer::Shared();
  kvztest::LoopbackListener m_printer;
};

TEST_F(KilledPrintTest, NoLabelOfAKilledJobPrintsAndNoJobOfItStays) {
  kvztest::HangGuard guard("prints killed midway", kHangBound);
  std::mt19937 random(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
  const std::string log = kvztest::MakeTempDir("killed") + "/child.log";
  // The jobs the killed prints made.
  std::set<int> killed_jobs;
  for (const Ending& ending : kEndings) {
    for (int i = 0; i < kKillsPerSignal; ++i) {
      SCOPED_TRACE(::testing::Message() << ending.name << ", kill " << i);
      const std::set<int> known = JobIds(m_server, kQueue);
      const pid_t child = StartPrint(ending, kQueue, "", log);
      ASSERT_GT(child, 0);
      // Every other kill waits for the job to stream, the rest strike at
      // any moment from the start (loading, looking the printer up,
      // making the job); an exit() comes once the print was called.
      ASSERT_TRUE(WaitUntilPrinting(ending, log, child)) << kvztest::ReadFileBytes(log);
      if (i % 2 == 0) {
        ASSERT_TRUE(WaitForNewJob(m_server, kQueue, known, child))
            << "the print made no job: " << kvztest::ReadFileBytes(log);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, kLatestStreamingKillMs)(random)));
      } else {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, kLatestEarlyKillMs)(random)));
      }
      kill(child, ending.signal);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(EndedAsAsked(ending, status)) << kvztest::ReadFileBytes(log);
      for (const kvztest::CupsJobInfo& info : m_server.Jobs(kQueue)) {
        if (known.contains(info.id)) continue;
        killed_jobs.insert(info.id);
        // A program that exits cancels its job on the way out; only a
        // killed one leaves it held for the next print to cancel.
        if (ending.exit_call) {
          EXPECT_TRUE(info.state == IPP_JSTATE_CANCELED || info.state == IPP_JSTATE_ABORTED)
              << "job " << info.id << " of a print ended by exit() is in state " << info.state;
        }
      }
    }
  }
  // The next print to the queue: it prints, and no job of a killed print
  // is left waiting.
  const std::string next = "^XA^FDnext print^FS^XZ";
  platform::RawPrintJob job;
  ASSERT_TRUE(job.Open(kQueue, "next", platform::kDefaultSpoolerTimeout).ok());
  const int next_id = job.job_id();
  ASSERT_TRUE(job.Write(next.data(), next.size()).ok());
  ASSERT_TRUE(job.Close().ok());
  ASSERT_TRUE(m_printer.WaitForPayload(next, std::chrono::seconds(120))) << m_server.LogTail();
  ASSERT_TRUE(m_server.WaitForJobDone(kQueue, next_id, std::chrono::seconds(120)));

  // Every print was killed long before its last label: the printer got
  // the next print and nothing else.
  const std::vector<std::string> received = m_printer.Received();
  std::vector<std::size_t> sizes;
  for (const std::string& bytes : received) sizes.push_back(bytes.size());
  EXPECT_EQ(received.size(), 1u) << "bytes of each job at the printer: " << ::testing::PrintToString(sizes);
  EXPECT_TRUE(!received.empty() && received.back() == next);
  for (const kvztest::CupsJobInfo& info : m_server.Jobs(kQueue)) {
    if (!killed_jobs.contains(info.id)) continue;
    EXPECT_TRUE(info.state == IPP_JSTATE_CANCELED || info.state == IPP_JSTATE_ABORTED)
        << "job " << info.id << " of a killed print is in state " << info.state;
  }
}

TEST_F(KilledPrintTest, KilledFilePrintLeavesNoTemporaryFile) {
  kvztest::HangGuard guard("file prints killed midway", kHangBound);
  const std::string work = kvztest::MakeTempDir("killedfile");
  const std::string log = work + "/child.log";
  const std::string desktop = kvztest::TestHome() + "/desktop";
  std::filesystem::create_directories(desktop);
  // A whole job first: the file a killed print must leave as it was.
  ASSERT_EQ(
      kvztest::RunProgram(kPrintProgram, {kTemplate, "3", "--output", work + "/first.zpl"}, log, nullptr), 0)
      << kvztest::ReadFileBytes(log);
  std::filesystem::copy_file(work + "/first.zpl", desktop + "/OutFile.txt",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string earlier = kvztest::ReadFileBytes(desktop + "/OutFile.txt");
  ASSERT_FALSE(earlier.empty());
  std::mt19937 random(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(ending.name);
    const pid_t child = StartPrint(ending, "", work + "/never.zpl", log);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitUntilPrinting(ending, log, child)) << kvztest::ReadFileBytes(log);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(1000, 2500)(random)));
    kill(child, ending.signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(EndedAsAsked(ending, status)) << kvztest::ReadFileBytes(log);
    EXPECT_EQ(kvztest::ReadFileBytes(desktop + "/OutFile.txt"), earlier);
  }
  // The next print to the file: the desktop holds the engine's output
  // file, that print's job, and nothing else.
  ASSERT_EQ(
      kvztest::RunProgram(kPrintProgram, {kTemplate, "2", "--output", work + "/next.zpl"}, log, nullptr), 0)
      << kvztest::ReadFileBytes(log);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(desktop))
    left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"OutFile.txt"}) << "left on the desktop";
  EXPECT_EQ(kvztest::ReadFileBytes(desktop + "/OutFile.txt"), kvztest::ReadFileBytes(work + "/next.zpl"));
}

TEST_F(KilledPrintTest, AForkedChildThatExitsEndsAtOnceAndThePrintGoesOnWhole) {
  kvztest::HangGuard guard("a forked child's exit while its parent prints", kHangBound);
  // Long enough a job that the fork comes while it streams, short enough to
  // print whole in moments.
  constexpr int kForkLabels = 20000;
  const std::string log = kvztest::MakeTempDir("forked") + "/program.log";
  const std::set<int> known = JobIds(m_server, kQueue);
  const Ending exit_call = kEndings[2];
  ASSERT_TRUE(exit_call.exit_call);
  const pid_t program = kvztest::SpawnProgram(
      kExitingProgram, {kTemplate, std::to_string(kForkLabels), "--printer", kQueue, "--fork-exit"}, log);
  ASSERT_GT(program, 0);
  ASSERT_TRUE(WaitUntilPrinting(exit_call, log, program)) << kvztest::ReadFileBytes(log);
  ASSERT_TRUE(WaitForNewJob(m_server, kQueue, known, program)) << kvztest::ReadFileBytes(log);
  {
    // The fork comes while the print waits for the paused scheduler, in a
    // system call: the sanitizers' allocator, which takes no lock across a
    // fork, is then held by no thread, and the child's leak check can run.
    // The pause is far shorter than the spooler's time-out.
    kvztest::PausedScheduler paused(m_server);
    ASSERT_TRUE(paused.paused()) << m_server.error();
    ASSERT_TRUE(WaitUntilAsleep(program)) << kvztest::ReadFileBytes(log);
    kill(program, SIGUSR1);
    const auto deadline = Clock::now() + kJobAppears;
    while (kvztest::ReadFileBytes(log).find("forked child") == std::string::npos && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  const std::string said = kvztest::ReadFileBytes(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  // The child ended before the print did, which then printed every label.
  // (Its exit status is the leak checker's under the sanitizers: the child
  // has no print thread, so what only that thread's stack reaches counts
  // as lost there.)
  const std::size_t child_ended = said.find("forked child exited with status");
  const std::size_t printed = said.find(std::to_string(kForkLabels) + " label(s) printed");
  ASSERT_NE(child_ended, std::string::npos) << said;
  ASSERT_NE(printed, std::string::npos) << said;
  EXPECT_LT(child_ended, printed) << "the print ended before the fork: " << said;

  int job = 0;
  for (int id : JobIds(m_server, kQueue)) {
    if (!known.contains(id)) job = id;
  }
  ASSERT_GT(job, 0);
  ASSERT_TRUE(m_server.WaitForJobDone(kQueue, job, std::chrono::seconds(120))) << m_server.LogTail();
  EXPECT_EQ(m_server.JobState(kQueue, job), IPP_JSTATE_COMPLETED);
  ASSERT_TRUE(m_printer.WaitForConnections(1, std::chrono::seconds(120)));
  // The job as the printer got it: its setup format and one format a label,
  // the last one ended.
  const std::vector<std::string> received = m_printer.Received();
  ASSERT_EQ(received.size(), 1u);
  std::size_t formats = 0;
  for (std::size_t at = received[0].find("^XA"); at != std::string::npos;
       at = received[0].find("^XA", at + 1))
    ++formats;
  EXPECT_EQ(formats, static_cast<std::size_t>(kForkLabels) + 1);
  EXPECT_TRUE(received[0].ends_with("^XZ"))
      << received[0].substr(received[0].size() - std::min<std::size_t>(200, received[0].size()));
}

}  // namespace
