// Face names fontconfig has never heard of: the table of the names it
// knows, and the font library answering every other name with the face an
// unknown name matches, asked of fontconfig once. Every answer is checked
// against fontconfig's own for the same question.
#include "platform/fonts/face_name_table.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fonts/font_library.h"
#include "platform/text/ustring.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

using kvztest::MakeTempDir;
using kvztest::WriteFileBytes;

// The question the font library asks for a face name, and fontconfig's
// answer to it as "file#index": the name (up to a NUL, as fontconfig reads
// it), then sans-serif, Chinese, the weight and slant, scalable faces.
std::string FontconfigAnswer(FcConfig* config, const std::string& name, bool bold, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  std::string answer = "none";
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      answer = reinterpret_cast<const char*>(file) + ("#" + std::to_string(index));
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return answer;
}

// A configuration of fontconfig: the system's, our alias file, and rules of
// a test's own (none when empty), loaded from files as the library loads
// its configuration.
struct Configuration {
  FcConfig* config = nullptr;
  explicit Configuration(const std::string& rules) {
    config = FcConfigCreate();
    FcChar8* system = FcConfigFilename(nullptr);
    EXPECT_TRUE(system != nullptr && FcConfigParseAndLoad(config, system, FcTrue));
    FcStrFree(system);
    const std::string alias = FontLibrary::Instance().AliasFile();
    EXPECT_TRUE(FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(alias.c_str()), FcTrue));
    if (!rules.empty()) {
      const std::string file = MakeTempDir("fcrules") + "/rules.conf";
      EXPECT_TRUE(WriteFileBytes(file,
                                 "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                 "<fontconfig>" +
                                     rules + "</fontconfig>\n"));
      EXPECT_TRUE(FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue));
    }
    EXPECT_TRUE(FcConfigBuildFonts(config));
  }
  ~Configuration() { FcConfigDestroy(config); }
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;
};

enum class Known { kYes, kNo, kEither };

struct NameCase {
  std::string name;
  Known known;  // in a usable table
};

// Names installed, aliased by our file or the system's, generic, and names
// no one uses; spelt with other case and spaces, folded by fontconfig (the
// long s is an s to it), cut by a NUL.
std::vector<NameCase> Names() {
  return {
      {"Arial", Known::kYes},
      {"aRIAL", Known::kYes},
      {" A r i a l ", Known::kYes},
      {"Times New Roman", Known::kYes},
      {"\xe5\xae\x8b\xe4\xbd\x93", Known::kYes},  // 宋体, aliased by our file
      {"DejaVu Sans", Known::kYes},
      {"DEJAVU  SANS", Known::kYes},
      {"dejavu \xc5\xbf"
       "ans",
       Known::kYes},  // ſ
      {"\xe6\x96\x87\xe6\xb3\x89\xe9\xa9\xbf\xe5\xbe\xae\xe7\xb1\xb3\xe9\xbb\x91",
       Known::kYes},  // 文泉驿微米黑
      {"Liberation Serif", Known::kYes},
      {"sans-serif", Known::kYes},
      {"Sans Serif", Known::kYes},
      {"monospace", Known::kYes},
      {std::string("Arial\0Foo", 9), Known::kYes},
      {"No Such Face", Known::kNo},
      {"\xe6\x96\xb9\xe6\xad\xa3\xe5\x85\xb0\xe4\xba\xad\xe9\xbb\x91", Known::kNo},  // 方正兰亭黑
      {"Arial Narrow Foo", Known::kNo},
      {"\xef\xbc\xa1\xef\xbd\x92\xef\xbd\x89\xef\xbd\x81\xef\xbd\x8c", Known::kNo},  // fullwidth Arial
      {"DejaVu", Known::kNo},
      {std::string(10000, 'x'), Known::kNo},
      {"AZqB Face", Known::kEither},
      {"Kvz Rule Face", Known::kEither},
      {"kvzrule FACE", Known::kEither},
  };
}

// fontconfig answers every name the table does not know as it answers a
// name no one uses: what lets the library ask once for all of them. Rules
// of the user's own are read; a rule comparing names by part, or using the
// family as a value, makes the table unusable, as such rules can tell
// unknown names apart.
TEST(FaceNameTable, NamesItDoesNotKnowMatchAsAnUnknownNameDoes) {
  struct Setup {
    const char* what;
    std::string rules;
    bool usable;
  };
  const Setup setups[] = {
      {"system and alias file", "", true},
      {"a rule naming a face of its own",
       "<alias binding=\"strong\"><family>Kvz Rule Face</family>"
       "<prefer><family>DejaVu Serif</family></prefer></alias>",
       true},
      {"a rule comparing by part",
       "<match target=\"pattern\"><test name=\"family\" compare=\"contains\"><string>Zq</string></test>"
       "<edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>DejaVu "
       "Serif</string></edit></match>",
       false},
      {"a rule using the family as a value",
       "<match target=\"pattern\"><test name=\"family\" qual=\"first\" "
       "compare=\"not_eq\"><string>x</string></test>"
       "<edit name=\"family\" mode=\"append\"><plus><name>family</name><string> "
       "Bold</string></plus></edit></match>",
       false},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.what);
    Configuration c(setup.rules);
    const FaceNameTable table = FaceNameTable::Read(c.config, {"sans-serif"});
    EXPECT_EQ(table.Usable(), setup.usable);
    for (bool bold : {false, true}) {
      const std::string unknown = FontconfigAnswer(c.config, "Kvz Unused Face 41", bold, bold);
      for (const NameCase& n : Names()) {
        SCOPED_TRACE(n.name.substr(0, 40));
        const bool knows = table.Knows(n.name.c_str());
        if (!setup.usable) {
          EXPECT_TRUE(knows);
        } else if (n.known != Known::kEither) {
          EXPECT_EQ(knows, n.known == Known::kYes);
        }
        if (!knows) {
          EXPECT_EQ(FontconfigAnswer(c.config, n.name, bold, bold), unknown);
        }
      }
      if (setup.usable && !setup.rules.empty()) {
        EXPECT_TRUE(table.Knows("kvzrule FACE"));
        EXPECT_NE(FontconfigAnswer(c.config, "Kvz Rule Face", bold, bold), unknown);
      }
    }
  }
  // Text that is not UTF-8 is left to fontconfig.
  Configuration c("");
  const FaceNameTable table = FaceNameTable::Read(c.config, {});
  EXPECT_TRUE(table.Knows("Bad \xff name"));
  EXPECT_TRUE(FaceNameTable().Knows("No Such Face"));
}

// The library's answers are fontconfig's, and a template naming 1,000
// faces no one knows costs it one question of fontconfig per weight and
// slant, not one per name.
TEST(FaceNameTable, TheLibraryAsksFontconfigOnceForNamesNoOneKnows) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  ASSERT_NE(config, nullptr);
  const std::string alias = FontLibrary::Instance().AliasFile();
  ASSERT_TRUE(FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(alias.c_str()), FcTrue));
  FontLibrary& library = FontLibrary::Instance();
  // As an open or a print does: the snapshot is written once, at the end.
  const FontLibrary::SnapshotBatch batch;
  auto answer = [&library](const std::string& name, bool bold) {
    const FaceInfo* face = library.Match(FromUtf8(name), bold ? 700 : 400, bold);
    return face ? face->file + "#" + std::to_string(face->index) : std::string("none");
  };
  for (bool bold : {false, true}) {
    for (const NameCase& n : Names()) {
      SCOPED_TRACE(n.name.substr(0, 40));
      EXPECT_EQ(answer(n.name, bold), FontconfigAnswer(config, n.name, bold, bold));
    }
    // Names new to this process, and to the snapshot it may have read.
    const std::string tag = "Kvz Fresh " + std::to_string(::getpid()) + (bold ? " b " : " r ");
    const std::string expected = FontconfigAnswer(config, tag + "0", bold, bold);
    EXPECT_EQ(answer(tag + "0", bold), expected);
    const std::uint64_t asked = library.ConfigMatches();
    for (int i = 1; i <= 1000; ++i) {
      const std::string name = tag + std::to_string(i);
      ASSERT_EQ(answer(name, bold), expected) << name;
    }
    EXPECT_EQ(library.ConfigMatches(), asked);
  }
  FcConfigDestroy(config);
}

}  // namespace
}  // namespace platform
