// ODBC templates printed from database servers as a factory's own database
// would serve them: PostgreSQL and MariaDB as Debian ships them, started
// privately on loopback (tests/support/database_servers.h), read through
// Debian's drivers (psqlODBC's Unicode and ANSI builds, MariaDB
// Connector/ODBC) under the names Debian registers them by, in a private
// driver list and data source list (ODBCSYSINI and ODBCINI point into the
// program's own folder). Every print goes through the API to a ZPL file,
// whose labels are read back. A database that says nothing, and a table
// another session locked (SQLite's too), end the print within the
// profile's time-out with the reason.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/env/global_info.h"
#include "engine/print/printer.h"
#include "tests/support/child_program.h"
#include "tests/support/cups_server.h"
#include "tests/support/database_servers.h"
#include "tests/support/loopback_port.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"

using kvztest::DatabaseServer;
using Kind = kvztest::DatabaseServer::Kind;

namespace {

const std::string kExample = KVZ_PRINT_EXAMPLE;
const std::string kDrivers = "/usr/lib/x86_64-linux-gnu/odbc/";
// The password of the user every connection signs in as, which no
// definition, reason or output may carry.
const char kPassword[] = "kv-Secret-7";
// A user whose password holds ";" and "}", which a connection text gives
// braced, the "}" doubled.
const char kBracedPassword[] = "a;b}c";
const char kBracedPasswordEntry[] = "PWD={a;b}}c}";
// A table whose name holds both drivers' quotes and statement text; it
// must be read as a name, and the table "victim" must stay.
const char kOddTable[] = "q\"u`o'te; DROP TABLE victim; --";
// The bytes of a photo, which are no text in any encoding's eyes, and how
// the label shows them.
const char kPhotoHex[] = "FFD8FFE0";

// The tables of a database on a server, their codes beginning with the
// database's prefix (L1 in "labels", L2 in "labels2"), names quoted as the
// server quotes them.
std::string Schema(Kind kind, const std::string& prefix) {
  const bool postgres = kind == Kind::kPostgres;
  const std::string text = postgres ? "text" : "varchar(40)";
  const std::string quote = postgres ? "\"" : "`";
  const std::string odd =
      postgres ? "\"q\"\"u`o'te; DROP TABLE victim; --\"" : "`q\"u``o'te; DROP TABLE victim; --`";
  const std::string columns = "(code " + text + ", name " + text + ", start int)";
  return "CREATE TABLE items " + columns + ";" + "INSERT INTO items VALUES ('" + prefix +
         "-1', 'Anvil', 1), ('" + prefix + "-2', 'Bellows', 1);" + "CREATE TABLE " + quote + "产品" + quote +
         " (" + quote + "编号" + quote + " " + text + ", name " + text + ", start int);" + "INSERT INTO " +
         quote + "产品" + quote + " VALUES ('" + prefix + "-C1', '扳手', 1);" + "CREATE TABLE " + odd + " " +
         columns + ";" + "INSERT INTO " + odd + " VALUES ('" + prefix + "-Q1', 'Quote', 1);" +
         "CREATE VIEW itemview AS SELECT * FROM items;" + "CREATE TABLE photos (code " + text + ", name " +
         text + ", photo " + (postgres ? "bytea" : "blob") + ", start int);" +
         "INSERT INTO photos VALUES ('" + prefix + "-B1', 'Photo', " +
         (postgres ? std::string("'\\x") + kPhotoHex + "'" : std::string("x'") + kPhotoHex + "'") + ", 1);" +
         "CREATE TABLE victim (code " + text + ");\n";
}

// Users, databases and their tables on a server; false with the reason.
bool FillServer(DatabaseServer& server, std::string& error) {
  const bool postgres = server.kind() == Kind::kPostgres;
  // "reader" and "semi" may only read; "locker" locks tables as another
  // session would.
  const std::string users = postgres
                                ? std::string("CREATE ROLE reader LOGIN PASSWORD '") + kPassword +
                                      "'; CREATE ROLE locker LOGIN PASSWORD '" + kPassword +
                                      "'; CREATE ROLE semi LOGIN PASSWORD '" + kBracedPassword + "';"
                                : std::string("CREATE USER 'reader'@'%' IDENTIFIED BY '") + kPassword +
                                      "'; CREATE USER 'locker'@'%' IDENTIFIED BY '" + kPassword +
                                      "'; CREATE USER 'semi'@'%' IDENTIFIED BY '" + kBracedPassword + "';";
  bool filled = server.Run(postgres ? "postgres" : "", users);
  for (const char* database : {"labels", "labels2"}) {
    const std::string name = database;
    const std::string prefix = name == "labels" ? "L1" : "L2";
    if (postgres) {
      filled = filled && server.Run("postgres", "CREATE DATABASE " + name + ";") &&
               server.Run(name, Schema(server.kind(), prefix) +
                                    "GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader, semi;"
                                    "GRANT ALL ON ALL TABLES IN SCHEMA public TO locker;");
    } else {
      filled = filled &&
               server.Run("", "CREATE DATABASE " + name + " CHARACTER SET utf8mb4; GRANT SELECT ON " + name +
                                  ".* TO 'reader'@'%', 'semi'@'%'; GRANT ALL ON " + name +
                                  ".* TO 'locker'@'%';") &&
               server.Run(name, Schema(server.kind(), prefix));
    }
  }
  // A database in another encoding than UTF-8, whose text psqlODBC's ANSI
  // build gives as it is.
  if (postgres) {
    filled = filled &&
             server.Run("postgres", "CREATE DATABASE latin ENCODING 'LATIN1' TEMPLATE template0;") &&
             server.Run("latin",
                        "CREATE TABLE notes (code text, name text, note text, start int);"
                        "INSERT INTO notes VALUES ('N-1', 'Anvil', 'Café', 1);"
                        "CREATE TABLE names (code text, name text, start int);"
                        "INSERT INTO names VALUES ('N-2', 'Café', 1);"
                        "GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader;");
  }
  if (!filled) error = server.error();
  return filled;
}

// The two servers, filled, and the drivers and data sources registered in
// the program's own ODBC configuration, made before the first test: the
// driver manager looks up where its configuration lies once per process.
class OdbcServersEnvironment : public ::testing::Environment {
 public:
  static std::string& Error() {
    static std::string error;
    return error;
  }

  void SetUp() override {
    for (const char* library : {"psqlodbcw.so", "psqlodbca.so", "libmaodbc.so", "libsqlite3odbc.so"}) {
      struct stat st {};
      if (stat((kDrivers + library).c_str(), &st) != 0) {
        Error() = kDrivers + library +
                  " is missing (odbc-postgresql, odbc-mariadb and libsqliteodbc install the drivers)";
        return;
      }
    }
    // The driver manager loads its configuration library for each
    // connection and unloads it again, leaving the blocks of the parsed
    // configuration behind; kept loaded, the leak check's suppressions
    // leave them out.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    DatabaseServer& postgres = DatabaseServer::Shared(Kind::kPostgres);
    DatabaseServer& mariadb = DatabaseServer::Shared(Kind::kMariaDb);
    for (DatabaseServer* server : {&postgres, &mariadb}) {
      if (!server->running()) {
        Error() = server->error();
        return;
      }
      if (!FillServer(*server, Error())) return;
    }
    const std::string dir = kvztest::MakeTempDir("odbc");
    const std::string drivers = "[PostgreSQL Unicode]\nDriver=" + kDrivers + "psqlodbcw.so\n" +
                                "[PostgreSQL ANSI]\nDriver=" + kDrivers + "psqlodbca.so\n" +
                                "[MariaDB Unicode]\nDriver=" + kDrivers + "libmaodbc.so\n" +
                                "[SQLite3]\nDriver=" + kDrivers + "libsqlite3odbc.so\n";
    const std::string sources =
        "[KvzPostgres]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" +
        std::to_string(postgres.port()) + "\nDatabase=labels\nUsername=reader\nPassword=" + kPassword + "\n" +
        "[KvzMariaDb]\nDriver=MariaDB Unicode\nSERVER=127.0.0.1\nPORT=" + std::to_string(mariadb.port()) +
        "\nDATABASE=labels\nUSER=reader\nPASSWORD=" + kPassword + "\n";
    if (!kvztest::WriteFileBytes(dir + "/odbcinst.ini", drivers) ||
        !kvztest::WriteFileBytes(dir + "/odbc.ini", sources)) {
      Error() = "cannot write the ODBC configuration in " + dir;
      return;
    }
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
  }
};

[[maybe_unused]] auto* const g_servers = ::testing::AddGlobalTestEnvironment(new OdbcServersEnvironment);

// A DSN-less connection text to a server's database "labels" (or another
// port) as the user "reader", through a driver of that server.
std::string Direct(Kind kind, int port, const std::string& driver = "") {
  if (kind == Kind::kPostgres)
    return "DRIVER={" + (driver.empty() ? std::string("PostgreSQL Unicode") : driver) +
           "};Servername=127.0.0.1;Port=" + std::to_string(port) +
           ";Database=labels;UID=reader;PWD=" + kPassword;
  return "DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(port) +
         ";DATABASE=labels;UID=reader;PWD=" + kPassword;
}

std::string DataSource(Kind kind) {
  return kind == Kind::kPostgres ? "DSN=KvzPostgres" : "DSN=KvzMariaDb";
}

std::string XmlAttributeText(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The bound-records template (one label across) on an ODBC table, its
// variable Code reading `codeColumn`; written into `dir`.
std::string WriteTemplate(const std::string& dir, const std::string& connect, const std::string& table,
                          const std::string& codeColumn) {
  static int number = 0;
  std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/bound_records.mvdx"));
  const std::string across = "cols=\"2\"";
  xml.replace(xml.find(across), across.size(), "cols=\"1\"");
  const std::string bound = "databasefield=\"0|Code\"";
  xml.replace(xml.find(bound), bound.size(), "databasefield=\"0|" + XmlAttributeText(codeColumn) + "\"");
  const std::size_t start = xml.find("<Connection");
  const std::size_t end = xml.find("</Connection>");
  xml.replace(start, end - start,
              "<Connection type=\"0\" table=\"" + XmlAttributeText(table) +
                  "\" colout=\"\" config=\"1||Code\" file=\"" + XmlAttributeText(connect) + "\"><fields />");
  const std::string path = dir + "/t" + std::to_string(++number) + ".mvdx";
  EXPECT_TRUE(kvztest::WriteFileBytes(path, xml));
  return path;
}

// What a print of an open document did: the Code 128 data of each label
// in job order, or the failure and the reasons the API gives.
struct Printed {
  int result = KVZ_ERR_FAILED;
  std::vector<std::string> codes;
  std::string printError;  // KVZGetPrintErrorCPPW
  std::string loadError;   // the definition's loaderror
};

Printed PrintToFile(int handle) {
  Printed printed;
  std::remove(CPrinter::OutputFilePath().c_str());
  int labels = 0, language = 0;
  printed.result = KVZOutputDocumentEx(handle, 10, 1, KVZ_TARGET_FILE, &labels, &language);
  std::u16string reason;
  EXPECT_EQ(KVZGetPrintErrorCPPW(handle, reason), KVZ_OK);
  printed.printError = platform::ToUtf8(reason);
  std::u16string definition;
  if (KVZGetDatabaseInfoW(handle, definition) == KVZ_TRUE) {
    const std::string xml = platform::ToUtf8(definition);
    EXPECT_EQ(xml.find(kPassword), std::string::npos) << xml;
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(xml.data(), xml.size())) << xml;
    printed.loadError = document.document_element().attribute("loaderror").value();
  }
  EXPECT_EQ(printed.printError.find(kPassword), std::string::npos) << printed.printError;
  if (printed.result != KVZ_OK) return printed;
  const std::string bytes = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
  const kvztest::ZplPrinted job = kvztest::ReadZplLabels(bytes, kvztest::ZplData::kEvery);
  EXPECT_TRUE(job.error.empty()) << job.error;
  EXPECT_EQ(job.labels, labels);
  for (const std::vector<std::string>& fields : job.data)
    printed.codes.push_back(fields.empty() ? "" : fields[0]);
  return printed;
}

// Opens a template, prints it once and closes it.
Printed OpenAndPrint(const std::string& path) {
  int handle = 0;
  EXPECT_EQ(KVZOpenDocumentW(platform::FromUtf8(path).c_str(), &handle), KVZ_OK) << path;
  const Printed printed = PrintToFile(handle);
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  return printed;
}

class OdbcServers : public testing::Test {
 protected:
  void SetUp() override {
    const std::string& error = OdbcServersEnvironment::Error();
    KVZ_REQUIRE_TOOL(error.find("missing") != std::string::npos ? error : "");
    ASSERT_TRUE(error.empty()) << error;
    GetGlobalInfo().Init();
    m_dir = kvztest::MakeTempDir("servers");
  }

  std::string m_dir;
};

}  // namespace

// Connection texts × tables, from both servers: every record prints on its
// label, the values the table's own.
TEST_F(OdbcServers, ConnectionTextsAndTablesPrintEveryRecord) {
  struct Connection {
    const char* name;
    std::string text;
    const char* prefix;  // of the database it reaches
  };
  struct Table {
    const char* name;
    std::string table;
    std::string codeColumn;
    std::vector<std::string> codes;  // after the database's prefix; a bound photo prints as it is
  };
  const std::vector<Table> tables = {
      {"plain", "items", "Code", {"-1", "-2"}},
      {"Chinese names", "产品", "编号", {"-C1"}},
      {"quotes and statement text in the name", kOddTable, "Code", {"-Q1"}},
      {"a view", "itemview", "Code", {"-1", "-2"}},
      {"an unbound photo", "photos", "Code", {"-B1"}},
      {"a bound photo", "photos", "photo", {kPhotoHex}},
  };
  for (const Kind kind : {Kind::kPostgres, Kind::kMariaDb}) {
    DatabaseServer& server = DatabaseServer::Shared(kind);
    const std::string dsn = DataSource(kind);
    std::vector<Connection> connections = {
        {"DSN-less", Direct(kind, server.port()), "L1"},
        {"DSN", dsn, "L1"},
        {"DSN with DATABASE=", dsn + ";DATABASE=labels2", "L2"},
        {"DSN with a braced password", dsn + ";UID=semi;" + kBracedPasswordEntry, "L1"},
    };
    // Debian ships psqlODBC's ANSI build too, which gives no wide text.
    if (kind == Kind::kPostgres)
      connections.push_back({"ANSI driver", Direct(kind, server.port(), "PostgreSQL ANSI"), "L1"});
    for (const Connection& connection : connections) {
      for (const Table& table : tables) {
        SCOPED_TRACE(std::string(kind == Kind::kPostgres ? "PostgreSQL, " : "MariaDB, ") + connection.name +
                     ", " + table.name);
        std::vector<std::string> expected;
        for (const std::string& code : table.codes)
          expected.push_back(code == kPhotoHex ? code : connection.prefix + code);
        const Printed printed =
            OpenAndPrint(WriteTemplate(m_dir, connection.text, table.table, table.codeColumn));
        ASSERT_EQ(printed.result, KVZ_OK) << printed.printError;
        EXPECT_EQ(printed.codes, expected);
        EXPECT_EQ(printed.loadError, "");
      }
    }
    // The table whose name holds "DROP TABLE victim" was only read.
    EXPECT_TRUE(server.Run("labels", "SELECT code FROM victim;")) << server.error();
  }
}

// A source that fails says why, through the API and the example program,
// and never with the password; a driver's reason of several lines reaches
// the example's output as its lines.
TEST_F(OdbcServers, FailuresSayWhyWithoutThePassword) {
  const int closed = kvztest::FreeLoopbackPort();
  const int postgres = DatabaseServer::Shared(Kind::kPostgres).port();
  const int mariadb = DatabaseServer::Shared(Kind::kMariaDb).port();
  const auto wrongPassword = [](std::string text) {
    return text.replace(text.find(kPassword), std::string(kPassword).size(), "wrong-Secret-8");
  };
  struct Case {
    const char* name;
    std::string connect;
    std::string table;
    std::vector<std::string> reasons;  // pieces of the print's reason
  } cases[] = {
      {"PostgreSQL, wrong password",
       wrongPassword(Direct(Kind::kPostgres, postgres)),
       "items",
       {"the database connection did not open: 08001: ",
        "password authentication failed for user \"reader\""}},
      {"MariaDB, wrong password",
       wrongPassword(Direct(Kind::kMariaDb, mariadb)),
       "items",
       {"the database connection did not open: ", "Access denied for user 'reader'"}},
      {"PostgreSQL, no such table",
       DataSource(Kind::kPostgres),
       "items\"; DROP TABLE victim; --",
       {"the table \"items\"; DROP TABLE victim; --\" cannot be read: 42P01: ", "does not exist"}},
      {"MariaDB, no such table",
       DataSource(Kind::kMariaDb),
       "items`; DROP TABLE victim; --",
       {"the table \"items`; DROP TABLE victim; --\" cannot be read: 42S02: ", "doesn't exist"}},
      // libpq tells a refused connection in two lines, the second indented.
      {"PostgreSQL, closed port",
       Direct(Kind::kPostgres, closed),
       "items",
       {"the database connection did not open: 08001: ", "Connection refused\n\tIs the server running"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteTemplate(m_dir, c.connect, c.table, "Code");
    const Printed printed = OpenAndPrint(path);
    EXPECT_EQ(printed.result, KVZ_ERR_PRINT);
    std::string output;
    const int status = kvztest::RunProgram(kExample, {path, "10", "--output", m_dir + "/labels.zpl"},
                                           m_dir + "/example.log", &output);
    EXPECT_EQ(status, 2) << output;
    for (const std::string& reason : c.reasons) {
      EXPECT_NE(printed.printError.find(reason), std::string::npos) << printed.printError;
      EXPECT_NE(printed.loadError.find(reason), std::string::npos) << printed.loadError;
      EXPECT_NE(output.find(reason), std::string::npos) << output;
    }
    EXPECT_EQ(output.find("&#"), std::string::npos) << output;
    for (const std::string& text : {printed.printError, printed.loadError, output}) {
      EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
      EXPECT_EQ(text.find("wrong-Secret-8"), std::string::npos) << text;
    }
  }
  for (const Kind kind : {Kind::kPostgres, Kind::kMariaDb}) {
    DatabaseServer& server = DatabaseServer::Shared(kind);
    EXPECT_TRUE(server.Run("labels", "SELECT code FROM victim;")) << server.error();
  }
}

// psqlODBC's ANSI build sets the process's LC_CTYPE from the environment
// when it connects and gives text in the codeset the locale's name names,
// converted from the database's (here LATIN1): in a UTF-8 locale and in a
// Latin-1 one (made privately, LOCPATH) it prints as the Unicode build's
// does. Where the name names no codeset ("C", "de_DE") the driver gives the
// database's bytes unconverted: a UTF-8 database's text prints right, other
// bytes fail a print only where a label reads them, naming the column and
// what the locale lacks. The locales are those of the environment, as a
// service's would be.
TEST_F(OdbcServers, TextTheDriverCannotGiveFailsOnlyWhereALabelReadsIt) {
  const std::string locales = m_dir + "/locales";
  std::string made;
  bool localesMade = mkdir(locales.c_str(), 0755) == 0;
  for (const char* name : {"de_DE.ISO-8859-1", "de_DE"}) {
    localesMade = localesMade &&
                  kvztest::RunProgram("localedef", {"-i", "de_DE", "-f", "ISO-8859-1", locales + "/" + name},
                                      m_dir + "/localedef.log", &made) == 0;
  }
  KVZ_REQUIRE_TOOL(localesMade ? "" : "localedef (libc-bin, with the locales package) failed: " + made);
  const kvztest::ScopedEnvironmentVariable localePath("LOCPATH", locales.c_str());
  // The driver leaves the process in the locale it last connected in.
  struct KeptLocale {
    std::string name = setlocale(LC_CTYPE, nullptr);
    ~KeptLocale() { setlocale(LC_CTYPE, name.c_str()); }
  } keptLocale;
  const int port = DatabaseServer::Shared(Kind::kPostgres).port();
  const auto in = [port](const char* driver, const char* database) {
    std::string text = Direct(Kind::kPostgres, port, driver);
    return text.replace(text.find("Database=labels"), 15, std::string("Database=") + database);
  };
  struct Case {
    const char* driver;
    const char* locale;
    const char* database;
    const char* table;
    const char* codeColumn;
    const char* code;  // of the one record
    const char* name;  // the variable Name's value
    const char* reason;
  } cases[] = {
      {"PostgreSQL Unicode", "C", "latin", "names", "Code", "N-2", "Café", nullptr},
      {"PostgreSQL ANSI", "C.UTF-8", "latin", "names", "Code", "N-2", "Café", nullptr},
      {"PostgreSQL ANSI", "C.UTF-8", "latin", "notes", "Code", "N-1", "Anvil", nullptr},
      {"PostgreSQL ANSI", "de_DE.ISO-8859-1", "latin", "names", "Code", "N-2", "Café", nullptr},
      {"PostgreSQL ANSI", "de_DE", "labels", "产品", "编号", "L1-C1", "扳手", nullptr},
      {"PostgreSQL ANSI", "de_DE", "latin", "names", "Code", nullptr, nullptr,
       "the table \"names\" cannot be read: the column \"name\" cannot be read as text: the driver's text is "
       "not UTF-8, and the locale \"de_DE\" does not name its codeset (ISO-8859-1)"},
      {"PostgreSQL ANSI", "C", "latin", "notes", "Code", "N-1", "Anvil", nullptr},
      {"PostgreSQL ANSI", "C", "labels", "产品", "编号", "L1-C1", "扳手", nullptr},
      {"PostgreSQL ANSI", "C", "latin", "names", "Code", nullptr, nullptr,
       "the table \"names\" cannot be read: the column \"name\" cannot be read as text: the driver's text is "
       "not UTF-8, and the codeset of the locale \"C\" is ASCII: run the program in a UTF-8 locale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " in " + c.locale + ", " + c.database + "." + c.table);
    const kvztest::ScopedEnvironmentVariable locale("LC_ALL", c.locale);
    int handle = 0;
    ASSERT_EQ(
        KVZOpenDocumentW(
            platform::FromUtf8(WriteTemplate(m_dir, in(c.driver, c.database), c.table, c.codeColumn)).c_str(),
            &handle),
        KVZ_OK);
    const char16_t* name = nullptr;
    ASSERT_EQ(KVZGetNamedVarValueW(handle, u"Name", &name), KVZ_OK);
    const std::string nameValue = name != nullptr ? platform::ToUtf8(name) : "";
    const Printed printed = PrintToFile(handle);
    EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
    if (c.reason == nullptr) {
      EXPECT_EQ(printed.result, KVZ_OK) << printed.printError;
      EXPECT_EQ(printed.codes, std::vector<std::string>{c.code});
      EXPECT_EQ(nameValue, c.name);
    } else {
      EXPECT_EQ(printed.result, KVZ_ERR_PRINT);
      EXPECT_NE(printed.printError.find(c.reason), std::string::npos) << printed.printError;
    }
  }
}

namespace {

// A lock another session holds on a table of a server, taken through the
// server's own ODBC driver as the data source's user, until it goes.
class ServerLock {
 public:
  ServerLock(const std::string& connect, const std::string& statement) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::string text = connect;
    connected_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                                SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    if (!connected_) return;
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
    std::string sql = statement;
    locked_ = SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  ~ServerLock() { Release(); }
  ServerLock(const ServerLock&) = delete;
  ServerLock& operator=(const ServerLock&) = delete;

  bool locked() const { return locked_; }

  void Release() {
    if (connected_) {
      SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
      SQLDisconnect(dbc_);
      connected_ = false;
    }
    if (dbc_ != SQL_NULL_HANDLE) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HANDLE) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    dbc_ = env_ = SQL_NULL_HANDLE;
  }

 private:
  SQLHENV env_ = SQL_NULL_HANDLE;
  SQLHDBC dbc_ = SQL_NULL_HANDLE;
  bool connected_ = false;
  bool locked_ = false;
};

// A SQLite database that another process (the sqlite3 shell) holds in an
// exclusive transaction until it goes.
class SqliteLock {
 public:
  explicit SqliteLock(const std::string& database) {
    const std::string marker = database + ".locked";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string output = database + ".shell.log";
    pid_ = kvztest::ForkTiedChild();
    if (pid_ == 0) {
      dup2(fds[0], STDIN_FILENO);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
      }
      execlp("sqlite3", "sqlite3", database.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    input_ = fds[1];
    // The shell touches the marker once its transaction holds the lock.
    const std::string commands = "BEGIN EXCLUSIVE;\n.shell touch '" + marker + "'\n";
    if (pid_ < 0 || write(input_, commands.data(), commands.size()) != static_cast<ssize_t>(commands.size()))
      return;
    const auto deadline = std::chrono::steady_clock::now() + kvztest::kLoadedMachineWait;
    while (std::chrono::steady_clock::now() < deadline && kvztest::ChildEnded(pid_).empty()) {
      struct stat st {};
      if (stat(marker.c_str(), &st) == 0) {
        locked_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~SqliteLock() { Release(); }
  SqliteLock(const SqliteLock&) = delete;
  SqliteLock& operator=(const SqliteLock&) = delete;

  bool locked() const { return locked_; }

  // The shell ends at the end of its input, its transaction undone.
  void Release() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool locked_ = false;
};

}  // namespace

// A server that takes the connection and says nothing, and a table another
// session holds locked: the open and the print each end within the
// profile's time-out, saying so with the driver's words; once the lock
// goes, the same document prints.
TEST_F(OdbcServers, ADatabaseThatDoesNotAnswerEndsThePrintWithinTheTimeOut) {
  const kvztest::ScopedProfileValue timeout(u"Data", u"DatabaseTimeout", u"2");
  const std::string bound = "the database did not answer within 2 s (the profile's [Data] DatabaseTimeout): ";
  // A margin for a busy machine: the open and the print each wait 2 s.
  constexpr double kMargin = 30;
  kvztest::SilentListener silent;
  ASSERT_TRUE(silent.listening());
  const int silentPort = std::atoi(silent.address().substr(silent.address().find(':') + 1).c_str());
  const std::string sqlite = m_dir + "/labels.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(sqlite.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE items (code TEXT, name TEXT, start INTEGER);"
                         "INSERT INTO items VALUES ('L1-1', 'Anvil', 1), ('L1-2', 'Bellows', 1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  enum class Holder { kSilent, kServerLock, kSqliteLock };
  struct Case {
    const char* name;
    std::string connect;
    Holder holder;
    std::string lock;    // the statement that locks the table
    std::string reason;  // the driver's words
  } cases[] = {
      {"PostgreSQL, silent", Direct(Kind::kPostgres, silentPort), Holder::kSilent, "",
       "the database connection did not open: " + bound + "08001: "},
      {"MariaDB, silent", Direct(Kind::kMariaDb, silentPort), Holder::kSilent, "",
       "the database connection did not open: " + bound + "08S01: "},
      {"PostgreSQL, locked", DataSource(Kind::kPostgres), Holder::kServerLock,
       "LOCK TABLE items IN ACCESS EXCLUSIVE MODE",
       "the table \"items\" cannot be read: " + bound +
           "57014: ERROR: canceling statement due to statement timeout"},
      {"MariaDB, locked", DataSource(Kind::kMariaDb), Holder::kServerLock, "LOCK TABLES items WRITE",
       "the table \"items\" cannot be read: " + bound + "08S01: "},
      {"SQLite, locked", "DRIVER=SQLite3;Database=" + sqlite, Holder::kSqliteLock, "",
       "the table \"items\" cannot be read: " + bound + "HY000: [SQLite]database is locked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ServerLock> serverLock;
    std::optional<SqliteLock> sqliteLock;
    if (c.holder == Holder::kServerLock) {
      serverLock.emplace(c.connect + ";UID=locker", c.lock);
      ASSERT_TRUE(serverLock->locked());
    } else if (c.holder == Holder::kSqliteLock) {
      sqliteLock.emplace(sqlite);
      ASSERT_TRUE(sqliteLock->locked());
    }
    const std::string path = WriteTemplate(m_dir, c.connect, "items", "Code");
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int handle = 0;
    ASSERT_EQ(KVZOpenDocumentW(platform::FromUtf8(path).c_str(), &handle), KVZ_OK);
    const Clock::time_point opened = Clock::now();
    const Printed printed = PrintToFile(handle);
    const Clock::time_point ended = Clock::now();
    const double openSeconds = std::chrono::duration<double>(opened - start).count();
    const double printSeconds = std::chrono::duration<double>(ended - opened).count();
    // The bound ended each wait, not an early refusal: libpq counts its
    // connection time-out in whole seconds of the clock, so it may end up
    // to a second before the bound.
    EXPECT_GE(openSeconds, 1.0);
    EXPECT_LT(openSeconds, 2 + kMargin);
    EXPECT_GE(printSeconds, 1.0);
    EXPECT_LT(printSeconds, 2 + kMargin);
    EXPECT_EQ(printed.result, KVZ_ERR_PRINT);
    EXPECT_NE(printed.printError.find(c.reason), std::string::npos) << printed.printError;
    if (c.holder != Holder::kSilent) {
      if (serverLock) serverLock->Release();
      if (sqliteLock) sqliteLock->Release();
      const Printed again = PrintToFile(handle);
      EXPECT_EQ(again.result, KVZ_OK) << again.printError;
      EXPECT_EQ(again.codes, (std::vector<std::string>{"L1-1", "L1-2"}));
    }
    EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  }
}
