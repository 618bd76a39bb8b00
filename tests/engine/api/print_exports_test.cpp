// The printer and printing exports: printer name, label offsets, printing an
// open document, and the one-shot print of a template file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/env/global_info.h"
#include "engine/print/printer.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/test_env.h"

namespace {

// The minimal template made a ZPL template at 203 dpi.
std::string ZplTemplate() {
  std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/minimal.mvdx"));
  const std::string from = "dpix=\"600\" dpiy=\"600\" lang=\"0\"";
  size_t at = xml.find(from);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) xml.replace(at, from.size(), "dpix=\"203\" dpiy=\"203\" lang=\"1\"");
  std::string path = kvztest::MakeTempDir("tpl") + "/zpl.mvdx";
  EXPECT_TRUE(kvztest::WriteFileBytes(path, xml));
  return path;
}

}  // namespace

TEST(PrintExports, PrinterNameAndOffsets) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  CMVPrn roll;
  roll.name = u"Export ZPL";
  roll.language = 1;
  roll.xres = roll.yres = 203;
  roll.papers.emplace_back(u"Label", 1000, 700, 256);
  const kvztest::ScopedPrinterCatalogue catalogue({roll});

  const char16_t* name = u"x";
  EXPECT_EQ(KVZGetPrinterNameW(987654, &name), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(KVZSetPrinterNameW(987654, u"Export ZPL"), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(KVZSetLabelOffect(987654, 1, 2), KVZ_TRUE);
  EXPECT_EQ(KVZOutputDocument(987654, 1, 1, 0), KVZ_ERR_NO_DOCUMENT);

  std::u16string path = platform::FromUtf8(ZplTemplate());
  int h = 0;
  ASSERT_EQ(KVZOpenDocumentW(path.c_str(), &h), KVZ_OK);
  EXPECT_EQ(KVZSetPrinterNameW(h, u"no such printer"), KVZ_ERR_NO_PRINTER);
  EXPECT_EQ(KVZSetPrinterNameA(h, "export zpl"), KVZ_OK);
  std::u16string wide;
  EXPECT_EQ(KVZGetPrinterNameCPPW(h, wide), KVZ_OK);
  EXPECT_EQ(wide, u"export zpl");
  const char* ansi = nullptr;
  EXPECT_EQ(KVZGetPrinterNameA(h, &ansi), KVZ_OK);
  EXPECT_STREQ(ansi, "export zpl");
  EXPECT_EQ(KVZSetLabelOffect(h, 150, -50), KVZ_TRUE);
  // No labels stored and none asked for: nothing printed.
  EXPECT_EQ(KVZOutputDocument(h, 0, 0, 0), KVZ_ERR_PRINT);
  // The catalogue's printer has no queue: the job is not delivered.
  EXPECT_EQ(KVZOutputDocument(h, 2, 1, 0), KVZ_ERR_PRINT);
  EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);
}

TEST(PrintExports, OneShotPrintToTheOutputFile) {
  const std::string path = ZplTemplate();
  std::remove(CPrinter::OutputFilePath().c_str());
  EXPECT_EQ(KVZPrintLabelsA("file", path.c_str(), "[A]1[B]2", "", 5, 2, 0), KVZ_OK);
  const std::string out = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
  EXPECT_EQ(out.rfind("^XA^SZ2^MCY", 0), 0u) << out;
  // 5 labels of 2 copies on two columns: five rows of two, the line of the
  // template in each column.
  EXPECT_NE(out.find("^XA\x0F^FO40,8^GB0,0,64\x0F^FO855,8^GB0,0,64^PQ5,0,1,Y\n^XZ"), std::string::npos)
      << out;
  std::u16string wide = platform::FromUtf8(path);
  EXPECT_EQ(KVZPrintLabelsW(u"FILE", wide.c_str(), u"", nullptr, 1, 1, 0), KVZ_OK);
  EXPECT_EQ(KVZPrintLabelsW(u"file", u"/no/such/template.mvdx", nullptr, nullptr, 1, 1, 0), KVZ_ERR_OPEN);
  EXPECT_EQ(KVZPrintLabelsW(u"file", wide.c_str(), nullptr, u"12345", 1, 1, 0), KVZ_ERR_NOT_FOUND);
  EXPECT_EQ(KVZPrintLabelsW(u"file", wide.c_str(), nullptr, nullptr, 0, 0, 0), KVZ_ERR_PRINT);  // no labels
}

TEST(PrintExports, PrinterLanguageForTheOutputFile) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  const kvztest::ScopedPrinterCatalogue catalogue(std::vector<CMVPrn>{});
  EXPECT_EQ(KVZSetPrinterLanguage(987654, 3), KVZ_ERR_NO_DOCUMENT);
  std::u16string path = platform::FromUtf8(ZplTemplate());
  int h = 0;
  ASSERT_EQ(KVZOpenDocumentW(path.c_str(), &h), KVZ_OK);
  // Codes no print processor speaks are refused; each language's job
  // starts with its own header (a printer of no known settings gets no
  // speed or darkness).
  for (int code : {0, 2, 101, 255, -1}) EXPECT_EQ(KVZSetPrinterLanguage(h, code), KVZ_ERR_FAILED) << code;
  const struct {
    int code;
    const char* start;
  } languages[] = {{3, "DIRECTION 1"}, {20, "DIRECTION 1"},   {10, "{D"},
                   {11, "I8,1,001"},   {15, "I8,1,001\r\nQ"}, {1, "^XA"}};
  const std::string saved = kvztest::MakeTempDir("lang") + "/labels.mvdx";
  for (const auto& language : languages) {
    SCOPED_TRACE(language.code);
    ASSERT_EQ(KVZSetPrinterLanguage(h, language.code), KVZ_OK);
    ASSERT_EQ(KVZSaveAsDocumentA(h, saved.c_str()), KVZ_OK);
    std::remove(CPrinter::OutputFilePath().c_str());
    const std::u16string wide = platform::FromUtf8(saved);
    ASSERT_EQ(KVZPrintLabelsW(u"file", wide.c_str(), nullptr, nullptr, 1, 1, 0), KVZ_OK);
    EXPECT_EQ(kvztest::ReadFileBytes(CPrinter::OutputFilePath()).rfind(language.start, 0), 0u);
  }
  EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);
}
