#include "engine/data/odbc_snapshot.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/data/engine_helpers.h"
#include "engine/data/odbc_library.h"
#include "platform/base/module_loader.h"
#include "platform/text/codepage.h"

using platform::UString;
using platform::UStringView;

namespace {

// The ODBC calls once the module is loaded; a read loads it before it
// makes its first handle.
const OdbcCalls& Odbc() {
  return *OdbcLibrary();
}

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager speaks UTF-16");

// One ODBC handle, freed with its type when it goes.
class Handle {
 public:
  Handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    if (!SQL_SUCCEEDED(Odbc().AllocHandle(type, parent, &handle_))) handle_ = SQL_NULL_HANDLE;
  }
  ~Handle() {
    if (handle_ != SQL_NULL_HANDLE) Odbc().FreeHandle(type_, handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  SQLHANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }

 private:
  SQLSMALLINT type_;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// A connection that is disconnected when it goes.
class Connection {
 public:
  explicit Connection(SQLHDBC dbc) : dbc_(dbc) {}
  ~Connection() {
    if (connected_) Odbc().Disconnect(dbc_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  void set_connected() { connected_ = true; }

 private:
  SQLHDBC dbc_;
  bool connected_ = false;
};

std::vector<SQLWCHAR> ToSql(UStringView text) {
  std::vector<SQLWCHAR> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool IsAscii(UStringView text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// A driver without wide functions speaks UTF-8 through its narrow ones; the
// driver manager widens and narrows those texts one byte to one unit. A
// name so widened comes back as its UTF-8 bytes, one unit each: a name whose
// units are all bytes, some not ASCII, that read as UTF-8 is taken as the
// UTF-8 text. Any other name is the driver's UTF-16 as it is.
UString DriverText(UStringView units) {
  if (IsAscii(units) || !std::all_of(units.begin(), units.end(), [](char16_t c) { return c <= 0xFF; }))
    return UString(units);
  const std::string bytes(units.begin(), units.end());
  UString decoded = platform::FromUtf8(bytes);
  return platform::ToUtf8(decoded) == bytes ? decoded : UString(units);
}

// A text as a driver without wide functions gets it whole through the
// driver manager: its UTF-8 bytes, one unit each.
UString NarrowDriverText(UStringView text) {
  const std::string bytes = platform::ToUtf8(text);
  UString units;
  units.reserve(bytes.size());
  for (const char byte : bytes) units.push_back(static_cast<unsigned char>(byte));
  return units;
}

// The first diagnostic record of a handle as "STATE: message", without the
// line break some drivers end their message with.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLCHAR message[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(Odbc().GetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length)))
    return "no diagnostic";
  std::string text = std::string(reinterpret_cast<char*>(state)) + ": " + reinterpret_cast<char*>(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// The SQLSTATE a diagnostic begins with.
std::string_view StateOf(std::string_view diagnostic) {
  return diagnostic.substr(0, 5);
}

// Why a call to the driver failed, and whether it was the database's
// silence.
struct Failure {
  std::string reason;
  bool timedOut = false;
};

// The waits of one read against its time-out. Drivers tell a time-out each
// in their own words (HYT00, a cancelled statement, a lost connection,
// "database is locked"): a call that failed after it waited into the
// time-out is told as the database's silence, the driver's words after. A
// call counts from half the time-out on, since the SQLite driver waits
// twice, each with half of it (WithWaitBounds); the read from a second
// before it, since libpq counts its connection time-out in whole seconds
// of the clock and so gives up anywhere in the last second before it.
class WaitBound {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WaitBound(int seconds) : seconds_(seconds), start_(Clock::now()), call_(start_) {}

  // Marks the start of a call that may wait.
  void Begin() { call_ = Clock::now(); }
  // The failure of the call begun last, from the handle's diagnostic.
  Failure Failed(SQLSMALLINT type, SQLHANDLE handle) const {
    Failure failure{Diagnostic(type, handle)};
    const std::string_view state = StateOf(failure.reason);
    const Clock::time_point now = Clock::now();
    const std::chrono::duration<double> call = now - call_, read = now - start_;
    failure.timedOut = state == "HYT00" || state == "HYT01" ||
                       (2 * call.count() >= seconds_ && read.count() + 1 >= seconds_);
    if (failure.timedOut)
      failure.reason = platform::ToUtf8(DatabaseTimeoutReason(seconds_)) + ": " + failure.reason;
    return failure;
  }

 private:
  int seconds_;
  Clock::time_point start_;
  Clock::time_point call_;
};

// The connection text with the keys that bound the waits of drivers which
// take no time-out attribute, each driver ignoring the others' keys: the
// SQLite driver's "Timeout", its busy time-out in milliseconds (it waits
// for a locked database once to connect and once for the statement, so
// each wait gets half), and MariaDB Connector/ODBC's "CONN_TIMEOUT" (it
// ignores SQL_ATTR_LOGIN_TIMEOUT), "READ_TIMEOUT" and "WRITE_TIMEOUT" in
// seconds (it takes no query time-out). psqlODBC needs none: it gives the
// login time-out to libpq's connect_timeout and the query time-out to the
// server's statement_timeout, which a lock wait counts against. A key the
// connection text sets itself is its own.
UString WithWaitBounds(UStringView connect, int seconds) {
  const struct {
    const char16_t* key;
    long long value;
  } bounds[] = {
      {u"Timeout", seconds * 500LL},
      {u"CONN_TIMEOUT", seconds},
      {u"READ_TIMEOUT", seconds},
      {u"WRITE_TIMEOUT", seconds},
  };
  const std::vector<KeyValueEntry> entries = SplitKeyValues(connect);
  UString text(connect);
  for (const auto& bound : bounds) {
    if (std::any_of(entries.begin(), entries.end(),
                    [&](const KeyValueEntry& entry) { return platform::EqualsNoCase(entry.key, bound.key); }))
      continue;
    if (!text.empty() && text.back() != u';') text += u';';
    text += platform::Format(u"%s=%lld;", bound.key, bound.value);
  }
  return text;
}

// How the values of a column are read.
enum class ColumnRead {
  kWide,     // as UTF-16 text
  kNarrow,   // as the driver's narrow text (see NarrowEncoding)
  kBinary,   // as bytes, given as hexadecimal digits
  kSkipped,  // not at all (a binary column nobody reads, or one that fails)
};

// What the process's locale says of a driver's narrow text. psqlODBC's ANSI
// build, the one driver met that gives no wide text, sets the process's
// LC_CTYPE from the environment (LC_ALL, LC_CTYPE, LANG) when it connects
// and has the server send text in the codeset the locale's name names
// ("de_DE.ISO-8859-1": LATIN1, "C.UTF-8": UTF-8). A name that names none
// ("C", "de_DE") leaves the text as the database holds it, in an encoding
// nobody tells.
struct NarrowEncoding {
  std::string locale;   // the LC_CTYPE locale's name
  std::string codeset;  // its codeset as iconv knows it ("ISO-8859-1")
  bool named = false;   // whether the name names a codeset
};

// The codeset glibc gives the C and POSIX locales.
constexpr std::string_view kAsciiCodeset = "ANSI_X3.4-1968";

// The encoding of narrow text as the process's locale, which the driver has
// just set, says it; read from a copy of that locale, which the C library
// takes under its lock, since a driver in another thread may set it at the
// same time (and not from this thread's own locale, which the driver does
// not go by).
NarrowEncoding ProcessNarrowEncoding() {
  NarrowEncoding encoding;
  const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> global(
      duplocale(LC_GLOBAL_LOCALE), &freelocale);
  if (!global) return encoding;
  encoding.locale = nl_langinfo_l(_NL_LOCALE_NAME(LC_CTYPE), global.get());
  encoding.codeset = nl_langinfo_l(CODESET, global.get());
  // "language_TERRITORY.codeset@modifier"
  const size_t dot = encoding.locale.find('.');
  encoding.named =
      dot != std::string::npos && dot + 1 < encoding.locale.size() && encoding.locale[dot + 1] != '@';
  return encoding;
}

// A driver's narrow text as wide text; false with the reason. Text in a
// codeset the locale names is converted from it. Where the locale names
// none, or only ASCII, the bytes may be anything the database holds: they
// are taken when they are UTF-8 (as all ASCII is, and the text of a UTF-8
// database), else refused, as are bytes that are not valid in the named
// codeset, rather than printed garbled.
bool DecodeNarrowText(const std::string& bytes, const NarrowEncoding& encoding, UString& text,
                      std::string& reason) {
  const bool ascii = encoding.codeset.empty() || encoding.codeset == kAsciiCodeset;
  if (encoding.named && !ascii && encoding.codeset != "UTF-8") {
    if (platform::CodePageToWideExact(bytes, encoding.codeset, text)) return true;
    reason = "the driver's text is not valid " + encoding.codeset + ", the codeset of the locale \"" +
             encoding.locale + "\"";
    return false;
  }
  text = platform::FromUtf8(bytes);
  if (platform::ToUtf8(text) == bytes) return true;
  reason = "the driver's text is not UTF-8";
  if (ascii) {
    reason += ", and the codeset of the locale \"" + encoding.locale +
              "\" is ASCII: run the program in a UTF-8 locale or read through the driver's Unicode build";
  } else if (!encoding.named) {
    reason += ", and the locale \"" + encoding.locale + "\" does not name its codeset (" + encoding.codeset +
              "), so the driver gives the database's text unconverted: run the program in a locale whose "
              "name names its codeset or read through the driver's Unicode build";
  }
  return false;
}

bool IsBinaryType(SQLSMALLINT type) {
  return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// The whole value of one column of the current row in the C type, read in
// pieces that go to append(bytes, size) without a text's terminator; a null
// value gives none. The driver's answer to the call that failed, else
// SQL_SUCCESS.
template <typename Append>
SQLRETURN ReadPieces(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, Append append) {
  const std::size_t terminator = cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : cType == SQL_C_CHAR ? 1 : 0;
  char buffer[4096];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = Odbc().GetData(stmt, column, cType, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) return SQL_SUCCESS;
    if (!SQL_SUCCEEDED(rc)) return rc;
    if (indicator == SQL_NULL_DATA) return SQL_SUCCESS;
    // A piece fills the buffer but for its terminator when more follows
    // (or the length is not known); otherwise the indicator tells.
    std::size_t size = sizeof buffer - terminator;
    if (indicator != SQL_NO_TOTAL && indicator >= 0 && static_cast<std::size_t>(indicator) < size)
      size = static_cast<std::size_t>(indicator);
    append(buffer, size);
    if (rc == SQL_SUCCESS) return SQL_SUCCESS;
  }
}

// ReadPieces into bytes.
SQLRETURN ReadBytes(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, std::string& bytes) {
  bytes.clear();
  return ReadPieces(stmt, column, cType,
                    [&bytes](const char* piece, std::size_t size) { bytes.append(piece, size); });
}

// Bytes as upper-case hexadecimal digits, two a byte, as ODBC converts
// binary data to characters.
UString HexDigits(std::string_view bytes) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  UString text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    text += kDigits[value >> 4];
    text += kDigits[value & 0x0F];
  }
  return text;
}

// The value of one column of the current row as text; false with the
// reason when it cannot be read.
bool ReadValue(SQLHSTMT stmt, SQLUSMALLINT column, const NarrowEncoding& narrow, ColumnRead& how,
               UString& text, std::string& reason) {
  if (how == ColumnRead::kWide) {
    text.clear();
    const auto append = [&text](const char* piece, std::size_t size) {
      const std::size_t at = text.size();
      text.resize(at + size / sizeof(char16_t));
      std::memcpy(text.data() + at, piece, (text.size() - at) * sizeof(char16_t));
    };
    if (SQL_SUCCEEDED(ReadPieces(stmt, column, SQL_C_WCHAR, append))) return true;
    reason = Diagnostic(SQL_HANDLE_STMT, stmt);
    // A driver without wide text (psqlODBC's ANSI build) refuses the C
    // type before it reads anything: the column is read as its narrow
    // text from here on.
    if (StateOf(reason) != "07006") return false;
    how = ColumnRead::kNarrow;
  }
  std::string bytes;
  if (how == ColumnRead::kNarrow) {
    if (!SQL_SUCCEEDED(ReadBytes(stmt, column, SQL_C_CHAR, bytes))) {
      reason = Diagnostic(SQL_HANDLE_STMT, stmt);
      return false;
    }
    return DecodeNarrowText(bytes, narrow, text, reason);
  }
  if (!SQL_SUCCEEDED(ReadBytes(stmt, column, SQL_C_BINARY, bytes))) {
    reason = Diagnostic(SQL_HANDLE_STMT, stmt);
    return false;
  }
  text = HexDigits(bytes);
  return true;
}

// The column of `names` whose name equals `name` exactly, else the first
// that equals it but for the case of ASCII letters; -1 when none.
int FindName(const std::vector<UString>& names, UStringView name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  // SQL names are the same in any case of their letters: a field bound as
  // "qty" reads the column "Qty".
  const auto sameIgnoringCase = [](UStringView a, UStringView b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
             return AsciiLower(x) == AsciiLower(y);
           });
  };
  for (size_t i = 0; i < names.size(); ++i) {
    if (sameIgnoringCase(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// What an executed statement gives: its columns' names and types and every
// row's texts.
struct Table {
  std::vector<UString> names;
  std::vector<int> types;
  std::vector<std::vector<UString>> rows;
};

// Reads the columns and rows of an executed statement into `table`; false
// with the reason.
bool ReadTable(SQLHSTMT stmt, const COdbcSnapshot::Request& request, WaitBound& waits, Table& table,
               std::string& failure) {
  SQLSMALLINT columns = 0;
  if (!SQL_SUCCEEDED(Odbc().NumResultCols(stmt, &columns)) || columns < 1) {
    failure = "the statement gives no columns";
    return false;
  }
  std::vector<ColumnRead> how;
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(Odbc().DescribeColW(stmt, c, name, sizeof name / sizeof name[0], &nameLength, &type,
                                           &size, &scale, &nullable))) {
      failure = Diagnostic(SQL_HANDLE_STMT, stmt);
      return false;
    }
    // The driver manager widens a narrow driver's name but may give its
    // length in bytes: the name ends at its terminator all the same.
    const size_t length = std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(nameLength, 0)), 255);
    const UStringView units(reinterpret_cast<const char16_t*>(name), length);
    table.names.push_back(DriverText(units.substr(0, units.find(u'\0'))));
    table.types.push_back(type);
    how.push_back(IsBinaryType(type) ? ColumnRead::kSkipped : ColumnRead::kWide);
  }
  const NarrowEncoding narrow = ProcessNarrowEncoding();
  std::vector<bool> wanted(how.size(), false);
  for (const UString& name : request.columns) {
    const int at = FindName(table.names, name);
    if (at < 0) continue;
    wanted[static_cast<size_t>(at)] = true;
    if (IsBinaryType(static_cast<SQLSMALLINT>(table.types[static_cast<size_t>(at)])))
      how[static_cast<size_t>(at)] = ColumnRead::kBinary;
  }
  for (;;) {
    waits.Begin();
    const SQLRETURN rc = Odbc().Fetch(stmt);
    if (rc == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(rc)) {
      failure = waits.Failed(SQL_HANDLE_STMT, stmt).reason;
      return false;
    }
    std::vector<UString> row(how.size());
    for (size_t c = 0; c < how.size(); ++c) {
      if (how[c] == ColumnRead::kSkipped) continue;
      std::string reason;
      if (ReadValue(stmt, static_cast<SQLUSMALLINT>(c + 1), narrow, how[c], row[c], reason)) continue;
      if (wanted[c]) {
        failure = "the column \"" + platform::ToUtf8(table.names[c]) + "\" cannot be read as text: " + reason;
        return false;
      }
      // Nobody reads the column: it stays empty in every row.
      how[c] = ColumnRead::kSkipped;
      row[c].clear();
      for (std::vector<UString>& earlier : table.rows) earlier[c].clear();
    }
    table.rows.push_back(std::move(row));
  }
}

}  // namespace

const OdbcCalls* OdbcLibrary(std::string* error) {
  static platform::ModuleCalls<OdbcCalls> module(kOdbcModule, kOdbcCallsEntry);
  return module.Get(error);
}

void COdbcSnapshot::Clear() {
  names_.clear();
  types_.clear();
  std::vector<std::vector<UString>>().swap(rows_);
}

OdbcRead COdbcSnapshot::Read(UStringView connect, const Request& request) {
  Clear();
  error_.clear();
  if (OdbcLibrary(&error_) == nullptr) return OdbcRead::kNotConnected;
  Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  if (!env) {
    error_ = "no ODBC environment";
    return OdbcRead::kNotConnected;
  }
  Odbc().SetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  Handle dbc(SQL_HANDLE_DBC, env.get());
  if (!dbc) {
    error_ = "no ODBC connection handle";
    return OdbcRead::kNotConnected;
  }
  // The time-out for every driver that takes it as an attribute; those
  // that do not get it in the connection text. A driver that knows
  // neither answers "option value changed", which changes nothing here.
  const int seconds = std::max(1, request.timeoutSeconds);
  const auto timeout = reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds));
  Odbc().SetConnectAttr(dbc.get(), SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  Odbc().SetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, timeout, 0);
  Odbc().SetConnectAttr(dbc.get(), SQL_ATTR_CONNECTION_TIMEOUT, timeout, 0);
  std::vector<SQLWCHAR> in = ToSql(WithWaitBounds(connect, seconds));
  SQLWCHAR out[1024];
  SQLSMALLINT outLength = 0;
  Connection connection(dbc.get());
  WaitBound waits(seconds);
  const SQLRETURN connected =
      Odbc().DriverConnectW(dbc.get(), nullptr, in.data(), SQL_NTS, out, sizeof out / sizeof out[0],
                            &outLength, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(connected)) {
    error_ = waits.Failed(SQL_HANDLE_DBC, dbc.get()).reason;
    return OdbcRead::kNotConnected;
  }
  connection.set_connected();
  // The table's name is quoted as the driver quotes names.
  SQLWCHAR quote[8] = {};
  SQLSMALLINT quoteBytes = 0;
  if (!SQL_SUCCEEDED(Odbc().GetInfoW(dbc.get(), SQL_IDENTIFIER_QUOTE_CHAR, quote,
                                     sizeof quote - sizeof quote[0], &quoteBytes)))
    quoteBytes = 0;
  const size_t quoteUnits = std::min<size_t>(
      static_cast<size_t>(std::max<SQLSMALLINT>(quoteBytes, 0)) / sizeof(SQLWCHAR), std::size(quote) - 1);
  const UString statement =
      request.statement ? request.statement(UStringView(reinterpret_cast<const char16_t*>(quote), quoteUnits))
                        : UString();
  if (statement.empty()) return OdbcRead::kNoStatement;
  Handle stmt(SQL_HANDLE_STMT, dbc.get());
  if (!stmt) {
    error_ = "no ODBC statement handle";
    return OdbcRead::kNotRead;
  }
  Odbc().SetStmtAttr(stmt.get(), SQL_ATTR_QUERY_TIMEOUT, timeout, 0);
  std::vector<SQLWCHAR> sql = ToSql(statement);
  waits.Begin();
  if (!SQL_SUCCEEDED(Odbc().ExecDirectW(stmt.get(), sql.data(), SQL_NTS))) {
    const Failure failure = waits.Failed(SQL_HANDLE_STMT, stmt.get());
    error_ = failure.reason;
    // A name that is not ASCII reaches a driver without wide functions
    // only as its UTF-8 bytes: the statement is tried once so. When that
    // fails too, the first reason stands. A database that did not answer
    // is not asked again.
    if (IsAscii(statement) || failure.timedOut) return OdbcRead::kNotRead;
    sql = ToSql(NarrowDriverText(statement));
    waits.Begin();
    if (!SQL_SUCCEEDED(Odbc().ExecDirectW(stmt.get(), sql.data(), SQL_NTS))) {
      const Failure again = waits.Failed(SQL_HANDLE_STMT, stmt.get());
      if (again.timedOut) error_ = again.reason;
      return OdbcRead::kNotRead;
    }
    error_.clear();
  }
  Table table;
  if (!ReadTable(stmt.get(), request, waits, table, error_)) return OdbcRead::kNotRead;
  names_ = std::move(table.names);
  types_ = std::move(table.types);
  rows_ = std::move(table.rows);
  return OdbcRead::kRead;
}

int COdbcSnapshot::FindColumn(UStringView name) const {
  return FindName(names_, name);
}

bool COdbcSnapshot::GetText(int row, int column, UString& text) const {
  if (row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount()) return false;
  text = rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  return true;
}
