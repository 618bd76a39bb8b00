// The folders the system keeps its files in. They follow the XDG base
// directories; the environment variable MIROVAD_HOME, when set, relocates
// every one of them below that folder (tests always set it).
#pragma once

#include <string>

namespace platform {

enum class SpecialFolder {
  kConfig,         // per-user settings ($XDG_CONFIG_HOME)
  kAppData,        // per-user application data ($XDG_DATA_HOME)
  kCommonAppData,  // data shared by the users of the machine
  kDocuments,      // the user's documents folder
  kDesktop,        // the user's desktop
  kCache,          // per-user cache ($XDG_CACHE_HOME)
  kTemp,           // per-user temporary files, mode 0700
};

// The folder's path without a trailing slash. The folder is not created.
std::string GetSpecialFolder(SpecialFolder which);

// The folder's path, created (with its parents) when missing; an empty
// string when it cannot be created. kTemp is created with mode 0700.
std::string EnsureSpecialFolder(SpecialFolder which);

// Creates a folder and its missing parents; true when it exists afterwards,
// else false with errno saying why.
bool CreateFolders(const std::string& path, unsigned mode = 0755);

}  // namespace platform
