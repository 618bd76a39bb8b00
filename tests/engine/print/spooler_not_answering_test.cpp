// A print spooler that stops answering: the engine's start, its printer
// lookup and its prints give up after the configured time-out with a result
// of their own (not "no such printer", not a plain failure), and a job whose
// spooler hangs midway stops rendering the labels nobody would receive.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/zpl_printer.h"
#include "engine/printers/spooler_timeout.h"
#include "platform/profile/profile.h"
#include "tests/support/cups_server.h"
#include "tests/support/hang_guard.h"
#include "tests/support/test_env.h"

namespace {

using kvztest::CupsServer;

// The spooler time-out the tests configure: short, since every call to a
// spooler that does not answer waits it out.
constexpr int kShortTimeoutSeconds = 1;
// After this long a print or lookup that should have given up counts as
// hung: several times the longest time-out configured here.
constexpr std::chrono::seconds kHangBound{300};

// Sets the spooler time-out of the user's profile for a scope.
class ScopedSpoolerTimeout {
 public:
  explicit ScopedSpoolerTimeout(int seconds) {
    EXPECT_TRUE(platform::Profile::User().WriteInt(kSpoolerTimeoutSection, kSpoolerTimeoutValue, seconds));
  }
  ~ScopedSpoolerTimeout() { platform::Profile::User().Remove(kSpoolerTimeoutSection, kSpoolerTimeoutValue); }
  ScopedSpoolerTimeout(const ScopedSpoolerTimeout&) = delete;
  ScopedSpoolerTimeout& operator=(const ScopedSpoolerTimeout&) = delete;
};

// A ZPL queue of the private scheduler in front of a loopback printer, in
// the engine's catalogue, for the test's lifetime.
class PausedSpoolerTest : public ::testing::Test {
 protected:
  static constexpr char16_t kQueue[] = u"paused_zpl";

  void SetUp() override {
    ASSERT_TRUE(m_server.running()) << m_server.error();
    ASSERT_TRUE(m_printer.listening());
    ASSERT_TRUE(m_server.AddQueue(platform::ToUtf8(kQueue), m_printer.uri(), "",
                                  {"mirovad-language-default=1", "printer-resolution-default=203dpi"}))
        << m_server.error();
    CGlobalInfo& info = GetGlobalInfo();
    info.Init();
    info.printers.Refresh();  // the queue was added after the engine started
    ASSERT_NE(info.printers.FindPrinter(kQueue), nullptr);
  }
  void TearDown() override {
    EXPECT_TRUE(m_server.RemoveQueue(platform::ToUtf8(kQueue))) << m_server.error();
  }

  CupsServer& m_server = CupsServer::Shared();
  kvztest::LoopbackListener m_printer;
};

TEST(SpoolerNotAnsweringDeathTest, LibraryStartReportsIt) {
  // A process of its own: the engine starts once per process, and this
  // start must be the one that meets the silent spooler.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ScopedSpoolerTimeout timeout(kShortTimeoutSeconds);
        kvztest::SilentListener silent;
        kvztest::ScopedCupsServer scoped(silent.address());
        const int result = KVZInitLibrary();
        std::error_code ignored;
        std::filesystem::remove_all(kvztest::TestHome(), ignored);  // the child's own home
        std::_Exit(result);
      },
      ::testing::ExitedWithCode(KVZ_ERR_SPOOLER_NOT_ANSWERING), "");
}

TEST(SpoolerNotAnswering, StartLeavesAnEmptyCatalogueThatSaysWhy) {
  ScopedSpoolerTimeout timeout(kShortTimeoutSeconds);
  kvztest::SilentListener silent;
  ASSERT_TRUE(silent.listening());
  kvztest::ScopedCupsServer scoped(silent.address());
  kvztest::HangGuard guard("the engine's start against a silent spooler", kHangBound);
  CGlobalInfo info;
  info.Init();
  EXPECT_TRUE(info.IsInitialised());
  EXPECT_EQ(info.printers.last_status().error, platform::SpoolerError::kNotAnswering)
      << info.printers.last_status().message;
  for (const CMVPrn& printer : info.printers.printers) {
    EXPECT_NE(printer.port_mode, 0) << "a spooler printer came from nowhere: "
                                    << platform::ToUtf8(printer.name);
  }
}

TEST(SpoolerNotAnswering, LookupOfAnUnknownPrinterTellsSilenceFromAbsence) {
  ScopedSpoolerTimeout timeout(kShortTimeoutSeconds);
  kvztest::SilentListener silent;
  ASSERT_TRUE(silent.listening());
  const std::string nothing_there = kvztest::MakeTempDir("nocups") + "/cups.sock";
  struct Case {
    const char* spooler;
    std::string address;
    int expected;
  };
  const Case cases[] = {
      {"silent", silent.address(), KVZ_ERR_SPOOLER_NOT_ANSWERING},
      {"not running", nothing_there, KVZ_ERR_NO_PRINTER},
  };
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/minimal.mvdx"))));
  kvztest::HangGuard guard("printer lookups", kHangBound);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spooler);
    kvztest::ScopedCupsServer scoped(c.address);
    EXPECT_EQ(SetPrinterName(doc, u"queue_nobody_made"), c.expected);
  }
}

// A frozen spooler fails one print with its own result within one
// time-out (and a moment for the cancel), whether it froze before the print
// or in the middle of the job. The bound tells one time-out from two; its
// margin over one, half a minute, is for a machine busy with other work, so
// the time-out is long enough to leave that margin below a second one.
constexpr int kFrozenTimeoutSeconds = 60;
constexpr std::chrono::seconds kFrozenBound{kFrozenTimeoutSeconds * 3 / 2};

TEST_F(PausedSpoolerTest, PrintGivesUpAndPrintsOnceTheSpoolerAnswersAgain) {
  const std::u16string path = platform::FromUtf8(kvztest::Fixture("templates/minimal.mvdx"));
  int handle = 0;
  ASSERT_EQ(KVZOpenDocumentW(path.c_str(), &handle), 0);
  ASSERT_EQ(KVZSetPrinterNameW(handle, kQueue), 0);
  {
    ScopedSpoolerTimeout timeout(kFrozenTimeoutSeconds);
    kvztest::PausedScheduler paused(m_server);
    ASSERT_TRUE(paused.paused());
    kvztest::HangGuard guard("a print to a paused spooler", kHangBound);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KVZOutputDocument(handle, 2, 1, 0), KVZ_ERR_SPOOLER_NOT_ANSWERING);
    EXPECT_LE(std::chrono::steady_clock::now() - start, kFrozenBound);
  }
  // Once the spooler answers again the same document prints.
  EXPECT_EQ(KVZOutputDocument(handle, 2, 1, 0), 0);
  EXPECT_EQ(KVZCloseDocument(handle), 0);
}

// The ZPL processor of a test job: counts the labels whose graphics it
// renders, and pauses the scheduler when one label is reached.
class PausingZplPrinter : public CZPLPrinter {
 public:
  PausingZplPrinter(CMVDocument* document, const PrnDriverEntry* driver, CupsServer& server, int pause_at)
      : CZPLPrinter(document, driver), m_server(server), m_pauseAt(pause_at) {}

  void GraphicsStep(CPrinter& sink, GraphicsSet which, int label_number, int column) override {
    if (which == kPerLabelGraphics) {
      ++m_rendered;
      if (sink.failed()) ++m_renderedAfterFailure;
      if (m_rendered == m_pauseAt) {
        m_paused = std::make_unique<kvztest::PausedScheduler>(m_server);
        m_pausedAt = std::chrono::steady_clock::now();
      }
    }
    CZPLPrinter::GraphicsStep(sink, which, label_number, column);
  }

  CupsServer& m_server;
  const int m_pauseAt;
  int m_rendered = 0;
  int m_renderedAfterFailure = 0;
  std::unique_ptr<kvztest::PausedScheduler> m_paused;
  std::chrono::steady_clock::time_point m_pausedAt;
};

TEST_F(PausedSpoolerTest, JobStopsRenderingWhenTheSpoolerHangsMidway) {
  // Every label downloads its serial number as a text graphic and a QR Code
  // graphic, a few kilobytes, so the whole job is far more than the
  // connection's buffers take once the spooler stops reading.
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/zpl_end_to_end.mvdx"))));
  ASSERT_EQ(SetPrinterName(doc, kQueue), KVZ_OK);
  constexpr int kLabels = 5000;
  constexpr int kPauseAt = 3;
  doc.m_pageFormat.m_total = kLabels;
  const CMVPrn* queue = GetGlobalInfo().printers.FindPrinter(kQueue);
  ASSERT_NE(queue, nullptr);
  auto processor = std::make_unique<PausingZplPrinter>(&doc, queue->driver_entry, m_server, kPauseAt);
  PausingZplPrinter& job = *processor;
  doc.m_processor = std::move(processor);

  ScopedSpoolerTimeout timeout(kFrozenTimeoutSeconds);
  {
    kvztest::HangGuard guard("a job whose spooler hangs midway", kHangBound);
    EXPECT_EQ(PrintDocument(doc, nullptr), KVZ_ERR_SPOOLER_NOT_ANSWERING);
  }
  ASSERT_NE(job.m_paused, nullptr) << "the job ended before the spooler was paused";
  // One time-out, and a moment for the cancel, after the spooler froze.
  EXPECT_LE(std::chrono::steady_clock::now() - job.m_pausedAt, kFrozenBound);
  job.m_paused.reset();
  EXPECT_GE(job.m_rendered, kPauseAt);
  EXPECT_LT(job.m_rendered, kLabels) << "every label was rendered although the spooler took none of the last";
  EXPECT_EQ(job.m_renderedAfterFailure, 0);
}

TEST(SpoolerNotAnsweringDeathTest, StartPrinterChoiceAndPrintWaitOneTimeOutInAll) {
  // A process of its own, whose engine starts against the silent spooler.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::u16string path = platform::FromUtf8(kvztest::Fixture("templates/minimal.mvdx"));
  EXPECT_EXIT(
      {
        ScopedSpoolerTimeout timeout(kFrozenTimeoutSeconds);
        kvztest::SilentListener silent;
        kvztest::ScopedCupsServer scoped(silent.address());
        using Clock = std::chrono::steady_clock;
        int wrong = 0;
        const auto start = Clock::now();
        if (KVZInitLibrary() != KVZ_ERR_SPOOLER_NOT_ANSWERING) wrong |= 1;
        if (Clock::now() - start > kFrozenBound) wrong |= 2;
        int handle = 0;
        if (KVZOpenDocumentW(path.c_str(), &handle) != KVZ_OK) wrong |= 4;
        // The start waited the time-out; the printer choice and the print
        // that follow at once do not wait it again.
        const auto then = Clock::now();
        if (KVZSetPrinterNameW(handle, u"paused_zpl") != KVZ_ERR_SPOOLER_NOT_ANSWERING) wrong |= 8;
        if (KVZOutputDocument(handle, 2, 1, 0) != KVZ_ERR_SPOOLER_NOT_ANSWERING) wrong |= 16;
        if (Clock::now() - then > kFrozenBound - std::chrono::seconds(kFrozenTimeoutSeconds)) wrong |= 32;
        std::error_code ignored;
        std::filesystem::remove_all(kvztest::TestHome(), ignored);  // the child's own home
        std::_Exit(wrong);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SpoolerTimeoutSetting, LongestIsTenMinutes) {
  using std::chrono::seconds;
  struct Case {
    int setting;
    seconds expected;
  };
  const Case cases[] = {{45, seconds(45)},      {0, seconds(30)},    {-5, seconds(30)},
                        {600, seconds(600)},    {601, seconds(600)}, {3600, seconds(600)},
                        {INT_MAX, seconds(600)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ScopedSpoolerTimeout timeout(c.setting);
    EXPECT_EQ(ConfiguredSpoolerTimeout(), c.expected);
  }
}

}  // namespace
