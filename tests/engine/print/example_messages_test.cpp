// The example program tells why a print failed in the engine's own words
// (the reason a template does not open, why its data file did not load,
// the print error naming the object or the language, what the spooler or
// the desktop said), refuses a command line it cannot serve with a true
// message, and describes a job as what it is.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_program.h"
#include "tests/support/cups_server.h"
#include "tests/support/hang_guard.h"
#include "tests/support/release_cutting_proxy.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"

namespace {

const std::string kExample = KVZ_PRINT_EXAMPLE;

// The sample template with texts of it replaced, each pair's first by its
// second.
std::string SampleWith(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::string text = kvztest::ReadFileBytes(kvztest::SourcePath("examples/templates/sample.mvdx"));
  for (const auto& [from, to] : changes) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

TEST(ExampleMessages, FailuresCarryTheEnginesReasonAndReportsSayWhatTheJobIs) {
  const std::string work = kvztest::MakeTempDir("example-messages");
  const kvztest::ScopedEnvironmentVariable home("MIROVAD_HOME", (work + "/home").c_str());
  // The products template alone: its data file is not beside it.
  const std::string unbound = work + "/products.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(
      unbound, kvztest::ReadFileBytes(kvztest::SourcePath("examples/templates/products.mvdx"))));
  // The sample without a label language prints PDF pages for a driver.
  const std::string driver = work + "/driver.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(driver, SampleWith({{"lang=\"1\"", "lang=\"0\""}})));
  // The sample's barcode a Code 93 of the typed product, which no language
  // carries a control character in.
  const std::string typed = work + "/typed.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(typed, SampleWith({{"link=\":4,2:5,1:6,1\"", "link=\":4,2:5,1:6,2\""},
                                                         {"btype=\"2\"", "btype=\"5\""}})));
  const std::string sample = kvztest::SourcePath("examples/templates/sample.mvdx");
  const std::string out = work + "/labels.out";
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;  // in the program's output
  } cases[] = {
      {"a missing template",
       {work + "/missing.mvdx", "1", "--output", out},
       2,
       {"result 3 (the template cannot be opened or read)", "missing.mvdx: No such file or directory"}},
      {"a missing data file",
       {unbound, "1", "--output", out},
       2,
       {"result 6", "the data file did not load: "}},
      {"a language for a queue",
       {sample, "1", "--printer", "Label", "--language", "zpl"},
       1,
       {"--language goes with --output only"}},
      {"a driver template to a file", {driver, "1", "--output", out}, 0, {"PDF pages for a printer driver"}},
      {"a GPR job's refused value",
       {typed, "1", "--output", out, "--language", "gpr",
        "Product=A\x01"
        "B"},
       2,
       {"result 6", "SerialBarcode", "GPR: a field value"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = work + "/example.log";
    std::string output;
    EXPECT_EQ(kvztest::RunProgram(kExample, c.args, log, &output), c.status) << output;
    for (const std::string& text : c.said) EXPECT_NE(output.find(text), std::string::npos) << output;
    EXPECT_EQ(output.find("failed with result 6\n"), std::string::npos) << "a bare result code: " << output;
  }
}

// A file print of a template whose printer this machine lacks takes the
// settings of a queue in its place: the report names that queue, so that
// the same command writing other bytes elsewhere is no surprise.
TEST(ExampleMessages, AFileJobNamesTheQueueWhoseSettingsItTook) {
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  kvztest::LoopbackListener printer;
  ASSERT_TRUE(printer.listening());
  const std::string queue = "settings_source";
  ASSERT_TRUE(server.AddQueue(queue, printer.uri(), "", {"mirovad-language-default=1"})) << server.error();
  ASSERT_TRUE(server.SetDefaultQueue(queue)) << server.error();
  const std::string work = kvztest::MakeTempDir("example-settings");
  const kvztest::ScopedEnvironmentVariable home("MIROVAD_HOME", (work + "/home").c_str());
  std::string output;
  EXPECT_EQ(kvztest::RunProgram(kExample,
                                {kvztest::SourcePath("examples/templates/sample.mvdx"), "1", "--output",
                                 work + "/labels.zpl"},
                                work + "/example.log", &output),
            0)
      << output;
  EXPECT_NE(output.find("1 label(s) written to " + work +
                        "/labels.zpl: ZPL II, with the label settings of printer \"" + queue + "\""),
            std::string::npos)
      << output;
  EXPECT_TRUE(server.RemoveQueue(queue)) << server.error();
}

namespace {

// A queue of the private scheduler on a printer of its own, and a work
// folder holding the example's home (MIROVAD_HOME), for one test.
class ExampleQueue {
 public:
  explicit ExampleQueue(std::string name) : m_name(std::move(name)) {
    EXPECT_TRUE(m_server.running()) << m_server.error();
    EXPECT_TRUE(m_printer.listening());
    m_added = m_server.AddQueue(m_name, m_printer.uri(), "", {"mirovad-language-default=1"});
    EXPECT_TRUE(m_added) << m_server.error();
  }
  ~ExampleQueue() {
    if (m_added) {
      EXPECT_TRUE(m_server.RemoveQueue(m_name)) << m_server.error();
    }
  }
  ExampleQueue(const ExampleQueue&) = delete;
  ExampleQueue& operator=(const ExampleQueue&) = delete;

  bool added() const { return m_added; }
  const std::string& name() const { return m_name; }
  const std::string& work() const { return m_work; }
  kvztest::CupsServer& server() { return m_server; }
  kvztest::LoopbackListener& printer() { return m_printer; }

 private:
  kvztest::CupsServer& m_server = kvztest::CupsServer::Shared();
  kvztest::LoopbackListener m_printer;
  std::string m_name;
  const std::string m_work = kvztest::MakeTempDir(m_name);
  const kvztest::ScopedEnvironmentVariable m_home{"MIROVAD_HOME", (m_work + "/home").c_str()};
  bool m_added = false;
};

constexpr std::chrono::seconds kSpoolerHangBound{600};

}  // namespace

// A release whose answer never came (the scheduler went away while it
// released the job): the labels may print, and the example says so in the
// spooler's words, naming the job and saying to look at the queue before
// printing again, rather than a bare failure that invites a second print.
TEST(ExampleMessages, ALostReleaseIsToldInTheSpoolersWords) {
  kvztest::HangGuard guard("an example print whose release is lost", kSpoolerHangBound);
  ExampleQueue queue("example_lost_release");
  ASSERT_TRUE(queue.added());
  kvztest::ReleaseCuttingProxy proxy(queue.server().socket_path(), true);
  ASSERT_TRUE(proxy.listening());
  std::string output;
  int status = -1;
  {
    // The example talks to the scheduler through the proxy.
    const kvztest::ScopedCupsServer scoped(proxy.path());
    status = kvztest::RunProgram(
        kExample, {kvztest::SourcePath("examples/templates/sample.mvdx"), "2", "--printer", queue.name()},
        queue.work() + "/example.log", &output);
  }
  EXPECT_TRUE(proxy.cut());
  EXPECT_EQ(status, 2) << output;
  EXPECT_NE(output.find("KVZOutputDocumentEx failed with result "), std::string::npos) << output;
  EXPECT_NE(output.find("has its whole document, but whether it was released is unknown"), std::string::npos)
      << output;
  EXPECT_NE(output.find("look at the queue before printing it again"), std::string::npos) << output;
  // The release went through: the job the reason names is the queue's
  // one job, and it prints once, both labels whole.
  const std::vector<kvztest::CupsJobInfo> jobs = queue.server().Jobs(queue.name());
  ASSERT_EQ(jobs.size(), 1u) << output;
  EXPECT_NE(output.find("job " + std::to_string(jobs[0].id) + " has its whole document"), std::string::npos)
      << output;
  ASSERT_TRUE(queue.server().WaitForJobDone(queue.name(), jobs[0].id, kvztest::kLoadedMachineWait))
      << queue.server().LogTail();
  EXPECT_EQ(queue.server().JobState(queue.name(), jobs[0].id), IPP_JSTATE_COMPLETED);
  ASSERT_TRUE(queue.printer().WaitForConnections(1, kvztest::kLoadedMachineWait)) << queue.server().LogTail();
  const std::vector<std::string> received = queue.printer().Received();
  ASSERT_EQ(received.size(), 1u);
  const kvztest::ZplPrinted printed = kvztest::ReadZplLabels(received[0], kvztest::ZplData::kNone);
  EXPECT_EQ(printed.labels, 2) << printed.error;
}

// The scheduler restarted while the example's job streamed to it: the
// example says what the spooler said.
TEST(ExampleMessages, ASchedulerRestartedMidPrintIsToldInItsWords) {
  kvztest::HangGuard guard("an example print across a scheduler restart", kSpoolerHangBound);
  ExampleQueue queue("example_restart");
  ASSERT_TRUE(queue.added());
  const std::string log = queue.work() + "/example.log";
  // A job that streams far longer than the scheduler takes to restart.
  pid_t example = kvztest::SpawnProgram(
      kExample, {kvztest::SourcePath("examples/templates/sample.mvdx"), "100000", "--printer", queue.name()},
      log);
  ASSERT_GT(example, 0);
  const auto deadline = std::chrono::steady_clock::now() + kvztest::kLoadedMachineWait;
  while (queue.server().Jobs(queue.name()).empty() && kvztest::ChildEnded(example).empty() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(queue.server().Jobs(queue.name()).empty()) << kvztest::ReadFileBytes(log);
  ASSERT_TRUE(queue.server().Restart()) << queue.server().error();
  int status = 0;
  ASSERT_EQ(waitpid(example, &status, 0), example);
  const std::string output = kvztest::ReadFileBytes(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << output;
  // The spooler's reason follows the result: it names the print server or
  // the printer.
  const std::size_t failed = output.find("KVZOutputDocumentEx failed with result ");
  ASSERT_NE(failed, std::string::npos) << output;
  const std::string reason = output.substr(output.find("): ", failed) + 3);
  EXPECT_TRUE(reason.find("print server") != std::string::npos ||
              reason.find("printer \"" + queue.name() + "\"") != std::string::npos)
      << output;
  EXPECT_EQ(output.find("label(s) sent"), std::string::npos) << output;
}

// A desktop the engine cannot write its output file to: read-only (a
// read-only file system mounted there, in a mount namespace of the print's
// own), or one whose folder cannot be made (its place is below a file).
// The example says why, in the engine's words or its own.
TEST(ExampleMessages, ADesktopThatTakesNoFileIsToldWhy) {
  const std::string work = kvztest::MakeTempDir("example-desktop");
  const std::string sample = kvztest::SourcePath("examples/templates/sample.mvdx");
  std::string missing;
  const std::vector<std::string> unshare = kvztest::MountNamespaceArgs(work, missing);
  KVZ_REQUIRE_TOOL(missing);
  ASSERT_TRUE(kvztest::WriteFileBytes(work + "/file", "a file where a folder would be"));
  std::vector<std::string> read_only = unshare;
  read_only.insert(read_only.end(),
                   {"sh", "-c",
                    "mkdir -p \"$1/desktop\" && mount -t tmpfs -o ro tmpfs \"$1/desktop\" && "
                    "MIROVAD_HOME=\"$1\" setpriv --pdeathsig KILL \"$2\" \"$3\" 1 --output \"$4\"",
                    "sh", work + "/ro", kExample, sample, work + "/labels.zpl"});
  const struct {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::string home;
    std::vector<std::string> said;
  } cases[] = {
      {"a read-only desktop",
       "unshare",
       read_only,
       work + "/ro",
       {"KVZOutputDocumentEx failed with result 6 (printing failed): cannot create the output file " + work +
            "/ro/desktop/OutFile.txt",
        "Read-only file system"}},
      {"a desktop below a file",
       kExample,
       {sample, "1", "--output", work + "/labels.zpl"},
       work + "/file",
       {"cannot make the desktop folder " + work + "/file/desktop: Not a directory"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kvztest::ScopedEnvironmentVariable home("MIROVAD_HOME", c.home.c_str());
    std::string output;
    EXPECT_EQ(kvztest::RunProgram(c.program, c.args, work + "/example.log", &output), 2) << output;
    for (const std::string& text : c.said) EXPECT_NE(output.find(text), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(work + "/labels.zpl"));
  }
}
