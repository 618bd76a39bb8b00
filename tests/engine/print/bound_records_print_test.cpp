// Printing records of a document's bound text data: the quantity cut to the
// records left, the same-column rule's record groups and print modes 3 and
// 5, and a ZPL job rendered label by label with every barcode read back, so
// each record is seen on as many labels as its quantity field asks for.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/printer.h"
#include "engine/records/text_record_source.h"
#include "tests/support/libreoffice.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"
#include "tests/support/zpl_render.h"

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The bound-records template bound to a data file, with its same-column
// rule replaced.
std::string BoundXml(const std::string& dataPath, const std::string& colout = "1,Qty,2,0,0") {
  std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/bound_records.mvdx"));
  xml = Replaced(xml, "file=\"C:\\Labels\\bound_records.csv\"", "file=\"" + dataPath + "\"");
  return Replaced(xml, "colout=\"1,Qty,2,0,0\"", "colout=\"" + colout + "\"");
}

std::string DataFile(const std::string& bytes) {
  const std::string path = kvztest::MakeTempDir("recs") + "/data.csv";
  EXPECT_TRUE(kvztest::WriteFileBytes(path, bytes));
  return path;
}

std::vector<std::pair<int, int>> Groups(const CPrnProcessor& p) {
  std::vector<std::pair<int, int>> out;
  for (const DB_SameCol_Count& g : p.record_groups) out.emplace_back(g.count, g.first);
  return out;
}

// Opens the XML and prepares a print; the processor's state is then read.
struct Prepared {
  explicit Prepared(const std::string& xml, int startRecord = 1, int copies = 1) {
    GetGlobalInfo().Init();
    ok = doc.LoadFromXmlText(platform::FromUtf8(xml));
    doc.m_pageFormat.m_startrecord = startRecord;
    doc.m_pageFormat.m_copy = copies;
    CreatePrinterDriver(doc);
    begun = doc.m_processor != nullptr && DocumentProcessor(doc)->BeginPrint(true);
  }
  ~Prepared() {
    if (begun) DocumentProcessor(doc)->EndPrint();
  }
  CMVDocument doc;
  bool ok = false;
  bool begun = false;
};

// Column k of n equal columns of an image, as an image of its own.
kvztest::GreyImage Column(const kvztest::GreyImage& image, int k, int n) {
  kvztest::GreyImage out;
  const int width = image.width / n;
  out.width = width;
  out.height = image.height;
  for (int y = 0; y < image.height; ++y) {
    const auto row = image.pixels.begin() + static_cast<long>(y) * image.width + static_cast<long>(k) * width;
    out.pixels.insert(out.pixels.end(), row, row + width);
  }
  return out;
}

const char kData[] = "Code,Name,Qty\nKV-100,Anvil,3\nKV-200,Bellows,1\nKV-300,Chisel,2\nKV-400,Drill,4\n";

}  // namespace

TEST(BoundRecordsPrint, SameColumnRuleGroupsTheRecords) {
  const std::string data = DataFile(kData);
  struct Case {
    const char* colout;
    int start;
    int copies;
    int mode;
    std::vector<std::pair<int, int>> groups;
  } cases[] = {
      {"1,Qty,2,0,0", 1, 1, 3, {{3, 0}, {1, 3}, {2, 4}, {4, 6}}},
      {"1,Qty,2,0,1", 1, 5, 3, {{5, 0}, {1, 5}, {2, 6}, {4, 8}}},  // the first from the copies
      {"1,Qty,2,0,0", 2, 1, 3, {{1, 0}, {2, 1}, {4, 3}}},          // three records left
      {"1,Qty,2", 4, 1, 3, {{4, 0}}},
      {"0,Qty,2,0,0", 1, 1, 2, {}},  // a rule that is off groups nothing
      {"", 1, 1, 2, {}},
  };
  for (const Case& c : cases) {
    Prepared p(BoundXml(data, c.colout), c.start, c.copies);
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.begun) << c.colout;
    EXPECT_EQ(DocumentProcessor(p.doc)->print_mode, c.mode) << c.colout;
    EXPECT_EQ(p.doc.m_pageFormat.m_total, 5 - c.start) << c.colout;  // "total" 10 cut to the records left
    if (c.mode == 3) {
      EXPECT_EQ(Groups(*DocumentProcessor(p.doc)), c.groups) << c.colout << " from " << c.start;
    }
  }
  // Label numbers map into the groups: label 4 is the first of record 2.
  Prepared p(BoundXml(data));
  ASSERT_TRUE(p.begun);
  EXPECT_EQ(DocumentProcessor(p.doc)->GetTotalLabelCount(), 10);
  int record = -1, copy = -1;
  DocumentProcessor(p.doc)->MapLabelIndex(4, record, copy);
  EXPECT_EQ(record, 2);
  EXPECT_EQ(copy, 0);
}

TEST(BoundRecordsPrint, TheQuantityIsCutToTheRecordsLeft) {
  std::string data = "Code,Name,Qty\n";
  for (int i = 1; i <= 12; ++i) data += "KV-" + std::to_string(i) + ",n" + std::to_string(i) + ",1\n";
  // "total" 10 from record 9 of 12: the records 9 to 12, one label each.
  GetGlobalInfo().Init();
  CMVDocument doc;
  ASSERT_TRUE(doc.LoadFromXmlText(platform::FromUtf8(BoundXml(DataFile(data), ""))));
  doc.m_pageFormat.m_startrecord = 9;
  std::remove(CPrinter::OutputFilePath().c_str());
  ASSERT_EQ(PrintDocument(doc, u"file"), KVZ_OK);
  EXPECT_EQ(doc.m_pageFormat.m_total, 4);
  const std::string job = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
  for (int i = 1; i <= 12; ++i) {
    const std::string code = "KV-" + std::to_string(i) + "^FS";
    EXPECT_EQ(job.find(code) != std::string::npos, i >= 9) << code << "\n" << job;
  }
}

TEST(BoundRecordsPrint, QuantitiesFromTheDataAreChecked) {
  // A negative or non-numeric quantity prints no label for its record.
  Prepared odd(BoundXml(DataFile("h\nA,a,-3\nB,b,abc\nC,c,2\nD,d,5\n")));
  ASSERT_TRUE(odd.begun);
  EXPECT_EQ(Groups(*DocumentProcessor(odd.doc)),
            (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {2, 0}, {5, 2}}));
  // Quantities of 0 everywhere: nothing to print.
  GetGlobalInfo().Init();
  CMVDocument zero;
  ASSERT_TRUE(zero.LoadFromXmlText(platform::FromUtf8(BoundXml(DataFile("h\nA,a,0\nB,b,0\n")))));
  EXPECT_EQ(PrintDocument(zero, u"file"), KVZ_ERR_PRINT);
  // No records at all (the file is gone): nothing to print either, however
  // large the stored quantity.
  CMVDocument gone;
  ASSERT_TRUE(gone.LoadFromXmlText(platform::FromUtf8(BoundXml("/no/such/records.csv"))));
  ASSERT_EQ(gone.m_recordCount, -2);
  gone.m_pageFormat.m_total = 2000000000;
  EXPECT_EQ(PrintDocument(gone, u"file"), KVZ_ERR_PRINT);
}

TEST(BoundRecordsPrint, QuantitiesPastLabelNumbersAreRefusedWithTheReason) {
  // Label numbers are ints: a job of more labels is refused, saying where
  // the count runs out, never printed short.
  const struct {
    const char* data;
    bool printed;
    const char* reason;  // a part of the reason given
  } cases[] = {
      {"h\nA,a,1000000000\nB,b,1000000000\nC,c,147483647\n", true, ""},
      {"h\nA,a,1000000000\nB,b,1000000000\nC,c,1000000000\n", false, "第 3 条记录为止共 3000000000 张"},
      {"h\nA,a,2147483647\nB,b,2147483647\nC,c,2147483647\nD,d,2147483647\n", false, "第 2 条记录"},
      {"h\nA,a,1\nB,b,99999999999999999999\n", false, "第 2 条记录的数量“99999999999999999999”"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    Prepared p(BoundXml(DataFile(c.data)));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.begun, c.printed);
    const CPrnProcessor& processor = *DocumentProcessor(p.doc);
    if (c.printed) {
      EXPECT_EQ(processor.GetTotalLabelCount(), INT_MAX);
      continue;
    }
    EXPECT_NE(platform::ToUtf8(processor.refused_value()).find(c.reason), std::string::npos)
        << platform::ToUtf8(processor.refused_value());
    EXPECT_EQ(PrintDocument(p.doc, u"file"), KVZ_ERR_PRINT);
  }
}

TEST(BoundRecordsPrint, LabelCountingSerialsGiveMode5) {
  std::string xml = BoundXml(DataFile(kData));
  // The QR Code shows a serial that counts printed labels.
  xml = Replaced(xml, "<objvarlink link=\":1,1:2,2\" />", "<objvarlink link=\":1,1:2,3\" />");
  xml = Replaced(xml,
                 "serealreptype=\"0\" serealreset=\"0\" serealchars=\"\" serealupper=\"\" sereallower=\"\" "
                 "serealfield=\"3|Start\" serealsrc=\"2\"",
                 "serealreptype=\"1\" serealreset=\"0\" serealchars=\"\" serealupper=\"\" sereallower=\"\" "
                 "serealfield=\"\" serealsrc=\"0\"");
  Prepared p(xml);
  ASSERT_TRUE(p.begun);
  EXPECT_EQ(DocumentProcessor(p.doc)->print_mode, kPrintLabelSerialGrouped);
  EXPECT_EQ(Groups(*DocumentProcessor(p.doc)),
            (std::vector<std::pair<int, int>>{{3, 0}, {1, 3}, {2, 4}, {4, 6}}));
}

namespace {

// Prints a document bound to the four records of the bound-records data
// (from whatever source) to ZPL, renders the job and reads every label's
// barcodes back: each record appears on as many labels as its quantity.
void ExpectEveryRecordsLabels(CMVDocument& doc) {
  ASSERT_EQ(doc.m_recordCount, 4);
  std::remove(CPrinter::OutputFilePath().c_str());
  ASSERT_EQ(PrintDocument(doc, u"file"), KVZ_OK);
  const std::string job = kvztest::ReadFileBytes(CPrinter::OutputFilePath());

  // The quantity of each row of two labels, in job order.
  std::vector<int> quantities;
  for (size_t at = job.find("^PQ"); at != std::string::npos; at = job.find("^PQ", at + 3))
    quantities.push_back(std::atoi(job.c_str() + at + 3));
  // Records of 3, 1, 2 and 4 labels on two columns: a row of the first
  // record, a row holding its last label and the second record, a row of
  // the third, and the fourth's two rows as one row issued twice.
  ASSERT_EQ(quantities, (std::vector<int>{1, 1, 1, 2})) << job;

  const std::vector<kvztest::GreyImage> rows = kvztest::RenderZpl(kvztest::ForZplRenderer(job), 80, 30, 8);
  ASSERT_EQ(rows.size(), quantities.size());
  const std::map<std::string, std::string> names = {
      {"KV-100", "Anvil"}, {"KV-200", "Bellows"}, {"KV-300", "Chisel"}, {"KV-400", "Drill"}};
  std::map<std::string, int> labels;
  std::vector<std::vector<std::string>> layout;
  for (size_t r = 0; r < rows.size(); ++r) {
    // Each label of the row on its own (ZXing's reader stumbles over two
    // linear symbols side by side on one line).
    std::vector<std::string> row;
    for (int k = 0; k < 2; ++k) {
      const kvztest::GreyImage label = Column(rows[r], k, 2);
      std::string code128, qr;
      int found = 0;
      for (const kvztest::FoundCode& code : kvztest::DecodeAllCodes(label)) {
        if (code.format == "Code128") code128 = code.text, ++found;
        if (code.format == "QRCode") qr = code.text, ++found;
      }
      EXPECT_EQ(found, 2) << "row " << r << " column " << k;
      // The label's QR Code carries the name of the record of its Code 128.
      ASSERT_TRUE(names.count(code128)) << "row " << r << " column " << k << ": " << code128;
      EXPECT_EQ(qr, names.at(code128)) << "row " << r << " column " << k;
      labels[code128] += quantities[r];
      row.push_back(code128);
    }
    layout.push_back(row);
  }
  EXPECT_EQ(layout,
            (std::vector<std::vector<std::string>>{
                {"KV-100", "KV-100"}, {"KV-100", "KV-200"}, {"KV-300", "KV-300"}, {"KV-400", "KV-400"}}));
  EXPECT_EQ(labels, (std::map<std::string, int>{{"KV-100", 3}, {"KV-200", 1}, {"KV-300", 2}, {"KV-400", 4}}));
}

// The bound-records template opened from its fixture.
void OpenBoundTemplate(CMVDocument& doc) {
  GetGlobalInfo().Init();
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/bound_records.mvdx"))));
}

}  // namespace

TEST(BoundRecordsPrint, EveryRecordPrintsItsQuantityOfLabels) {
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  CMVDocument doc;
  OpenBoundTemplate(doc);
  doc.m_databaseFormat.m_textFile = platform::FromUtf8(kvztest::Fixture("data/bound_records.csv"));
  doc.LoadBoundData();
  ExpectEveryRecordsLabels(doc);
}

TEST(BoundRecordsPrint, WorkbookRecordsPrintLabelByLabel) {
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  // LibreOffice makes the workbook from the same data, every column text.
  const std::string folder = kvztest::MakeTempDir("book");
  const std::string csv = folder + "/bound_records.csv";
  kvztest::WriteFileBytes(csv, kvztest::ReadFileBytes(kvztest::Fixture("data/bound_records.csv")));
  std::string error;
  const std::string book =
      kvztest::ConvertWithLibreOffice(csv, "xlsx", folder, "CSV:44,34,76,1,1/2/2/2/3/2/4/2", error);
  KVZ_REQUIRE_TOOL(error);
  CMVDocument doc;
  OpenBoundTemplate(doc);
  doc.m_databaseFormat.m_type = 2;
  doc.m_databaseFormat.m_sheetFile = platform::FromUtf8(book);
  doc.m_databaseFormat.m_sheetParameter = u"0";
  doc.LoadBoundData();
  ExpectEveryRecordsLabels(doc);
}

TEST(BoundRecordsPrint, ACallersRecordSourcePrintsLabelByLabel) {
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  CMVDocument doc;
  OpenBoundTemplate(doc);
  auto* source = new CMVTextDatabase;
  source->m_separator = ',';
  ASSERT_TRUE(source->ImportFile(platform::FromUtf8(kvztest::Fixture("data/bound_records.csv")), nullptr,
                                 nullptr, -1, 0));
  ASSERT_TRUE(doc.SetRecordSource(source, true));
  ExpectEveryRecordsLabels(doc);
}

// Each record of the data file prints its label, and nothing else does: a
// blank line is no record, a file of carriage returns alone ends its lines
// there while a file of line feeds keeps a bare one in its field, a long
// record is one record, and a file without records fails the print with
// the reason instead of printing blank labels.
TEST(BoundRecordsPrint, BlankLinesAndLineEndsPrintNoLabels) {
  const std::string note(5000, 'n');
  struct Case {
    const char* name;
    std::string bytes;
    int labels;  // 0: the print fails
  } cases[] = {
      {"blank lines between and after", "Code,Name,Qty\r\nKV-1,a,1\r\n\r\nKV-2,b,1\r\n\r\n\r\n", 2},
      {"carriage returns alone", "Code,Name,Qty\rKV-1,a,1\rKV-2,b,1\r", 2},
      {"a bare carriage return inside a field of a file of line feeds",
       "Code,Name,Qty\nKV-1,a\rb,1\nKV-2,b,1\n", 2},
      {"a record of 5,000 characters", "Code,Name,Qty,Note\nKV-1,a,1," + note + "\nKV-2,b,1,x\n", 2},
      {"the name line alone", "Code,Name,Qty\r\n", 0},
      {"the name line and blank lines", "Code,Name,Qty\r\n\r\n\n", 0},
      {"an empty file", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetGlobalInfo().Init();
    CMVDocument doc;
    ASSERT_TRUE(doc.LoadFromXmlText(platform::FromUtf8(BoundXml(DataFile(c.bytes), ""))));
    std::remove(CPrinter::OutputFilePath().c_str());
    const int result = PrintDocument(doc, u"file");
    if (c.labels == 0) {
      EXPECT_NE(result, KVZ_OK);
      EXPECT_NE(doc.m_boundDataError.find(u"holds no records"), std::u16string::npos);
      continue;
    }
    ASSERT_EQ(result, KVZ_OK) << platform::ToUtf8(doc.m_boundDataError);
    EXPECT_EQ(DocumentProcessor(doc)->GetTotalLabelCount(), c.labels);
    const std::string job = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
    for (const char* code : {"KV-1^FS", "KV-2^FS"}) EXPECT_NE(job.find(code), std::string::npos) << code;
  }
}
