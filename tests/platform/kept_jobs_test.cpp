// Jobs a later print's clean-up must leave alone: a print whose job got its
// whole document and is held afterwards (by its queue's default, by an
// operator, until a time, or because its release was lost), and a long
// print still streaming in another
// process of this machine (one in a PID namespace of its own, one on the
// host while the later print runs in such a namespace, the child of a
// process that printed, forked and ended, a worker of a process whose main
// thread ended). Each row's print is made by a
// process of its own (tests/platform/spooler_print_probe.cpp); after
// several later prints its job is still there and prints whole once it is
// released or its print ends.
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "platform/print/spooler.h"
#include "tests/support/child_program.h"
#include "tests/support/cups_server.h"
#include "tests/support/hang_guard.h"
#include "tests/support/release_cutting_proxy.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

using kvztest::CupsServer;
using Clock = std::chrono::steady_clock;

const std::string kProbe = KVZ_SPOOLER_PRINT_PROBE;
// Prints made after each row's print, each running the clean-up.
constexpr int kLaterPrints = 3;
// Bytes of each row's document.
constexpr std::size_t kDocumentBytes = 32 * 1024;
// Margins against a hang: a probe that has not opened or ended its job, and
// a job the printer has not received, in this long counts as stuck.
constexpr std::chrono::seconds kProbeBound{120};
constexpr std::chrono::seconds kPrintBound{120};
constexpr std::chrono::seconds kHangBound{900};
constexpr std::chrono::milliseconds kPoll{20};

// Where a print runs.
enum class Where {
  kHere,          // in the test program
  kOwnProcess,    // a probe process on the host
  kPidNamespace,  // a probe in a PID namespace of its own (with its own /proc)
  kForkedChild,   // the child of a probe that printed, forked and ended
};

// The program and arguments that run the probe there.
std::vector<std::string> ProbeCommand(Where where, const std::string& queue, const std::string& document,
                                      const std::vector<std::string>& options) {
  std::vector<std::string> command;
  if (where == Where::kPidNamespace) command = {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child"};
  command.insert(command.end(), {kProbe, queue, document});
  command.insert(command.end(), options.begin(), options.end());
  if (where == Where::kForkedChild) command.push_back("--fork");
  return command;
}

pid_t SpawnProbe(Where where, const std::string& queue, const std::string& document,
                 const std::vector<std::string>& options, const std::string& log) {
  const std::vector<std::string> command = ProbeCommand(where, queue, document, options);
  return kvztest::SpawnProgram(command.front(), {command.begin() + 1, command.end()}, log);
}

// Waits for the probe's log line that starts with `word` and gives the rest
// of it; nullopt when none came within the bound.
std::optional<std::string> WaitForLine(const std::string& log, const std::string& word) {
  const auto deadline = Clock::now() + kProbeBound;
  do {
    const std::string text = kvztest::ReadFileBytes(log);
    const std::size_t at = text.find(word + " ");
    const std::size_t end = at == std::string::npos ? at : text.find('\n', at);
    if (end != std::string::npos) return text.substr(at + word.size() + 1, end - at - word.size() - 1);
    std::this_thread::sleep_for(kPoll);
  } while (Clock::now() < deadline);
  return std::nullopt;
}

// The exit status of a child, -1 when it did not exit normally.
int ExitStatus(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A whole print of `document` made there; its outcome ("ok" or why not).
std::string Print(Where where, const std::string& queue, const std::string& document,
                  const std::string& log) {
  if (where == Where::kHere) {
    platform::RawPrintJob job;
    platform::SpoolerStatus status = job.Open(queue, "later", platform::kDefaultSpoolerTimeout);
    if (status.ok()) status = job.Write(document.data(), document.size());
    if (status.ok()) status = job.Close();
    return status.ok() ? "ok" : status.message;
  }
  unlink(log.c_str());
  const pid_t child = SpawnProbe(where, queue, document, {}, log);
  if (child <= 0 || ExitStatus(child) != 0) return "the probe failed: " + kvztest::ReadFileBytes(log);
  return WaitForLine(log, "closed").value_or("the probe said nothing");
}

// A time of day (UTC, hh:mm) twelve hours from now: a hold until it lasts
// through the test.
std::string HalfADayAhead() {
  const std::time_t later = std::time(nullptr) + 12 * 60 * 60;
  std::tm parts{};
  gmtime_r(&later, &parts);
  char text[8];
  std::strftime(text, sizeof(text), "%H:%M", &parts);
  return text;
}

// One print another print's clean-up must leave alone.
struct Row {
  const char* what;
  std::vector<std::string> queue_options;  // "name=value" the queue is made with
  bool operator_hold;                      // the queue is stopped and an operator holds the job
  std::vector<std::string> probe_options;
  Where print;
  bool live;  // the print stays open, streaming, while the later prints are made
  Where later;
};

class KeptJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KVZ_REQUIRE_TOOL(kvztest::MissingCommand("unshare", "--version"));
    ASSERT_TRUE(m_server.running()) << m_server.error();
    ASSERT_TRUE(m_printer.listening());
    m_work = kvztest::MakeTempDir("kept");
  }

  // Makes the row's print to the queue, then the later prints, and checks
  // that the row's job is still there and prints whole once released.
  void PrintRow(const Row& row, const std::string& queue);

  CupsServer& m_server = CupsServer::Shared();
  kvztest::LoopbackListener m_printer;
  std::string m_work;
};

void KeptJobTest::PrintRow(const Row& row, const std::string& queue) {
  const std::string log = m_work + "/" + queue + ".log";
  const std::string later_log = m_work + "/" + queue + "_later.log";
  // A long print waits for a byte on the FIFO, which the test holds open,
  // so that the probe ends with the test.
  const std::string fifo = m_work + "/" + queue + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  platform::FileDescriptor go(open(fifo.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(go.valid());
  std::string document = "document of " + queue + ": ";
  for (std::size_t i = 0; document.size() < kDocumentBytes; ++i) document += static_cast<char>('a' + i % 26);
  std::vector<std::string> options = row.probe_options;
  if (row.live) options.insert(options.end(), {"--wait", fifo});
  const pid_t probe = SpawnProbe(row.print, queue, document, options, log);
  ASSERT_GT(probe, 0);
  const std::optional<std::string> opened = WaitForLine(log, "open");
  ASSERT_TRUE(opened) << kvztest::ReadFileBytes(log);
  const int job = std::atoi(opened->c_str());
  ASSERT_GT(job, 0) << kvztest::ReadFileBytes(log);
  if (!row.live || row.print == Where::kForkedChild) {
    // The print, or the parent of the forked one, has ended.
    ASSERT_EQ(ExitStatus(probe), 0) << kvztest::ReadFileBytes(log);
  }
  if (!row.live) {
    ASSERT_EQ(WaitForLine(log, "closed"), "ok");
    EXPECT_EQ(m_server.JobAttribute(job, "number-of-documents"), "1");
  }
  if (row.operator_hold) {
    ASSERT_TRUE(m_server.HoldJob(job)) << m_server.error();
  }
  ASSERT_EQ(m_server.JobState(queue, job), IPP_JSTATE_HELD);

  std::vector<std::string> later_documents;
  for (int i = 0; i < kLaterPrints; ++i) {
    later_documents.push_back("later print " + std::to_string(i) + " to " + queue);
    EXPECT_EQ(Print(row.later, queue, later_documents.back(), later_log), "ok");
  }
  EXPECT_EQ(m_server.JobState(queue, job), IPP_JSTATE_HELD) << "the later prints took the job";

  // Released, the job prints whole.
  if (row.live) {
    ASSERT_EQ(write(go.get(), "g", 1), 1);
    EXPECT_EQ(WaitForLine(log, "closed"), "ok");
    if (row.print != Where::kForkedChild) {
      EXPECT_EQ(ExitStatus(probe), 0) << kvztest::ReadFileBytes(log);
    }
  } else {
    if (row.operator_hold) {
      ASSERT_TRUE(m_server.ResumeQueue(queue)) << m_server.error();
    }
    ASSERT_TRUE(m_server.ReleaseJob(job)) << m_server.error();
  }
  EXPECT_TRUE(m_printer.WaitForPayload(document, kPrintBound)) << m_server.LogTail();
  EXPECT_TRUE(m_server.WaitForJobDone(queue, job, kPrintBound));
  EXPECT_EQ(m_server.JobState(queue, job), IPP_JSTATE_COMPLETED);
  // The later prints print too, unless their queue holds every job.
  if (row.queue_options.empty()) {
    for (const std::string& later : later_documents)
      EXPECT_TRUE(m_printer.WaitForPayload(later, kPrintBound));
  }
}

TEST_F(KeptJobTest, LaterPrintsLeaveWholeAndLiveJobsOfOtherPrintsToPrint) {
  kvztest::HangGuard guard("jobs that later prints must leave alone", kHangBound);
  const Row rows[] = {
      {"a whole job held by its queue's default",
       {"job-hold-until-default=indefinite"},
       false,
       {},
       Where::kOwnProcess,
       false,
       Where::kHere},
      {"a whole job an operator holds on a stopped queue",
       {},
       true,
       {},
       Where::kOwnProcess,
       false,
       Where::kHere},
      {"a whole job held until a time",
       {},
       false,
       {"--hold-until", HalfADayAhead()},
       Where::kOwnProcess,
       false,
       Where::kHere},
      {"a long print in a PID namespace, later prints on the host",
       {},
       false,
       {},
       Where::kPidNamespace,
       true,
       Where::kHere},
      {"a long print on the host, later prints in a PID namespace",
       {},
       false,
       {},
       Where::kOwnProcess,
       true,
       Where::kPidNamespace},
      {"a forked child's long print after its parent ended",
       {},
       false,
       {},
       Where::kForkedChild,
       true,
       Where::kHere},
      {"a long print on a worker after the process's main thread ended",
       {},
       false,
       {"--end-main-thread"},
       Where::kOwnProcess,
       true,
       Where::kHere},
  };
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string queue = "kept_" + std::to_string(++index);
    ASSERT_TRUE(m_server.AddQueue(queue, m_printer.uri(), "", row.queue_options)) << m_server.error();
    if (!row.operator_hold || m_server.StopQueue(queue, "")) {
      PrintRow(row, queue);
    } else {
      ADD_FAILURE() << m_server.error();
    }
    EXPECT_TRUE(m_server.RemoveQueue(queue)) << m_server.error();
  }
}

// A job held until a time of day keeps that hold when the print server
// restarts (it saves its jobs and reloads them), so it prints at that time
// and not never: the print server keeps on disk only a hold the job was
// made with or given by a hold request.
TEST_F(KeptJobTest, AJobHeldUntilATimeKeepsItsHoldAcrossARestartOfTheServer) {
  kvztest::HangGuard guard("a job held until a time across a restart", kHangBound);
  const std::string queue = "held_restart";
  const std::string log = m_work + "/" + queue + ".log";
  const std::string when = HalfADayAhead();
  ASSERT_TRUE(m_server.AddQueue(queue, m_printer.uri())) << m_server.error();
  const pid_t probe = SpawnProbe(Where::kOwnProcess, queue, "^XA^FDheld until " + when + "^FS^XZ",
                                 {"--hold-until", when}, log);
  ASSERT_GT(probe, 0);
  EXPECT_EQ(ExitStatus(probe), 0) << kvztest::ReadFileBytes(log);
  ASSERT_EQ(WaitForLine(log, "closed"), "ok");
  const int job = std::atoi(WaitForLine(log, "open").value_or("0").c_str());
  ASSERT_GT(job, 0) << kvztest::ReadFileBytes(log);
  EXPECT_EQ(m_server.JobAttribute(job, "job-hold-until"), when);
  ASSERT_TRUE(m_server.Restart()) << m_server.error();
  EXPECT_EQ(m_server.JobState(queue, job), IPP_JSTATE_HELD);
  EXPECT_EQ(m_server.JobAttribute(job, "job-hold-until"), when) << m_server.LogTail();
  EXPECT_TRUE(m_server.RemoveQueue(queue)) << m_server.error();
}

// A later print's clean-up lists the queue's jobs, judges the prints that
// made them, and only then cancels. A job it listed as held and not yet
// whole, whose print has since marked it whole, released it and ended, is
// read again and keeps its labels: here the list comes late, and the queue
// is stopped, so the released job waits on it.
TEST_F(KeptJobTest, AJobReleasedWhileTheCleanUpsListCameLateKeepsItsLabels) {
  kvztest::HangGuard guard("a clean-up whose list of jobs comes late", kHangBound);
  const std::string queue = "late_list";
  const std::string log = m_work + "/" + queue + ".log";
  const std::string fifo = m_work + "/" + queue + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  platform::FileDescriptor go(open(fifo.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(go.valid());
  ASSERT_TRUE(m_server.AddQueue(queue, m_printer.uri())) << m_server.error();
  ASSERT_TRUE(m_server.StopQueue(queue, "")) << m_server.error();
  const std::string document = "^XA^FDreleased while the list came late^FS^XZ";
  const pid_t probe = SpawnProbe(Where::kOwnProcess, queue, document, {"--wait", fifo}, log);
  ASSERT_GT(probe, 0);
  const int job = std::atoi(WaitForLine(log, "open").value_or("0").c_str());
  ASSERT_GT(job, 0) << kvztest::ReadFileBytes(log);

  // The later print talks to the print server through a proxy that keeps
  // the answer to its list of jobs ("my-jobs") until told.
  kvztest::AnswerHoldingProxy proxy(m_server.socket_path(), "my-jobs");
  ASSERT_TRUE(proxy.listening());
  platform::SpoolerStatus later;
  std::thread print([&] {
    kvztest::ScopedCupsServer scoped(proxy.path());
    platform::RawPrintJob next;
    later = next.Open(queue, "later", std::chrono::seconds(60));
    if (later.ok()) later = next.Write("later", 5);
    if (later.ok()) later = next.Close();
  });
  const bool listed = proxy.WaitForHeldAnswer(kProbeBound);
  // The print ends while the answer waits: the job is whole and released.
  const bool went = write(go.get(), "g", 1) == 1;
  const std::optional<std::string> closed = WaitForLine(log, "closed");
  const int exit_status = ExitStatus(probe);
  proxy.Release();
  print.join();
  EXPECT_TRUE(listed) << "the later print never listed the queue's jobs";
  EXPECT_TRUE(went);
  EXPECT_EQ(closed, "ok") << kvztest::ReadFileBytes(log);
  EXPECT_EQ(exit_status, 0);
  EXPECT_TRUE(later.ok()) << later.message;
  EXPECT_EQ(m_server.JobState(queue, job), IPP_JSTATE_PENDING) << "the clean-up took the released job";
  ASSERT_TRUE(m_server.ResumeQueue(queue)) << m_server.error();
  EXPECT_TRUE(m_printer.WaitForPayload(document, kPrintBound)) << m_server.LogTail();
  EXPECT_TRUE(m_server.WaitForJobDone(queue, job, kPrintBound));
  EXPECT_EQ(m_server.JobState(queue, job), IPP_JSTATE_COMPLETED);
  EXPECT_TRUE(m_server.RemoveQueue(queue)) << m_server.error();
}

// A release whose answer never comes (the print server went away while it
// released the job) is told as what it is: the job has its whole document
// and may be held, printing or gone. Carried out or not, the release costs
// the job nothing: the clean-up of a later print, made after the print's
// process ended, leaves it alone, and it prints once, at once or when an
// operator releases it.
TEST_F(KeptJobTest, AJobWhoseReleaseWasLostIsToldAndPrintsOnce) {
  kvztest::HangGuard guard("releases whose answer is lost", kHangBound);
  // The print's time-out: the retries of the lost release go on until it
  // runs out. It also bounds the print's opening calls, which a scheduler
  // on a machine busy with other work may take long to answer, so it is a
  // minute.
  const std::string kLostTimeoutSeconds = "60";
  struct Case {
    const char* what;
    bool carried_out;  // the scheduler got the release before it went away
  };
  const Case cases[] = {{"carried out", true}, {"never received", false}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string queue = "lost_release_" + std::to_string(++index);
    const std::string log = m_work + "/" + queue + ".log";
    ASSERT_TRUE(m_server.AddQueue(queue, m_printer.uri())) << m_server.error();
    const std::string document = "^XA^FDrelease " + std::string(c.what) + "^FS^XZ";
    kvztest::ReleaseCuttingProxy proxy(m_server.socket_path(), c.carried_out);
    ASSERT_TRUE(proxy.listening());
    pid_t probe = -1;
    {
      // The probe talks to the print server through the proxy.
      kvztest::ScopedCupsServer scoped(proxy.path());
      probe = SpawnProbe(Where::kOwnProcess, queue, document, {"--timeout", kLostTimeoutSeconds}, log);
    }
    ASSERT_GT(probe, 0);
    EXPECT_EQ(ExitStatus(probe), 1) << kvztest::ReadFileBytes(log);
    EXPECT_TRUE(proxy.cut());
    const int job = std::atoi(WaitForLine(log, "open").value_or("0").c_str());
    ASSERT_GT(job, 0) << kvztest::ReadFileBytes(log);
    const std::string told = WaitForLine(log, "closed").value_or("");
    EXPECT_NE(told.find("did not answer"), std::string::npos) << told;
    EXPECT_NE(told.find("job " + std::to_string(job) +
                        " has its whole document, but whether it was released is unknown: it may be held on "
                        "the queue, printing, or gone; look at the queue before printing it again"),
              std::string::npos)
        << told;

    EXPECT_EQ(Print(Where::kHere, queue, "later print to " + queue, log), "ok");
    if (!c.carried_out) {
      EXPECT_EQ(m_server.JobState(queue, job), IPP_JSTATE_HELD) << "the later print took the job";
      ASSERT_TRUE(m_server.ReleaseJob(job)) << m_server.error();
    }
    EXPECT_TRUE(m_printer.WaitForPayload(document, kPrintBound)) << m_server.LogTail();
    EXPECT_TRUE(m_server.WaitForJobDone(queue, job, kPrintBound));
    const std::vector<std::string> received = m_printer.Received();
    EXPECT_EQ(std::count(received.begin(), received.end(), document), 1);
    EXPECT_TRUE(m_server.RemoveQueue(queue)) << m_server.error();
  }
}

}  // namespace
