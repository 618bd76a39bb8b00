// Prints as offices and sites print: driverless printers (CUPS's
// ippeveprinter: a 4 x 6 in label printer, a roll printer that takes free
// sizes, A4 and Letter office printers, one with Letter as default beside
// A4 and Legal) behind queues of the private scheduler made with
// `lpadmin -m everywhere`, and a second scheduler standing for a site's
// print server, with a queue that needs a login. Every print goes through
// the example program, as a user runs it (but for a paper the user chose in
// the printer-settings dialog, which the test keeps in the document as the
// dialog does), and every page is read back from what the printer kept.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/prn_processor.h"
#include "engine/printers/kept_job_options.h"
#include "tests/support/child_program.h"
#include "tests/support/cups_server.h"
#include "tests/support/hang_guard.h"
#include "tests/support/ipp_printer.h"
#include "tests/support/loopback_port.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

const std::string kExample = KVZ_PRINT_EXAMPLE;

// Paper sizes in 0.01 mm.
constexpr int k4x6Width = 10160, k4x6Length = 15240;
constexpr int kA4Width = 21000, kA4Length = 29700;
constexpr int kLetterWidth = 21590, kLetterLength = 27940;
constexpr int kLegalLength = 35560;
// How far a page read back may be from its size: a dot at 203 dpi, and
// the rounding of sizes named in inches.
constexpr int kPageSlack = 100;

constexpr std::chrono::seconds kHangBound{600};

// A driver template of the example's sample: a label of that size
// (0.01 mm) printed through the queue's driver.
std::string DriverTemplate(const std::string& folder, int width, int height) {
  std::string text = kvztest::ReadFileBytes(kvztest::SourcePath("examples/templates/sample.mvdx"));
  const std::vector<std::pair<std::string, std::string>> changes = {
      {"lang=\"1\"", "lang=\"0\""},
      {"width=\"6000\" height=\"4000\"",
       "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\""}};
  for (const auto& [from, to] : changes) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  const std::string path =
      folder + "/driver_" + std::to_string(width) + "x" + std::to_string(height) + ".mvdx";
  EXPECT_TRUE(kvztest::WriteFileBytes(path, text));
  return path;
}

// The printers, their queues on the private scheduler, and a work folder
// holding the example's home: made once for the program's cases.
class DriverQueues : public ::testing::Test {
 protected:
  struct Queue {
    const char* name;
    kvztest::IppPrinterSpec spec;
    std::unique_ptr<kvztest::IppPrinter> printer;
  };

  void SetUp() override {
    KVZ_REQUIRE_TOOL(kvztest::MissingCommand("ippeveprinter", "--version"));
    KVZ_REQUIRE_TOOL(kvztest::MissingCommand("dbus-daemon", "--version"));
    if (s_queues == nullptr) Prepare();
    ASSERT_TRUE(s_ready) << "the printers and their queues were not made";
  }

  // Starts the printers and makes their queues, once for the program.
  static void Prepare() {
    kvztest::CupsServer& server = kvztest::CupsServer::Shared();
    ASSERT_TRUE(server.running()) << server.error();
    s_work = new std::string(kvztest::MakeTempDir("driver-queues"));
    s_queues = new std::vector<Queue>();
    using Paper = kvztest::IppPrinterSpec::Paper;
    const Paper label{"oe_4x6-label_4x6in", k4x6Width, k4x6Length};
    const Paper a4{"iso_a4_210x297mm", kA4Width, kA4Length};
    const Paper letter{"na_letter_8.5x11in", kLetterWidth, kLetterLength};
    const Paper legal{"na_legal_8.5x14in", kLetterWidth, kLegalLength};
    kvztest::IppPrinterSpec roll{"Test Roll", {label}, label.name, 2540, 1270, 10410, 99060, 203};
    s_queues->push_back({"dq_label46", {"Test Label 4x6", {label}, label.name}, nullptr});
    s_queues->push_back({"dq_roll", roll, nullptr});
    s_queues->push_back({"dq_a4", {"Test A4", {a4}, a4.name, 0, 0, 0, 0, 300}, nullptr});
    s_queues->push_back({"dq_letter", {"Test Letter", {letter}, letter.name, 0, 0, 0, 0, 300}, nullptr});
    s_queues->push_back(
        {"dq_office", {"Test Office", {a4, letter, legal}, letter.name, 0, 0, 0, 0, 300}, nullptr});
    for (Queue& queue : *s_queues) {
      queue.printer = std::make_unique<kvztest::IppPrinter>(queue.spec);
      ASSERT_TRUE(queue.printer->running()) << queue.printer->error();
      ASSERT_TRUE(server.Lpadmin({"-p", queue.name, "-E", "-v", queue.printer->uri(), "-m", "everywhere"}))
          << server.error();
    }
    s_ready = true;
  }

  static void TearDownTestSuite() {
    if (s_queues != nullptr) {
      for (const Queue& queue : *s_queues) kvztest::CupsServer::Shared().RemoveQueue(queue.name);
      delete s_queues;
      s_queues = nullptr;
    }
    delete s_work;
    s_work = nullptr;
    s_ready = false;
  }

  static Queue& QueueNamed(const std::string& name) {
    for (Queue& queue : *s_queues) {
      if (name == queue.name) return queue;
    }
    ADD_FAILURE() << "no queue " << name;
    return s_queues->front();
  }

  static const std::string& work() { return *s_work; }

  // Runs the example with the environment given before it ("NAME=value"),
  // standard input from /dev/null; its exit status and output.
  static int RunExample(const std::vector<std::string>& environment, const std::vector<std::string>& args,
                        std::string* output) {
    std::vector<std::string> command = {"MIROVAD_HOME=" + work() + "/home"};
    command.insert(command.end(), environment.begin(), environment.end());
    command.push_back(kExample);
    command.insert(command.end(), args.begin(), args.end());
    return kvztest::RunProgram("env", command, work() + "/example.log", output);
  }

  // The newest job of a queue of the private scheduler, waited for until
  // it ended; 0 when the queue has none.
  static int LastJobDone(kvztest::CupsServer& server, const std::string& queue) {
    int last = 0;
    for (const kvztest::CupsJobInfo& job : server.Jobs(queue)) last = std::max(last, job.id);
    if (last > 0) {
      EXPECT_TRUE(server.WaitForJobDone(queue, last, kvztest::kLoadedMachineWait)) << server.LogTail();
    }
    return last;
  }

  static std::string* s_work;
  static std::vector<Queue>* s_queues;
  static bool s_ready;
};

std::string* DriverQueues::s_work = nullptr;
std::vector<DriverQueues::Queue>* DriverQueues::s_queues = nullptr;
bool DriverQueues::s_ready = false;

// True when a page is that size, either way round.
bool PageIs(const kvztest::PrintedPage& page, int width, int length) {
  const auto near = [](int a, int b) { return std::abs(a - b) <= kPageSlack; };
  const int w = page.WidthHimetric(), h = page.HeightHimetric();
  return (near(w, width) && near(h, length)) || (near(w, length) && near(h, width));
}

}  // namespace

// Each printer gets what the job asked for and prints it: a free size
// where the printer takes one, else the smallest paper it lists that holds
// the label, and an office printer its own default sheet with the labels
// laid out on it. A label no paper of the queue holds is refused before
// anything is sent, naming the queue's papers.
TEST_F(DriverQueues, EveryPrinterGetsPagesOfTheSizeItWasSent) {
  kvztest::HangGuard guard("driver prints to driverless printers", kHangBound);
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  const std::string label = DriverTemplate(work(), 6000, 4000);
  const std::string big = DriverTemplate(work(), 15000, 20000);
  const struct {
    const char* queue;
    const std::string& file;
    int status;
    int width, length;  // the page the printer gets; 0 for none
    std::vector<std::string> said;
  } cases[] = {
      {"dq_label46",
       label,
       0,
       k4x6Width,
       k4x6Length,
       {"1 label(s) sent to dq_label46: PDF through the queue's driver, each page on 4x6 paper (101.6 x "
        "152.4 mm)"}},
      {"dq_roll", label, 0, 6000, 4000, {"1 label(s) sent to dq_roll: PDF through the queue's driver\n"}},
      {"dq_a4", label, 0, kA4Width, kA4Length, {"laid out on sheets of A4 (210 x 297 mm)"}},
      {"dq_letter",
       label,
       0,
       kLetterWidth,
       kLetterLength,
       {"laid out on sheets of Letter (215.9 x 279.4 mm)"}},
      {"dq_office",
       label,
       0,
       kLetterWidth,
       kLetterLength,
       {"laid out on sheets of Letter (215.9 x 279.4 mm)"}},
      {"dq_label46",
       big,
       2,
       0,
       0,
       {"KVZOutputDocumentEx failed with result 6", "打印机“dq_label46”没有放得下 150 × 200 mm 页面的纸张",
        "4x6（101.6 × 152.4 mm）", "不接受自定义尺寸"}},
      {"dq_roll",
       big,
       2,
       0,
       0,
       {"KVZOutputDocumentEx failed with result 6", "自定义尺寸从 25.4 × 12.7 mm 到 104.1 × 990.6 mm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.queue) + " " + c.file);
    const Queue& queue = QueueNamed(c.queue);
    const std::size_t documents = queue.printer->Documents();
    const std::size_t jobs = server.Jobs(c.queue).size();
    std::string output;
    EXPECT_EQ(RunExample({}, {c.file, "1", "--printer", c.queue}, &output), c.status) << output;
    for (const std::string& text : c.said) EXPECT_NE(output.find(text), std::string::npos) << output;
    if (c.width == 0) {
      // Refused before a job was made.
      EXPECT_EQ(server.Jobs(c.queue).size(), jobs);
      continue;
    }
    const int job = LastJobDone(server, c.queue);
    EXPECT_EQ(server.JobState(c.queue, job), IPP_JSTATE_COMPLETED) << server.LogTail();
    const std::vector<kvztest::PrintedPage> pages = queue.printer->Pages();
    ASSERT_EQ(queue.printer->Documents(), documents + 1);
    const kvztest::PrintedPage& page = pages.back();
    EXPECT_TRUE(PageIs(page, c.width, c.length))
        << page.width << " x " << page.height << " dots at " << page.dpi << " dpi";
  }
}

// A paper the user chose in the printer-settings dialog is the user's word
// on what the queue holds: a label no listed paper holds goes out on that
// paper, not refused, and the printer prints it there; without the choice
// it is refused before anything is sent. A notice never names a paper the
// job did not ask for.
TEST_F(DriverQueues, APaperChosenInTheSettingsIsSentWhereNoListedPaperHoldsTheLabel) {
  kvztest::HangGuard guard("a driver print on a paper chosen in the settings", kHangBound);
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  const kvztest::ScopedPrinterCatalogue catalogue;
  GetGlobalInfo().printers.Refresh();
  const Queue& queue = QueueNamed("dq_label46");
  const std::string big = DriverTemplate(work(), 15000, 20000);
  const struct {
    const char* chosen;  // the dialog's media; empty for none
    int result;
  } cases[] = {{"", KVZ_ERR_PRINT}, {"oe_4x6-label_4x6in", KVZ_OK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.chosen != '\0' ? c.chosen : "no paper chosen");
    CMVDocument doc;
    ASSERT_TRUE(doc.Open(platform::FromUtf8(big)));
    ASSERT_EQ(SetPrinterName(doc, u"dq_label46"), KVZ_OK);
    if (*c.chosen != '\0')
      doc.m_pageFormat.SetDevMode(WithKeptJobOptions(doc.m_pageFormat.DevMode(), {{"media", c.chosen}}));
    const std::size_t documents = queue.printer->Documents();
    const std::size_t jobs = server.Jobs(queue.name).size();
    EXPECT_EQ(PrintDocument(doc, nullptr), c.result) << server.LogTail();
    const std::string refused = platform::ToUtf8(DocumentProcessor(doc)->refused_value());
    if (c.result != KVZ_OK) {
      EXPECT_NE(refused.find("没有放得下 150 × 200 mm 页面的纸张"), std::string::npos) << refused;
      EXPECT_EQ(server.Jobs(queue.name).size(), jobs);
      continue;
    }
    EXPECT_EQ(refused, "");
    const int job = LastJobDone(server, queue.name);
    ASSERT_GT(job, 0);
    EXPECT_EQ(server.JobState(queue.name, job), IPP_JSTATE_COMPLETED) << server.LogTail();
    EXPECT_EQ(server.JobAttribute(job, "media"), c.chosen);
    ASSERT_EQ(queue.printer->Documents(), documents + 1);
    const kvztest::PrintedPage page = queue.printer->Pages().back();
    EXPECT_TRUE(PageIs(page, k4x6Width, k4x6Length))
        << page.width << " x " << page.height << " dots at " << page.dpi << " dpi";
  }
  // A label wider than the roll printer's free sizes would go onto its
  // 4 x 6 paper; the paper chosen in the settings goes out instead, and the
  // notice names no paper the job did not ask for.
  {
    const Queue& roll = QueueNamed("dq_roll");
    CMVDocument doc;
    ASSERT_TRUE(doc.Open(platform::FromUtf8(DriverTemplate(work(), 12000, 4000))));
    ASSERT_EQ(SetPrinterName(doc, u"dq_roll"), KVZ_OK);
    doc.m_pageFormat.SetDevMode(
        WithKeptJobOptions(doc.m_pageFormat.DevMode(), {{"media", "Custom.100x150mm"}}));
    const std::size_t documents = roll.printer->Documents();
    EXPECT_EQ(PrintDocument(doc, nullptr), KVZ_OK) << server.LogTail();
    EXPECT_EQ(DocumentProcessor(doc)->print_notice(), "");
    const int job = LastJobDone(server, roll.name);
    ASSERT_GT(job, 0);
    EXPECT_EQ(server.JobState(roll.name, job), IPP_JSTATE_COMPLETED) << server.LogTail();
    EXPECT_EQ(server.JobAttribute(job, "media"), "Custom.100x150mm");
    EXPECT_EQ(roll.printer->Documents(), documents + 1);
  }
}

// A stopped queue takes the job and holds it: the example says so, and the
// labels print once it runs again.
TEST_F(DriverQueues, AStoppedQueueSaysTheLabelsWaitThere) {
  kvztest::HangGuard guard("a print to a stopped queue", kHangBound);
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  kvztest::LoopbackListener raw_printer;
  ASSERT_TRUE(raw_printer.listening());
  ASSERT_TRUE(server.AddQueue("dq_raw", raw_printer.uri(), "", {"mirovad-language-default=1"}))
      << server.error();
  const struct {
    const char* queue;
    std::string file;
    const char* kind;
  } cases[] = {
      {"dq_roll", DriverTemplate(work(), 6000, 4000), "PDF through the queue's driver"},
      {"dq_raw", kvztest::SourcePath("examples/templates/sample.mvdx"), "ZPL II"},
  };
  const kvztest::IppPrinter& roll = *QueueNamed("dq_roll").printer;
  const std::size_t roll_documents = roll.Documents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    ASSERT_TRUE(server.StopQueue(c.queue, "out of labels")) << server.error();
    std::string output;
    EXPECT_EQ(RunExample({}, {c.file, "1", "--printer", c.queue}, &output), 0) << output;
    EXPECT_NE(
        output.find("1 label(s) sent to " + std::string(c.queue) + ": " + c.kind + ", printer \"" + c.queue +
                    "\" is stopped (out of labels): the labels wait on its queue and print when it runs "
                    "again; do not print them again"),
        std::string::npos)
        << output;
    ASSERT_TRUE(server.ResumeQueue(c.queue)) << server.error();
    const int job = LastJobDone(server, c.queue);
    EXPECT_EQ(server.JobState(c.queue, job), IPP_JSTATE_COMPLETED) << server.LogTail();
  }
  // Each print reached its printer once.
  ASSERT_EQ(roll.Documents(), roll_documents + 1);
  EXPECT_TRUE(PageIs(roll.Pages().back(), 6000, 4000));
  EXPECT_TRUE(raw_printer.WaitForConnections(1, kvztest::kLoadedMachineWait));
  EXPECT_EQ(raw_printer.Received().size(), 1u);
  EXPECT_TRUE(server.RemoveQueue("dq_raw")) << server.error();
}

namespace {

// Runs the example on a pseudo-terminal that is its controlling terminal,
// where libcups's own password prompt would ask and wait; its exit status
// (-1 when it was still running after the bound and was killed) and what
// it wrote there.
int RunExampleOnTerminal(const std::vector<std::string>& environment, const std::vector<std::string>& args,
                         std::string* output) {
  std::vector<std::string> command = environment;
  command.insert(command.begin(), "env");
  command.push_back(kExample);
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int master = -1, terminal = -1;
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return -1;
  const pid_t pid = kvztest::ForkTiedChild();
  if (pid == 0) {
    close(master);
    // The terminal becomes the child's controlling terminal and its
    // standard input, output and error.
    if (login_tty(terminal) != 0) _exit(127);
    execvp("env", argv.data());
    _exit(127);
  }
  close(terminal);
  if (pid < 0) {
    close(master);
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + kvztest::kLoadedMachineWait;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(master, buffer, sizeof(buffer));
    if (got <= 0) break;  // the terminal's other side closed: the program ended
    output->append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  // The terminal closes as the program ends; its exit may take a moment
  // more (the leak check).
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    usleep(20000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A site's print server with a queue that needs a login: the engine asks
// nobody, neither without a terminal nor on one, prints to the server's
// open queue, and fails the login queues saying so: one whose description
// needs the login when it is chosen, one whose jobs need it at the print.
TEST_F(DriverQueues, APrintServersLoginQueueFailsSayingSoAndNothingPrompts) {
  kvztest::HangGuard guard("prints to a print server with a login queue", kHangBound);
  const std::string login =
      "<Policy login>\n  <Limit All>\n    AuthType Basic\n    Require valid-user\n    Order allow,deny\n"
      "    Allow all\n  </Limit>\n</Policy>\n"
      "<Policy joblogin>\n  <Limit Create-Job Print-Job Print-URI Validate-Job Send-Document>\n"
      "    AuthType Basic\n    Require valid-user\n    Order allow,deny\n    Allow all\n  </Limit>\n"
      "  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n";
  const std::unique_ptr<kvztest::CupsServer> site = kvztest::CupsServer::StartPrintServer(login);
  ASSERT_TRUE(site != nullptr);
  kvztest::LoopbackListener raw_printer;
  ASSERT_TRUE(raw_printer.listening());
  const std::string label_uri = QueueNamed("dq_label46").printer->uri();
  ASSERT_TRUE(site->AddQueue("site_open", raw_printer.uri(), "", {"mirovad-language-default=1"}))
      << site->error();
  ASSERT_TRUE(site->Lpadmin(
      {"-p", "site_login", "-E", "-v", label_uri, "-m", "everywhere", "-o", "printer-op-policy=login"}))
      << site->error();
  ASSERT_TRUE(site->Lpadmin(
      {"-p", "site_joblogin", "-E", "-v", label_uri, "-m", "everywhere", "-o", "printer-op-policy=joblogin"}))
      << site->error();
  const std::string label = DriverTemplate(work(), 6000, 4000);
  const std::string sample = kvztest::SourcePath("examples/templates/sample.mvdx");
  const std::vector<std::string> environment = {"CUPS_SERVER=" + site->address()};
  const struct {
    const char* queue;
    std::string file;
    int status;
    std::string said;
  } cases[] = {
      {"site_open", sample, 0, "1 label(s) sent to site_open: ZPL II"},
      {"site_login", label, 2,
       "KVZSetPrinterNameW failed with result 11 (no printer has that name): the print server (CUPS) at \"" +
           site->address() +
           "\" asks for a login (user name and password) to look up the printer on printer "
           "\"site_login\"; the engine asks nobody for one"},
      {"site_joblogin", label, 2,
       "KVZOutputDocumentEx failed with result 6 (printing failed): the print server (CUPS) at \"" +
           site->address() +
           "\" asks for a login (user name and password) to create a job on printer \"site_joblogin\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    std::string output;
    EXPECT_EQ(RunExample(environment, {c.file, "1", "--printer", c.queue}, &output), c.status) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    std::string terminal;
    EXPECT_EQ(RunExampleOnTerminal(environment, {c.file, "1", "--printer", c.queue}, &terminal), c.status)
        << terminal;
    EXPECT_NE(terminal.find(c.said), std::string::npos) << terminal;
    EXPECT_EQ(terminal.find("Password"), std::string::npos) << terminal;
  }
  // The open queue printed both times; the login queues made no job.
  EXPECT_TRUE(raw_printer.WaitForConnections(2, kvztest::kLoadedMachineWait)) << site->LogTail();
  EXPECT_TRUE(site->Jobs("site_login").empty());
  EXPECT_TRUE(site->Jobs("site_joblogin").empty());
}

// A print server that is not running is told as such, and one killed while
// a job streams to it fails the print at once with the connection's error.
TEST_F(DriverQueues, ALostOrAbsentPrintServerIsToldAtOnceAndTruly) {
  kvztest::HangGuard guard("prints to a lost print server", kHangBound);
  const std::string sample = kvztest::SourcePath("examples/templates/sample.mvdx");
  using Clock = std::chrono::steady_clock;
  {
    const std::string nobody = "127.0.0.1:" + std::to_string(kvztest::FreeLoopbackPort());
    std::string output;
    const auto start = Clock::now();
    EXPECT_EQ(RunExample({"CUPS_SERVER=" + nobody}, {sample, "1", "--printer", "site_label"}, &output), 2)
        << output;
    EXPECT_NE(
        output.find("KVZSetPrinterNameW failed with result 11 (no printer has that name): the print server "
                    "(CUPS) at \"" +
                    nobody + "\" is not running or cannot be reached"),
        std::string::npos)
        << output;
    // A margin under the spooler's 30 s time-out, which a refused
    // connection never waits for.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)) << output;
  }
  const std::unique_ptr<kvztest::CupsServer> site = kvztest::CupsServer::StartPrintServer();
  ASSERT_TRUE(site != nullptr);
  kvztest::LoopbackListener raw_printer;
  ASSERT_TRUE(raw_printer.listening());
  ASSERT_TRUE(site->AddQueue("site_label", raw_printer.uri(), "", {"mirovad-language-default=1"}))
      << site->error();
  const std::string log = work() + "/lost.log";
  // A job that streams far longer than it takes to lose the server.
  pid_t example = kvztest::SpawnProgram("env",
                                        {"MIROVAD_HOME=" + work() + "/home", "CUPS_SERVER=" + site->address(),
                                         kExample, sample, "100000", "--printer", "site_label"},
                                        log);
  ASSERT_GT(example, 0);
  const auto deadline = Clock::now() + kvztest::kLoadedMachineWait;
  while (site->Jobs("site_label").empty() && kvztest::ChildEnded(example).empty() && Clock::now() < deadline)
    usleep(20000);
  ASSERT_FALSE(site->Jobs("site_label").empty()) << kvztest::ReadFileBytes(log);
  // ChildEnded reaps an ended child and sets its id to -1, which waitpid
  // would take for any child of the test program.
  ASSERT_GT(example, 0) << "the example ended before the server was lost: " << kvztest::ReadFileBytes(log);
  site->Kill();
  const auto lost = Clock::now();
  int status = 0;
  ASSERT_EQ(waitpid(example, &status, 0), example);
  const std::string output = kvztest::ReadFileBytes(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << output;
  EXPECT_NE(
      output.find("KVZOutputDocumentEx failed with result 6 (printing failed): sending the job to printer "
                  "\"site_label\" failed: the connection to the print server (CUPS) at \"" +
                  site->address() + "\" was lost ("),
      std::string::npos)
      << output;
  EXPECT_EQ(output.find("successful-ok"), std::string::npos) << output;
  EXPECT_LT(Clock::now() - lost, std::chrono::seconds(20)) << output;
}
