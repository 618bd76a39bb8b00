/*
 * Runs the printer catalogue against the private CUPS scheduler that the test program shares.
 * Suite setup compiles driver descriptions from the fixture and from CUPS's sample.drv, adds one
 * queue for each entry of Queues() and makes cat_tsc the default; suite teardown removes the
 * queues again. Each test refreshes its own CPrinterEnum and checks what the catalogue made of the
 * queues, after SetUp has failed the test if the scheduler is down or setup did not finish. The
 * last test points at a socket where no scheduler listens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/printers/printer_enum.h"
#include "tests/support/cups_server.h"
#include "tests/support/test_env.h"

namespace {

using kvztest::CupsServer;

// Queues of the private scheduler, made once for the suite and removed
// after it: label printers with driver descriptions compiled from the
// fixture, and raw queues.
class CupsCatalogueTest : public ::testing::Test {
 protected:
  // Where a queue's driver description comes from: none (a raw queue),
  // CUPS's own sample label drivers (as a system without a maker's driver
  // package offers them), or the fixture's.
  enum class Drivers { kNone, kCupsSamples, kFixture };
  // The options go to AddQueue as they stand; "mirovad-language-default" sets the queue's language
  // option, which the cases below show supplying or overriding the language.
  struct Queue {
    const char* name;
    Drivers drivers;
    const char* ppd;
    std::vector<std::string> options;
  };
  static std::vector<Queue> Queues() {
    return {
        {"cat_cups_zpl", Drivers::kCupsSamples, "zebra.ppd", {}},
        {"cat_cups_epl2", Drivers::kCupsSamples, "zebraep2.ppd", {"mirovad-language-default=11"}},
        {"cat_cups_dymo", Drivers::kCupsSamples, "dymo.ppd", {}},
        {"cat_zebra", Drivers::kFixture, "zt410.ppd", {}},
        {"cat_zdesigner", Drivers::kFixture, "gk420t.ppd", {}},
        {"cat_gp", Drivers::kFixture, "gp1324d.ppd", {}},
        {"cat_gz", Drivers::kFixture, "zegx1834.ppd", {}},
        {"cat_gx", Drivers::kFixture, "gx500.ppd", {}},
        {"cat_gx_tspl", Drivers::kFixture, "gx500.ppd", {"mirovad-language-default=20"}},
        {"cat_tsc", Drivers::kFixture, "ttp344m.ppd", {}},
        {"cat_postek", Drivers::kFixture, "g3000.ppd", {}},
        {"cat_zebra_epl", Drivers::kFixture, "zt410.ppd", {"mirovad-language-default=11"}},
        {"cat_raw", Drivers::kNone, "", {"mirovad-language-default=1", "printer-resolution-default=300dpi"}},
        {"cat_raw_nores", Drivers::kNone, "", {"mirovad-language-default=1"}},
    };
  }

  static void SetUpTestSuite() {
    CupsServer& server = CupsServer::Shared();
    if (!server.running()) return;
    const std::string fixture = server.CompilePpds(kvztest::Fixture("cups/label_printers.drv"));
    const std::string samples = server.CompilePpds("/usr/share/cups/drv/sample.drv");
    // Both compilations must succeed; if either fails, ready_ starts false and, through the &&
    // below, no queue is added at all.
    ready_ = !fixture.empty() && !samples.empty();
    for (const Queue& queue : Queues()) {
      std::string ppd;
      if (queue.drivers != Drivers::kNone)
        ppd = (queue.drivers == Drivers::kFixture ? fixture : samples) + "/" + queue.ppd;
      // The && stops at the first failure: once ready_ is false, later AddQueue calls are skipped.
      // Raw queues get an empty driver path.
      ready_ = ready_ && server.AddQueue(queue.name, "socket://127.0.0.1:9", ppd, queue.options);
    }
    // This is the default that the first test reads back through GetDefaultPrinter.
    ready_ = ready_ && server.SetDefaultQueue("cat_tsc");
  }
  // The queues (the default among them) would otherwise stay in the
  // scheduler the whole test program shares.
  static void TearDownTestSuite() {
    CupsServer& server = CupsServer::Shared();
    if (!server.running()) return;
    // Runs whatever ready_ says, so queues added before a failed step are removed as well.
    for (const Queue& queue : Queues()) server.RemoveQueue(queue.name);
  }
  void SetUp() override {
    CupsServer& server = CupsServer::Shared();
    ASSERT_TRUE(server.running()) << server.error();
    // Checked in each test, so each one reports the scheduler's error instead of running against
    // missing queues.
    ASSERT_TRUE(ready_) << server.error();
  }
  static bool ready_;
};

bool CupsCatalogueTest::ready_ = false;

TEST_F(CupsCatalogueTest, QueuesAreRecognisedWithLanguageAndResolution) {
  CPrinterEnum catalogue;
  catalogue.Refresh();
  ASSERT_TRUE(catalogue.last_status().ok()) << catalogue.last_status().message;

  struct Case {
    const char16_t* queue;
    int language;
    int dpi;
    const char16_t* family;
    int row;  // index in the known-driver table, -1 for none
  };
  // cat_gx_tspl shows the language option giving a language without a known-driver row, so family
  // stays empty. cat_raw takes 300 from its resolution option.
  const Case cases[] = {
      {u"cat_zebra", 1, 203, u"Zebra", 0},
      {u"cat_zdesigner", 1, 203, u"Zebra", 4},
      {u"cat_gp", 20, 203, u"GP", 10},
      {u"cat_gz", 23, 300, u"GZ", 11},
      {u"cat_gx", 0, 203, u"", -1},
      {u"cat_gx_tspl", 20, 203, u"", -1},
      {u"cat_tsc", 3, 300, u"Tsc", 6},
      {u"cat_postek", 15, 300, u"Postek", 13},
      {u"cat_zebra_epl", 11, 203, u"Zebra", 19},
      {u"cat_raw", 1, 300, u"", -1},
      {u"cat_cups_zpl", 1, 203, u"Zebra", 0},
      {u"cat_cups_epl2", 11, 203, u"Zebra", 19},
      {u"cat_cups_dymo", 0, 300, u"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.queue));
    CMVPrn* printer = catalogue.FindPrinter(c.queue);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->language, c.language);
    EXPECT_EQ(printer->xres, c.dpi);
    EXPECT_EQ(printer->yres, c.dpi);
    EXPECT_EQ(printer->family, c.family);
    // Row index by offset from the table's start, or -1 when no row matched.
    int row = printer->driver_entry == nullptr
                  ? -1
                  : static_cast<int>(printer->driver_entry - KnownDriverTable().data());
    EXPECT_EQ(row, c.row);
  }
  // A raw queue that names no resolution is found, as a 203-dpi printer
  // of the language its queue names.
  CMVPrn* nores = catalogue.FindPrinter(u"cat_raw_nores");
  ASSERT_NE(nores, nullptr);
  EXPECT_EQ(nores->xres, 203);
  EXPECT_EQ(nores->language, 1);
  // When no name matches exactly, lookup ignores case, so both spellings give the same record.
  EXPECT_EQ(catalogue.FindPrinter(u"CAT_ZEBRA"), catalogue.FindPrinter(u"cat_zebra"));

  CMVPrn* fallback = catalogue.GetDefaultPrinter();
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->GetName(), u"cat_tsc");
}

TEST_F(CupsCatalogueTest, PapersOfLabelAndSheetQueues) {
  CPrinterEnum catalogue;
  catalogue.Refresh();
  CMVPrn* zebra = catalogue.FindPrinter(u"cat_zebra");
  ASSERT_NE(zebra, nullptr);
  // EnsureUserPaper fills the paper list and sets the sheet and free-size flags checked below.
  zebra->EnsureUserPaper();
  EXPECT_EQ(zebra->sheet, 0);
  EXPECT_EQ(zebra->user_size, 1);
  ASSERT_EQ(zebra->papers.size(), 3u);  // 4 x 6 in, 100 x 30 mm, free size
  // Sizes are in tenths of a millimetre: 100 x 30 mm is 1000 x 300. The free-size entry is looked
  // up by its display name.
  EXPECT_EQ(zebra->papers[1].width, 1000);
  EXPECT_EQ(zebra->papers[1].height, 300);
  EXPECT_NE(zebra->FindPaper(u"自定义大小"), nullptr);

  CMVPrn* postek = catalogue.FindPrinter(u"cat_postek");
  ASSERT_NE(postek, nullptr);
  postek->EnsureUserPaper();
  // This queue counts as an office-sheet queue: sheet is set, no free size is offered and no form
  // was added, which leaves two papers with A4 (id 9) first.
  EXPECT_EQ(postek->sheet, 1);
  EXPECT_EQ(postek->user_size, 0);
  EXPECT_EQ(postek->form_added, 0);
  ASSERT_EQ(postek->papers.size(), 2u);
  EXPECT_EQ(postek->papers[0].paper_id, 9);
  EXPECT_EQ(postek->papers[0].GetName(), u"A4");
  EXPECT_EQ(postek->papers[1].paper_id, 1);

  CMVPrn* raw = catalogue.FindPrinter(u"cat_raw");
  ASSERT_NE(raw, nullptr);
  raw->EnsureUserPaper();
  EXPECT_EQ(raw->user_size, 1);
}

TEST(CatalogueWithoutScheduler, SchedulerNotRunningGivesAnEmptyCatalogue) {
  // The scoped server points clients at a socket path in a fresh temporary directory, where
  // nothing listens.
  kvztest::ScopedCupsServer dead(kvztest::MakeTempDir("nocups") + "/cups.sock");
  CPrinterEnum catalogue;
  catalogue.Refresh();
  // Only the port printers, which need no scheduler; none of them is a
  // default.
  for (const CMVPrn& printer : catalogue.printers) EXPECT_NE(printer.port_mode, 0);
  EXPECT_EQ(catalogue.last_status().error, platform::SpoolerError::kServerUnavailable);
  EXPECT_FALSE(catalogue.last_status().message.empty());
  EXPECT_EQ(catalogue.GetDefaultPrinter(), nullptr);
  EXPECT_EQ(catalogue.FindPrinter(u"cat_zebra"), nullptr);
}

}  // namespace
