// The face names fontconfig can tell from a name it has never heard of:
// the families of the installed faces and every text of the configuration's
// files (the names its rules test, alias, prefer and accept).
//
// fontconfig compares a family name only as a whole, case folded and
// spaces ignored: a substitution rule tests it for equality with a name of
// its own, and matching looks it up among the faces' families. A name equal
// to none of them therefore changes no rule and matches no face, and every
// such name, put first in the same pattern, matches the same face. The font
// library asks fontconfig once for an unknown name and answers the others
// alike: a template naming 1,000 faces no one installed costs one match,
// not 1,000 (each is a substitution through every rule and a comparison
// with every face, about 0.7 ms).
//
// The reasoning holds only while no rule compares families by part or
// uses a family as a value; a configuration that does, or a file that
// cannot be read, makes the table unusable and every name is asked.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace platform {

class FaceNameTable {
 public:
  // The table of a configuration: the names in its files
  // (FcConfigGetConfigFiles), in `moreNames` (names a pattern adds to every
  // face name) and the families of its faces.
  static FaceNameTable Read(FcConfig* config, const std::vector<std::string>& moreNames);

  // Whether every name outside the table matches alike.
  bool Usable() const { return usable_; }
  // Whether fontconfig may tell `name` (UTF-8, what a pattern holds) from an
  // unknown name. Text that is not UTF-8 is always known, and so is every
  // name to a table that is not usable (made empty, or by Read).
  bool Knows(const char* name) const;

 private:
  // Reads one configuration file; false when it cannot be read or parsed.
  bool ReadFile(const std::string& path);
  void Add(const std::string& text);
  // The name as fontconfig compares families: case folded by fontconfig
  // itself, spaces left out; empty for text that is not UTF-8.
  static std::string Key(const char* text);

  std::unordered_set<std::string> names_;
  bool usable_ = false;
};

}  // namespace platform
