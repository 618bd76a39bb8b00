// Record sources bound to a document: a caller's source supplying the
// records, the named-variable table, the data connection as a record source
// definition, and records of a bound workbook.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "engine/api/korvane.h"
#include "engine/data/label_no.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/records/text_record_source.h"
#include "tests/support/test_env.h"
#include "tests/support/xlsx_parts.h"

using platform::UString;

namespace {

// The bound-records template (variables Code, Name, Lot) with its data
// connection replaced by `connection`.
std::string TemplateWith(const std::string& connection) {
  // Swaps the fixture's exact Connection element for `connection`; if that text is not found the
  // failed EXPECT is recorded but the fixture's own connection is returned, so callers still get a
  // loadable template.
  std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/bound_records.mvdx"));
  const std::string from =
      "<Connection type=\"1\" table=\"\" colout=\"1,Qty,2,0,0\" config=\"1||Name\" "
      "file=\"C:\\Labels\\bound_records.csv\" parameter=\"0|0|0\">";
  const size_t at = xml.find(from);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) xml.replace(at, from.size(), connection);
  return xml;
}

// A text source that counts its deletions.
struct CountedSource : CMVTextDatabase {
  // Holds a reference to the caller's counter, so the count stays readable after the document has
  // deleted the source.
  explicit CountedSource(int& deleted) : m_deleted(deleted) {}
  ~CountedSource() override { ++m_deleted; }
  int& m_deleted;
};

// Fills a source's records from comma-separated text.
void Fill(CMVDatabase& source, const std::string& bytes) {
  const std::string path = kvztest::MakeTempDir("bind") + "/records.csv";
  kvztest::WriteFileBytes(path, bytes);
  // The downcast is only valid for text sources; every caller here passes a CMVTextDatabase or a
  // CountedSource. The separator must be set before the import reads the file.
  auto& text = static_cast<CMVTextDatabase&>(source);
  text.m_separator = ',';
  // ASSERT returns only from Fill, so a failed import is reported and the calling test goes on.
  ASSERT_TRUE(text.ImportFile(platform::FromUtf8(path), nullptr, nullptr, -1, 0));
}

// A workbook of `rows` cells in column A, each the shared string 0, which
// is `units` letters long.
std::string SharedStringBook(const std::string& folder, int rows, std::size_t units) {
  std::string cells;
  // Every cell points at shared string 0, so the file stays small while its cell text grows as
  // rows times units: 1,100 rows of 500 letters give 550,000 letters from one 500-letter string.
  for (int r = 1; r <= rows; ++r) cells += "<row><c t=\"s\"><v>0</v></c></row>";
  const std::string path = folder + "/shared.xlsx";
  EXPECT_TRUE(kvztest::WriteZipParts(
      path, kvztest::OneSheetParts(cells, "<si><t>" + std::string(units, 'w') + "</t></si>")));
  return path;
}

}  // namespace

TEST(RecordBinding, ACallersSourceSuppliesTheRecords) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  // An empty file attribute gives the document no data of its own, so its records come only from
  // the source bound below.
  ASSERT_TRUE(doc.LoadFromXmlText(platform::FromUtf8(TemplateWith("<Connection type=\"1\" file=\"\">"))));
  CMVTextDatabase source;
  Fill(source, "Name,Code\nAnvil,KV-100\nBellows,KV-200\n");
  // false lends the source: the document does not delete it. The header line gives two columns and
  // two records.
  ASSERT_TRUE(doc.SetRecordSource(&source, false));
  EXPECT_EQ(doc.m_recordCount, 2);
  EXPECT_EQ(doc.m_columnCount, 2);
  struct Case {
    int record;
    const char16_t* name;
    int column;
    const char16_t* value;
  } cases[] = {
      {1, u"Code", 0, u"KV-100"},    // by name before the index
      {2, u"code", 1, u"KV-200"},    // names compare without case
      {2, u"Other", 0, u"Bellows"},  // unknown name: by index
      {2, u"Other", 5, u""},        {3, u"Code", 0, u""}, {0, u"Code", 0, u""},
  };
  // Records are 1-based; a known name wins over the column index, an unknown name falls back to
  // the index, and records 0 and 3 or column 5 give empty text.
  for (const Case& c : cases)
    EXPECT_EQ(doc.GetRecordFieldValue(c.record, c.name, c.column), c.value) << c.record;
  // The record-bound variables take the source's values.
  doc.m_pageFormat.m_startrecord = 2;
  // With the start record at 2, refreshing fills Code from the second record.
  doc.RefreshRecordVariables();
  EXPECT_EQ(doc.GetNamedVarValue(u"Code"), u"KV-200");

  // Releasing leaves a caller's source alone; an owned one is deleted once,
  // also when it is bound again first.
  doc.ReleaseBoundData();
  // -1 marks a document with no records bound.
  EXPECT_EQ(doc.m_recordCount, -1);
  EXPECT_EQ(doc.GetRecordFieldValue(1, u"Code", 0), u"");
  int deleted = 0;
  auto* owned = new CountedSource(deleted);
  Fill(*owned, "Code\nX\n");
  // Binding the same owned pointer again keeps it alive, as the zero count shows.
  ASSERT_TRUE(doc.SetRecordSource(owned, true));
  ASSERT_TRUE(doc.SetRecordSource(owned, true));
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(doc.GetRecordFieldValue(1, u"Code", 0), u"X");
  // Binding nothing deletes the owned source exactly once and clears the records.
  ASSERT_TRUE(doc.SetRecordSource(nullptr, false));
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(doc.m_recordCount, -1);
}

// The table's header names columns by share name or _VARIABLE_<id>; a variable whose key matches a
// header, ignoring case as "name" against Name shows, takes its print value from that column.
TEST(RecordBinding, NamedVariableTableGivesValuesByColumn) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  ASSERT_TRUE(doc.LoadFromXmlText(platform::FromUtf8(TemplateWith("<Connection type=\"1\" file=\"\">"))));
  int deleted = 0;
  auto* table = new CountedSource(deleted);
  Fill(*table, "name,_VARIABLE_3\nfirst,L1\nsecond,L2\n");
  // true hands ownership to the document; binding the same table twice keeps it alive.
  ASSERT_TRUE(doc.SetNamedVarTable(table, true));
  ASSERT_TRUE(doc.SetNamedVarTable(table, true));  // bound again: kept
  EXPECT_EQ(deleted, 0);
  CVariable* name = doc.FindNamedVariable(u"Name");
  CVariable* code = doc.FindNamedVariable(u"Code");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(name->IsBoundToRecordColumn());
  // Code has no matching column, so it stays unbound.
  EXPECT_FALSE(code->IsBoundToRecordColumn());
  // The label number built from (0, 1, 0) selects the table's second row.
  const CLabelNo second(0, 1, 0);
  EXPECT_EQ(name->GetPrintValue(&second, nullptr), u"second");
  // A variable addressed by its id when it has no share name.
  CVariable* lot = doc.FindNamedVariable(u"Lot");
  ASSERT_NE(lot, nullptr);
  // With its share name cleared Lot is keyed by its id, and the _VARIABLE_3 column then supplies
  // L2, so Lot's id in the fixture is 3.
  lot->m_shareid.clear();
  EXPECT_EQ(lot->GetPrintValue(&second, nullptr), u"L2");

  // Unbinding deletes the owned table once and drops the column link.
  ASSERT_TRUE(doc.SetNamedVarTable(nullptr, false));
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(name->IsBoundToRecordColumn());
}

// Each text connection becomes an mvdbsfile definition. The middle part of the parameter says
// whether the first line holds names (0 gives firstlfname 1); the last picks the separator: 0
// comma (comparechar 44), 1 tab (9), 2 comma with quoted fields (fieldtype 1), and any other value
// keeps tab and fieldtype 0. A workbook maps table to sheet and parameter 1 to firstlfname 0. No
// file or an ODBC connection gives no definition.
TEST(RecordBinding, DataConnectionAsDefinition) {
  struct Case {
    const char* name;
    std::string connection;
    bool found;
    const char16_t* xml;
  } cases[] = {
      {"comma", "<Connection type=\"1\" file=\"/d/a.csv\" parameter=\"0|0|0\">", true,
       u"<mvdbsfile filetype=\"Text\" filename=\"/d/a.csv\" fieldtype=\"0\" comparechar=\"44\" "
       u"startline=\"0\" "
       u"firstlfname=\"1\"/>"},
      {"tab, no names", "<Connection type=\"1\" file=\"/d/a.txt\" parameter=\"0|1|1\">", true,
       u"<mvdbsfile filetype=\"Text\" filename=\"/d/a.txt\" fieldtype=\"0\" comparechar=\"9\" "
       u"startline=\"0\" "
       u"firstlfname=\"0\"/>"},
      {"quoted comma", "<Connection type=\"1\" file=\"/d/a.csv\" parameter=\"0|0|2\">", true,
       u"<mvdbsfile filetype=\"Text\" filename=\"/d/a.csv\" fieldtype=\"1\" comparechar=\"44\" "
       u"startline=\"0\" "
       u"firstlfname=\"1\"/>"},
      {"other separator keeps the defaults", "<Connection type=\"1\" file=\"/d/a.csv\" parameter=\"0|0|59\">",
       true,
       u"<mvdbsfile filetype=\"Text\" filename=\"/d/a.csv\" fieldtype=\"0\" comparechar=\"9\" "
       u"startline=\"0\" "
       u"firstlfname=\"1\"/>"},
      {"workbook", "<Connection type=\"2\" table=\"S\" file=\"/d/b.xlsx\" parameter=\"1\">", true,
       u"<mvdbsfile filetype=\"Excel\" filename=\"/d/b.xlsx\" sheet=\"S\" startline=\"0\" "
       u"firstlfname=\"0\"/>"},
      {"no file", "<Connection type=\"1\" file=\"\" parameter=\"0|0|0\">", false, u""},
      {"ODBC", "<Connection type=\"0\" table=\"t\" file=\"DSN=x\">", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int handle = 0;
    const std::u16string xml = platform::FromUtf8(TemplateWith(c.connection));
    ASSERT_EQ(KVZOpenDocumentXMLW(xml.c_str(), &handle, 0), KVZ_OK);
    std::u16string definition = u"before";
    // The W form returns KVZ_TRUE and fills the definition only when one exists, otherwise leaving
    // the string as it was; the A form gives empty text instead.
    EXPECT_EQ(KVZGetDatabaseInfoW(handle, definition), c.found ? KVZ_TRUE : KVZ_FALSE);
    EXPECT_EQ(definition, c.found ? std::u16string(c.xml) : u"before");
    std::string ansi = "before";
    KVZGetDatabaseInfoA(handle, ansi);
    EXPECT_EQ(platform::FromUtf8(ansi), c.found ? std::u16string(c.xml) : u"");
    EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  }
  std::u16string untouched = u"x";
  // An unknown handle gives KVZ_FALSE and leaves the output alone.
  EXPECT_EQ(KVZGetDatabaseInfoW(-5, untouched), KVZ_FALSE);
  EXPECT_EQ(untouched, u"x");
  EXPECT_EQ(KVZSetMVDatabase(-5, nullptr, 0), KVZ_FALSE);
  EXPECT_EQ(KVZSetNamedVarTable(-5, nullptr, 0), KVZ_FALSE);
  int row = 7;
  EXPECT_EQ(KVZNamedVarsAddRow(-5, &row), KVZ_OK);
  EXPECT_EQ(row, 7);
}

// The records of a document, record by record, as many columns as asked.
std::vector<std::vector<UString>> DocumentRecords(const CMVDocument& doc, int columns) {
  std::vector<std::vector<UString>> records;
  for (int r = 1; r <= doc.m_recordCount; ++r) {
    std::vector<UString> record;
    for (int k = 0; k < columns; ++k) record.push_back(doc.GetRecordFieldValue(r, u"", k));
    records.push_back(record);
  }
  return records;
}

// The same delimited file gives the same records through the document's own
// data connection and through the record source a client builds from the
// connection's definition and lends to the document; a file neither can
// read whole fails in both.
TEST(RecordBinding, DataConnectionAndItsSourceAgree) {
  const std::string folder = kvztest::MakeTempDir("agree");
  // A quote that opens a field and never closes fails both readers in plain and quoted modes,
  // while a quote inside a field, as in 5" pipe, is plain text. In quoted-comma mode a quoted
  // field may hold the separator, doubled quotes and a CRLF. With names in the first line, the
  // header line is no record.
  struct Case {
    const char* name;
    const char* parameter;
    std::string bytes;
    int count;  // -2: neither reads the file
  } cases[] = {
      {"stray quote, comma", "0|1|0", "\"5 inch,A\nx,B\ny,C\n", -2},
      {"stray quote, TAB", "0|1|1", "a\tb\n\"c\td\ne\tf\n", -2},
      {"inch mark, comma", "0|1|0", "5\" pipe,A\nx,B\n", 2},
      {"quoted word, comma", "0|0|0", "n,m\n\"Best\" brand,12\n", 1},
      {"quoted separator, quoted comma", "0|0|2", "n,m\n\"a,b\",c\n\"say \"\"hi\"\"\",d\n", 2},
      {"CRLF inside quotes, quoted comma", "0|1|2", "\"l1\r\nl2\",x\r\ny,z\r\n", 2},
      {"quote at the end of the file, quoted comma", "0|1|2", "a,b\r\nc,\"d\r\ne\r\n", -2},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/data" + std::to_string(++index) + ".csv";
    kvztest::WriteFileBytes(path, c.bytes);
    GetGlobalInfo().Init();
    CMVDocument own;
    ASSERT_TRUE(own.LoadFromXmlText(platform::FromUtf8(
        TemplateWith("<Connection type=\"1\" file=\"" + path + "\" parameter=\"" + c.parameter + "\">"))));
    // Reads the file through the document's own connection; on failure m_boundDataError holds the
    // reason printed below.
    own.LoadBoundData();
    EXPECT_EQ(own.m_recordCount, c.count) << platform::ToUtf8(own.m_boundDataError);

    UString definition;
    // Builds a standalone text source from the same definition the export hands to clients.
    ASSERT_TRUE(own.GetDataSourceDefinition(definition));
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(platform::ToUtf8(definition).c_str()));
    CMVTextDatabase source;
    ASSERT_TRUE(source.ReadDefinition(xml.document_element()));
    // Only files the document could read should import here too; a failed case stops before the
    // comparison.
    const bool read = source.Import(nullptr, nullptr, -1, 0);
    EXPECT_EQ(read, c.count >= 0) << platform::ToUtf8(source.LastError());
    if (!read) continue;
    CMVDocument lent;
    ASSERT_TRUE(lent.LoadFromXmlText(platform::FromUtf8(TemplateWith("<Connection type=\"1\" file=\"\">"))));
    ASSERT_TRUE(lent.SetRecordSource(&source, false));
    EXPECT_EQ(lent.m_recordCount, c.count);
    // One column more than any file holds, so both sides must also agree that the third field is
    // empty.
    const int columns = 3;
    EXPECT_EQ(DocumentRecords(lent, columns), DocumentRecords(own, columns));
    ASSERT_TRUE(lent.SetRecordSource(nullptr, false));
  }
}

// Cells fill C3:D5 with the shared strings Code, Name, KV-100, Anvil, KV-200 and the number 12 in
// D5. With a header row the records are rows 4 and 5, without one rows 3 to 5; either way C and D
// come back as columns 0 and 1 and a third column is empty.
TEST(RecordBinding, WorkbookConnectionLoadsItsSheet) {
  const std::string folder = kvztest::MakeTempDir("book");
  const std::string rows = R"(<row r="3"><c r="C3" t="s"><v>0</v></c><c r="D3" t="s"><v>1</v></c></row>)"
                           R"(<row r="4"><c r="C4" t="s"><v>2</v></c><c r="D4" t="s"><v>3</v></c></row>)"
                           R"(<row r="5"><c r="C5" t="s"><v>4</v></c><c r="D5"><v>12</v></c></row>)";
  const std::string strings =
      "<si><t>Code</t></si><si><t>Name</t></si><si><t>KV-100</t></si><si><t>Anvil</t></si><si><t>KV-200</t></"
      "si>";
  const std::string book = folder + "/book.xlsx";
  ASSERT_TRUE(kvztest::WriteZipParts(book, kvztest::OneSheetParts(rows, strings)));
  struct Case {
    const char* name;
    std::string connection;
    int count;
    const char16_t* first;
    const char16_t* lastName;
  } cases[] = {
      {"header row", "<Connection type=\"2\" table=\"\" file=\"" + book + "\" parameter=\"0\">", 2, u"KV-100",
       u"12"},
      {"named sheet, no header",
       "<Connection type=\"2\" table=\"Sheet1\" file=\"" + book + "\" parameter=\"1\">", 3, u"Code", u"12"},
      {"moved beside the template",
       "<Connection type=\"2\" table=\"\" file=\"/gone/book.xlsx\" parameter=\"0\">", 2, u"KV-100", u"12"},
      {"missing sheet", "<Connection type=\"2\" table=\"Other\" file=\"" + book + "\" parameter=\"0\">", -2,
       u"", u""},
      {"not a workbook", "<Connection type=\"2\" table=\"\" file=\"/etc/hostname\" parameter=\"0\">", -2, u"",
       u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetGlobalInfo().Init();
    CMVDocument doc;
    ASSERT_TRUE(doc.LoadFromXmlText(platform::FromUtf8(TemplateWith(c.connection))));
    // With a document path set, a workbook missing from its stored location is found beside the
    // template, as the /gone case shows.
    doc.m_path = platform::FromUtf8(folder + "/label.mvdx");
    doc.LoadBoundData();
    EXPECT_EQ(doc.m_recordCount, c.count) << platform::ToUtf8(doc.m_boundDataError);
    EXPECT_EQ(doc.GetRecordFieldValue(1, u"", 0), c.first);
    // In the failed cases the record number is -2, which gives empty text.
    EXPECT_EQ(doc.GetRecordFieldValue(c.count, u"", 1), c.lastName);
    EXPECT_EQ(doc.GetRecordFieldValue(1, u"", 2), u"");
    // A failed load leaves no columns.
    EXPECT_EQ(doc.m_columnCount, c.count > 0 ? 2 : 0);
  }
}

// Data files beyond the profile's size limits (here 1 MiB a file and 1 KiB
// a field) do not load, and the definition says why while the template
// opens all the same. A workbook whose cells all use one long shared string
// counts every copy: a few kilobytes of workbook cannot become gigabytes of
// cell text.
TEST(RecordBinding, DataBeyondTheSizeLimitsFailsItsLoadWithAReasonTheDefinitionTells) {
  // Each ScopedProfileValue sets one Data profile value while it lives.
  const kvztest::ScopedProfileValue file_limit(u"Data", u"MaxFileMiB", u"1");
  const kvztest::ScopedProfileValue field_limit(u"Data", u"MaxFieldKiB", u"1");
  const std::string folder = kvztest::MakeTempDir("limits");
  const std::string big_text = folder + "/big.csv";
  // The header plus 2^20 + 1 newlines is just over 1 MiB of file, while the blank lines add no
  // records.
  ASSERT_TRUE(kvztest::WriteFileBytes(big_text, "Code\n" + std::string((1u << 20) + 1, '\n')));
  // Records of one letter (a blank line is no record).
  const auto letters = [](std::size_t count) {
    std::string lines;
    for (std::size_t i = 0; i < count; ++i) lines += "x\n";
    return lines;
  };
  const std::string small_text = folder + "/small.csv";
  // Each line is held in four bytes beside its text: as many as fit in 1 MiB.
  ASSERT_TRUE(kvztest::WriteFileBytes(small_text, "Code\n" + letters(1u << 18)));
  const std::string many_lines = folder + "/lines.csv";
  ASSERT_TRUE(kvztest::WriteFileBytes(many_lines, "Code\n" + letters((1u << 18) + 1)));
  // The field limit counts a cell's UTF-8: 600 letters are within 1 KiB,
  // 1,100 letters or 350 Chinese characters (1,050 bytes) beyond it.
  const auto cellBook = [&folder](const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(kvztest::WriteZipParts(
        path, kvztest::OneSheetParts(R"(<row><c t="inlineStr"><is><t>)" + text + "</t></is></c></row>")));
    return path;
  };
  std::string chinese;
  // 350 passes of three bytes give 1,050 bytes, over the 1,024 of 1 KiB; 600 letters fit and 1,100
  // do not.
  for (int i = 0; i < 350; ++i) chinese += "\xE4\xB8\xAD";
  const std::string short_cell = cellBook("short.xlsx", std::string(600, 'x'));
  const std::string long_cell = cellBook("cell.xlsx", std::string(1100, 'x'));
  const std::string chinese_cell = cellBook("chinese.xlsx", chinese);
  struct Case {
    const char* name;
    std::string connection;
    int count;
    const char16_t* reason;
  } cases[] = {
      {"text file over the limit", "<Connection type=\"1\" file=\"" + big_text + "\" parameter=\"0|0|0\">",
       -2, u"MaxFileMiB"},
      {"text file of short lines within it",
       "<Connection type=\"1\" file=\"" + small_text + "\" parameter=\"0|0|0\">", 1 << 18, nullptr},
      {"text file of more short lines than fit",
       "<Connection type=\"1\" file=\"" + many_lines + "\" parameter=\"0|0|0\">", -2, u"too many records"},
      {"shared string copied beyond the limit",
       "<Connection type=\"2\" table=\"\" file=\"" + SharedStringBook(folder, 1100, 500) +
           "\" parameter=\"1\">",
       -2, u"MaxFileMiB"},
      {"a cell within the field limit",
       "<Connection type=\"2\" table=\"\" file=\"" + short_cell + "\" parameter=\"1\">", 1, nullptr},
      {"a cell beyond the field limit",
       "<Connection type=\"2\" table=\"\" file=\"" + long_cell + "\" parameter=\"1\">", -2, u"MaxFieldKiB"},
      {"a cell of Chinese text beyond the field limit in UTF-8",
       "<Connection type=\"2\" table=\"\" file=\"" + chinese_cell + "\" parameter=\"1\">", -2,
       u"MaxFieldKiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int handle = 0;
    const std::u16string xml = platform::FromUtf8(TemplateWith(c.connection));
    ASSERT_EQ(KVZOpenDocumentXMLW(xml.c_str(), &handle, 1), KVZ_OK);
    std::u16string definition;
    // Even a failed load yields a definition, which then carries loaderror and the name of the
    // exceeded limit or the reason.
    EXPECT_EQ(KVZGetDatabaseInfoW(handle, definition), KVZ_TRUE);
    if (c.reason == nullptr) {
      EXPECT_EQ(definition.find(u"loaderror"), std::u16string::npos) << platform::ToUtf8(definition);
    } else {
      EXPECT_NE(definition.find(u"loaderror"), std::u16string::npos) << platform::ToUtf8(definition);
      EXPECT_NE(definition.find(c.reason), std::u16string::npos) << platform::ToUtf8(definition);
    }
    EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  }
  // Within the default limits the same shared-string workbook loads.
  const kvztest::ScopedProfileValue default_file_limit(u"Data", u"MaxFileMiB", u"");
  GetGlobalInfo().Init();
  CMVDocument doc;
  ASSERT_TRUE(doc.LoadFromXmlText(
      platform::FromUtf8(TemplateWith("<Connection type=\"2\" table=\"\" file=\"" +
                                      SharedStringBook(folder, 1100, 500) + "\" parameter=\"1\">"))));
  EXPECT_EQ(doc.m_recordCount, 1100) << platform::ToUtf8(doc.m_boundDataError);
}
