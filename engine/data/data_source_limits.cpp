#include "engine/data/data_source_limits.h"

#include <cstdlib>
#include <iterator>
#include <memory>

#include "engine/data/engine_helpers.h"
#include "platform/folders/folders.h"

using platform::UString;
using platform::UStringView;

namespace {

// The engine's data folders below the XDG data folders: company, then
// program, the layout the settings object gives its data folders.
constexpr char kEngineDataSubfolder[] = "/Mirovad/Mirovad";

// Keys of an ODBC connection text a downloaded template may use. The file
// keys name a database file (Access and SQLite drivers) or a folder of
// table files (text drivers).
constexpr const char16_t* kPlainOdbcKeys[] = {u"DSN", u"UID", u"PWD", u"DriverId", u"FIL"};
constexpr const char16_t* kFileOdbcKeys[] = {u"DBQ", u"Database", u"DefaultDir"};
constexpr char16_t kDriverKey[] = u"DRIVER";

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// True when `path` is `folder` or lies below it (both resolved).
bool IsInFolder(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

bool IsOneOf(UStringView key, const char16_t* const* keys, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (platform::EqualsNoCase(key, keys[i])) return true;
  }
  return false;
}

// The value of one connection entry without its enclosing braces; false
// when a brace stands anywhere but around the whole value, or braces hide a
// ";".
bool UnbracedValue(UStringView value, UString& out) {
  if (!value.empty() && value.front() == u'{' && value.back() == u'}' && value.size() >= 2) {
    value = value.substr(1, value.size() - 2);
    if (value.find(u';') != UStringView::npos) return false;
  }
  if (value.find_first_of(u"{}") != UStringView::npos) return false;
  out = UString(value);
  return true;
}

// Checks one "key=value" entry of a connection text. A reason names the key
// alone: the value may be a password.
bool CheckOdbcEntry(const KeyValueEntry& entry, UString& reason) {
  const UString key(entry.key);
  if (!entry.assigned) {
    reason = u"the ODBC connection entry \"" + key + u"\" has no value";
    return false;
  }
  UString value;
  if (!UnbracedValue(platform::Trim(entry.value), value)) {
    reason = u"the ODBC connection entry \"" + key + u"\" has braces inside its value";
    return false;
  }
  if (platform::EqualsNoCase(key, kDriverKey)) {
    // A driver given by path would be loaded whatever library it is.
    if (value.find_first_of(u"/\\") == UString::npos) return true;
    reason = u"the ODBC driver \"" + value + u"\" is a library path, not a registered driver";
    return false;
  }
  if (IsOneOf(key, kPlainOdbcKeys, std::size(kPlainOdbcKeys))) return true;
  if (IsOneOf(key, kFileOdbcKeys, std::size(kFileOdbcKeys))) {
    std::string resolved;
    return value.empty() || ResolveUserDataPath(platform::ToUtf8(value), resolved, reason);
  }
  reason = u"the ODBC connection entry \"" + key + u"\" is not allowed in a downloaded template";
  return false;
}

}  // namespace

std::string ResolveRealPath(const std::string& path) {
  if (path.empty()) return {};
  const std::unique_ptr<char, FreeDeleter> real(realpath(path.c_str(), nullptr));
  return real ? std::string(real.get()) : std::string();
}

std::vector<std::string> UserDataFolders() {
  using platform::SpecialFolder;
  const std::string candidates[] = {
      platform::GetSpecialFolder(SpecialFolder::kDocuments),
      platform::GetSpecialFolder(SpecialFolder::kDesktop),
      platform::GetSpecialFolder(SpecialFolder::kAppData) + kEngineDataSubfolder,
      platform::GetSpecialFolder(SpecialFolder::kCommonAppData) + kEngineDataSubfolder,
  };
  std::vector<std::string> folders;
  for (const std::string& folder : candidates) {
    std::string real = ResolveRealPath(folder);
    if (!real.empty()) folders.push_back(std::move(real));
  }
  return folders;
}

bool ResolveUserDataPath(const std::string& path, std::string& resolved, UString& reason) {
  const std::string real = ResolveRealPath(path);
  if (real.empty()) {
    reason = u"the data file \"" + platform::FromUtf8(path) + u"\" does not exist";
    return false;
  }
  for (const std::string& folder : UserDataFolders()) {
    if (IsInFolder(real, folder)) {
      resolved = real;
      return true;
    }
  }
  reason = u"the data file \"" + platform::FromUtf8(path) + u"\" (" + platform::FromUtf8(real) +
           u") lies outside the user's folders";
  return false;
}

bool CheckUserOdbcConnect(UStringView connect, UString& reason) {
  // Entries are read as the driver manager reads them: a braced value
  // whole, so that no piece of one is taken for an entry.
  for (const KeyValueEntry& entry : SplitKeyValues(connect)) {
    if (!CheckOdbcEntry(entry, reason)) return false;
  }
  return true;
}
