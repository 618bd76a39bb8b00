// The printer-settings dialog over a CUPS queue's options: a changed option
// is kept in the document, saved with it and sent with its driver jobs;
// Cancel keeps nothing.
#include "engine/dialogs/printer_settings_dialog.h"

#include <QPushButton>
#include <algorithm>

#include "engine/api/korvane.h"
#include "engine/dialogs/dialog_module.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/driver_print.h"
#include "engine/print/tspl_printer.h"
#include "engine/printers/kept_job_options.h"
#include "tests/engine/dialogs/dialog_test_support.h"
#include "tests/support/cups_server.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/test_env.h"

namespace {

// A label-printer queue with a driver description offering two papers.
class PrinterSettingsTest : public ::testing::Test {
 protected:
  // The PPDs are compiled from the driver description, and the queue's device is a socket on the
  // loopback address; only its options are read, and no test prints to it.
  void SetUp() override {
    kvztest::TestApplication();
    ASSERT_TRUE(m_server.running()) << m_server.error();
    const std::string ppds = m_server.CompilePpds(kvztest::Fixture("cups/label_printers.drv"));
    ASSERT_FALSE(ppds.empty()) << m_server.error();
    ASSERT_TRUE(m_server.AddQueue("dlg_props", "socket://127.0.0.1:9", ppds + "/zt410.ppd"))
        << m_server.error();
    GetGlobalInfo().printers.Refresh();
    ASSERT_TRUE(m_doc.Open(platform::FromUtf8(kvztest::Fixture("templates/driver_cells.mvdx"))));
    ASSERT_EQ(SetPrinterName(m_doc, u"dlg_props"), KVZ_OK);
    std::vector<platform::DestinationOption> options;
    ASSERT_TRUE(platform::GetDestinationOptions("dlg_props", &options, kvztest::kLoadedMachineWait).ok());
    // If more than one option is named media, the last one is kept.
    for (const platform::DestinationOption& option : options) {
      if (option.name == "media") m_media = option;
    }
    // At least two papers are needed so that OtherPaper can return one that is not the default.
    ASSERT_GE(m_media.values.size(), 2u);
    // m_media is a copy taken before the move, so it stays valid after the vector moves into
    // m_options.
    m_options = std::move(options);
  }
  void TearDown() override { m_server.RemoveQueue("dlg_props"); }

  // A paper of the queue other than its default.
  std::string OtherPaper() const {
    // This returns the first paper that differs from the default, or an empty string if every
    // value equals it.
    for (const std::string& value : m_media.values) {
      if (value != m_media.default_value) return value;
    }
    return {};
  }

  kvztest::CupsServer& m_server = kvztest::CupsServer::Shared();
  kvztest::ScopedPrinterCatalogue m_catalogue;
  CMVDocument m_doc;
  std::vector<platform::DestinationOption> m_options;
  platform::DestinationOption m_media;
};

// Returns the value of the first kept option with this name, or an empty string; an absent option
// and one kept with an empty value look the same.
std::string Kept(const CMVDocument& doc, const std::string& name) {
  for (const auto& [kept_name, value] : KeptJobOptions(doc.m_pageFormat.DevMode())) {
    if (kept_name == name) return value;
  }
  return {};
}

TEST_F(PrinterSettingsTest, ChangedOptionIsKeptSavedAndSentWithDriverJobs) {
  const std::string paper = OtherPaper();
  {
    CPrinterSettingsDlg dialog(EngineForDialogs(), m_doc, m_options);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
    QComboBox* media = dialog.OptionBox("media");
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->currentData().toString().toStdString(), m_media.default_value);
    // The paper is chosen by its item data, the option's value, so the order of the items in the
    // box does not matter.
    media->setCurrentIndex(media->findData(QString::fromStdString(paper)));
    kvztest::SaveScreenshot(dialog, "printer_settings_dialog");
    QTest::mouseClick(dialog.ok_button(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(Kept(m_doc, "media"), paper);
  // The kept choice must be the last of the driver job options.
  EXPECT_EQ(DriverJobOptions(m_doc.m_pageFormat, nullptr).back(),
            std::make_pair(std::string("media"), paper));
  // The template keeps the choice; a dialog opened later shows it.
  platform::UString xml;
  m_doc.GetXml(xml);
  CMVDocument reopened;
  // Reloading from the saved XML shows the choice is part of the template text and not only in
  // memory.
  ASSERT_TRUE(reopened.LoadFromXmlText(xml));
  EXPECT_EQ(Kept(reopened, "media"), paper);
  CPrinterSettingsDlg again(EngineForDialogs(), reopened, m_options);
  // This dialog is never shown: its constructor already selects the kept paper.
  EXPECT_EQ(again.OptionBox("media")->currentData().toString().toStdString(), paper);
}

TEST_F(PrinterSettingsTest, CancelKeepsNothing) {
  CPrinterSettingsDlg dialog(EngineForDialogs(), m_doc, m_options);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kvztest::kLoadedMachineWaitMs));
  dialog.OptionBox("media")->setCurrentIndex(
      dialog.OptionBox("media")->findData(QString::fromStdString(OtherPaper())));
  QTest::mouseClick(dialog.cancel_button(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The check is that no option is kept at all, not only media; it relies on the fixture starting
  // with none kept.
  EXPECT_TRUE(KeptJobOptions(m_doc.m_pageFormat.DevMode()).empty());
}

TEST_F(PrinterSettingsTest, ExportShowsTheQueueOptionsOrFails) {
  platform::UString xml;
  m_doc.GetXml(xml);
  int handle = 0;
  ASSERT_EQ(KVZOpenDocumentXMLW(xml.c_str(), &handle, 0), KVZ_OK);
  ASSERT_EQ(KVZSetPrinterNameW(handle, u"dlg_props"), KVZ_OK);
  // Only the first KVZPrinterProperties call is expected to show a modal dialog, so only one click
  // is queued.
  kvztest::WhenModalShown([](QWidget& dialog) {
    auto& settings = dynamic_cast<CPrinterSettingsDlg&>(dialog);
    EXPECT_NE(settings.OptionBox("media"), nullptr);
    QTest::mouseClick(settings.ok_button(), Qt::LeftButton);
  });
  EXPECT_EQ(KVZPrinterProperties(handle, nullptr), KVZ_OK);
  // A queue gone since: nothing to show.
  ASSERT_TRUE(m_server.RemoveQueue("dlg_props"));
  // With the queue gone, the call fails.
  EXPECT_EQ(KVZPrinterProperties(handle, nullptr), KVZ_ERR_FAILED);
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  EXPECT_EQ(KVZPrinterProperties(handle, nullptr), KVZ_ERR_NO_DOCUMENT);
}

}  // namespace

TEST(PrinterSettingsLabelOptions, ADarknessChosenInTheDialogReachesTheJobHeader) {
  // A TSPL queue whose driver description offers the label settings: the
  // dialog shows them at the queue's defaults, and a darkness chosen there
  // is what the job header carries.
  kvztest::TestApplication();
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  const std::string ppds = server.CompilePpds(kvztest::Fixture("cups/label_languages.drv"));
  ASSERT_FALSE(ppds.empty()) << server.error();
  // The queue defaults set here make PrintSpeed show 2 in the dialog and appear as SPEED 2 in the
  // header.
  ASSERT_TRUE(server.AddQueue("dlg_tspl", "socket://127.0.0.1:9", ppds + "/te210.ppd",
                              {"mirovad-language-default=3", "PrintSpeed=2"}))
      << server.error();
  // The catalogue scope is taken before Refresh, so the refresh runs inside it.
  const kvztest::ScopedPrinterCatalogue catalogue;
  GetGlobalInfo().printers.Refresh();
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/driver_cells.mvdx"))));
  ASSERT_EQ(SetPrinterName(doc, u"dlg_tspl"), KVZ_OK);
  std::vector<platform::DestinationOption> options;
  ASSERT_TRUE(platform::GetDestinationOptions("dlg_tspl", &options, kvztest::kLoadedMachineWait).ok());
  {
    CPrinterSettingsDlg dialog(EngineForDialogs(), doc, options);
    QComboBox* darkness = dialog.OptionBox("Darkness");
    ASSERT_NE(darkness, nullptr);
    // Darkness opens at "-1", the queue's own default for it, since neither the document nor the
    // queue sets another.
    EXPECT_EQ(darkness->currentData().toString(), "-1");
    ASSERT_NE(dialog.OptionBox("PrintSpeed"), nullptr);
    EXPECT_EQ(dialog.OptionBox("PrintSpeed")->currentData().toString(), "2");
    darkness->setCurrentIndex(darkness->findData(QString("8")));
    QTest::mouseClick(dialog.ok_button(), Qt::LeftButton);
  }
  EXPECT_EQ(Kept(doc, "Darkness"), "8");
  // The printer takes its device mode from the document, so the darkness kept by the dialog
  // reaches the setup text that BeginJob(false) builds.
  CTSPLPrinter printer(&doc, nullptr);
  printer.devmode = doc.m_pageFormat.DevMode();
  printer.BeginJob(false);
  EXPECT_NE(printer.SetupText().find("DENSITY 8\r\n"), std::string::npos) << printer.SetupText();
  EXPECT_NE(printer.SetupText().find("SPEED 2\r\n"), std::string::npos) << printer.SetupText();
  EXPECT_TRUE(server.RemoveQueue("dlg_tspl")) << server.error();
}
