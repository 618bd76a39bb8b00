// A document's printer selection and print entry: roll and sheet switching,
// the processor chosen by the printer's language, a replacement for a
// printer that is gone, and the print targets with their results.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/gdi_printer.h"
#include "engine/print/printer.h"
#include "engine/print/zpl_printer.h"
#include "engine/records/text_record_source.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/test_env.h"

namespace {

// A catalogue of a sheet printer and a ZPL roll printer, in that order: the
// sheet printer is the default a document falls back to, unless a printer
// of the document's own language is found after it.
class DocumentPrint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalogue_ = std::make_unique<kvztest::ScopedPrinterCatalogue>(
        std::vector<CMVPrn>{kvztest::TestPrinter(u"Test Office Sheet", 0, 600, 1),
                            kvztest::TestPrinter(u"Test ZPL Roll", 1, 203, 0)});
  }
  static void TearDownTestSuite() { catalogue_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(doc_.Open(platform::FromUtf8(kvztest::Fixture("templates/minimal.mvdx"))));
    ASSERT_NE(doc_.m_currentLayer, nullptr);
  }
  static std::unique_ptr<kvztest::ScopedPrinterCatalogue> catalogue_;
  CMVDocument doc_;
};

std::unique_ptr<kvztest::ScopedPrinterCatalogue> DocumentPrint::catalogue_;

}  // namespace

TEST_F(DocumentPrint, SelectingPrintersSwitchesRollAndSheet) {
  CPageFormat& page = doc_.m_pageFormat;
  CLabelFormat& label = doc_.m_currentLayer->m_labelFormat;
  ASSERT_EQ(page.m_type, 1);
  EXPECT_EQ(SetPrinterName(doc_, u"no such printer"), KVZ_ERR_NO_PRINTER);
  EXPECT_EQ(page.m_printer, u"");
  // A roll printer (name case ignored) for a sheet document: one label per
  // row on a free paper size.
  EXPECT_EQ(SetPrinterName(doc_, u"test zpl roll"), KVZ_OK);
  EXPECT_EQ(page.m_type, 0);
  EXPECT_EQ(page.m_size, 256);
  EXPECT_EQ(label.m_cols, 1);
  EXPECT_EQ(label.m_rows, 1);
  EXPECT_EQ(label.m_left, 100);
  EXPECT_EQ(page.m_lang, 1);
  EXPECT_EQ(page.m_dpix, 203);
  EXPECT_NE(dynamic_cast<CZPLPrinter*>(doc_.m_processor.get()), nullptr);
  // A sheet printer for a roll document: an A4 sheet.
  EXPECT_EQ(SetPrinterName(doc_, u"Test Office Sheet"), KVZ_OK);
  EXPECT_EQ(page.m_type, 1);
  EXPECT_EQ(page.m_size, 9);
  EXPECT_EQ(page.m_width, 21000);
  EXPECT_EQ(page.m_height, 29700);
  EXPECT_EQ(page.m_name, u"未命名");
  EXPECT_GE(label.m_cols, 1);
  // Printed through the driver, by the driver's processor.
  EXPECT_NE(dynamic_cast<CGDIPrinter*>(doc_.m_processor.get()), nullptr);
}

TEST_F(DocumentPrint, GonePrinterIsReplacedBySameLanguage) {
  CPageFormat& page = doc_.m_pageFormat;
  page.m_printer = u"Printer That Was Removed";
  page.m_lang = 1;
  SelectPrinterModel(doc_);
  EXPECT_EQ(page.m_printer, u"Test ZPL Roll");
  EXPECT_EQ(page.m_dpix, 203);
  EXPECT_NE(doc_.m_processor, nullptr);
}

TEST_F(DocumentPrint, TargetsAndResults) {
  CPageFormat& page = doc_.m_pageFormat;
  ASSERT_EQ(SetPrinterName(doc_, u"Test ZPL Roll"), KVZ_OK);
  page.m_total = 0;
  EXPECT_EQ(PrintDocument(doc_, u"file"), KVZ_ERR_PRINT);  // no labels
  page.m_total = 3;
  page.m_copy = 0;  // read as 1
  std::remove(CPrinter::OutputFilePath().c_str());
  EXPECT_EQ(PrintDocument(doc_, u"FILE"), KVZ_OK);  // the file needs no printer
  const std::string out = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
  EXPECT_EQ(out.rfind("^XA^SZ2^MCY", 0), 0u) << out;
  // The template's one line, then three labels.
  EXPECT_NE(out.find("^XA\x0F^FO16,8^GB0,0,64^PQ3,0,1,Y\n^XZ"), std::string::npos) << out;
  EXPECT_EQ(page.m_copy, 1);
  // The catalogue's printer has no spooler queue behind it: the job cannot
  // be delivered, which is a failure.
  EXPECT_EQ(PrintDocument(doc_, nullptr), KVZ_ERR_PRINT);
  // With data records bound, the quantity is cut to the records left.
  doc_.m_recordCount = 12;
  page.m_total = 10;
  page.m_startrecord = 9;
  EXPECT_EQ(PrintDocument(doc_, u"file"), KVZ_OK);
  EXPECT_EQ(page.m_total, 4);
  page.m_startrecord = 13;  // past the records: nothing to print
  page.m_total = 10;
  EXPECT_EQ(PrintDocument(doc_, u"file"), KVZ_ERR_PRINT);
  // A page printed through the driver goes to the printer's queue, and
  // there is none: a failure; asked for the output file, the page
  // description is written there instead of going to any printer.
  doc_.m_recordCount = -1;
  page.m_total = 1;
  page.m_set |= CPageFormat::kSetDriverPrint;
  EXPECT_EQ(PrintDocument(doc_, nullptr), KVZ_ERR_PRINT);
  std::remove(CPrinter::OutputFilePath().c_str());
  EXPECT_EQ(PrintDocument(doc_, u"file"), KVZ_OK);
  EXPECT_EQ(kvztest::ReadFileBytes(CPrinter::OutputFilePath()).rfind("%PDF-", 0), 0u);
}

TEST_F(DocumentPrint, ABoundNamedVariableTablePrintsLabelByLabel) {
  ASSERT_EQ(SetPrinterName(doc_, u"Test ZPL Roll"), KVZ_OK);
  doc_.m_pageFormat.m_total = 2;
  CPrnProcessor* processor = DocumentProcessor(doc_);
  ASSERT_NE(processor, nullptr);
  ASSERT_TRUE(processor->BeginPrint(true));
  EXPECT_EQ(processor->print_mode, kPrintStatic);
  processor->EndPrint();
  CMVTextDatabase table;
  ASSERT_TRUE(doc_.SetNamedVarTable(&table, false));
  ASSERT_TRUE(processor->BeginPrint(true));
  EXPECT_EQ(processor->print_mode, kPrintVariable);
  processor->EndPrint();
  ASSERT_TRUE(doc_.SetNamedVarTable(nullptr, false));
}

TEST_F(DocumentPrint, OpeningATemplateSettlesItsPrinter) {
  // Through the public API, as a caller opens templates: one naming a
  // printer that is gone gets the catalogue's printer of its language,
  // one naming none the default printer; either prints without being told
  // a printer.
  const std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/minimal.mvdx"));
  const std::string printer = R"(<printer name="" dev="" dpix="600" dpiy="600" lang="0")";
  ASSERT_NE(xml.find(printer), std::string::npos);
  const struct {
    const char* name;
    const char* lang;
    const char16_t* expected;
  } cases[] = {
      {"Printer That Was Removed", "1", u"Test ZPL Roll"},
      {"", "0", u"Test Office Sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = xml;
    text.replace(text.find(printer), printer.size(),
                 std::string(R"(<printer name=")") + c.name + R"(" dev="" dpix="600" dpiy="600" lang=")" +
                     c.lang + "\"");
    const std::u16string wide = platform::FromUtf8(text);
    int handle = 0;
    ASSERT_EQ(KVZOpenDocumentXMLW(wide.c_str(), &handle, 0), KVZ_OK);
    std::u16string name;
    EXPECT_EQ(KVZGetPrinterNameCPPW(handle, name), KVZ_OK);
    EXPECT_EQ(name, c.expected);
    EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  }
}
