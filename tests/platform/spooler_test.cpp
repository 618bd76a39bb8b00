#include "platform/print/spooler.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/base/process_stamp.h"
#include "tests/support/child_program.h"
#include "tests/support/cups_server.h"
#include "tests/support/hang_guard.h"
#include "tests/support/release_cutting_proxy.h"
#include "tests/support/test_env.h"

namespace {

using kvztest::CupsServer;
using platform::PrintDestination;
using platform::SpoolerError;

// The time-out of calls to a scheduler that answers.
constexpr std::chrono::milliseconds kTimeout = platform::kDefaultSpoolerTimeout;
// The time-out of calls to a scheduler that never answers: short, since
// every call waits it out.
constexpr std::chrono::milliseconds kSilentTimeout{300};
// The time-out of a job whose scheduler answers at first and is paused
// later: long enough for a scheduler on a machine busy with other work to
// answer the opening calls.
constexpr std::chrono::milliseconds kPausedTimeout{15000};
// After this long a call that should have given up counts as hung:
// several times the longest time-out configured here.
constexpr std::chrono::seconds kHangBound{300};

// One private scheduler with a raw queue behind a loopback listener and a
// label-printer queue with a driver description.
class SpoolerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CupsServer& server = CupsServer::Shared();
    if (!server.running()) return;
    listener_ = new kvztest::LoopbackListener();
    std::string ppds = server.CompilePpds(kvztest::Fixture("cups/label_printers.drv"));
    ready_ = listener_->listening() && !ppds.empty() &&
             server.AddQueue("spool_raw", listener_->uri(), "",
                             {"mirovad-language-default=1", "printer-resolution-default=203dpi"}) &&
             server.AddQueue("spool_zebra", "socket://127.0.0.1:9", ppds + "/zt410.ppd") &&
             server.SetDefaultQueue("spool_zebra");
  }
  // The queues (the default among them) go with the listener, so that the
  // rest of the program sees the scheduler as the suite found it.
  static void TearDownTestSuite() {
    CupsServer& server = CupsServer::Shared();
    if (server.running()) {
      server.RemoveQueue("spool_raw");
      server.RemoveQueue("spool_zebra");
    }
    delete listener_;
    listener_ = nullptr;
  }
  void SetUp() override {
    CupsServer& server = CupsServer::Shared();
    ASSERT_TRUE(server.running()) << server.error();
    ASSERT_TRUE(ready_) << server.error();
  }

  static const PrintDestination* Find(const std::vector<PrintDestination>& list, const std::string& name) {
    auto it =
        std::find_if(list.begin(), list.end(), [&](const PrintDestination& d) { return d.name == name; });
    return it == list.end() ? nullptr : &*it;
  }

  static kvztest::LoopbackListener* listener_;
  static bool ready_;
};

kvztest::LoopbackListener* SpoolerTest::listener_ = nullptr;
bool SpoolerTest::ready_ = false;

TEST_F(SpoolerTest, ListsQueuesWithDriverResolutionPapersAndLanguageOption) {
  std::vector<PrintDestination> list;
  platform::SpoolerStatus status = platform::ListPrintDestinations(&list, kTimeout);
  ASSERT_TRUE(status.ok()) << status.message;

  const PrintDestination* raw = Find(list, "spool_raw");
  ASSERT_NE(raw, nullptr);
  EXPECT_FALSE(raw->is_default);
  EXPECT_FALSE(raw->has_ppd);
  EXPECT_EQ(raw->device_uri, listener_->uri());
  EXPECT_EQ(raw->language, 1);
  EXPECT_EQ(raw->default_xres, 203);
  EXPECT_TRUE(raw->capabilities_read);
  EXPECT_TRUE(raw->media.empty());

  const PrintDestination* zebra = Find(list, "spool_zebra");
  ASSERT_NE(zebra, nullptr);
  EXPECT_TRUE(zebra->is_default);
  EXPECT_TRUE(zebra->has_ppd);
  EXPECT_EQ(zebra->make_and_model, "Zebra ZT410-203dpi ZPL, 1.0");
  EXPECT_EQ(zebra->ppd_file_name, "ZT410.PPD");
  EXPECT_EQ(zebra->ppd_manufacturer, "Zebra");
  EXPECT_FALSE(zebra->language.has_value());
  EXPECT_EQ(zebra->default_xres, 203);
  EXPECT_EQ(zebra->default_yres, 203);
  EXPECT_EQ(zebra->device_xres, 203);
  ASSERT_EQ(zebra->media.size(), 2u);
  EXPECT_EQ(zebra->media[1].width, 10000);  // 100 x 30 mm in hundredths
  EXPECT_EQ(zebra->media[1].length, 3000);
  EXPECT_TRUE(zebra->custom_size);
  EXPECT_EQ(zebra->custom_min_width, 635);  // 0.25 in
  EXPECT_GT(zebra->custom_max_length, zebra->custom_min_length);

  EXPECT_EQ(platform::GetDefaultPrintDestinationName(kTimeout), "spool_zebra");
}

TEST_F(SpoolerTest, DestinationSettingsBlockCarriesNameResolutionAndPaper) {
  PrintDestination zebra;
  ASSERT_TRUE(platform::GetPrintDestination("spool_zebra", &zebra, kTimeout).ok());
  platform::DevModeBlock block = platform::DestinationDevMode(zebra);
  ASSERT_TRUE(block.IsUsable());
  EXPECT_EQ(block.ReadText(platform::devmode::kDeviceName, 32), u"spool_zebra");
  EXPECT_EQ(block.PrintQuality(), 203);
  EXPECT_EQ(block.YResolution(), 203);
  EXPECT_EQ(block.DriverExtra(), 0);
  EXPECT_EQ(block.PaperSize(), platform::devmode::kPaperUser);
  EXPECT_EQ(block.ReadI16(platform::devmode::kPaperWidth), 1016);  // 4 x 6 in, tenths of a millimetre
  EXPECT_EQ(block.ReadI16(platform::devmode::kPaperLength), 1524);
}

TEST_F(SpoolerTest, NamedLookupIgnoresCaseAndReportsMissingPrinters) {
  PrintDestination found;
  EXPECT_TRUE(platform::GetPrintDestination("SPOOL_ZEBRA", &found, kTimeout).ok());
  EXPECT_EQ(found.ppd_file_name, "ZT410.PPD");
  platform::SpoolerStatus missing = platform::GetPrintDestination("no_such_queue", &found, kTimeout);
  EXPECT_EQ(missing.error, SpoolerError::kNoSuchPrinter);
  EXPECT_NE(missing.message.find("no_such_queue"), std::string::npos);
}

TEST_F(SpoolerTest, RawJobArrivesByteForByteWithItsTitle) {
  std::string payload = "^XA^FO10,10^FDA^FS^XZ";
  payload.push_back('\0');
  payload.push_back(static_cast<char>(0xFF));
  for (int i = 0; i < 70000; ++i) payload.push_back(static_cast<char>(i * 7));
  platform::RawPrintJob job;
  platform::SpoolerStatus opened = job.Open("spool_raw", "标签 Job", kTimeout);
  ASSERT_TRUE(opened.ok()) << opened.message;
  int id = job.job_id();
  ASSERT_TRUE(job.Write(payload.data(), 1000).ok());
  ASSERT_TRUE(job.Write(payload.data() + 1000, payload.size() - 1000).ok());
  ASSERT_TRUE(job.Close().ok());
  EXPECT_FALSE(job.is_open());
  EXPECT_EQ(job.Close().error, SpoolerError::kNotOpen);

  EXPECT_TRUE(listener_->WaitForPayload(payload, kvztest::kLoadedMachineWait))
      << "connections: " << listener_->Received().size() << "\n"
      << CupsServer::Shared().LogTail();
  ASSERT_TRUE(CupsServer::Shared().WaitForJobDone("spool_raw", id, kvztest::kLoadedMachineWait));
  bool seen = false;
  for (const kvztest::CupsJobInfo& info : CupsServer::Shared().Jobs("spool_raw")) {
    if (info.id != id) continue;
    seen = true;
    EXPECT_EQ(info.title, "标签 Job");
    EXPECT_EQ(info.state, IPP_JSTATE_COMPLETED);
  }
  EXPECT_TRUE(seen);
}

TEST(SpoolerWithoutScheduler, NamesThatAreNoQueueNamesNameNoPrinter) {
  for (const char* name : {"", "../admin", "spool_raw?x=1", "spool raw", "spool#raw", "spool_raw/x"}) {
    SCOPED_TRACE(name);
    PrintDestination found;
    EXPECT_EQ(platform::GetPrintDestination(name, &found, kTimeout).error, SpoolerError::kNoSuchPrinter);
    platform::RawPrintJob job;
    EXPECT_EQ(job.Open(name, "t", kTimeout).error, SpoolerError::kNoSuchPrinter);
    EXPECT_FALSE(job.is_open());
  }
}

TEST_F(SpoolerTest, OverlongTitleIsCutAtACharacterBoundary) {
  std::string title;
  for (int i = 0; i < 100; ++i) title += "标";  // 300 bytes of UTF-8
  platform::RawPrintJob job;
  ASSERT_TRUE(job.Open("spool_raw", title, kTimeout).ok());
  int id = job.job_id();
  ASSERT_TRUE(job.Write("x", 1).ok());
  ASSERT_TRUE(job.Close().ok());
  ASSERT_TRUE(CupsServer::Shared().WaitForJobDone("spool_raw", id, kvztest::kLoadedMachineWait));
  for (const kvztest::CupsJobInfo& info : CupsServer::Shared().Jobs("spool_raw")) {
    if (info.id == id) {
      EXPECT_EQ(info.title, title.substr(0, 255));
    }
  }
}

TEST_F(SpoolerTest, JobDestroyedWhileOpenIsCancelled) {
  int id = 0;
  {
    platform::RawPrintJob job;
    ASSERT_TRUE(job.Open("spool_raw", "abandoned", kTimeout).ok());
    id = job.job_id();
    ASSERT_TRUE(job.Write("half", 4).ok());
  }
  ASSERT_TRUE(CupsServer::Shared().WaitForJobDone("spool_raw", id, kvztest::kLoadedMachineWait));
  for (const kvztest::CupsJobInfo& info : CupsServer::Shared().Jobs("spool_raw")) {
    if (info.id == id) {
      EXPECT_NE(info.state, IPP_JSTATE_COMPLETED);
    }
  }
}

TEST_F(SpoolerTest, VanishedPrinterFailsClearly) {
  CupsServer& server = CupsServer::Shared();
  ASSERT_TRUE(server.AddQueue("spool_gone", "socket://127.0.0.1:9"));
  PrintDestination gone;
  ASSERT_TRUE(platform::GetPrintDestination("spool_gone", &gone, kTimeout).ok());
  ASSERT_TRUE(server.RemoveQueue("spool_gone"));

  platform::RawPrintJob job;
  platform::SpoolerStatus status = job.Open("spool_gone", "late", kTimeout);
  EXPECT_EQ(status.error, SpoolerError::kNoSuchPrinter) << status.message;
  EXPECT_NE(status.message.find("spool_gone"), std::string::npos);
  EXPECT_FALSE(job.is_open());
  EXPECT_EQ(job.Write("x", 1).error, SpoolerError::kNotOpen);
}

// A queue refused jobs or stopped tells so, with the reason it was given;
// a queue given none reports the scheduler's own text.
TEST_F(SpoolerTest, QueueStateTellsARefusingOrStoppedQueueAndWhy) {
  CupsServer& server = CupsServer::Shared();
  const std::string queue = "spool_state";
  ASSERT_TRUE(server.AddQueue(queue, "socket://127.0.0.1:9")) << server.error();
  struct Case {
    const char* what;
    std::function<bool()> make;
    bool accepting;
    bool stopped;
    std::string message;  // empty: any
  } cases[] = {
      {"ready", [] { return true; }, true, false, ""},
      {"refusing", [&] { return server.RejectJobs(queue, "纸卷用完，请换纸"); }, false, false,
       "纸卷用完，请换纸"},
      {"stopped", [&] { return server.StopQueue(queue, "print head open"); }, true, true, "print head open"},
      {"both, no reason", [&] { return server.RejectJobs(queue, "") && server.StopQueue(queue, ""); }, false,
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(server.ResumeQueue(queue)) << server.error();
    ASSERT_TRUE(c.make()) << server.error();
    platform::QueueState state;
    const platform::SpoolerStatus status = platform::GetQueueState(queue, &state, kTimeout);
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(state.accepting, c.accepting);
    EXPECT_EQ(state.stopped, c.stopped);
    if (!c.message.empty()) {
      EXPECT_EQ(state.message, c.message);
    }
  }
  platform::QueueState state;
  state.accepting = false;
  EXPECT_EQ(platform::GetQueueState("spool_none", &state, kTimeout).error, SpoolerError::kNoSuchPrinter);
  EXPECT_TRUE(state.accepting) << "a failed question leaves no state behind";
  EXPECT_EQ(platform::GetQueueState("bad/name", &state, kTimeout).error, SpoolerError::kNoSuchPrinter);
  EXPECT_TRUE(server.RemoveQueue(queue)) << server.error();
}

TEST(SpoolerWithoutScheduler, SchedulerNotRunningFailsClearly) {
  std::string dead = kvztest::MakeTempDir("nocups") + "/cups.sock";
  kvztest::ScopedCupsServer scoped(dead);
  std::vector<PrintDestination> list;
  platform::SpoolerStatus status = platform::ListPrintDestinations(&list, kTimeout);
  EXPECT_EQ(status.error, SpoolerError::kServerUnavailable);
  EXPECT_NE(status.message.find(dead), std::string::npos);
  EXPECT_TRUE(list.empty());
  PrintDestination one;
  EXPECT_EQ(platform::GetPrintDestination("spool_raw", &one, kTimeout).error,
            SpoolerError::kServerUnavailable);
  EXPECT_EQ(platform::GetDefaultPrintDestinationName(kTimeout), "");
  platform::RawPrintJob job;
  EXPECT_EQ(job.Open("spool_raw", "x", kTimeout).error, SpoolerError::kServerUnavailable);
}

TEST(SpoolerNotAnswering, EveryCallToASilentSchedulerGivesUp) {
  kvztest::SilentListener silent;
  ASSERT_TRUE(silent.listening());
  kvztest::ScopedCupsServer scoped(silent.address());
  kvztest::HangGuard guard("calls to a scheduler that never answers", kHangBound);
  struct Call {
    const char* what;
    std::function<platform::SpoolerStatus()> run;
  };
  const Call calls[] = {
      {"list",
       [] {
         std::vector<PrintDestination> list;
         platform::SpoolerStatus status = platform::ListPrintDestinations(&list, kSilentTimeout);
         EXPECT_TRUE(list.empty());
         return status;
       }},
      {"look up",
       [] {
         PrintDestination one;
         return platform::GetPrintDestination("spool_raw", &one, kSilentTimeout);
       }},
      {"queue state",
       [] {
         platform::QueueState state;
         return platform::GetQueueState("spool_raw", &state, kSilentTimeout);
       }},
      {"open a job",
       [] {
         platform::RawPrintJob job;
         platform::SpoolerStatus status = job.Open("spool_raw", "x", kSilentTimeout);
         EXPECT_FALSE(job.is_open());
         return status;
       }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.what);
    platform::SpoolerStatus status = call.run();
    EXPECT_EQ(status.error, SpoolerError::kNotAnswering) << status.message;
    EXPECT_NE(status.message.find(silent.address()), std::string::npos) << status.message;
  }
  EXPECT_EQ(platform::GetDefaultPrintDestinationName(kSilentTimeout), "");
}

TEST_F(SpoolerTest, JobWhoseSchedulerStopsAnsweringFailsAndIsDropped) {
  // A queue of its own, so the half-sent job left behind holds up no other
  // test; its device is never reached.
  CupsServer& server = CupsServer::Shared();
  ASSERT_TRUE(server.AddQueue("spool_paused", "socket://127.0.0.1:9")) << server.error();
  kvztest::HangGuard guard("a job whose scheduler is paused", kHangBound);
  platform::RawPrintJob job;
  platform::SpoolerStatus opened = job.Open("spool_paused", "paused", kPausedTimeout);
  ASSERT_TRUE(opened.ok()) << opened.message;

  // The connection's buffers take a few hundred kilobytes before a paused
  // scheduler blocks the writes; the bound only keeps a broken test finite.
  constexpr std::size_t kBlockBytes = 64 * 1024;
  constexpr int kMaxBlocks = 1000;
  const std::string block(kBlockBytes, 'x');
  platform::SpoolerStatus status;
  int blocks = 0;
  {
    kvztest::PausedScheduler paused(server);
    ASSERT_TRUE(paused.paused());
    while (status.ok() && blocks < kMaxBlocks) {
      status = job.Write(block.data(), block.size());
      ++blocks;
    }
  }
  EXPECT_EQ(status.error, SpoolerError::kNotAnswering) << status.message;
  EXPECT_NE(status.message.find("spool_paused"), std::string::npos) << status.message;
  EXPECT_FALSE(job.is_open());
  EXPECT_EQ(job.Write("x", 1).error, SpoolerError::kNotOpen);
  // Running again, the scheduler answers the next lookup (which also ends
  // the engine's memory of its silence for the tests after this one).
  platform::PrintDestination destination;
  const platform::SpoolerStatus looked_up =
      platform::GetPrintDestination("spool_paused", &destination, kTimeout);
  EXPECT_TRUE(looked_up.ok()) << looked_up.message;
  EXPECT_TRUE(server.RemoveQueue("spool_paused")) << server.error();
}

int JobState(const std::string& queue, int id) {
  return CupsServer::Shared().JobState(queue, id);
}

// Makes a held job on the queue, without a document as a print that was
// killed before its document was whole leaves it, or with one: marked with
// the stamp of the process that made it, or not marked at all (a job held
// by hand).
int MakeHeldJob(const std::string& queue, const std::string* stamp, const std::string* document) {
  CupsServer& server = CupsServer::Shared();
  http_t* http = httpConnect2(server.socket_path().c_str(), server.port(), nullptr, AF_UNSPEC,
                              HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  if (http == nullptr) return 0;
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/printers/%s",
                   queue.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "left behind");
  ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "indefinite");
  if (stamp != nullptr)
    ippAddString(request, IPP_TAG_JOB, IPP_TAG_TEXT, "mirovad-job-owner", nullptr, stamp->c_str());
  ipp_t* response = cupsDoRequest(http, request, ("/printers/" + queue).c_str());
  ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
  int job = id != nullptr ? ippGetInteger(id, 0) : 0;
  ippDelete(response);
  if (job > 0 && document != nullptr &&
      (cupsStartDocument(http, queue.c_str(), job, "whole", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE ||
       cupsWriteRequestData(http, document->data(), document->size()) != HTTP_STATUS_CONTINUE ||
       cupsFinishDocument(http, queue.c_str()) != IPP_STATUS_OK))
    job = 0;
  httpClose(http);
  return job;
}

// Only a job that a print left midway is the clean-up's: held, never marked
// whole, of an ended process of this machine, boot and PID namespace. A document
// tells nothing: the scheduler keeps what a killed print's connection
// brought as one.
TEST_F(SpoolerTest, NextJobCancelsHeldJobsLeftMidwayByEndedProcessesOnly) {
  std::istringstream own(platform::OwnProcessStamp());
  std::string host, boot, pid_namespace;
  own >> host >> boot >> pid_namespace;
  const std::string machine = host + " " + boot + " ";
  const std::string ended = machine + pid_namespace + " " + std::to_string(kvztest::EndedProcessId()) + " 1 7";
  const std::string ended_whole = ended + " whole";
  const std::string other_boot = host + " 00000000-0000-0000-0000-000000000000 " + pid_namespace + " " +
                                 std::to_string(kvztest::EndedProcessId()) + " 1 7";
  const std::string running = machine + pid_namespace + " " + std::to_string(getppid()) + " -";
  const std::string elsewhere =
      "another-machine " + boot + " " + pid_namespace + " " + std::to_string(kvztest::EndedProcessId()) + " 1";
  const std::string other_namespace = machine + "1 " + std::to_string(kvztest::EndedProcessId()) + " 1";
  const std::string older_form = machine + std::to_string(kvztest::EndedProcessId()) + " 1 7";
  const std::string self = platform::OwnProcessStamp();
  const std::string document = "^XA^FDwhole^FS^XZ";
  struct Case {
    const char* what;
    const std::string* stamp;
    const std::string* document;
    bool cancelled;
  };
  const Case cases[] = {
      {"a process that has ended", &ended, nullptr, true},
      // A machine of the same name with a boot id of its own (a cloned
      // image, a container with a fixed host name) sharing the server.
      {"a process of another boot id", &other_boot, nullptr, false},
      {"a process that still runs", &running, nullptr, false},
      {"this process", &self, nullptr, false},
      {"a process of another machine", &elsewhere, nullptr, false},
      {"a process of another PID namespace", &other_namespace, nullptr, false},
      {"a stamp without the PID namespace", &older_form, nullptr, false},
      {"no engine (held by hand)", nullptr, nullptr, false},
      {"an ended process's job marked whole", &ended_whole, nullptr, false},
      {"an ended process's job with a cut document", &ended, &document, true},
  };
  std::vector<int> jobs;
  for (const Case& c : cases) {
    jobs.push_back(MakeHeldJob("spool_raw", c.stamp, c.document));
    ASSERT_GT(jobs.back(), 0) << c.what;
    ASSERT_EQ(JobState("spool_raw", jobs.back()), IPP_JSTATE_HELD) << c.what;
  }
  platform::RawPrintJob job;
  ASSERT_TRUE(job.Open("spool_raw", "next", kTimeout).ok());
  ASSERT_TRUE(job.Write("next", 4).ok());
  ASSERT_TRUE(job.Close().ok());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(JobState("spool_raw", jobs[i]), cases[i].cancelled ? IPP_JSTATE_CANCELED : IPP_JSTATE_HELD);
  }
  // The jobs nobody may cancel for their owners are this test's own.
  for (int id : jobs) {
    http_t* http = httpConnect2(CupsServer::Shared().socket_path().c_str(), 0, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    ASSERT_NE(http, nullptr);
    cupsCancelJob2(http, "spool_raw", id, 0);
    httpClose(http);
  }
}

// A print server whose spool is full takes no job: the print fails at
// once, saying that the server could not take the job in the server's own
// words (not the broken connection it meets), and nothing of it prints.
TEST_F(SpoolerTest, FullSpoolFailsWithTheServersReasonAndPrintsNothing) {
  CupsServer& server = CupsServer::Shared();
  kvztest::HangGuard guard("a job to a full spool", kHangBound);
  constexpr std::size_t kSpoolRoom = 16 * 1024;
  const std::string block(64 * 1024, 'f');
  platform::RawPrintJob job;
  ASSERT_TRUE(job.Open("spool_raw", "full spool", kTimeout).ok());
  const int id = job.job_id();
  platform::SpoolerStatus status;
  {
    kvztest::FullSpool full(server, kSpoolRoom);
    ASSERT_TRUE(full.full());
    for (int blocks = 0; status.ok() && blocks < 1000; ++blocks)
      status = job.Write(block.data(), block.size());
    if (status.ok()) status = job.Close();
  }
  EXPECT_EQ(status.error, SpoolerError::kWriteFailed) << status.message;
  EXPECT_NE(status.message.find("could not take the job for printer \"spool_raw\": " +
                                std::string(httpStatus(HTTP_STATUS_REQUEST_TOO_LARGE))),
            std::string::npos)
      << status.message;
  EXPECT_FALSE(job.is_open());
  const int state = JobState("spool_raw", id);
  EXPECT_TRUE(state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) << state;
}

// A cancel sent while the scheduler stood still is made again at the next
// job, but only while the job still carries the mark of the print that
// left it: a scheduler restarted meanwhile may have given that id to
// another print's job.
TEST_F(SpoolerTest, CancelLostWhileTheSchedulerStoodStillIsMadeAtTheNextJob) {
  CupsServer& server = CupsServer::Shared();
  ASSERT_TRUE(server.AddQueue("spool_lost", "socket://127.0.0.1:9")) << server.error();
  kvztest::HangGuard guard("a job whose scheduler is paused", kHangBound);
  struct Case {
    const char* what;
    bool another_print;  // the id now names another print's job
    int state;           // the job's state after the next job
  };
  const Case cases[] = {{"still the print's own job", false, IPP_JSTATE_CANCELED},
                        {"now another print's job", true, IPP_JSTATE_HELD}};
  constexpr std::size_t kCases = std::size(cases);
  platform::RawPrintJob jobs[kCases];
  int lost[kCases] = {};
  // Long enough that the margin below a second time-out, half a minute,
  // covers a machine busy with other work.
  constexpr std::chrono::seconds kJobTimeout{60};
  for (std::size_t i = 0; i < kCases; ++i) {
    ASSERT_TRUE(jobs[i].Open("spool_lost", "lost", kJobTimeout).ok()) << cases[i].what;
    lost[i] = jobs[i].job_id();
  }
  platform::SpoolerStatus status[kCases];
  std::chrono::steady_clock::duration failing_write[kCases] = {};
  {
    kvztest::PausedScheduler paused(server);
    ASSERT_TRUE(paused.paused());
    // The jobs' writes wait out their time-outs side by side.
    std::vector<std::thread> writers;
    for (std::size_t i = 0; i < kCases; ++i) {
      writers.emplace_back([&, i] {
        const std::string block(64 * 1024, 'x');
        for (int blocks = 0; status[i].ok() && blocks < 1000; ++blocks) {
          const auto start = std::chrono::steady_clock::now();
          status[i] = jobs[i].Write(block.data(), block.size());
          failing_write[i] = std::chrono::steady_clock::now() - start;
        }
      });
    }
    for (std::thread& writer : writers) writer.join();
  }
  for (std::size_t i = 0; i < kCases; ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(status[i].error, SpoolerError::kNotAnswering) << status[i].message;
    // The write waited its time-out and the cancel only a moment more, far
    // less than a second time-out.
    EXPECT_LE(failing_write[i], kJobTimeout * 3 / 2);
    ASSERT_EQ(JobState("spool_lost", lost[i]), IPP_JSTATE_HELD);
    // This process never gives a job the number 0.
    if (cases[i].another_print) {
      ASSERT_TRUE(server.SetJobText(lost[i], "mirovad-job-owner", platform::OwnProcessStamp() + " 0"))
          << "another print's mark";
    }
  }
  // The cancels were sent to a scheduler that stood still; each is made
  // again at the next job, to a job that is still the print's own.
  platform::RawPrintJob next;
  ASSERT_TRUE(next.Open("spool_lost", "next", kTimeout).ok());
  next.Cancel();
  for (std::size_t i = 0; i < kCases; ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(JobState("spool_lost", lost[i]), cases[i].state);
  }
  EXPECT_TRUE(server.RemoveQueue("spool_lost")) << server.error();
}

// A job the print server no longer has (an operator purged it, or a server
// restarted without it) fails as a lost job of a printer that is there,
// never as a missing printer.
TEST_F(SpoolerTest, AJobTheServerNoLongerHasIsToldAsLostNotAsAMissingPrinter) {
  platform::RawPrintJob job;
  ASSERT_TRUE(job.Open("spool_raw", "purged", kTimeout).ok());
  const int id = job.job_id();
  ASSERT_TRUE(job.Write("^XA^FDpurged^FS^XZ", 18).ok());
  http_t* http = httpConnect2(CupsServer::Shared().socket_path().c_str(), 0, nullptr, AF_UNSPEC,
                              HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(cupsCancelJob2(http, "spool_raw", id, 1), IPP_STATUS_OK) << cupsLastErrorString();
  httpClose(http);
  const platform::SpoolerStatus status = job.Close();
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message.find("no longer has job " + std::to_string(id) + " of printer \"spool_raw\""),
            std::string::npos)
      << status.message;
  EXPECT_EQ(status.message.find("printer \"spool_raw\" does not exist"), std::string::npos) << status.message;
}

// A busy scheduler drops an answer now and then: the lookup of one queue
// asks once more, on a new connection, and gets its answer, whether the
// question about the queue or its description was dropped (libcups asks
// for a description a second time itself, and tells a second loss as a
// queue not found); an answer dropped again fails the lookup, asked twice
// in all.
TEST_F(SpoolerTest, ALookupWhoseAnswerWasLostAsksOnceMore) {
  using namespace std::string_literals;
  // The question about one queue names these requested attributes one
  // after the other (the second a further keyword value, unnamed), as no
  // other request does.
  const std::string queue_question = "printer-name\x44\x00\x00\x00\x19printer-is-accepting-jobs"s;
  // libcups's description of a destination asks for this attribute; no
  // other request of a lookup does.
  const std::string description = "marker-change-time";
  struct Case {
    const char* what;
    const std::string& marker;
    bool describe;  // GetPrintDestination, else GetQueueState
    int drops;
    bool found;
    int asks;  // marked requests sent
  } cases[] = {
      {"the question about the queue", queue_question, true, 1, true, 2},
      {"the description", description, true, 1, true, 2},
      {"the description and libcups's second ask", description, true, 2, true, 3},
      {"the state's question", queue_question, false, 1, true, 2},
      {"the question, twice", queue_question, true, 2, false, 2},
      {"the state's question, twice", queue_question, false, 2, false, 2},
  };
  kvztest::HangGuard guard("lookups whose answers are dropped", kHangBound);
  CupsServer& server = CupsServer::Shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " dropped " + std::to_string(c.drops) + " time(s)");
    // A stopped queue with a reason: the state read back comes from the answer.
    if (!c.describe) {
      ASSERT_TRUE(server.StopQueue("spool_raw", "lid open")) << server.error();
    }
    kvztest::AnswerDroppingProxy proxy(server.socket_path(), c.marker, c.drops);
    ASSERT_TRUE(proxy.listening());
    platform::SpoolerStatus status;
    PrintDestination zebra;
    platform::QueueState state;
    {
      kvztest::ScopedCupsServer scoped(proxy.path());
      status = c.describe ? platform::GetPrintDestination("spool_zebra", &zebra, kTimeout)
                          : platform::GetQueueState("spool_raw", &state, kTimeout);
    }
    if (!c.describe) {
      EXPECT_TRUE(server.ResumeQueue("spool_raw")) << server.error();
    }
    if (c.found && c.describe) {
      EXPECT_EQ(zebra.name, "spool_zebra");
      EXPECT_EQ(zebra.ppd_file_name, "ZT410.PPD");
      EXPECT_EQ(zebra.media.size(), 2u);
    }
    if (c.found && !c.describe) {
      EXPECT_TRUE(state.stopped);
      EXPECT_EQ(state.message, "lid open");
    }
    EXPECT_EQ(status.ok(), c.found) << status.message;
    if (!c.found) {
      EXPECT_NE(status.error, SpoolerError::kNoSuchPrinter) << status.message;
    }
    EXPECT_EQ(proxy.dropped(), c.drops);
    EXPECT_EQ(proxy.marked(), c.asks);
  }
}

}  // namespace
