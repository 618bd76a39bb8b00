// What fontconfig's answers depend on, in a form that is checked with a
// round of stat calls: the library versions, the environment that changes
// its answers, our alias file, and every configuration file and folder,
// font folder and cache folder it read, each with its stamp, and every
// place it looked for a configuration file that was not there.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

#include "platform/base/file_stamp.h"

namespace platform {

struct FontFingerprint {
  int fontconfigVersion = 0;
  int freetypeVersion = 0;
  // The variables that change fontconfig's answers, in a fixed order:
  // "NAME=value", or "NAME" alone when the variable is not set.
  std::vector<std::string> environment;
  std::string aliasFile;
  std::vector<FileStamp> files;

  // The fingerprint of a loaded configuration: the places the reading of
  // its files looked at (ConfigReading::Places), as they were when read,
  // then the alias file and every file and folder fontconfig lists (its
  // configuration files, font and cache folders) as they are now.
  static FontFingerprint Take(FcConfig* config, const std::vector<FileStamp>& places,
                              const std::string& aliasFile, int freetypeVersion);
  // The versions and environment of this process with that alias file;
  // without files.
  static FontFingerprint Process(const std::string& aliasFile, int freetypeVersion);
  // True while fontconfig would answer as it did when this was taken: the
  // same versions, environment and alias file, and every recorded file
  // stamped as it was.
  bool Holds(const std::string& currentAliasFile, int currentFreetypeVersion) const;

  bool operator==(const FontFingerprint&) const = default;
};

}  // namespace platform
