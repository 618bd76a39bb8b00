#include "engine/records/sheet_record_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/records/sheet_cell_text.h"
#include "engine/records/text_record_source.h"
#include "engine/records/xlsx_workbook.h"
#include "platform/text/codepage.h"
#include "tests/engine/records/record_table_text.h"
#include "tests/support/libreoffice.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/xlsx_parts.h"

namespace {

using kvztest::ColumnsOf;
using kvztest::RowsOf;
using platform::UString;
using Rows = kvztest::TableRows;

UString U(const std::string& text) {
  return platform::FromUtf8(text);
}

// Workbooks LibreOffice made, once for the whole suite: from CSV (a used
// range starting at C3, Chinese text, codes kept as text, dates, formulas)
// and from a flat OpenDocument file (the 1904 date system, rich text, two
// sheets).
class LibreOfficeWorkbooks : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = kvztest::MakeTempDir("lo");
    const std::string csv = s_dir + "/codes.csv";
    kvztest::WriteFileBytes(csv,
                            ",,,\n,,,\n,,name,code,when,calc\n,,苹果,000123,2024-03-05,=D4*2\n"
                            ",,long code,12345678901234567890,1999-12-31 13:45:00,=1/3\n");
    // Columns C and D as text, E as year-month-day dates.
    s_codes = kvztest::ConvertWithLibreOffice(csv, "xlsx", s_dir, "CSV:44,34,76,1,1/1/2/1/3/2/4/2/5/5/6/1",
                                              s_error);
    if (s_codes.empty()) return;
    const std::string fods = s_dir + "/rich.fods";
    kvztest::WriteFileBytes(fods, kRichFods);
    s_rich = kvztest::ConvertWithLibreOffice(fods, "xlsx", s_dir, "", s_error);
    if (s_rich.empty()) return;
    // The same two workbooks as .xls.
    const std::string xlsDir = kvztest::MakeTempDir("lo");
    s_codesXls = kvztest::ConvertWithLibreOffice(s_codes, "xls", xlsDir, "", s_error);
    if (s_codesXls.empty()) return;
    s_richXls = kvztest::ConvertWithLibreOffice(s_rich, "xls", xlsDir, "", s_error);
  }

  void SetUp() override { KVZ_REQUIRE_TOOL(s_error); }

  static constexpr const char* kRichFods =
      R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:date-style style:name="D1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
  <style:style style:name="ce1" style:family="table-cell" style:data-style-name="D1"/>
  <style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:calculation-settings><table:null-date table:date-value="1904-01-01"/></table:calculation-settings>
  <table:table table:name="Rich">
   <table:table-row><table:table-cell office:value-type="string"><text:p>name</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>day</text:p></table:table-cell><table:table-cell/><table:table-cell office:value-type="string"><text:p>last</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell office:value-type="string"><text:p>bo<text:span text:style-name="T1">ld</text:span> 中</text:p></table:table-cell><table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="2024-03-05"><text:p>2024-03-05</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="1234.5"><text:p>1234.5</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell></table:table-row>
  </table:table>
  <table:table table:name="Second"><table:table-row><table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell></table:table-row></table:table>
 </office:spreadsheet></office:body>
</office:document>
)";

  static std::string s_dir;
  static std::string s_codes;
  static std::string s_rich;
  static std::string s_codesXls;
  static std::string s_richXls;
  static std::string s_error;
};

std::string LibreOfficeWorkbooks::s_dir;
std::string LibreOfficeWorkbooks::s_codes;
std::string LibreOfficeWorkbooks::s_rich;
std::string LibreOfficeWorkbooks::s_codesXls;
std::string LibreOfficeWorkbooks::s_richXls;
std::string LibreOfficeWorkbooks::s_error;

TEST_F(LibreOfficeWorkbooks, ReadsSheetsAsRecords) {
  const Rows kCodeRows = {{u"name", u"code", u"when", u"calc"},
                          {u"苹果", u"000123", u"2024-03-05", u"246"},
                          {u"long code", u"12345678901234567890", u"1999-12-31 13:45:00", u"0.333333"}};
  const std::vector<UString> kRichNames = {u"name", u"day", u"字段 3", u"last"};
  const std::vector<UString> kRichRow = {u"bold 中", u"2024-03-05", u"1234.5", u"7"};
  struct Case {
    const char* name;
    std::string path;
    UString sheet;
    bool names;
    UString sheetRead;
    std::vector<UString> columns;
    Rows rows;
  } cases[] = {
      // clang-format off
      {"used range from C3", s_codes, u"", true, u"codes", {u"name", u"code", u"when", u"calc"},
       {kCodeRows[1], kCodeRows[2]}},
      {"no header row", s_codes, u"codes", false, u"codes", {u"字段 0", u"字段 1", u"字段 2", u"字段 3"},
       {kCodeRows[0], kCodeRows[1], kCodeRows[2]}},
      {"1904 dates, rich text, empty header cell", s_rich, u"", true, u"Rich", kRichNames, {kRichRow}},
      {"named sheet", s_rich, u"Second", false, u"Second", {u"字段 0"}, {{u"7"}}},
      {"sheet names compare exactly", s_rich, u"second", true, u"Rich", kRichNames, {kRichRow}},
      // clang-format on
  };
  for (const bool xls : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (xls ? " (.xls)" : " (.xlsx)"));
      const std::string path = !xls ? c.path : c.path == s_codes ? s_codesXls : s_richXls;
      CMVExcelDatabase source;
      source.m_sheetName = c.sheet;
      source.m_firstLineNames = c.names;
      ASSERT_TRUE(source.ImportFile(U(path), nullptr, nullptr, -1, 0))
          << platform::ToUtf8(source.LastError());
      EXPECT_EQ(source.m_sheetName, c.sheetRead);
      EXPECT_EQ(ColumnsOf(source.Records()), c.columns);
      Rows expected = c.rows;
      Rows read = RowsOf(source.Records());
      if (xls && c.path == s_codes) {
        // libfreexl does not read the results of formulas: the formula
        // column of an .xls comes back empty and is left out here.
        for (Rows* rows : {&expected, &read})
          for (auto& row : *rows)
            if (!row.empty()) row.pop_back();
      }
      EXPECT_EQ(read, expected);
      EXPECT_EQ(source.m_fileName, U(path));
    }
  }
  CMVExcelDatabase both;
  ASSERT_TRUE(both.ImportFile(U(s_rich), nullptr, nullptr, 1, 0));
  EXPECT_EQ(both.m_sheetNames, (std::vector<UString>{u"Rich", u"Second"}));
}

TEST_F(LibreOfficeWorkbooks, WorkbookToTextKeepsEveryValue) {
  CMVExcelDatabase sheet;
  ASSERT_TRUE(sheet.ImportFile(U(s_codes), nullptr, nullptr, -1, 0));
  CMVTextDatabase text;
  text.m_separator = ',';
  const std::string path = s_dir + "/codes-out.txt";
  ASSERT_TRUE(text.Export(U(path), &sheet.Records(), nullptr, nullptr, 0));
  EXPECT_EQ(platform::AnsiToWide(kvztest::ReadFileBytes(path)),
            u"name,code,when,calc\r\n苹果,000123,2024-03-05,246\r\n"
            u"long code,12345678901234567890,1999-12-31 13:45:00,0.333333\r\n");
}

// A workbook of one sheet written part by part.
std::string Workbook(const std::map<std::string, std::string>& parts) {
  const std::string path = kvztest::MakeTempDir("xlsx") + "/book.xlsx";
  EXPECT_TRUE(kvztest::WriteZipParts(path, parts));
  return path;
}

TEST(XlsxWorkbook, ReadsCellKinds) {
  const std::string rows =
      R"(<row r="2"><c r="B2" t="s"><v>0</v></c><c r="C2" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r></is></c>)"
      R"(<c r="D2" t="b"><v>1</v></c><c r="E2" t="e"><v>#DIV/0!</v></c><c r="F2" t="str"><f>A1</f><v>text</v></c></row>)"
      R"(<row><c t="n" s="1"><v>45356</v></c><c s="2"><v>45356.75</v></c><c><v>-0.5</v></c><c/><c><v>1e20</v></c>)"
      R"(<x:c xmlns:x="urn:x" r="G3"><x:v>3</x:v></x:c></row>)";
  const std::string path =
      Workbook(kvztest::OneSheetParts(rows, "<si><t>shared</t><rPh><t>phonetic</t></rPh></si>"));
  CMVExcelDatabase source;
  source.m_firstLineNames = false;
  ASSERT_TRUE(source.ImportFile(U(path), nullptr, nullptr, -1, 0)) << platform::ToUtf8(source.LastError());
  EXPECT_EQ(
      RowsOf(source.Records()),
      (Rows{{u"", u"shared", u"inline", u"TRUE", u"#DIV/0!", u"text", u""},
            {u"2024-03-05", u"2024-03-05 18:00:00", u"-0.5", u"", u"100000000000000000000", u"", u"3"}}));

  const std::string path1904 =
      Workbook(kvztest::OneSheetParts(R"(<row><c s="1"><v>0</v></c></row>)", "", "date1904=\"1\""));
  ASSERT_TRUE(source.ImportFile(U(path1904), nullptr, nullptr, -1, 0));
  EXPECT_EQ(RowsOf(source.Records()), (Rows{{u"1904-01-01"}}));
}

TEST(XlsxWorkbook, DateSerials) {
  struct Case {
    double serial;
    NumberKind kind;
    bool system1904;
    UString text;
  } cases[] = {
      {1, NumberKind::kDate, false, u"1900-01-01"},
      {59, NumberKind::kDate, false, u"1900-02-28"},
      {60, NumberKind::kDate, false, u"1900-02-29"},
      {61, NumberKind::kDate, false, u"1900-03-01"},
      {45356, NumberKind::kDate, false, u"2024-03-05"},
      {43894, NumberKind::kDate, true, u"2024-03-05"},
      {0.5, NumberKind::kTime, false, u"12:00:00"},
      {1.99999999, NumberKind::kDateTime, false, u"1900-01-02 00:00:00"},
      {-1, NumberKind::kDate, false, u"-1"},
      {3e6, NumberKind::kDate, false, u"3000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateSerialText(c.serial, c.kind, c.system1904), c.text) << c.serial;
  EXPECT_EQ(FormatCodeKind("General"), NumberKind::kNumber);
  EXPECT_EQ(FormatCodeKind("\"day\"0.00"), NumberKind::kNumber);
  EXPECT_EQ(FormatCodeKind("[Red][<0]0;yyyy"), NumberKind::kDate);
  EXPECT_EQ(FormatCodeKind("[h]:mm"), NumberKind::kTime);
  EXPECT_EQ(FormatCodeKind("yyyy/m/d h:mm"), NumberKind::kDateTime);
}

TEST(XlsxWorkbook, HostileWorkbooksFailCleanly) {
  const std::string cells = R"(<row><c t="s"><v>0</v></c></row>)";
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
      "\"&a;&a;&a;&a;&a;&a;\">]>";
  std::map<std::string, std::string> bomb = kvztest::OneSheetParts(cells, "<si><t>x</t></si>");
  bomb["xl/worksheets/sheet1.xml"] = std::string(XlsxWorkbook::kMaxPartBytes + 1, ' ');
  std::map<std::string, std::string> noWorkbook = kvztest::OneSheetParts(cells, "<si><t>x</t></si>");
  noWorkbook.erase("xl/workbook.xml");
  std::map<std::string, std::string> entities = kvztest::OneSheetParts(cells, "<si><t>x</t></si>");
  entities["xl/sharedStrings.xml"] = laughs + "<sst><si><t>&b;</t></si></sst>";
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"shared string out of range", Workbook(kvztest::OneSheetParts(R"(<row><c t="s"><v>5</v></c></row>)"))},
      {"negative shared string", Workbook(kvztest::OneSheetParts(R"(<row><c t="s"><v>-1</v></c></row>)"))},
      {"column beyond XFD", Workbook(kvztest::OneSheetParts(R"(<row><c r="XFE1"><v>1</v></c></row>)"))},
      {"row beyond the grid", Workbook(kvztest::OneSheetParts(R"(<row r="1048577"><c><v>1</v></c></row>)"))},
      {"far corners",
       Workbook(kvztest::OneSheetParts(
           R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)"))},
      {"not XML", Workbook(kvztest::OneSheetParts("<row><c><v>1</v></row>"))},
      {"no workbook part", Workbook(noWorkbook)},
      // An .xls on which the .xls library overruns its buffers.
      {"xls the library fails on", kvztest::Fixture("workbooks/library_overrun.xls")},
      {"text, not a workbook", kvztest::Fixture("data/bound_records.csv")},
      {"zip bomb", Workbook(bomb)},
      {"not a zip",
       [] {
         const std::string path = kvztest::MakeTempDir("xlsx") + "/plain.xlsx";
         kvztest::WriteFileBytes(path, "PK\x03\x04 but nothing else");
         return path;
       }()},
  };
  const std::string good = Workbook(kvztest::OneSheetParts(
      R"(<row><c t="s"><v>0</v></c></row><row><c><v>1</v></c></row>)", "<si><t>code</t></si>"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMVExcelDatabase source;
    ASSERT_TRUE(source.ImportFile(U(good), nullptr, nullptr, -1, 0));
    EXPECT_FALSE(source.ImportFile(U(c.path), nullptr, nullptr, -1, 0));
    EXPECT_FALSE(source.LastError().empty());
    EXPECT_EQ(source.m_fileName, U(good));
    EXPECT_EQ(source.m_sheetName, u"Sheet1");
    EXPECT_EQ(ColumnsOf(source.Records()), std::vector<UString>{u"code"});
    EXPECT_EQ(RowsOf(source.Records()), Rows{{u"1"}});
  }
  // Entities of a document type are never expanded.
  CMVExcelDatabase source;
  source.m_firstLineNames = false;
  const std::string path = Workbook(entities);
  if (source.ImportFile(U(path), nullptr, nullptr, -1, 0)) {
    ASSERT_EQ(source.Records().GetRowCount(), 1);
    EXPECT_EQ(RowsOf(source.Records())[0][0].find(u"aaaa"), UString::npos);
  }
}

// Cells are read straight into rows while they come in order; a sheet that
// goes back (rows or cells before ones already read, a cell given twice)
// must read as the same used range, and a row limit keeps the range's
// columns of the whole sheet.
TEST(XlsxWorkbook, CellsInAnyOrderReadTheSame) {
  const Rows kRange = {{u"a", u"", u"c"}, {u"", u"", u""}, {u"", u"e", u"f"}};
  struct Case {
    const char* name;
    std::string rows;
    int maxRows;
    Rows expected;
  } cases[] = {
      {"in order", R"(<row r="2"><c r="C2"><v>1</v></c></row>)", -1, {}},
      {"rows backwards",
       R"(<row r="4"><c r="D4" t="inlineStr"><is><t>e</t></is></c><c r="E4" t="inlineStr"><is><t>f</t></is></c></row>)"
       R"(<row r="2"><c r="C2" t="inlineStr"><is><t>a</t></is></c><c r="E2" t="inlineStr"><is><t>c</t></is></c></row>)",
       -1, kRange},
      {"cells backwards in a row, one given twice",
       R"(<row r="2"><c r="E2" t="inlineStr"><is><t>c</t></is></c><c r="C2" t="inlineStr"><is><t>x</t></is></c>)"
       R"(<c r="C2" t="inlineStr"><is><t>a</t></is></c></row>)"
       R"(<row r="4"><c r="D4" t="inlineStr"><is><t>e</t></is></c><c r="E4" t="inlineStr"><is><t>f</t></is></c></row>)",
       -1, kRange},
      {"in order, a later row starting further left",
       R"(<row r="2"><c r="C2" t="inlineStr"><is><t>a</t></is></c><c r="E2" t="inlineStr"><is><t>c</t></is></c></row>)"
       R"(<row r="4"><c r="B4" t="inlineStr"><is><t>z</t></is></c><c r="D4" t="inlineStr"><is><t>e</t></is></c></row>)",
       -1,
       {{u"", u"a", u"", u"c"}, {u"", u"", u"", u""}, {u"z", u"", u"e", u""}}},
      {"row limit, range of the whole sheet",
       R"(<row r="2"><c r="C2" t="inlineStr"><is><t>a</t></is></c></row>)"
       R"(<row r="9"><c r="F9" t="inlineStr"><is><t>far</t></is></c></row>)",
       1,
       {{u"a", u"", u"", u""}}},
  };
  cases[0].expected = {{u"1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMVExcelDatabase source;
    source.m_firstLineNames = false;
    ASSERT_TRUE(
        source.ImportFile(U(Workbook(kvztest::OneSheetParts(c.rows))), nullptr, nullptr, c.maxRows, 0))
        << platform::ToUtf8(source.LastError());
    EXPECT_EQ(RowsOf(source.Records()), c.expected);
  }
}

// Progress is told while the sheet is read, and a stop keeps the records
// read so far.
TEST(XlsxWorkbook, ProgressReportsAndStops) {
  std::string rows;
  constexpr int kRows = 20000;
  for (int r = 1; r <= kRows; ++r)
    rows += "<row><c t=\"inlineStr\"><is><t>record " + std::to_string(r) + "</t></is></c></row>";
  const std::string path = Workbook(kvztest::OneSheetParts(rows));
  CMVExcelDatabase source;
  source.m_firstLineNames = false;
  std::vector<int> percents;
  const RecordProgress all = [&](int, int percent) {
    percents.push_back(percent);
    return true;
  };
  ASSERT_TRUE(source.ImportFile(U(path), nullptr, &all, -1, 0));
  EXPECT_EQ(source.Records().GetRowCount(), kRows);
  ASSERT_GE(percents.size(), 2u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
  const RecordProgress stop = [](int records, int) { return records < 1; };
  ASSERT_TRUE(source.ImportFile(U(path), nullptr, &stop, -1, 0));
  EXPECT_GT(source.Records().GetRowCount(), 0);
  EXPECT_LT(source.Records().GetRowCount(), kRows);
  EXPECT_EQ(RowsOf(source.Records())[0], std::vector<UString>{u"record 1"});
}

TEST(XlsxWorkbook, DefinitionXml) {
  CMVExcelDatabase source;
  source.m_fileName = u"/data/book.xlsx";
  source.m_sheetName = u"表1";
  source.m_firstLineNames = false;
  UString xml;
  ASSERT_TRUE(source.GetDefinitionXml(xml));
  EXPECT_EQ(xml,
            u"<mvdbsfile filetype=\"Excel\" filename=\"/data/book.xlsx\" sheet=\"表1\" startline=\"0\" "
            u"firstlfname=\"0\"/>");
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string("<mvdbsfile sheet=\"S\" startline=\"3\" filename=\"/b.xlsx\"/>"));
  CMVExcelDatabase read;
  EXPECT_TRUE(read.ReadDefinition(document.document_element()));
  EXPECT_EQ(read.m_sheetName, u"S");
  EXPECT_EQ(read.m_startLine, 3);
  EXPECT_TRUE(read.m_firstLineNames);
  UString again;
  ASSERT_TRUE(read.GetDefinitionXml(again));
  EXPECT_NE(again.find(u"startline=\"3\""), UString::npos);
}

}  // namespace

namespace {

// A table of texts, with an integer and a real column.
void FillExportTable(CMVFieldTable& table) {
  for (const char16_t* name : {u"code", u"name", u"qty", u"price"}) table.AddColumn(CMVFieldName{name});
  struct Row {
    const char16_t* code;
    const char16_t* name;
    int qty;
    double price;
  } rows[] = {{u"000123", u"苹果 \"q\", x", 5, 2.5}, {u"12345678901234567890", u"", -3, 0.1}};
  for (const Row& r : rows) {
    CMVFieldRow* row = table.AddRow();
    CMVField field;
    field.type = 0;
    field.text = r.code;
    row->AddField(field);
    field.text = r.name;
    row->AddField(field);
    field = CMVField();
    field.type = 1;
    field.integer = r.qty;
    row->AddField(field);
    field = CMVField();
    field.type = 2;
    field.real = r.price;
    row->AddField(field);
  }
}

}  // namespace

TEST_F(LibreOfficeWorkbooks, ExportedWorkbookReadsBackWhole) {
  CMVFieldTable table;
  FillExportTable(table);
  CMVExcelDatabase source;
  source.m_sheetName = u"导出";
  const std::string path = kvztest::MakeTempDir("out") + "/export.xlsx";
  ASSERT_TRUE(source.Export(U(path), &table, nullptr, nullptr, 0)) << platform::ToUtf8(source.LastError());
  EXPECT_EQ(source.m_fileName, U(path));
  EXPECT_EQ(source.m_sheetName, u"导出");

  CMVExcelDatabase reader;
  ASSERT_TRUE(reader.ImportFile(U(path), nullptr, nullptr, -1, 0)) << platform::ToUtf8(reader.LastError());
  EXPECT_EQ(reader.m_sheetNames, std::vector<UString>{u"导出"});
  EXPECT_EQ(ColumnsOf(reader.Records()), (std::vector<UString>{u"code", u"name", u"qty", u"price"}));
  EXPECT_EQ(RowsOf(reader.Records()), (Rows{{u"000123", u"苹果 \"q\", x", u"5", u"2.5"},
                                            {u"12345678901234567890", u"", u"-3", u"0.1"}}));

  // LibreOffice reads the same values (as UTF-8 CSV).
  std::string error;
  const std::string csv = kvztest::ConvertWithLibreOffice(path, "csv:Text - txt - csv (StarCalc):44,34,76",
                                                          kvztest::MakeTempDir("out"), "", error);
  ASSERT_FALSE(csv.empty()) << error;
  EXPECT_EQ(kvztest::ReadFileBytes(csv),
            "code,name,qty,price\n000123,\"苹果 \"\"q\"\", x\",5,2.5\n12345678901234567890,,-3,0.1\n");
}

TEST_F(LibreOfficeWorkbooks, TextToWorkbookToTextKeepsEveryValue) {
  const std::string folder = kvztest::MakeTempDir("trip");
  const std::string bytes =
      "\"code\",\"name\"\r\n\"000123\",\"\xC6\xBB\xB9\xFB\"\r\n\"12345678901234567890\",\"a,b\"\r\n"
      "\"0.10\",\"say \"\"hi\"\"\"\r\n";
  kvztest::WriteFileBytes(folder + "/in.txt", bytes);
  CMVTextDatabase text;
  text.m_fieldMode = CMVTextDatabase::kSeparatorAndQuotes;
  text.m_separator = ',';
  ASSERT_TRUE(text.ImportFile(U(folder + "/in.txt"), nullptr, nullptr, -1, 0));
  CMVExcelDatabase book;
  ASSERT_TRUE(book.Export(U(folder + "/mid.xlsx"), &text.Records(), nullptr, nullptr, 0));
  CMVExcelDatabase reread;
  ASSERT_TRUE(reread.ImportFile(U(folder + "/mid.xlsx"), nullptr, nullptr, -1, 0));
  ASSERT_TRUE(text.Export(U(folder + "/out.txt"), &reread.Records(), nullptr, nullptr, 0));
  EXPECT_EQ(kvztest::ReadFileBytes(folder + "/out.txt"), bytes);
}

TEST(XlsxWorkbook, FailedExportKeepsTheOldFile) {
  CMVFieldTable table;
  FillExportTable(table);
  const std::string folder = kvztest::MakeTempDir("out");
  const std::string path = folder + "/old.xlsx";
  kvztest::WriteFileBytes(path, "old");
  const RecordProgress stop = [](int, int) { return false; };
  struct Case {
    const char* name;
    std::string path;
    UString sheet;
    const RecordProgress* progress;
  } cases[] = {
      {"folder gone", folder + "/gone/new.xlsx", u"", nullptr},
      {"sheet name not allowed", path, u"a/b", nullptr},
      {"stopped", path, u"", &stop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMVExcelDatabase source;
    source.m_fileName = u"/before.xlsx";
    source.m_sheetName = c.sheet;
    EXPECT_FALSE(source.Export(U(c.path), &table, c.progress, nullptr, 0));
    EXPECT_FALSE(source.LastError().empty());
    EXPECT_EQ(source.m_fileName, u"/before.xlsx");
    EXPECT_EQ(source.m_sheetName, c.sheet);
    EXPECT_EQ(kvztest::ReadFileBytes(path), "old");
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1);

  // Without names and with a mapping: records from the first row, default
  // texts in every record, a column outside the records empty.
  const CMVDatabaseFieldList mapping = {{1, u"N", u""}, {9, u"gone", u""}, {0, u"C", u"fixed"}};
  CMVExcelDatabase source;
  source.m_firstLineNames = false;
  ASSERT_TRUE(source.Export(U(path), &table, nullptr, &mapping, 0));
  EXPECT_EQ(source.m_sheetName, u"Sheet1");
  CMVExcelDatabase reader;
  reader.m_firstLineNames = false;
  ASSERT_TRUE(reader.ImportFile(U(path), nullptr, nullptr, -1, 0));
  EXPECT_EQ(RowsOf(reader.Records()), (Rows{{u"苹果 \"q\", x", u"", u"fixed"}, {u"", u"", u"fixed"}}));
}
