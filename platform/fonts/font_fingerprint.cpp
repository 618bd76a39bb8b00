#include "platform/fonts/font_fingerprint.h"

#include <cstdlib>

namespace platform {

namespace {

// The environment fontconfig's answers depend on: where its configuration
// is, the home and XDG folders it reads user files from, and the locale
// that picks the languages it prefers.
constexpr const char* kEnvironment[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME",     "LANG",
    "LC_ALL",          "LC_CTYPE",        "LANGUAGE",
};

// Appends a stamp of every path of a fontconfig list and frees the list.
void AddStamps(FcStrList* list, std::vector<FileStamp>& files) {
  if (list == nullptr) return;
  while (FcChar8* path = FcStrListNext(list)) files.push_back(FileStamp::Of(reinterpret_cast<char*>(path)));
  FcStrListDone(list);
}

}  // namespace

FontFingerprint FontFingerprint::Process(const std::string& aliasFile, int freetypeVersion) {
  FontFingerprint print;
  print.fontconfigVersion = FcGetVersion();
  print.freetypeVersion = freetypeVersion;
  for (const char* name : kEnvironment) {
    const char* value = std::getenv(name);
    print.environment.push_back(value ? std::string(name) + "=" + value : std::string(name));
  }
  print.aliasFile = aliasFile;
  return print;
}

FontFingerprint FontFingerprint::Take(FcConfig* config, const std::string& aliasFile, int freetypeVersion) {
  FontFingerprint print = Process(aliasFile, freetypeVersion);
  if (!aliasFile.empty()) print.files.push_back(FileStamp::Of(aliasFile));
  if (config != nullptr) {
    AddStamps(FcConfigGetConfigFiles(config), print.files);
    AddStamps(FcConfigGetConfigDirs(config), print.files);
    AddStamps(FcConfigGetFontDirs(config), print.files);
    AddStamps(FcConfigGetCacheDirs(config), print.files);
  }
  return print;
}

bool FontFingerprint::Holds(const std::string& currentAliasFile, int currentFreetypeVersion) const {
  const FontFingerprint now = Process(currentAliasFile, currentFreetypeVersion);
  if (now.fontconfigVersion != fontconfigVersion || now.freetypeVersion != freetypeVersion ||
      now.environment != environment || now.aliasFile != aliasFile)
    return false;
  // Nothing recorded means nothing was checked: never valid.
  if (files.empty()) return false;
  for (const FileStamp& file : files)
    if (!(FileStamp::Of(file.path) == file)) return false;
  return true;
}

}  // namespace platform
