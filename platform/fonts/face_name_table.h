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
// The reasoning holds only while every rule that tests the family asked
// for compares it whole with names the table holds. A test of the asked
// family that compares by part (contains, not_contains, ...) or with a
// value other than plain <string>s (an expression: <plus>, <name>, ...),
// a family used as a value anywhere, or a file that cannot be read, makes
// the table unusable and every name is asked.
//
// A test may compare by part where it reads the face matched rather than
// the name asked for: in a <match target="font">, unless the test itself
// says target="pattern", and in a <match target="scan">, which acts on
// each face as fontconfig scans it into its database. Every unknown name
// matches the same face, so such a test answers alike for all of them
// (fonts-arphic-uming's "AR PL UMing" rules are of this kind).
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "platform/fonts/config_reading.h"

namespace platform {

class FaceNameTable {
 public:
  // The texts of a configuration's files and whether its rules leave the
  // table usable, gathered while ConfigReading reads the files.
  class Names final : public ConfigReading::Visitor {
   public:
    void Start(const char* element, const char** attributes) override;
    void End(const char* element, const std::string& text) override;

   private:
    friend class FaceNameTable;
    struct Open {
      // Of a <match>: its target attribute ("pattern" when it has none).
      bool match = false;
      std::string target;
      // Of a <test> that reads the family asked for: whether a value came.
      bool queryFamilyTest = false;
      bool hasValue = false;
    };
    std::vector<Open> open_;
    // Every element's text, each ended by a NUL (XML text holds none).
    std::string texts_;
    bool readable_ = true;
  };

  // The table of a configuration: the names its files hold (`names`,
  // gathered from the very files it was loaded from), `moreNames` (names a
  // pattern adds to every face name) and the families of its faces.
  static FaceNameTable Make(const Names& names, FcConfig* config, const std::vector<std::string>& moreNames);

  // Whether every name outside the table matches alike.
  bool Usable() const { return usable_; }
  // Whether fontconfig may tell `name` (UTF-8, what a pattern holds) from an
  // unknown name. Text that is not UTF-8 is always known, and so is every
  // name to a table that is not usable (made empty, or by Make).
  bool Knows(const char* name) const;

 private:
  void Add(const std::string& text);
  // The name as fontconfig compares families: case folded by fontconfig
  // itself, spaces left out; empty for text that is not UTF-8.
  static std::string Key(const char* text);

  std::unordered_set<std::string> names_;
  bool usable_ = false;
};

}  // namespace platform
