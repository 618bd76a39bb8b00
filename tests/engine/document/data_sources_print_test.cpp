// What a template bound to a data source prints, through the API and the
// example program, for each kind of source (a CSV file, a workbook
// LibreOffice made, an ODBC table through unixODBC and the SQLite driver)
// in each state a user's own data can be in: its records print, each on its
// label as the job's ZPL reads back, or the print fails and the API
// (KVZGetPrintErrorCPPW, the definition's loaderror) and the example say
// why. A document kept open prints its data source as it is at each print.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/document/bound_data.h"
#include "engine/env/global_info.h"
#include "engine/print/printer.h"
#include "tests/support/child_program.h"
#include "tests/support/libreoffice.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/xlsx_parts.h"
#include "tests/support/zpl_job.h"

namespace {

const std::string kExample = KVZ_PRINT_EXAMPLE;
const char kOdbcDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
// A password in every ODBC connection text (the SQLite driver ignores it),
// which no definition or message the caller gets may carry.
const char kOdbcPassword[] = "kv-Secret-7";

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// The states of a source. Its records are KV-1 Anvil, KV-2 Bellows and
// KV-3 Chisel under the names Code, Name, Qty and Start.
enum class State { kRecords, kBlankRecords, kHeaderOnly, kEmpty, kMissing, kRenamedField };

const std::map<State, const char*> kStateNames = {
    {State::kRecords, "records"},        {State::kBlankRecords, "blank records among them"},
    {State::kHeaderOnly, "header only"}, {State::kEmpty, "empty"},
    {State::kMissing, "missing"},        {State::kRenamedField, "a bound field renamed"},
};

// The rows of each state as CSV text (header first); blank rows are a row
// of separators and a row of spaces.
std::string CsvOf(State state) {
  const std::string rows = "KV-1,Anvil,1,1\nKV-2,Bellows,1,1\nKV-3,Chisel,1,1\n";
  switch (state) {
    case State::kRecords:
      return "Code,Name,Qty,Start\n" + rows;
    case State::kBlankRecords:
      return "Code,Name,Qty,Start\nKV-1,Anvil,1,1\n,,,\n  ,  , , \nKV-2,Bellows,1,1\n";
    case State::kHeaderOnly:
      return "Code,Name,Qty,Start\n";
    case State::kRenamedField:
      return "Code,Title,Qty,Start\n" + rows;
    default:
      return "";
  }
}

// A flat OpenDocument spreadsheet with one sheet per state, the cells of
// each as its CSV text says (an empty sheet for the empty state).
std::string SpreadsheetOfEveryState() {
  std::string tables;
  for (const auto& [state, name] : kStateNames) {
    if (state == State::kMissing) continue;
    tables += "<table:table table:name=\"S" + std::to_string(static_cast<int>(state)) + "\">";
    const std::string csv = CsvOf(state);
    if (csv.empty()) tables += "<table:table-row><table:table-cell/></table:table-row>";
    for (std::size_t line = 0; line < csv.size();) {
      const std::size_t end = csv.find('\n', line);
      tables += "<table:table-row>";
      for (std::size_t cell = line; cell <= end;) {
        std::size_t stop = csv.find(',', cell);
        if (stop == std::string::npos || stop > end) stop = end;
        const std::string text = csv.substr(cell, stop - cell);
        tables += text.empty() ? "<table:table-cell/>"
                               : "<table:table-cell office:value-type=\"string\"><text:p>" + text +
                                     "</text:p></table:table-cell>";
        cell = stop + 1;
      }
      tables += "</table:table-row>";
      line = end + 1;
    }
    tables += "</table:table>";
  }
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>)" +
         tables + "</office:spreadsheet></office:body></office:document>\n";
}

// A SQLite database of one table per state (the empty state is a database
// file of no bytes); false with the reason when it cannot be made.
bool MakeDatabase(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    error = "sqlite3 cannot make " + path;
    sqlite3_close(db);
    return false;
  }
  const char* sql =
      "CREATE TABLE Records (Code TEXT, Name TEXT, Qty INTEGER, Start INTEGER);"
      "INSERT INTO Records VALUES ('KV-1', 'Anvil', 1, 1), ('KV-2', 'Bellows', 1, 1), ('KV-3', 'Chisel', 1, "
      "1);"
      "CREATE TABLE Blank (Code TEXT, Name TEXT, Qty INTEGER, Start INTEGER);"
      "INSERT INTO Blank VALUES ('KV-1', 'Anvil', 1, 1), (NULL, NULL, NULL, NULL), ('  ', '', NULL, NULL),"
      " ('KV-2', 'Bellows', 1, 1);"
      "CREATE TABLE HeaderOnly (Code TEXT, Name TEXT, Qty INTEGER, Start INTEGER);"
      "CREATE TABLE Renamed (Code TEXT, Title TEXT, Qty INTEGER, Start INTEGER);"
      "INSERT INTO Renamed VALUES ('KV-1', 'Anvil', 1, 1), ('KV-2', 'Bellows', 1, 1), ('KV-3', 'Chisel', 1, "
      "1);";
  const bool made = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!made) error = std::string("sqlite3: ") + sqlite3_errmsg(db);
  sqlite3_close(db);
  return made;
}

enum class Kind { kText, kWorkbook, kOdbc };

// The bound-records template (one label across) bound to a source: the
// <Connection> element replaced, no quantity rule.
std::string TemplateFor(Kind kind, const std::string& file, const std::string& table) {
  std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/bound_records.mvdx"));
  const std::string across = "cols=\"2\"";
  xml.replace(xml.find(across), across.size(), "cols=\"1\"");
  const std::string fields =
      "<fields><field id=\"0\" name=\"Code\" /><field id=\"1\" name=\"Name\" /><field id=\"2\" name=\"Qty\" "
      "/>"
      "<field id=\"3\" name=\"Start\" /></fields>";
  std::string connection;
  switch (kind) {
    case Kind::kText:
      connection = "<Connection type=\"1\" table=\"\" colout=\"\" config=\"1||Name\" file=\"" + file +
                   "\" parameter=\"0|0|0\">" + fields;
      break;
    case Kind::kWorkbook:
      connection = "<Connection type=\"2\" table=\"" + table + "\" colout=\"\" config=\"1||Name\" file=\"" +
                   file + "\" parameter=\"0\">" + fields;
      break;
    case Kind::kOdbc:
      connection = "<Connection type=\"0\" table=\"" + table +
                   "\" colout=\"\" config=\"1||Code\" file=\"DRIVER=" + kOdbcDriver +
                   ";PWD=" + kOdbcPassword + ";Database=" + file + "\"><fields />";
      break;
  }
  const std::size_t start = xml.find("<Connection");
  const std::size_t end = xml.find("</Connection>");
  xml.replace(start, end - start, connection);
  return xml;
}

// What one print of a document did: the Code 128 data of each label in
// job order (the record's Code; the Name is a picture of a QR Code), or the
// failure and the reasons the API gives.
struct Printed {
  int result = KVZ_ERR_FAILED;
  std::vector<std::string> codes;
  std::string printError;  // KVZGetPrintErrorCPPW
  std::string loadError;   // the definition's loaderror
};

// The definition's loaderror; empty without one. A definition never gives
// away a connection's password.
std::string LoadErrorOf(int handle) {
  std::u16string definition;
  if (KVZGetDatabaseInfoW(handle, definition) != KVZ_TRUE) return "";
  const std::string xml = platform::ToUtf8(definition);
  EXPECT_EQ(xml.find(kOdbcPassword), std::string::npos) << xml;
  pugi::xml_document document;
  EXPECT_TRUE(document.load_buffer(xml.data(), xml.size())) << xml;
  return document.document_element().attribute("loaderror").value();
}

// Prints up to `count` labels of the open document to the output file and
// reads the job back as a printer does.
Printed PrintToFile(int handle, int count) {
  Printed printed;
  std::remove(CPrinter::OutputFilePath().c_str());
  int labels = 0, language = 0;
  printed.result = KVZOutputDocumentEx(handle, count, 1, KVZ_TARGET_FILE, &labels, &language);
  std::u16string reason;
  EXPECT_EQ(KVZGetPrintErrorCPPW(handle, reason), KVZ_OK);
  printed.printError = platform::ToUtf8(reason);
  printed.loadError = LoadErrorOf(handle);
  if (printed.result != KVZ_OK) {
    EXPECT_FALSE(Exists(CPrinter::OutputFilePath())) << "a refused print wrote a job";
    return printed;
  }
  const std::string bytes = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
  const kvztest::ZplPrinted job = kvztest::ReadZplLabels(bytes, kvztest::ZplData::kEvery);
  EXPECT_TRUE(job.error.empty()) << job.error;
  EXPECT_EQ(job.labels, labels);
  for (const std::vector<std::string>& fields : job.data) {
    EXPECT_EQ(fields.size(), 1u) << bytes;
    printed.codes.push_back(fields.empty() ? "" : fields[0]);
  }
  return printed;
}

class DataSourcesPrint : public testing::Test {
 protected:
  void SetUp() override {
    KVZ_REQUIRE_TOOL(Exists(kOdbcDriver) ? "" : "the SQLite ODBC driver is not installed (libsqliteodbc)");
    GetGlobalInfo().Init();
    m_dir = kvztest::MakeTempDir("sources");
  }

  std::string m_dir;
};

}  // namespace

// Sources × states: each prints its records, label by label, or fails with
// a reason that the API and the example both give.
TEST_F(DataSourcesPrint, EverySourcePrintsItsRecordsOrFailsSayingWhy) {
  const std::string fods = m_dir + "/states.fods";
  ASSERT_TRUE(kvztest::WriteFileBytes(fods, SpreadsheetOfEveryState()));
  std::string error;
  const std::string book = kvztest::ConvertWithLibreOffice(fods, "xlsx", m_dir, "", error);
  KVZ_REQUIRE_TOOL(error);
  const std::string database = m_dir + "/labels.db";
  ASSERT_TRUE(MakeDatabase(database, error)) << error;
  const std::string emptyDatabase = m_dir + "/empty.db";
  ASSERT_TRUE(kvztest::WriteFileBytes(emptyDatabase, ""));
  const std::map<State, const char*> tables = {
      {State::kRecords, "Records"}, {State::kBlankRecords, "Blank"}, {State::kHeaderOnly, "HeaderOnly"},
      {State::kEmpty, "Records"},   {State::kMissing, "Records"},    {State::kRenamedField, "Renamed"}};
  const std::vector<std::string> all = {"KV-1", "KV-2", "KV-3"};
  const std::vector<std::string> unblank = {"KV-1", "KV-2"};
  // What a source prints: its records in order, or none and a piece of
  // the reason the print fails with.
  struct Outcome {
    std::vector<std::string> codes;
    const char* reason;
  };
  const struct Case {
    State state;
    Outcome file;   // a text file and a workbook alike
    Outcome table;  // an ODBC table
  } cases[] = {
      {State::kRecords, {all, nullptr}, {all, nullptr}},
      {State::kBlankRecords, {unblank, nullptr}, {unblank, nullptr}},
      {State::kHeaderOnly, {{}, "holds no records"}, {{}, "the table \"HeaderOnly\" holds no records"}},
      {State::kEmpty, {{}, "holds no records"}, {{}, "the table \"Records\" cannot be read: "}},
      {State::kMissing, {{}, "is missing"}, {{}, "the database connection did not open: "}},
      // A text file and a workbook bind their fields by position: a field
      // renamed in the header line still prints. A table binds them by name.
      {State::kRenamedField, {all, nullptr}, {{}, "the table \"Renamed\" has no column \"Name\""}},
  };
  const kvztest::ScopedEnvironmentVariable home("MIROVAD_HOME", (m_dir + "/home").c_str());
  int number = 0;
  for (const Case& c : cases) {
    for (const Kind kind : {Kind::kText, Kind::kWorkbook, Kind::kOdbc}) {
      const char* kinds[] = {"text", "workbook", "ODBC"};
      SCOPED_TRACE(std::string(kinds[static_cast<int>(kind)]) + ", " + kStateNames.at(c.state));
      const Outcome& expected = kind == Kind::kOdbc ? c.table : c.file;
      std::string file, table;
      switch (kind) {
        case Kind::kText:
          file = m_dir + "/data" + std::to_string(++number) + ".csv";
          if (c.state != State::kMissing) {
            ASSERT_TRUE(kvztest::WriteFileBytes(file, CsvOf(c.state)));
          }
          break;
        case Kind::kWorkbook:
          file = c.state == State::kMissing ? m_dir + "/gone.xlsx" : book;
          table = "S" + std::to_string(static_cast<int>(c.state));
          break;
        case Kind::kOdbc:
          file = c.state == State::kEmpty     ? emptyDatabase
                 : c.state == State::kMissing ? m_dir + "/gone.db"
                                              : database;
          table = tables.at(c.state);
          break;
      }
      const std::string path = m_dir + "/t" + std::to_string(++number) + ".mvdx";
      ASSERT_TRUE(kvztest::WriteFileBytes(path, TemplateFor(kind, file, table)));

      int handle = 0;
      ASSERT_EQ(KVZOpenDocumentW(platform::FromUtf8(path).c_str(), &handle), KVZ_OK);
      const Printed printed = PrintToFile(handle, 10);
      EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
      std::string output;
      const int status = kvztest::RunProgram(kExample, {path, "10", "--output", m_dir + "/labels.zpl"},
                                             m_dir + "/example.log", &output);
      if (expected.reason == nullptr) {
        ASSERT_EQ(printed.result, KVZ_OK) << printed.loadError;
        EXPECT_EQ(printed.codes, expected.codes);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find(std::to_string(expected.codes.size()) + " label(s) written"), std::string::npos)
            << output;
        continue;
      }
      EXPECT_EQ(printed.result, KVZ_ERR_PRINT);
      EXPECT_NE(printed.printError.find(expected.reason), std::string::npos) << printed.printError;
      EXPECT_NE(printed.loadError.find(expected.reason), std::string::npos) << printed.loadError;
      EXPECT_EQ(status, 2) << output;
      EXPECT_NE(output.find("the data file did not load: "), std::string::npos) << output;
      EXPECT_NE(output.find(expected.reason), std::string::npos) << output;
      EXPECT_EQ(output.find(kOdbcPassword), std::string::npos) << output;
    }
  }
  // A database file that was not there was not made either.
  EXPECT_FALSE(Exists(m_dir + "/gone.db"));
}

namespace {

// The bytes of a data file of these records (codes; each named after its
// code), of either kind.
std::string DataBytes(Kind kind, const std::vector<std::string>& codes) {
  if (kind == Kind::kText) {
    std::string csv = "Code,Name,Qty,Start\n";
    for (const std::string& code : codes) csv += code + ",n" + code + ",1,1\n";
    return csv;
  }
  const auto cell = [](const std::string& text) {
    return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
  };
  std::string rows = "<row>" + cell("Code") + cell("Name") + cell("Qty") + cell("Start") + "</row>";
  for (const std::string& code : codes)
    rows += "<row>" + cell(code) + cell("n" + code) + cell("1") + cell("1") + "</row>";
  const std::string path = kvztest::MakeTempDir("book") + "/b.xlsx";
  EXPECT_TRUE(kvztest::WriteZipParts(path, kvztest::OneSheetParts(rows)));
  return kvztest::ReadFileBytes(path);
}

// Puts new bytes in place of a file by a rename, as editors save: another
// inode under the same name.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
  const std::string fresh = path + ".new";
  return kvztest::WriteFileBytes(fresh, bytes) && std::rename(fresh.c_str(), path.c_str()) == 0;
}

}  // namespace

// A document kept open prints its data file as it is at each print: a file
// rewritten under the record the user chose (the records before it are
// others now) fails the print saying so until a record is chosen again, a
// file emptied or removed fails the print saying why, and a file back again
// prints again from the record chosen. A file whose size, modification time
// and inode are as they were is not read again: a print costs it a stat.
TEST_F(DataSourcesPrint, APrintReadsTheDataFileAsItIsNow) {
  enum class Change { kNone, kRewrite, kReplace, kRemove, kOverwriteKeepingStamp };
  const struct Step {
    const char* what;
    Change change;
    std::vector<std::string> records;  // the file's records after the change
    int position;                      // made the current record first when not 0
    int count;
    std::vector<std::string> codes;  // printed; none: the print fails
    const char* reason;
    // The reason is the record's, not the data's: the data loaded.
    bool ofTheRecord = false;
  } steps[] = {
      {"as opened, from record 2", Change::kNone, {}, 2, 1, {"KV-2"}, nullptr},
      {"rewritten with other records",
       Change::kRewrite,
       {"KV-11", "KV-12", "KV-13", "KV-14"},
       0,
       1,
       {},
       "changed under the chosen record 2: the records before it are others now",
       true},
      {"unchanged, record 2 chosen again", Change::kNone, {}, 2, 10, {"KV-12", "KV-13", "KV-14"}, nullptr},
      {"rewritten without the records before",
       Change::kRewrite,
       {"KV-21"},
       0,
       10,
       {},
       "changed under the chosen record 2: the records before it are others now",
       true},
      {"emptied to its header", Change::kRewrite, {}, 0, 10, {}, "holds no records"},
      {"removed", Change::kRemove, {}, 0, 10, {}, "is missing"},
      {"back again, record 1 chosen",
       Change::kRewrite,
       {"KV-31", "KV-32"},
       1,
       10,
       {"KV-31", "KV-32"},
       nullptr},
      {"replaced by a file of the same size",
       Change::kReplace,
       {"KV-41", "KV-42"},
       0,
       10,
       {"KV-41", "KV-42"},
       nullptr},
      {"overwritten with blank lines, its stamp as it was",
       Change::kOverwriteKeepingStamp,
       {},
       0,
       10,
       {"KV-41", "KV-42"},
       nullptr},
  };
  for (const Kind kind : {Kind::kText, Kind::kWorkbook}) {
    SCOPED_TRACE(kind == Kind::kText ? "text" : "workbook");
    const std::string data = m_dir + (kind == Kind::kText ? "/data.csv" : "/data.xlsx");
    ASSERT_TRUE(kvztest::WriteFileBytes(data, DataBytes(kind, {"KV-1", "KV-2", "KV-3"})));
    const std::string path = m_dir + "/kept.mvdx";
    ASSERT_TRUE(kvztest::WriteFileBytes(path, TemplateFor(kind, data, "")));
    int handle = 0;
    ASSERT_EQ(KVZOpenDocumentW(platform::FromUtf8(path).c_str(), &handle), KVZ_OK);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      switch (step.change) {
        case Change::kNone:
          break;
        case Change::kRewrite:
          ASSERT_TRUE(kvztest::WriteFileBytes(data, DataBytes(kind, step.records)));
          break;
        case Change::kReplace:
          ASSERT_TRUE(ReplaceFile(data, DataBytes(kind, step.records)));
          break;
        case Change::kRemove:
          ASSERT_EQ(std::remove(data.c_str()), 0);
          break;
        case Change::kOverwriteKeepingStamp: {
          // In place (the same inode), as many bytes, the times put back.
          struct stat before {};
          ASSERT_EQ(stat(data.c_str(), &before), 0);
          ASSERT_TRUE(
              kvztest::WriteFileBytes(data, std::string(static_cast<std::size_t>(before.st_size), '\n')));
          const timespec times[] = {before.st_atim, before.st_mtim};
          ASSERT_EQ(utimensat(AT_FDCWD, data.c_str(), times, 0), 0);
          break;
        }
      }
      if (step.position != 0) {
        ASSERT_EQ(KVZSetMVDatabasePos(handle, step.position), KVZ_TRUE);
      }
      const Printed printed = PrintToFile(handle, step.count);
      if (step.reason == nullptr) {
        EXPECT_EQ(printed.result, KVZ_OK) << printed.loadError;
        EXPECT_EQ(printed.codes, step.codes);
        continue;
      }
      EXPECT_EQ(printed.result, KVZ_ERR_PRINT);
      EXPECT_NE(printed.printError.find(step.reason), std::string::npos) << printed.printError;
      // A reason of the data's own load is the definition's too; one of
      // the record chosen is the print's alone.
      if (step.ofTheRecord) {
        EXPECT_EQ(printed.loadError, "");
      } else {
        EXPECT_NE(printed.loadError.find(step.reason), std::string::npos) << printed.loadError;
      }
    }
    EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  }
}

// A table that did not load is tried again at the next print, not at a
// look at the definition: a database that is there by then prints.
TEST_F(DataSourcesPrint, ATableThatDidNotLoadIsTriedAgainAtThePrint) {
  const std::string database = m_dir + "/later.db";
  const std::string path = m_dir + "/table.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(path, TemplateFor(Kind::kOdbc, database, "Records")));
  int handle = 0;
  ASSERT_EQ(KVZOpenDocumentW(platform::FromUtf8(path).c_str(), &handle), KVZ_OK);
  const Printed before = PrintToFile(handle, 10);
  EXPECT_EQ(before.result, KVZ_ERR_PRINT);
  EXPECT_NE(before.printError.find("the database connection did not open"), std::string::npos)
      << before.printError;
  std::string error;
  ASSERT_TRUE(MakeDatabase(database, error)) << error;
  // A look at the definition does not try the table again (a connection
  // may take long to fail, and the client looks from its window): it still
  // tells the failure until a print or a search tries.
  EXPECT_NE(LoadErrorOf(handle).find("the database connection did not open"), std::string::npos);
  const Printed after = PrintToFile(handle, 10);
  EXPECT_EQ(after.result, KVZ_OK) << after.loadError;
  EXPECT_EQ(after.codes, (std::vector<std::string>{"KV-1", "KV-2", "KV-3"}));
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
}

namespace {

// The clock the engine tells a data file still being written by, set by
// the test: a file's age is made, never waited for.
std::atomic<std::int64_t> g_testNowNs{0};

std::int64_t TestNowNs() {
  return g_testNowNs.load();
}

// Puts the engine on the test's clock for as long as it lives.
struct TestDataFileClock {
  TestDataFileClock() { SetDataFileClock(&TestNowNs); }
  ~TestDataFileClock() { SetDataFileClock(nullptr); }
  TestDataFileClock(const TestDataFileClock&) = delete;
  TestDataFileClock& operator=(const TestDataFileClock&) = delete;
};

// Sets the test's clock to `ageMs` milliseconds after the file last
// changed: within two seconds it is still being written.
void AgeFile(const std::string& path, std::int64_t ageMs) {
  constexpr std::int64_t kNsPerMs = 1000000;
  constexpr std::int64_t kNsPerSecond = 1000000000;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
  g_testNowNs =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec + ageMs * kNsPerMs;
}

constexpr std::int64_t kBeingWrittenMs = 500;
constexpr std::int64_t kLongUnchangedMs = 60000;

// Appends bytes to a file in place, as a writer that adds lines does.
bool AppendBytes(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  const bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && whole;
}

// A file's modification time moved on a second, its bytes as they were.
bool Touch(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  timespec times[] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += 1;
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::vector<std::string> Codes(int first, int last, const std::string& prefix = "KV-") {
  std::vector<std::string> codes;
  for (int i = first; i <= last; ++i) codes.push_back(prefix + std::to_string(i));
  return codes;
}

}  // namespace

// A document kept open while its data file changes prints the record its
// caller chose, each record once, or fails saying why. The caller chose
// record 3 of KV-1..KV-5 by a search for its name, by its number, or asked
// for the record after the last one (6, "after the five I printed"); then
// the file changes, and each print asks for up to 10 labels. A record found
// by its name is found again wherever it moved; a number stays as given
// while the records before it are those it was chosen after; a last line
// still being written is no record yet.
TEST_F(DataSourcesPrint, AKeptDocumentPrintsTheRecordItsCallerChoseOrSaysWhy) {
  const TestDataFileClock clock;
  struct Outcome {
    std::vector<std::string> codes;  // printed; none: the print fails
    std::string reason;
  };
  struct Step {
    const char* what;
    std::function<bool(const std::string&)> change;
    bool beingWritten;
    Outcome bySearch;
    Outcome byPosition;
    Outcome afterTheLast;
  };
  const std::string data = m_dir + "/kept.csv";
  const std::string file = "the data file \"" + data + "\"";
  const std::string notFound =
      file + " changed under the chosen record 3: the search for \"nKV-3\" finds no record any more";
  const std::string before3 =
      file + " changed under the chosen record 3: the records before it are others now";
  const std::string before6 =
      file + " changed under the chosen record 6: the records before it are others now";
  const std::string noneAfter5 = file + " has no record after record 5";
  const std::vector<std::string> from3 = Codes(3, 5), from3to6 = Codes(3, 6);
  const auto replaceBy = [](std::vector<std::string> codes) {
    return [codes](const std::string& path) { return ReplaceFile(path, DataBytes(Kind::kText, codes)); };
  };
  const auto append = [](std::string bytes) {
    return [bytes](const std::string& path) { return AppendBytes(path, bytes); };
  };
  const struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"touched", {{"touched", Touch, false, {from3, ""}, {from3, ""}, {{}, noneAfter5}}}},
      {"saved unchanged",
       {{"saved", replaceBy(Codes(1, 5)), false, {from3, ""}, {from3, ""}, {{}, noneAfter5}}}},
      {"re-exported with a row inserted",
       {{"KV-0 first", replaceBy(Codes(0, 5)), false, {from3, ""}, {{}, before3}, {{}, before6}}}},
      {"a row appended",
       {{"KV-6 appended",
         append("KV-6,nKV-6,1,1\n"),
         false,
         {from3to6, ""},
         {from3to6, ""},
         {{"KV-6"}, ""}}}},
      {"half a line, then the rest",
       {{"half of KV-6",
         append("KV-6,nK"),
         true,
         {from3, ""},
         {from3, ""},
         {{}, noneAfter5 + " yet: its last line is still being written"}},
        {"the rest of KV-6", append("V-6,1,1\n"), true, {from3to6, ""}, {from3to6, ""}, {{"KV-6"}, ""}}}},
      {"replaced by a new batch",
       {{"B-1..B-5", replaceBy(Codes(1, 5, "B-")), false, {{}, notFound}, {{}, before3}, {{}, before6}}}},
  };
  enum class Chooser { kSearch, kPosition, kAfterTheLast };
  const char* chooserNames[] = {"found by its name", "chosen by its number", "after the last record"};
  for (const Case& c : cases) {
    for (const Chooser chooser : {Chooser::kSearch, Chooser::kPosition, Chooser::kAfterTheLast}) {
      SCOPED_TRACE(std::string(c.name) + ", " + chooserNames[static_cast<int>(chooser)]);
      ASSERT_TRUE(ReplaceFile(data, DataBytes(Kind::kText, Codes(1, 5))));
      const std::string path = m_dir + "/kept.mvdx";
      ASSERT_TRUE(kvztest::WriteFileBytes(path, TemplateFor(Kind::kText, data, "")));
      int handle = 0;
      ASSERT_EQ(KVZOpenDocumentW(platform::FromUtf8(path).c_str(), &handle), KVZ_OK);
      switch (chooser) {
        case Chooser::kSearch:
          EXPECT_EQ(KVZSearchRecordA(handle, "nKV-3"), KVZ_OK);
          break;
        case Chooser::kPosition:
          EXPECT_EQ(KVZSetMVDatabasePos(handle, 3), KVZ_TRUE);
          break;
        case Chooser::kAfterTheLast:
          EXPECT_EQ(KVZSetMVDatabasePos(handle, 6), KVZ_TRUE);
          break;
      }
      for (const Step& step : c.steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.change(data));
        AgeFile(data, step.beingWritten ? kBeingWrittenMs : kLongUnchangedMs);
        const Outcome& expected = chooser == Chooser::kSearch     ? step.bySearch
                                  : chooser == Chooser::kPosition ? step.byPosition
                                                                  : step.afterTheLast;
        const Printed printed = PrintToFile(handle, 10);
        if (expected.reason.empty()) {
          EXPECT_EQ(printed.result, KVZ_OK) << printed.printError;
          EXPECT_EQ(printed.codes, expected.codes);
          continue;
        }
        EXPECT_EQ(printed.result, KVZ_ERR_PRINT);
        EXPECT_EQ(printed.printError, expected.reason);
        // The data loaded: the definition has no load error.
        EXPECT_EQ(printed.loadError, "");
      }
      EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
    }
  }
}

// A service that prints the records a writer appends, asking each time for
// the records after those it printed, prints every record once, whole: the
// writer puts each line in two writes, and the service prints after each.
// A last line without its line end that stays so is a record once the file
// has stopped changing.
TEST_F(DataSourcesPrint, AServicePrintingTheRecordsAfterThoseItPrintedPrintsEachOnce) {
  const TestDataFileClock clock;
  const std::string data = m_dir + "/appended.csv";
  ASSERT_TRUE(kvztest::WriteFileBytes(data, "Code,Name,Qty,Start\nL1,nL1,1,1\n"));
  const std::string path = m_dir + "/service.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(path, TemplateFor(Kind::kText, data, "")));
  int handle = 0;
  ASSERT_EQ(KVZOpenDocumentW(platform::FromUtf8(path).c_str(), &handle), KVZ_OK);
  std::vector<std::string> printed;
  int next = 1;
  const auto serve = [&](std::int64_t ageMs) {
    AgeFile(data, ageMs);
    ASSERT_EQ(KVZSetMVDatabasePos(handle, next), KVZ_TRUE);
    const Printed print = PrintToFile(handle, 1000);
    if (print.result == KVZ_OK) {
      printed.insert(printed.end(), print.codes.begin(), print.codes.end());
      next += static_cast<int>(print.codes.size());
      return;
    }
    EXPECT_NE(print.printError.find("has no record after record " + std::to_string(next - 1)),
              std::string::npos)
        << print.printError;
  };
  constexpr int kRecords = 20;
  serve(kLongUnchangedMs);
  for (int i = 2; i <= kRecords; ++i) {
    SCOPED_TRACE(i);
    const std::string line = "L" + std::to_string(i) + ",nL" + std::to_string(i) + ",1,1\n";
    ASSERT_TRUE(AppendBytes(data, line.substr(0, line.size() / 2)));
    serve(kBeingWrittenMs);
    ASSERT_TRUE(AppendBytes(data, line.substr(line.size() / 2)));
    serve(kBeingWrittenMs);
  }
  EXPECT_EQ(printed, Codes(1, kRecords, "L"));
  // An export whose last line has no line end: held back while it is
  // written, a record once the file is old, with nothing changed.
  ASSERT_TRUE(AppendBytes(data, "L21,nL21,1,1"));
  serve(kBeingWrittenMs);
  EXPECT_EQ(printed.size(), static_cast<std::size_t>(kRecords));
  serve(kLongUnchangedMs);
  EXPECT_EQ(printed, Codes(1, kRecords + 1, "L"));
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
}

// A search and the data-source definition read the data file as it is
// now, as a print does: a record appended since the last read is found,
// and a file gone since says so without a print.
TEST_F(DataSourcesPrint, ASearchAndTheDefinitionReadTheDataAsAPrintWould) {
  const std::string data = m_dir + "/searched.csv";
  ASSERT_TRUE(kvztest::WriteFileBytes(data, DataBytes(Kind::kText, Codes(1, 3))));
  const std::string path = m_dir + "/searched.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(path, TemplateFor(Kind::kText, data, "")));
  int handle = 0;
  ASSERT_EQ(KVZOpenDocumentW(platform::FromUtf8(path).c_str(), &handle), KVZ_OK);
  ASSERT_TRUE(AppendBytes(data, "KV-4,nKV-4,1,1\n"));
  EXPECT_EQ(KVZSearchRecordA(handle, "nKV-4"), KVZ_OK);
  const Printed printed = PrintToFile(handle, 1);
  EXPECT_EQ(printed.result, KVZ_OK) << printed.printError;
  EXPECT_EQ(printed.codes, (std::vector<std::string>{"KV-4"}));
  ASSERT_EQ(std::remove(data.c_str()), 0);
  EXPECT_EQ(LoadErrorOf(handle), "the data file \"" + data + "\" is missing");
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
}

// A print from a position outside the records (KVZSetMVDatabasePos stores
// it as given) prints nothing and says why, from a data file whether or not
// it changed since and from a table; a position inside them prints from
// there.
TEST_F(DataSourcesPrint, APositionOutsideTheRecordsPrintsNothingSayingWhy) {
  const std::string data = m_dir + "/outside.csv";
  ASSERT_TRUE(kvztest::WriteFileBytes(data, DataBytes(Kind::kText, Codes(1, 3))));
  const std::string database = m_dir + "/outside.db";
  std::string error;
  ASSERT_TRUE(MakeDatabase(database, error)) << error;
  const struct {
    const char* name;
    Kind kind;
    std::string file, table, records;
  } sources[] = {
      {"data file", Kind::kText, data, "", "the data file \"" + data + "\""},
      {"table", Kind::kOdbc, database, "Records", "the table \"Records\""},
  };
  const struct {
    int position;
    std::vector<std::string> codes;  // printed; none: the print fails
    const char* reason;              // after the records' name
  } positions[] = {
      {1, Codes(1, 3), nullptr},
      {3, {"KV-3"}, nullptr},
      {4, {}, " has no record after record 3"},
      {0, {}, " has no record 0: records are counted from 1"},
      {-2, {}, " has no record -2: records are counted from 1"},
  };
  for (const auto& source : sources) {
    const std::string path = m_dir + "/outside.mvdx";
    ASSERT_TRUE(kvztest::WriteFileBytes(path, TemplateFor(source.kind, source.file, source.table)));
    int handle = 0;
    ASSERT_EQ(KVZOpenDocumentW(platform::FromUtf8(path).c_str(), &handle), KVZ_OK);
    for (const auto& at : positions) {
      // A data file is printed as it was read and after it was touched.
      for (const bool touched : {false, true}) {
        if (touched && source.kind != Kind::kText) continue;
        SCOPED_TRACE(std::string(source.name) + (touched ? " touched" : "") + ", position " +
                     std::to_string(at.position));
        ASSERT_EQ(KVZSetMVDatabasePos(handle, at.position), KVZ_TRUE);
        if (touched) {
          ASSERT_TRUE(Touch(data));
        }
        const Printed printed = PrintToFile(handle, 10);
        if (at.reason == nullptr) {
          EXPECT_EQ(printed.result, KVZ_OK) << printed.printError;
          EXPECT_EQ(printed.codes, at.codes);
          continue;
        }
        EXPECT_EQ(printed.result, KVZ_ERR_PRINT);
        EXPECT_EQ(printed.printError, source.records + at.reason);
        EXPECT_EQ(printed.loadError, "");
      }
    }
    EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  }
}
