// The ODBC table as a document's bound data, through unixODBC and the
// SQLite ODBC driver registered in a private driver list (ODBCSYSINI and
// ODBCINI point into the test's own folder; nothing system-wide is read or
// changed): records, numeric texts, the field list filled from the table,
// the record search by a field, tables or connections that do not open, and
// the databases a template from a template address may reach.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/document/bound_data.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/printer.h"
#include "tests/support/downloaded_template.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"

using platform::UString;

namespace {

const char kDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

bool Exists(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0;
}

// The database the data source "KvzLabels" reads, outside the user's
// folders.
std::string& DatabasePath() {
  static std::string path;
  return path;
}

// A SQLite database with two tables, and a data source "KvzLabels" on it
// in a private ODBC configuration, made before the first test of the
// program: the driver manager looks up where its configuration lies once
// per process, so a connection tried by any earlier test (a template with
// an ODBC connection) would otherwise fix it elsewhere for good.
class OdbcConfiguration : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!Exists(kDriver)) return;
    // The driver manager loads its configuration library for each
    // connection and unloads it again, leaving the blocks of the parsed
    // configuration behind. Kept loaded, those blocks are reported under
    // its name, which the leak check's suppressions leave out.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    const std::string dir = kvztest::MakeTempDir("odbc");
    DatabasePath() = dir + "/labels.db";
    const std::string& db = DatabasePath();
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    // The template's variables read the columns Code, Name and Start.
    const char* sql =
        "CREATE TABLE Items (Code TEXT, Price DOUBLE, Count INTEGER, Note TEXT, Name TEXT, Start INTEGER);"
        "INSERT INTO Items VALUES ('KV-1', 12.5, 100, NULL, 'Anvil', 1);"
        "INSERT INTO Items VALUES ('KV-2', 3.0, 7, 'x', 'Bellows', 1);"
        "INSERT INTO Items VALUES ('KV-3', 0.0, 0, '名称', 'Chisel', 1);"
        "CREATE TABLE [Stock Items] (Code TEXT, Name TEXT, Start INTEGER);"
        "INSERT INTO [Stock Items] VALUES ('S-1', 'Spade', 1);"
        // Numbers as the driver gives them: a DOUBLE column as text in
        // plain or exponent form, a NUMERIC column also holding a text.
        "CREATE TABLE Numbers (Code DOUBLE, Name NUMERIC, Start INTEGER);"
        "INSERT INTO Numbers VALUES (12.5, 1.5, 1);"
        "INSERT INTO Numbers VALUES (1e20, 'v1.0', 1);"
        "INSERT INTO Numbers VALUES (1.5e-10, 2.50, 1);"
        "INSERT INTO Numbers VALUES (-0.25, -3.0, 1);"
        "INSERT INTO Numbers VALUES (100.0, 1e300, 1);"
        // Chinese names of a table and its columns, and a column whose
        // case differs from the field the template binds.
        "CREATE TABLE 产品 (编号 TEXT, Name TEXT, start INTEGER);"
        "INSERT INTO 产品 VALUES ('KV-100', '扳手', 1);"
        "CREATE TABLE Renamed (Code TEXT, Title TEXT, Start INTEGER);"
        "INSERT INTO Renamed VALUES ('R-1', 'Rake', 1);"
        // Photos beside the codes: bytes, text or not.
        "CREATE TABLE Photos (Code TEXT, Photo BLOB, Name TEXT, Start INTEGER);"
        "INSERT INTO Photos VALUES ('P-1', x'00FF10', 'Plane', 1);"
        "INSERT INTO Photos VALUES ('P-2', x'4142', 'Pliers', 1);";
    ASSERT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    ASSERT_TRUE(
        kvztest::WriteFileBytes(dir + "/odbcinst.ini", std::string("[KvzSQLite]\nDriver=") + kDriver + "\n"));
    ASSERT_TRUE(
        kvztest::WriteFileBytes(dir + "/odbc.ini", "[KvzLabels]\nDriver=KvzSQLite\nDatabase=" + db + "\n"));
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
  }
};

[[maybe_unused]] auto* const g_odbcConfiguration = ::testing::AddGlobalTestEnvironment(new OdbcConfiguration);

class OdbcData : public ::testing::Test {
 protected:
  void SetUp() override {
    KVZ_REQUIRE_TOOL(Exists(kDriver) ? "" : "the SQLite ODBC driver is not installed (libsqliteodbc)");
    GetGlobalInfo().Init();
  }

  // The bound-records template made an ODBC template on a table.
  static std::string TemplateText(const std::string& connect, const std::string& table,
                                  const std::string& config = "1||Code") {
    std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/bound_records.mvdx"));
    const size_t start = xml.find("<Connection");
    const size_t end = xml.find("</Connection>");
    EXPECT_NE(start, std::string::npos);
    xml.replace(start, end - start,
                "<Connection type=\"0\" table=\"" + table + "\" colout=\"\" config=\"" + config +
                    "\" file=\"" + connect + "\">\n<fields />\n");
    return xml;
  }

  static void Open(CMVDocument& doc, const std::string& connect, const std::string& table) {
    ASSERT_TRUE(doc.LoadFromXmlText(platform::FromUtf8(TemplateText(connect, table))));
  }
};

// The data of every Code 128 barcode of a ZPL job in order (the variable
// Code prints as one), read as a printer reads "^BC" field data: the
// two-character start and subset codes are no data, ">0" is a ">".
std::vector<std::string> PrintedCodes(const std::string& job) {
  std::vector<std::string> codes;
  for (const kvztest::ZplPiece& piece : kvztest::SplitZplJob(job)) {
    if (piece.kind != kvztest::ZplPiece::kFormat) continue;
    for (const std::string& field : kvztest::ZplFields(piece.text)) {
      const std::size_t data = field.find("^FD");
      if (field.find("^BC") == std::string::npos || data == std::string::npos) continue;
      const std::size_t end = field.find("^FS", data);
      const std::string raw = field.substr(data + 3, end == std::string::npos ? end : end - data - 3);
      std::string text;
      for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '>' || i + 1 == raw.size()) {
          text += raw[i];
        } else if (raw[++i] == '0') {
          text += '>';
        }
      }
      codes.push_back(text);
    }
  }
  return codes;
}

}  // namespace

TEST(OdbcText, NumbersLoseTheirTrailingZeros) {
  // A plain decimal of a numeric column loses its fraction's zeros; a text
  // column, an exponent or a text that is no plain decimal stays as given.
  struct Case {
    const char16_t* text;
    int type;
    const char16_t* value;
  } cases[] = {
      {u"12.500", 8, u"12.5"},     {u"3.000", 8, u"3"},         {u"0.000", 8, u"0"},
      {u".000", 7, u"0"},          {u"100", 4, u"100"},         {u"100", 8, u"100"},
      {u"1.50", 2, u"1.5"},        {u"2.0", 3, u"2"},           {u"4.10", 6, u"4.1"},
      {u"1.50", 12, u"1.50"},      {u"-3.0", 2, u"-3"},         {u"-.0", 8, u"0"},
      {u"1.0e+20", 8, u"1.0e+20"}, {u"1.5e-10", 8, u"1.5e-10"}, {u"2.50E3", 7, u"2.50E3"},
      {u"v1.0", 2, u"v1.0"},       {u"1.2.0", 3, u"1.2.0"},     {u"1.0 ", 8, u"1.0 "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrimOdbcNumber(c.text, c.type), UString(c.value)) << platform::ToUtf8(c.text) << " " << c.type;
}

TEST(OdbcText, TableNamesAreQuotedAsTheDriverQuotesNames) {
  // A name in the driver's quote, the quote doubled inside; without a
  // quote only a regular identifier, bare. Nothing else makes a statement.
  struct Case {
    UString table;
    const char16_t* quote;
    const char16_t* statement;
  } cases[] = {
      {u"Items", u"\"", u"Select * from \"Items\""},
      {u"Stock Items", u"\"", u"Select * from \"Stock Items\""},
      {u"产品", u"\"", u"Select * from \"产品\""},
      {u"a\"b", u"\"", u"Select * from \"a\"\"b\""},
      {u"x\"; DROP TABLE Items; --", u"\"", u"Select * from \"x\"\"; DROP TABLE Items; --\""},
      {u"x]; DROP TABLE Items; --", u"\"", u"Select * from \"x]; DROP TABLE Items; --\""},
      {u"a`b\"c", u"`", u"Select * from `a``b\"c`"},
      {u"Items", u"`", u"Select * from `Items`"},
      // A driver that quotes no names, or answers with a quote of its own.
      {u"Items_2", u" ", u"Select * from Items_2"},
      {u"_x", u"", u"Select * from _x"},
      {u"Stock Items", u" ", u""},
      {u"2Items", u"", u""},
      {u"产品", u"", u""},
      {u"Items;", u" ", u""},
      {u"Items", u"[", u"Select * from Items"},
      {u"a]b", u"[", u""},
      {u"Items", u"\"\"", u"Select * from Items"},
      // No quote holds these.
      {u"", u"\"", u""},
      {UString(u"a\0b", 3), u"\"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OdbcTableStatement(c.table, c.quote), UString(c.statement))
        << platform::ToUtf8(c.table) << " quote " << platform::ToUtf8(c.quote);
  }
}

TEST_F(OdbcData, RecordsOfATable) {
  CMVDocument doc;
  Open(doc, "DRIVER={Other};DSN=KvzLabels;UID=;Extra=1", "Items");
  ASSERT_EQ(doc.m_recordCount, 3);
  // The field list is filled from the table's columns.
  EXPECT_EQ(doc.m_databaseFormat.m_fields, u"0\rCode\n1\rPrice\n2\rCount\n3\rNote\n4\rName\n5\rStart\n");
  struct Case {
    int record;
    const char16_t* field;
    const char16_t* value;
  } cases[] = {
      {1, u"Code", u"KV-1"}, {1, u"Price", u"12.5"}, {2, u"Price", u"3"},   {3, u"Price", u"0"},
      {1, u"Count", u"100"}, {1, u"Note", u""},      {3, u"Note", u"名称"}, {1, u"code", u"KV-1"},
      {1, u"Missing", u""},  {4, u"Code", u""},      {0, u"Code", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(doc.GetRecordFieldValue(c.record, c.field, 0), UString(c.value))
        << c.record << platform::ToUtf8(c.field);
  // The data-field variable takes the current record's field by its name.
  EXPECT_EQ(doc.GetNamedVarValue(u"Code"), u"KV-1");
  EXPECT_TRUE(doc.SearchRecord(u"KV-3"));
  EXPECT_EQ(doc.m_pageFormat.m_startrecord, 3);
  EXPECT_EQ(doc.GetNamedVarValue(u"Code"), u"KV-3");
  doc.ReleaseBoundData();
  EXPECT_EQ(doc.GetRecordFieldValue(1, u"Code", 0), u"");

  CMVDocument spaced;
  Open(spaced, "DSN=KvzLabels", "Stock Items");
  ASSERT_EQ(spaced.m_recordCount, 1);
  EXPECT_EQ(spaced.GetRecordFieldValue(1, u"Code", 0), u"S-1");
}

TEST_F(OdbcData, SourcesThatDoNotOpen) {
  const std::string missing = kvztest::MakeTempDir("odbc-missing") + "/missing.db";
  struct Case {
    std::string connect;
    const char* table;
    int count;
    const char* reason;  // a piece of the load's error
  } cases[] = {
      // A connection that does not open is an error with the driver's reason.
      {"DSN=NoSuchSource", "Items", -2, "IM002"},
      {"DRIVER=NoSuchDriver;Database=" + DatabasePath(), "Items", -2, "NoSuchDriver"},
      {"DRIVER=KvzSQLite;Database=" + missing, "Items", -2, "connect failed"},
      {"", "Items", -1, ""},                                    // no connection text: no data
      {"DSN=KvzLabels", "NoSuchTable", -2, "NoSuchTable"},      // the table does not open
      {"DSN=KvzLabels", "Items]; DELETE FROM [Items", -2, ""},  // refused before it reaches the driver
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connect + " " + c.table);
    CMVDocument doc;
    Open(doc, c.connect, c.table);
    EXPECT_EQ(doc.m_recordCount, c.count);
    const std::string error = platform::ToUtf8(doc.m_boundDataError);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.empty(), c.count == -1) << error;
  }
  // The database file that was not there was not made either.
  EXPECT_FALSE(Exists(missing.c_str()));
  // The refused name changed nothing in the table.
  CMVDocument doc;
  Open(doc, "DSN=KvzLabels", "Items");
  EXPECT_EQ(doc.m_recordCount, 3);
}

TEST_F(OdbcData, DownloadedTemplatesReachOnlyTheUsersSourcesAndFiles) {
  const kvztest::UserFolderScratch docs(platform::SpecialFolder::kDocuments);
  const std::string copy = docs.path() + "/labels.db";
  std::filesystem::copy_file(DatabasePath(), copy);
  struct Case {
    std::string connect;
    int downloaded;  // record count through a template address
  } cases[] = {
      {"DSN=KvzLabels", 3},  // a data source the user configured
      {"DRIVER=KvzSQLite;Database=" + copy, 3},
      {"DRIVER=KvzSQLite;Database=" + DatabasePath(), -2},
      {"DRIVER=" + std::string(kDriver) + ";Database=" + copy, -2},  // a library path
  };
  for (const Case& c : cases) {
    const std::string xml = TemplateText(c.connect, "Items");
    kvztest::ServedTemplate served(xml);
    CMVDocument downloaded;
    ASSERT_TRUE(served.OpenInto(downloaded)) << c.connect;
    EXPECT_EQ(downloaded.m_recordCount, c.downloaded) << c.connect;
    EXPECT_EQ(downloaded.m_boundDataError.empty(), c.downloaded > 0)
        << c.connect << ": " << platform::ToUtf8(downloaded.m_boundDataError);
    // Handed over as text, the template reaches its database as ever.
    CMVDocument given;
    ASSERT_TRUE(given.LoadFromXmlText(platform::FromUtf8(xml)));
    EXPECT_EQ(given.m_recordCount, 3) << c.connect;
  }
}

TEST_F(OdbcData, PrintedValuesAreTheTablesOwn) {
  GetGlobalInfo().Init();
  struct Case {
    std::string connect;
    std::string table;
    std::string codeField;             // the column the variable Code reads (the fixture: Code)
    std::vector<std::string> printed;  // Code on each label, in order
    std::string error;                 // a piece of the print's error; empty: it prints
  } cases[] = {
      // Numbers keep every digit: only a plain fraction's zeros go.
      {"DSN=KvzLabels", "Numbers", "Code", {"12.5", "1.0e+20", "1.5e-10", "-0.25", "100"}, ""},
      {"DSN=KvzLabels", "Numbers", "Name", {"1.5", "v1.0", "2.5", "-3", "1.0e+300"}, ""},
      // Chinese names of the table and the column bind.
      {"DSN=KvzLabels", "产品", "编号", {"KV-100"}, ""},
      // A photo nobody reads is left alone; one a label reads prints as
      // hexadecimal digits.
      {"DSN=KvzLabels", "Photos", "Code", {"P-1", "P-2"}, ""},
      {"DSN=KvzLabels", "Photos", "Photo", {"00FF10", "4142"}, ""},
      // Names are matched as SQL matches them: "code" reads Code, and the
      // serial's field Start the column start.
      {"DSN=KvzLabels", "Items", "code", {"KV-1", "KV-2", "KV-3"}, ""},
      // A column the template binds that the table lacks fails by its name.
      {"DSN=KvzLabels", "Renamed", "Code", {}, "\"Name\""},
      {"DSN=KvzLabels", "Items", "Missing", {}, "\"Missing\""},
      // A source that does not open fails with the driver's reason.
      {"DSN=NoSuchSource", "Items", "Code", {}, "IM002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + " " + c.codeField);
    std::string xml = TemplateText(c.connect, c.table);
    const std::string bound = "databasefield=\"0|Code\"";
    ASSERT_NE(xml.find(bound), std::string::npos);
    xml.replace(xml.find(bound), bound.size(), "databasefield=\"0|" + c.codeField + "\"");
    CMVDocument doc;
    ASSERT_TRUE(doc.LoadFromXmlText(platform::FromUtf8(xml)));
    SettleReadPrinter(doc);
    // One label per record, or one when the source did not load.
    doc.m_pageFormat.m_total = std::max<int>(1, static_cast<int>(c.printed.size()));
    std::remove(CPrinter::OutputFilePath().c_str());
    const int rc = PrintDocument(doc, u"file");
    if (!c.error.empty()) {
      EXPECT_NE(rc, KVZ_OK);
      EXPECT_NE(platform::ToUtf8(doc.m_boundDataError).find(c.error), std::string::npos)
          << platform::ToUtf8(doc.m_boundDataError);
      EXPECT_FALSE(Exists(CPrinter::OutputFilePath().c_str()));
      continue;
    }
    ASSERT_EQ(rc, KVZ_OK) << platform::ToUtf8(doc.m_boundDataError);
    EXPECT_EQ(PrintedCodes(kvztest::ReadFileBytes(CPrinter::OutputFilePath())), c.printed);
  }
}
