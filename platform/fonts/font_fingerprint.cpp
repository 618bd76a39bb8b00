#include "platform/fonts/font_fingerprint.h"

#include <cstdlib>
#include <unordered_set>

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

// Appends a stamp of every path of a fontconfig list not stamped yet, and
// frees the list.
void AddStamps(FcStrList* list, std::vector<FileStamp>& files, std::unordered_set<std::string>& stamped) {
  if (list == nullptr) return;
  while (FcChar8* path = FcStrListNext(list)) {
    std::string name = reinterpret_cast<char*>(path);
    if (stamped.insert(name).second) files.push_back(FileStamp::Of(name));
  }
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

FontFingerprint FontFingerprint::Take(FcConfig* config, const std::vector<FileStamp>& places,
                                      const std::string& aliasFile, int freetypeVersion) {
  FontFingerprint print = Process(aliasFile, freetypeVersion);
  // The places as they were read: a change while fontconfig read them
  // leaves a fingerprint that never holds, and the answers of that
  // configuration are not kept.
  std::unordered_set<std::string> stamped;
  for (const FileStamp& place : places)
    if (stamped.insert(place.path).second) print.files.push_back(place);
  if (!aliasFile.empty() && stamped.insert(aliasFile).second) print.files.push_back(FileStamp::Of(aliasFile));
  if (config != nullptr) {
    AddStamps(FcConfigGetConfigFiles(config), print.files, stamped);
    AddStamps(FcConfigGetConfigDirs(config), print.files, stamped);
    AddStamps(FcConfigGetFontDirs(config), print.files, stamped);
    AddStamps(FcConfigGetCacheDirs(config), print.files, stamped);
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
