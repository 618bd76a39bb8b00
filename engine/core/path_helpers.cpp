/*
 * Handles paths as plain text, where "\", "/" and sometimes ":" all count as separators. Only
 * JoinPath and CreateDirectoryPath turn "\" into "/". The other functions leave the text
 * unconverted and split it at the separators.
 */
#include "engine/core/path_helpers.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace {

bool IsSlash(char16_t c) {
  return c == u'\\' || c == u'/';
}
bool IsPathSeparator(char16_t c) {
  return IsSlash(c) || c == u':';
}

platform::UString ForwardSlashes(platform::UStringView text) {
  platform::UString out(text);
  for (char16_t& c : out) {
    if (c == u'\\') c = u'/';
  }
  return out;
}

// True when the folder exists afterwards (made now or there already).
bool MakeFolder(const platform::UString& folder) {
  const std::string path = platform::ToUtf8(folder);
  if (mkdir(path.c_str(), 0755) == 0) return true;
  struct stat st {};
  // errno is read before stat runs, so it still holds mkdir's error. A plain file in the folder's
  // place gives false.
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

platform::UString JoinPath(platform::UStringView folder, platform::UStringView name) {
  platform::UString left = ForwardSlashes(folder);
  platform::UString right = ForwardSlashes(name);
  if (left.empty()) return right;
  if (right.empty()) return left;
  // Keep a folder of "/" itself, drop the other slashes at the seam.
  while (left.size() > 1 && left.back() == u'/') left.pop_back();
  const size_t start = right.find_first_not_of(u'/');
  // A name made only of slashes becomes empty here and joins as "/a/b/".
  right.erase(0, start == platform::UString::npos ? right.size() : start);
  return left.back() == u'/' ? left + right : left + u"/" + right;
}

bool CreateDirectoryPath(platform::UStringView path) {
  const platform::UString text = platform::Trim(path);
  if (!text.empty() && text[0] == u'\\') return false;  // nothing names the folder before it
  // "/a/b/c.txt" makes "/a" at the slash at index 2 and "/a/b" at index 4. The file "c.txt" itself
  // is never made.
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsSlash(text[i])) continue;
    if (i == 0) continue;                // the root of the file system
    if (IsSlash(text[i - 1])) continue;  // "a//b": the folder was made at the first slash
    if (!MakeFolder(ForwardSlashes(text.substr(0, i)))) return false;
  }
  return true;
}

platform::UString GetFileNamePart(platform::UStringView path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return platform::UString(path.substr(i));
  }
  return platform::UString(path);
}

platform::UString GetDirectoryPart(platform::UStringView path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return platform::UString(path.substr(0, i));
  }
  return {};
}

void GetPathRoot(platform::UStringView path, platform::UString& root) {
  // "//server/share" is not caught here, because its second character is a slash too.
  if (path.size() >= 1 && path[0] == u'/' && (path.size() == 1 || !IsSlash(path[1]))) {
    root = u"/";
    return;
  }
  size_t doubled = platform::UStringView::npos;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    if (IsSlash(path[i]) && IsSlash(path[i + 1])) {
      doubled = i;
      break;
    }
  }
  // Any doubled separator counts, not only a leading one. "a//b" has no slash after "b" and so
  // gives the whole path.
  if (doubled != platform::UStringView::npos) {
    // Past the server name, then the share name.
    size_t end = doubled + 2;
    for (int names = 0; names < 2; ++names) {
      while (end < path.size() && !IsSlash(path[end])) ++end;
      if (end >= path.size()) {
        root = platform::UString(path);
        return;
      }
      // Steps past the slash that ends the server name. "\\\\srv\\sh\\x" then gives
      // "\\\\srv\\sh\\".
      if (names == 0) ++end;
    }
    root = platform::UString(path.substr(0, end + 1));
    return;
  }
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsSlash(path[i])) {
      root = platform::UString(path.substr(0, i + 1));
      return;
    }
  }
  root = platform::UString(path);
}
