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

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/document/bound_data.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "tests/support/downloaded_template.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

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
    const char* sql =
        "CREATE TABLE Items (Code TEXT, Price DOUBLE, Count INTEGER, Note TEXT);"
        "INSERT INTO Items VALUES ('KV-1', 12.5, 100, NULL);"
        "INSERT INTO Items VALUES ('KV-2', 3.0, 7, 'x');"
        "INSERT INTO Items VALUES ('KV-3', 0.0, 0, '名称');"
        "CREATE TABLE [Stock Items] (Code TEXT);"
        "INSERT INTO [Stock Items] VALUES ('S-1');";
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

}  // namespace

TEST(OdbcText, NumbersLoseTheirTrailingZeros) {
  struct Case {
    const char16_t* text;
    int type;
    const char16_t* value;
  } cases[] = {
      {u"12.500", 8, u"12.5"}, {u"3.000", 8, u"3"},    {u"0.000", 8, u"0"},  {u".000", 7, u"0"},
      {u"100", 4, u"100"},     {u"100", 8, u"100"},    {u"1.50", 2, u"1.5"}, {u"2.0", 3, u"2"},
      {u"4.10", 6, u"4.1"},    {u"1.50", 12, u"1.50"},  // text columns keep their zeros
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrimOdbcNumber(c.text, c.type), UString(c.value)) << platform::ToUtf8(c.text) << " " << c.type;
}

TEST(OdbcText, TableNamesAreBracketedOnlyWhenSafe) {
  EXPECT_EQ(OdbcTableStatement(u"Items"), u"Select * from [Items]");
  EXPECT_EQ(OdbcTableStatement(u"Stock Items"), u"Select * from [Stock Items]");
  EXPECT_EQ(OdbcTableStatement(u"x]; DROP TABLE Items; --"), u"");
  EXPECT_EQ(OdbcTableStatement(UString(u"a\0b", 3)), u"");
}

TEST_F(OdbcData, RecordsOfATable) {
  CMVDocument doc;
  Open(doc, "DRIVER={Other};DSN=KvzLabels;UID=;Extra=1", "Items");
  ASSERT_EQ(doc.m_recordCount, 3);
  // The field list is filled from the table's columns.
  EXPECT_EQ(doc.m_databaseFormat.m_fields, u"0\rCode\n1\rPrice\n2\rCount\n3\rNote\n");
  struct Case {
    int record;
    const char16_t* field;
    const char16_t* value;
  } cases[] = {
      {1, u"Code", u"KV-1"}, {1, u"Price", u"12.5"}, {2, u"Price", u"3"},   {3, u"Price", u"0"},
      {1, u"Count", u"100"}, {1, u"Note", u""},      {3, u"Note", u"名称"}, {1, u"code", u""},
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
  struct Case {
    const char* connect;
    const char* table;
    int count;
  } cases[] = {
      {"DSN=NoSuchSource", "Items", -1},                    // the connection does not open: no data
      {"", "Items", -1},                                    // no connection text
      {"DSN=KvzLabels", "NoSuchTable", -2},                 // the table does not open: an error
      {"DSN=KvzLabels", "Items]; DELETE FROM [Items", -2},  // refused before it reaches the driver
  };
  for (const Case& c : cases) {
    CMVDocument doc;
    Open(doc, c.connect, c.table);
    EXPECT_EQ(doc.m_recordCount, c.count) << c.connect << " " << c.table;
  }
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
