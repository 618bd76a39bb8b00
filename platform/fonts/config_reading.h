// fontconfig's configuration files read as fontconfig reads them when it
// loads its configuration, so that the font library knows what the
// configuration it loaded was made of:
//
// - the main file: FONTCONFIG_FILE (default "fonts.conf"), a relative name
//   searched in the folders of FONTCONFIG_PATH and then fontconfig's own;
// - every file or folder an <include> names, where it is read: the XDG
//   configuration folder for prefix="xdg", the home folder for "~", the
//   same search as the main file for a relative name; of a folder, the
//   files whose names start with a digit and end in ".conf", in byte
//   order; a file reached a second time (also through a link) is skipped;
// - then the files FcConfigParseAndLoad loads on top (our alias file).
//
// Every place looked at is stamped, found or not: a file appearing where
// fontconfig would read it (a user's first fonts.conf or conf.d file, a
// fonts.conf in a FONTCONFIG_PATH folder ahead of the system's) changes the
// stamps as surely as an edit does (FontFingerprint).
//
// The library reads the files just before fontconfig loads them and checks
// afterwards (ReadInto) that fontconfig read the same files and that none
// changed in between: what the reading found is then what the loaded
// configuration holds, however the files change later.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/fonts/font_fingerprint.h"

namespace platform {

class ConfigReading {
 public:
  // Told the elements of each file as it is read; the elements of an
  // included file come while the <include> that names it ends.
  class Visitor {
   public:
    virtual ~Visitor() = default;
    virtual void Start(const char* element, const char** attributes) = 0;
    // `text` is the element's own text, without its children's.
    virtual void End(const char* element, const std::string& text) = 0;
  };

  // Reads the configuration fontconfig loads (FcInitLoadConfigAndFonts),
  // then each of `moreFiles`; the visitor may be null.
  static ConfigReading Read(const std::vector<std::string>& moreFiles, Visitor* visitor);

  // Every file and folder looked at, in the order fontconfig looks, as it
  // was just before it was read (missing ones too).
  const std::vector<FileStamp>& Places() const { return places_; }
  // The files and folders read, named as FcConfigGetConfigFiles names them.
  const std::vector<std::string>& Files() const { return files_; }
  // Whether every file found was read whole and parsed.
  bool Complete() const { return complete_; }
  // Whether `config`, loaded after this reading, is made of what it read:
  // fontconfig lists the same files, and every place is as it was read.
  bool ReadInto(FcConfig* config) const;

 private:
  class FileParser;

  // Reads what fontconfig's _FcConfigParse would read for `name`.
  void ReadPlace(const std::string& name, int depth);
  void ReadFolder(const std::string& folder, int depth);
  void ReadFile(const std::string& path, int depth);
  // The paths `name` may stand for, in the order fontconfig tries them.
  std::vector<std::string> Candidates(const std::string& name) const;

  Visitor* visitor_ = nullptr;
  std::string sysroot_;
  std::vector<FileStamp> places_;
  std::vector<std::string> files_;
  // Read already, by the name its one link leads to (fontconfig's
  // availConfigFiles).
  std::unordered_set<std::string> realNames_;
  bool complete_ = true;
};

}  // namespace platform
