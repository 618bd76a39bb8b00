// The engine's print dialog: its texts, the preview's placement, printing
// with the copies typed, and the export that runs it.
#include "engine/dialogs/print_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <sstream>

#include "engine/api/korvane.h"
#include "engine/dialogs/dialog_module.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "tests/engine/dialogs/dialog_test_support.h"
#include "tests/support/cups_server.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/test_env.h"

namespace {

TEST(PrintDialog, ShowsTheLabelSizeOrThatThereIsNothingToPrint) {
  kvztest::TestApplication();
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/driver_cells.mvdx"))));
  // The arguments after the document are the copies first shown in the edit and the close flag;
  // false keeps the dialog open after a print.
  CKVZPrintDlg dialog(EngineForDialogs(), &doc, 5, false);
  EXPECT_EQ(dialog.size_label()->text().toStdString(),
            "标签尺寸: 46 * 28 mm 2 列, 更多信息请访问 www.mirovad.example");
  EXPECT_EQ(dialog.windowTitle().toStdString(), "打印标签 www.mirovad.example");
  EXPECT_EQ(dialog.copies_edit()->text(), "5");
  EXPECT_TRUE(dialog.print_button()->isEnabled());
  EXPECT_EQ(dialog.copies_printed(), 0);
  dialog.show();
  // The preview is checked and the screenshot grabbed only once the offscreen window is exposed,
  // waiting up to the loaded-machine limit.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
  EXPECT_FALSE(dialog.preview().isNull());
  kvztest::SaveScreenshot(dialog, "print_dialog");

  // With a null document and the close flag set, the dialog shows the nothing-to-print text and
  // disables Print.
  CKVZPrintDlg empty(EngineForDialogs(), nullptr, 1, true);
  EXPECT_EQ(empty.size_label()->text().toStdString(), "没有标签需要打印！");
  EXPECT_FALSE(empty.print_button()->isEnabled());
  empty.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&empty, kvztest::kLoadedMachineWaitMs));
  kvztest::SaveScreenshot(empty, "print_dialog_no_document");
}

// Each case is a picture size, the area it goes into, and the rectangle expected.
TEST(PrintDialog, PreviewShrinksToFitOrIsCentredUnscaled) {
  const struct {
    QSize picture;
    QRect area;
    QRect placed;
  } cases[] = {
      {{100, 50}, {0, 0, 200, 100}, {50, 25, 100, 50}},     // smaller: centred as it is
      {{400, 100}, {0, 0, 200, 100}, {0, 25, 200, 50}},     // wider: halved, proportions kept
      {{100, 400}, {10, 10, 200, 100}, {97, 10, 25, 100}},  // taller: quartered
      {{200, 100}, {0, 0, 200, 100}, {0, 0, 200, 100}},     // exactly fits
      {{0, 0}, {0, 0, 200, 100}, {}},                       // nothing to show
  };
  // The picture's width is streamed only to tell a failing case apart.
  for (const auto& c : cases) EXPECT_EQ(FitPreview(c.picture, c.area), c.placed) << c.picture.width();
}

// The document prints to a ZPL queue of the private scheduler in front of
// a loopback printer.
class PrintDialogJobTest : public ::testing::Test {
 protected:
  // The queue must be added before Refresh so the engine's printer list sees it, and the list must
  // be refreshed before SetPrinterName can select the queue.
  void SetUp() override {
    kvztest::TestApplication();
    ASSERT_TRUE(m_server.running()) << m_server.error();
    ASSERT_TRUE(m_printer.listening());
    ASSERT_TRUE(m_server.AddQueue("dlg_zpl", m_printer.uri(), "",
                                  {"mirovad-language-default=1", "printer-resolution-default=203dpi"}))
        << m_server.error();
    GetGlobalInfo().printers.Refresh();
    ASSERT_TRUE(m_doc.Open(platform::FromUtf8(kvztest::Fixture("templates/minimal.mvdx"))));
    ASSERT_EQ(SetPrinterName(m_doc, u"dlg_zpl"), KVZ_OK);
  }
  // The queue is removed after each test so the next SetUp's AddQueue starts again from nothing.
  void TearDown() override { m_server.RemoveQueue("dlg_zpl"); }

  // The job the document makes now, for one label of `copies` copies.
  std::string ExpectedJob(int copies) {
    // This overwrites the document's total and copies, then renders the job as the document would
    // print it now; BeginPrint, RunJobToStream and EndPrint run in that order.
    m_doc.m_pageFormat.m_total = 1;
    m_doc.m_pageFormat.m_copy = copies;
    std::ostringstream job;
    EXPECT_TRUE(DocumentProcessor(m_doc)->BeginPrint(true));
    EXPECT_TRUE(DocumentProcessor(m_doc)->RunJobToStream(job));
    DocumentProcessor(m_doc)->EndPrint();
    return job.str();
  }

  kvztest::CupsServer& m_server = kvztest::CupsServer::Shared();
  kvztest::LoopbackListener m_printer;
  kvztest::ScopedPrinterCatalogue m_catalogue;
  CMVDocument m_doc;
};

// Typed "0" and "-7" both show and print one copy, so the running count goes 3, 4, 5, 17.
TEST_F(PrintDialogJobTest, PrintsTheCopiesTypedAndStaysOpen) {
  CKVZPrintDlg dialog(EngineForDialogs(), &m_doc, 1, false);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
  const struct {
    const char* typed;
    const char* shown_after;
    int copies;
  } prints[] = {{"3", "3", 3}, {"0", "1", 1}, {"-7", "1", 1}, {"12", "12", 12}};
  int printed = 0;
  for (const auto& p : prints) {
    // The edit is cleared first so the keys replace the last text instead of adding to it.
    dialog.copies_edit()->clear();
    QTest::keyClicks(dialog.copies_edit(), p.typed);
    QTest::mouseClick(dialog.print_button(), Qt::LeftButton);
    printed += p.copies;
    EXPECT_EQ(dialog.copies_edit()->text().toStdString(), p.shown_after);
    EXPECT_EQ(m_doc.m_pageFormat.m_copy, p.copies);
    EXPECT_EQ(m_doc.m_pageFormat.m_total, 1);
    EXPECT_EQ(dialog.copies_printed(), printed);
    EXPECT_TRUE(dialog.isVisible()) << "without the close flag the dialog stays open";
    // The expected job is built only after the document's copies are checked, because ExpectedJob
    // sets those copies itself.
    const std::string job = ExpectedJob(p.copies);
    EXPECT_TRUE(m_printer.WaitForPayload(job, kvztest::kLoadedMachineWait)) << "typed " << p.typed;
  }
}

TEST_F(PrintDialogJobTest, ExportEndsWithOkAfterPrintingOrFailsOnCancel) {
  int handle = 0;
  platform::UString xml;
  m_doc.GetXml(xml);
  // The handle opens a copy of the fixture's document from its XML, so the export prints what
  // m_doc would print.
  ASSERT_EQ(KVZOpenDocumentXMLW(xml.c_str(), &handle, 0), KVZ_OK);
  ASSERT_EQ(KVZSetPrinterNameW(handle, u"dlg_zpl"), KVZ_OK);
  // The click is queued before the blocking export call; the timer fires once the export's modal
  // loop runs and the dialog is the active modal widget.
  kvztest::WhenModalShown([](QWidget& dialog) {
    auto* print = dynamic_cast<CKVZPrintDlg&>(dialog).print_button();
    kvztest::SaveScreenshot(dialog, "print_dialog_export");
    QTest::mouseClick(print, Qt::LeftButton);
  });
  // 2 copies, with the close flag's low byte set to 1, so the dialog closes after Print and the
  // export returns OK.
  EXPECT_EQ(KVZOutputLabel(handle, 2, 0x101), KVZ_OK);
  EXPECT_TRUE(m_printer.WaitForPayload(ExpectedJob(2), kvztest::kLoadedMachineWait));
  kvztest::WhenModalShown([](QWidget& dialog) {
    QTest::mouseClick(dynamic_cast<CKVZPrintDlg&>(dialog).cancel_button(), Qt::LeftButton);
  });
  // Cancel without printing ends the export with a failure.
  EXPECT_EQ(KVZOutputLabel(handle, 2, 1), KVZ_ERR_FAILED);
  // Only the close flag's low byte counts: 0x100 keeps the dialog open,
  // so Cancel ends it after printing.
  kvztest::WhenModalShown([](QWidget& dialog) {
    auto& print_dialog = dynamic_cast<CKVZPrintDlg&>(dialog);
    QTest::mouseClick(print_dialog.print_button(), Qt::LeftButton);
    // With the low byte 0 the dialog is still visible after printing.
    EXPECT_TRUE(print_dialog.isVisible());
    QTest::mouseClick(print_dialog.cancel_button(), Qt::LeftButton);
  });
  EXPECT_EQ(KVZOutputLabel(handle, 1, 0x100), KVZ_ERR_FAILED);
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  // After the handle is closed, the same call reports that there is no document.
  EXPECT_EQ(KVZOutputLabel(handle, 1, 1), KVZ_ERR_NO_DOCUMENT);
}

}  // namespace
