// fontconfig's own answers, for the tests of the font library: its
// configuration loaded as the library loads it, and the face it matches for
// the question the library asks for a face name; configurations of a test's
// own.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

namespace kvztest {

// fontconfig's configuration as the font library loads it: the one the
// environment names (FcInitLoadConfigAndFonts), then each of `moreFiles`
// (FcConfigParseAndLoad; the library's alias file first).
class LoadedFontconfig {
 public:
  explicit LoadedFontconfig(const std::vector<std::string>& moreFiles);
  ~LoadedFontconfig();
  LoadedFontconfig(const LoadedFontconfig&) = delete;
  LoadedFontconfig& operator=(const LoadedFontconfig&) = delete;

  FcConfig* get() const { return m_config; }
  // The files fontconfig lists as read (FcConfigGetConfigFiles).
  std::vector<std::string> Files() const;

 private:
  FcConfig* m_config = nullptr;
};

// The answer to the question the font library asks for a face name, as
// "file#index" ("none" when no face matched): the name (up to a NUL, as
// fontconfig reads it), then sans-serif, Chinese, the weight and slant,
// scalable faces.
std::string FontconfigAnswer(FcConfig* config, const std::string& name, bool bold, bool italic);
// fc-match's answer to that question on the configuration `mainFile` holds
// (as FONTCONFIG_FILE): fontconfig's own program, substitutions and match
// whole, the reference FontconfigAnswer's steps are held to.
std::string FcMatchAnswer(const std::string& mainFile, const std::string& name, bool bold, bool italic);

// A configuration file holding `body`.
std::string FontconfigFile(const std::string& body);
// The folder fontconfig searches last for a relative name (where the
// system's fonts.conf is when no variable says otherwise).
std::string FontconfigSystemFolder();

// An entry of a tree a test writes: a file with its text, a folder (a path
// ending in '/'), or a link (text "-> target").
struct TreeEntry {
  std::string path;
  std::string text;
};
// Writes the entries below `root`, making the folders they need.
void WriteTree(const std::string& root, const std::vector<TreeEntry>& entries);

}  // namespace kvztest
