#include "engine/data/odbc_snapshot.h"

#include <algorithm>

#include "engine/data/odbc_library.h"
#include "platform/base/module_loader.h"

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

// The first diagnostic record of a handle as text.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLCHAR message[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(Odbc().GetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length)))
    return "no diagnostic";
  return std::string(reinterpret_cast<char*>(state)) + ": " + reinterpret_cast<char*>(message);
}

// The whole text of one column of the current row, read in pieces; false
// when it cannot be read.
bool ReadColumn(SQLHSTMT stmt, SQLUSMALLINT column, UString& text) {
  text.clear();
  SQLWCHAR buffer[2048];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = Odbc().GetData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(rc)) return false;
    if (indicator == SQL_NULL_DATA) return true;
    // A piece fills the buffer but for its terminator when more follows
    // (or the length is not known); otherwise the indicator tells.
    size_t units = sizeof buffer / sizeof buffer[0] - 1;
    if (indicator != SQL_NO_TOTAL && static_cast<size_t>(indicator) / sizeof(SQLWCHAR) < units)
      units = static_cast<size_t>(indicator) / sizeof(SQLWCHAR);
    text.append(reinterpret_cast<const char16_t*>(buffer), units);
    if (rc == SQL_SUCCESS) return true;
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

int COdbcSnapshot::Read(UStringView connect, UStringView statement) {
  Clear();
  error_.clear();
  if (OdbcLibrary(&error_) == nullptr) return 1;
  Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  if (!env) {
    error_ = "no ODBC environment";
    return 1;
  }
  Odbc().SetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  Handle dbc(SQL_HANDLE_DBC, env.get());
  if (!dbc) {
    error_ = "no ODBC connection handle";
    return 1;
  }
  Odbc().SetConnectAttr(dbc.get(), SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  std::vector<SQLWCHAR> in = ToSql(connect);
  SQLWCHAR out[1024];
  SQLSMALLINT outLength = 0;
  Connection connection(dbc.get());
  const SQLRETURN connected =
      Odbc().DriverConnectW(dbc.get(), nullptr, in.data(), SQL_NTS, out, sizeof out / sizeof out[0],
                            &outLength, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(connected)) {
    error_ = Diagnostic(SQL_HANDLE_DBC, dbc.get());
    return 1;
  }
  connection.set_connected();
  Handle stmt(SQL_HANDLE_STMT, dbc.get());
  if (!stmt) {
    error_ = "no ODBC statement handle";
    return 2;
  }
  std::vector<SQLWCHAR> sql = ToSql(statement);
  if (!SQL_SUCCEEDED(Odbc().ExecDirectW(stmt.get(), sql.data(), SQL_NTS))) {
    error_ = Diagnostic(SQL_HANDLE_STMT, stmt.get());
    // A name that is not ASCII reaches a driver without wide functions
    // only as its UTF-8 bytes: the statement is tried once so. When that
    // fails too, the first reason stands.
    if (IsAscii(statement)) return 2;
    sql = ToSql(NarrowDriverText(statement));
    if (!SQL_SUCCEEDED(Odbc().ExecDirectW(stmt.get(), sql.data(), SQL_NTS))) return 2;
    error_.clear();
  }
  SQLSMALLINT columns = 0;
  if (!SQL_SUCCEEDED(Odbc().NumResultCols(stmt.get(), &columns)) || columns < 1) {
    error_ = "the statement gives no columns";
    return 2;
  }
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(Odbc().DescribeColW(stmt.get(), c, name, sizeof name / sizeof name[0], &nameLength,
                                           &type, &size, &scale, &nullable))) {
      error_ = Diagnostic(SQL_HANDLE_STMT, stmt.get());
      Clear();
      return 2;
    }
    const size_t length = std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(nameLength, 0)), 255);
    names_.push_back(DriverText(UStringView(reinterpret_cast<const char16_t*>(name), length)));
    types_.push_back(type);
  }
  for (;;) {
    const SQLRETURN rc = Odbc().Fetch(stmt.get());
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) {
      error_ = Diagnostic(SQL_HANDLE_STMT, stmt.get());
      Clear();
      return 2;
    }
    std::vector<UString> row(static_cast<size_t>(columns));
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
      if (!ReadColumn(stmt.get(), c, row[c - 1u])) {
        error_ = Diagnostic(SQL_HANDLE_STMT, stmt.get());
        Clear();
        return 2;
      }
    }
    rows_.push_back(std::move(row));
  }
  return 0;
}

int COdbcSnapshot::FindColumn(UStringView name) const {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<int>(i);
  }
  // SQL names are the same in any case of their letters: a field bound as
  // "qty" reads the column "Qty".
  const auto sameIgnoringCase = [](UStringView a, UStringView b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
             return AsciiLower(x) == AsciiLower(y);
           });
  };
  for (size_t i = 0; i < names_.size(); ++i) {
    if (sameIgnoringCase(names_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

bool COdbcSnapshot::GetText(int row, int column, UString& text) const {
  if (row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount()) return false;
  text = rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  return true;
}
