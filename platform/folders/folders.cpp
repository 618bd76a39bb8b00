#include "platform/folders/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string StripSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The folder below the relocated home, when MIROVAD_HOME is set.
std::string Relocated(SpecialFolder which, const std::string& root) {
  switch (which) {
    case SpecialFolder::kConfig: return root + "/config";
    case SpecialFolder::kAppData: return root + "/data";
    case SpecialFolder::kCommonAppData: return root + "/common";
    case SpecialFolder::kDocuments: return root + "/documents";
    case SpecialFolder::kDesktop: return root + "/desktop";
    case SpecialFolder::kCache: return root + "/cache";
    case SpecialFolder::kTemp: return root + "/tmp";
  }
  return root;
}

}  // namespace

std::string GetSpecialFolder(SpecialFolder which) {
  std::string root = Env("MIROVAD_HOME");
  if (!root.empty()) return StripSlash(Relocated(which, StripSlash(root)));
  std::string home = HomeFolder();
  auto xdg = [&](const char* var, const char* fallback) {
    std::string v = Env(var);
    return StripSlash(v.empty() || v[0] != '/' ? home + fallback : v);
  };
  switch (which) {
    case SpecialFolder::kConfig: return xdg("XDG_CONFIG_HOME", "/.config");
    case SpecialFolder::kAppData: return xdg("XDG_DATA_HOME", "/.local/share");
    case SpecialFolder::kCommonAppData: {
      // Machine-wide data lives in the first XDG data folder we may write.
      std::string dirs = Env("XDG_DATA_DIRS");
      if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
      std::string first = dirs.substr(0, dirs.find(':'));
      return StripSlash(access(first.c_str(), W_OK) == 0 ? first : xdg("XDG_DATA_HOME", "/.local/share"));
    }
    case SpecialFolder::kDocuments: return xdg("XDG_DOCUMENTS_DIR", "/Documents");
    case SpecialFolder::kDesktop: return xdg("XDG_DESKTOP_DIR", "/Desktop");
    case SpecialFolder::kCache: return xdg("XDG_CACHE_HOME", "/.cache");
    case SpecialFolder::kTemp: {
      std::string run = Env("XDG_RUNTIME_DIR");
      if (!run.empty()) return StripSlash(run) + "/mirovad";
      return xdg("XDG_CACHE_HOME", "/.cache") + "/mirovad-tmp";
    }
  }
  return home;
}

bool CreateFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

std::string EnsureSpecialFolder(SpecialFolder which) {
  std::string path = GetSpecialFolder(which);
  unsigned mode = which == SpecialFolder::kTemp ? 0700 : 0755;
  if (!CreateFolders(path, mode)) return {};
  if (which == SpecialFolder::kTemp) {
    // Our temporary folder must be ours alone, whoever created it.
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return {};
  }
  return path;
}

}  // namespace platform
