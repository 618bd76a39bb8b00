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

#include "platform/fonts/config_reading.h"
#include "platform/fonts/font_library.h"
#include "platform/text/ustring.h"
#include "tests/support/fontconfig_answer.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

using kvztest::FcMatchAnswer;
using kvztest::FontconfigAnswer;
using kvztest::FontconfigFile;
using kvztest::LoadedFontconfig;
using kvztest::MakeTempDir;
using kvztest::ScopedEnvironmentVariable;
using kvztest::WriteFileBytes;

// A configuration of fontconfig as the font library loads it: the system's
// with rules of a test's own (none when empty) in a file of its own
// included after it, and our alias file; the face-name table made from the
// reading of the same files.
struct Configuration {
  std::optional<LoadedFontconfig> fontconfig;
  FaceNameTable table;
  FcConfig* config() const { return fontconfig->get(); }

  explicit Configuration(const std::string& rules) {
    // Asked first: the library, made here in a test run alone, keeps the
    // configuration of the environment it was made in.
    const std::vector<std::string> alias = {FontLibrary::Instance().AliasFile()};
    const std::string dir = MakeTempDir("fcrules");
    FcChar8* system = FcConfigFilename(nullptr);
    EXPECT_NE(system, nullptr);
    std::string main = std::string("<include>") + reinterpret_cast<const char*>(system) + "</include>";
    FcStrFree(system);
    if (!rules.empty()) {
      EXPECT_TRUE(WriteFileBytes(dir + "/rules.conf", "<fontconfig>" + rules + "</fontconfig>\n"));
      main += "<include>" + dir + "/rules.conf</include>";
    }
    EXPECT_TRUE(WriteFileBytes(dir + "/fonts.conf", FontconfigFile(main)));
    const ScopedEnvironmentVariable file("FONTCONFIG_FILE", (dir + "/fonts.conf").c_str());
    FaceNameTable::Names names;
    const ConfigReading reading = ConfigReading::Read(alias, &names);
    fontconfig.emplace(alias);
    EXPECT_TRUE(reading.Complete());
    EXPECT_TRUE(reading.ReadInto(config()));
    table = FaceNameTable::Make(names, config(), {"sans-serif"});
  }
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
// of the user's own are read. A rule that compares the family asked for by
// part, or with anything but plain names, or uses the family as a value,
// makes the table unusable, as such rules can tell unknown names apart; a
// rule that compares the family of the face matched by part (a font or
// scan rule) leaves it usable, as every unknown name matches one face.
TEST(FaceNameTable, NamesItDoesNotKnowMatchAsAnUnknownNameDoes) {
  struct Setup {
    const char* what;
    std::string rules;
    bool usable;
    // A name the rules answer otherwise than an unknown name (none: "").
    std::string distinct;
    // The file an unknown name matches, where the rules choose it.
    std::string unknownFile = "";
  };
  const Setup setups[] = {
      {"system and alias file", "", true, ""},
      {"a rule naming a face of its own",
       "<alias binding=\"strong\"><family>Kvz Rule Face</family>"
       "<prefer><family>DejaVu Serif</family></prefer></alias>",
       true, "Kvz Rule Face"},
      {"a rule comparing by part",
       "<match target=\"pattern\"><test name=\"family\" compare=\"contains\"><string>Zq</string></test>"
       "<edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>DejaVu "
       "Serif</string></edit></match>",
       false, "AZqB Face"},
      {"a rule using the family as a value",
       "<match target=\"pattern\"><test name=\"family\" qual=\"first\" "
       "compare=\"not_eq\"><string>x</string></test>"
       "<edit name=\"family\" mode=\"append\"><plus><name>family</name><string> "
       "Bold</string></plus></edit></match>",
       false, ""},
      {"a rule testing the family against an expression",
       "<match><test name=\"family\"><plus><string>Label</string><string> Mono</string></plus></test>"
       "<edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>DejaVu Serif</string></edit>"
       "</match>",
       false, "Label Mono"},
      // As fonts-arphic-uming's rules for its faces.
      {"font rules comparing the face's family by part",
       "<match target=\"font\"><test name=\"family\" compare=\"contains\"><string>Liberation</string></test>"
       "<edit name=\"globaladvance\"><bool>false</bool></edit><edit name=\"spacing\"><int>90</int></edit>"
       "</match><match target=\"font\"><test name=\"family\" compare=\"contains\"><string>"
       "Liberation</string></test><test name=\"weight\" compare=\"less_eq\"><int>100</int></test>"
       "<test compare=\"more_eq\" target=\"pattern\" name=\"weight\"><int>180</int></test>"
       "<edit mode=\"assign\" name=\"embolden\"><bool>true</bool></edit></match>",
       true, ""},
      {"a font rule that changes the face matched",
       "<match target=\"font\"><test name=\"family\" compare=\"contains\"><string>Liberation</string></test>"
       "<edit name=\"file\"><string>/kvz/edited.ttf</string></edit></match>",
       true, "", "/kvz/edited.ttf"},
      {"a font rule comparing the family asked for by part",
       "<match target=\"font\"><test target=\"pattern\" name=\"family\" compare=\"contains\">"
       "<string>Zq</string></test><edit name=\"file\"><string>/kvz/zq.ttf</string></edit></match>",
       false, "AZqB Face"},
      {"a scan rule comparing the face's family by part",
       "<match target=\"scan\"><test name=\"family\" compare=\"contains\"><string>DejaVu Serif</string>"
       "</test><edit name=\"family\" mode=\"append\"><string>Kvz Scan Family</string></edit></match>",
       true, ""},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.what);
    const Configuration c(setup.rules);
    EXPECT_EQ(c.table.Usable(), setup.usable);
    for (bool bold : {false, true}) {
      const std::string unknown = FontconfigAnswer(c.config(), "Kvz Unused Face 41", bold, bold);
      if (!setup.unknownFile.empty()) {
        EXPECT_EQ(unknown.substr(0, unknown.find('#')), setup.unknownFile);
      }
      for (const NameCase& n : Names()) {
        SCOPED_TRACE(n.name.substr(0, 40));
        const bool knows = c.table.Knows(n.name.c_str());
        if (!setup.usable) {
          EXPECT_TRUE(knows);
        } else if (n.known != Known::kEither) {
          EXPECT_EQ(knows, n.known == Known::kYes);
        }
        if (!knows) {
          EXPECT_EQ(FontconfigAnswer(c.config(), n.name, bold, bold), unknown);
        }
      }
      if (!setup.distinct.empty()) {
        EXPECT_TRUE(c.table.Knows(setup.distinct.c_str()));
        EXPECT_NE(FontconfigAnswer(c.config(), setup.distinct, bold, bold), unknown);
      }
    }
  }
  // Text that is not UTF-8 is left to fontconfig.
  const Configuration c("");
  EXPECT_TRUE(c.table.Knows("Bad \xff name"));
  EXPECT_TRUE(FaceNameTable().Knows("No Such Face"));
}

// The library's answers are fontconfig's (fc-match's, on the same
// configuration), and a template naming 1,000 faces no one knows costs it
// one question of fontconfig per weight and slant, not one per name.
TEST(FaceNameTable, TheLibraryAsksFontconfigOnceForNamesNoOneKnows) {
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("fc-match", "--version"));
  const std::string alias = FontLibrary::Instance().AliasFile();
  const LoadedFontconfig fontconfig({alias});
  FcConfig* config = fontconfig.get();
  ASSERT_NE(config, nullptr);
  // The same configuration for fc-match: the main file, then the alias file.
  FcChar8* system = FcConfigFilename(nullptr);
  ASSERT_NE(system, nullptr);
  const std::string mainFile = MakeTempDir("fcmain") + "/fonts.conf";
  ASSERT_TRUE(
      WriteFileBytes(mainFile, FontconfigFile("<include>" + std::string(reinterpret_cast<char*>(system)) +
                                              "</include><include>" + alias + "</include>")));
  FcStrFree(system);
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
      const std::string expected = FontconfigAnswer(config, n.name, bold, bold);
      EXPECT_EQ(answer(n.name, bold), expected);
      EXPECT_EQ(FcMatchAnswer(mainFile, n.name, bold, bold), expected);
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
}

}  // namespace
}  // namespace platform
