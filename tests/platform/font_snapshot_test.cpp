// The font store's snapshot: a process that finds a snapshot made under the
// same fontconfig inputs answers from it, exactly as a process that reads
// fontconfig's configuration; any change of the inputs, and any damaged
// file, sends the store back to fontconfig and gets the file rewritten.
#include "platform/fonts/font_snapshot.h"

#include <fcntl.h>
#include <fontconfig/fcfreetype.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/fonts/font_library.h"
#include "platform/text/ustring.h"
#include "tests/support/child_program.h"
#include "tests/support/fontconfig_answer.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using kvztest::FontconfigFile;
using kvztest::FontconfigSystemFolder;
using kvztest::MakeTempDir;
using kvztest::ReadFileBytes;
using kvztest::ScopedEnvironmentVariable;
using kvztest::TreeEntry;
using kvztest::WriteFileBytes;

// What a probe process answered, and whether it read fontconfig's
// configuration to answer.
struct Answers {
  std::string text;
  bool configurationRead = false;
};

Answers FromOutput(const std::string& output) {
  static const std::string kLast = "configuration read: ";
  Answers a;
  const std::size_t at = output.rfind(kLast);
  EXPECT_NE(at, std::string::npos) << output;
  if (at == std::string::npos) return a;
  a.text = output.substr(0, at);
  a.configurationRead = output.compare(at + kLast.size(), 1, "1") == 0;
  return a;
}

Answers Probe(const std::vector<std::string>& args = {"all"}) {
  std::string output;
  const int status =
      kvztest::RunProgram(KVZ_FONT_STORE_PROBE, args, MakeTempDir("probe") + "/output.txt", &output);
  EXPECT_EQ(status, 0) << output;
  return FromOutput(output);
}

// Each test has a home (and so a cache folder) of its own.
class FontSnapshotTest : public ::testing::Test {
 protected:
  FontSnapshotTest() : home_(MakeTempDir("home")), homeVariable_("MIROVAD_HOME", home_.c_str()) {}

  std::string SnapshotFolder() const { return home_ + "/cache/mirovad"; }
  // The one snapshot in the cache folder; empty when there is none.
  std::string SnapshotFile() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(SnapshotFolder(), ec))
      if (entry.path().extension() == ".snapshot") files.push_back(entry.path().string());
    EXPECT_LE(files.size(), 1u);
    return files.empty() ? std::string() : files.front();
  }
  // The answers of a process without a snapshot (the folder is emptied
  // first, and the process writes the snapshot).
  Answers ColdStart() {
    fs::remove_all(SnapshotFolder());
    Answers cold = Probe();
    EXPECT_TRUE(cold.configurationRead);
    EXPECT_FALSE(SnapshotFile().empty());
    return cold;
  }

  std::string home_;
  ScopedEnvironmentVariable homeVariable_;
};

TEST_F(FontSnapshotTest, AnswersAsAColdStartDoes) {
  const Answers cold = ColdStart();
  ASSERT_NE(cold.text.find("fallback 4E2D /"), std::string::npos) << cold.text;
  const Answers warm = Probe();
  EXPECT_FALSE(warm.configurationRead);
  EXPECT_EQ(warm.text, cold.text);

  // A snapshot that lacks answers (made by a process that asked one
  // question) gives the others from fontconfig, as a cold start would,
  // and keeps them for the next process.
  fs::remove_all(SnapshotFolder());
  EXPECT_TRUE(Probe({"few"}).configurationRead);
  const Answers filled = Probe();
  EXPECT_TRUE(filled.configurationRead);
  EXPECT_EQ(filled.text, cold.text);
  const Answers again = Probe();
  EXPECT_FALSE(again.configurationRead);
  EXPECT_EQ(again.text, cold.text);
}

// A fontconfig setup of its own: a configuration file naming one font
// folder with one installed font and a cache folder, and a copy of our
// alias file.
class PrivateFontSetup {
 public:
  PrivateFontSetup()
      : dir_(MakeTempDir("fc")),
        configVariable_("FONTCONFIG_FILE", (dir_ + "/fonts.conf").c_str()),
        resourcesVariable_("MIROVAD_RESOURCES", (dir_ + "/resources").c_str()) {
    fs::create_directories(dir_ + "/fonts");
    fs::create_directories(dir_ + "/resources/fonts");
    fs::copy_file(FontLibrary::Instance().AliasFile(), AliasFile());
    WriteFileBytes(ConfigFile(),
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                   "<fontconfig><dir>" +
                       dir_ + "/fonts</dir><cachedir>" + dir_ + "/cache</cachedir></fontconfig>\n");
    AddFont(0, dir_ + "/fonts");
  }

  std::string ConfigFile() const { return dir_ + "/fonts.conf"; }
  std::string AliasFile() const { return dir_ + "/resources/fonts/mirovad-fonts.conf"; }
  std::string FontFolder() const { return dir_ + "/fonts"; }

  // Copies the n-th installed TrueType file (in a stable order) into a
  // folder.
  static void AddFont(std::size_t n, const std::string& folder) {
    std::vector<std::string> files;
    for (const ListedFace& face : FontLibrary::Instance().ListFaces())
      if (face.format == "TrueType" && face.index == 0 && face.file.ends_with(".ttf"))
        files.push_back(face.file);
    ASSERT_GT(files.size(), n);
    fs::copy_file(files[n], folder + "/" + fs::path(files[n]).filename().string());
  }

 private:
  std::string dir_;
  ScopedEnvironmentVariable configVariable_;
  ScopedEnvironmentVariable resourcesVariable_;
};

// Sets a file's modification time a minute back, as putting back an older
// copy of it would (a time ahead would make fontconfig warn).
void Touch(const std::string& path) {
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
  const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec - 60, st.st_mtim.tv_nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_F(FontSnapshotTest, AChangedInputSendsTheStoreBackToFontconfig) {
  struct Case {
    const char* what;
    std::function<void(const PrivateFontSetup&)> change;
    bool answersChange;
  };
  std::optional<ScopedEnvironmentVariable> locale;
  const Case cases[] = {
      {"configuration file touched", [](const PrivateFontSetup& s) { Touch(s.ConfigFile()); }, false},
      {"alias file touched", [](const PrivateFontSetup& s) { Touch(s.AliasFile()); }, false},
      {"font file added", [](const PrivateFontSetup& s) { PrivateFontSetup::AddFont(1, s.FontFolder()); },
       true},
      {"font folder added",
       [](const PrivateFontSetup& s) {
         fs::create_directories(s.FontFolder() + "/more");
         PrivateFontSetup::AddFont(2, s.FontFolder() + "/more");
       },
       true},
      {"another locale", [&locale](const PrivateFontSetup&) { locale.emplace("LANG", "en_GB.UTF-8"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    locale.reset();
    PrivateFontSetup setup;
    const Answers before = ColdStart();
    ASSERT_FALSE(Probe().configurationRead);
    c.change(setup);
    const Answers changed = Probe();
    EXPECT_TRUE(changed.configurationRead);
    if (c.answersChange) {
      EXPECT_NE(changed.text, before.text);
    }
    // Answered as a process without a snapshot answers, and kept.
    const Answers next = Probe();
    EXPECT_FALSE(next.configurationRead);
    EXPECT_EQ(next.text, changed.text);
    EXPECT_EQ(ColdStart().text, changed.text);
  }
}

// Rules of the user's own, in the XDG configuration folder or a
// FONTCONFIG_PATH folder: every process answers each face name as
// fontconfig does on the configuration that process loaded, whatever an
// earlier process's snapshot says and whatever changes while it runs, and
// names no rule knows cost one question of fontconfig while the rules allow
// (a font rule comparing by part, as fonts-arphic-uming ships, does).
TEST_F(FontSnapshotTest, AnswersAsFontconfigOnTheUsersConfiguration) {
  const std::string labelRule =
      "<alias binding=\"strong\"><family>Label Mono</family><prefer><family>DejaVu "
      "Serif</family></prefer></alias>";
  const std::string label = "xdg/fontconfig/conf.d/50-label.conf";
  struct Row {
    const char* what;
    std::vector<TreeEntry> before;  // from the start ("@" for the row's folder)
    std::vector<TreeEntry> after;   // written once the first process ended
    bool renameWhileRunning;        // the first process renames `label` away after its first answer
    bool tableUsed;
  };
  const Row rows[] = {
      {"a user's first fonts.conf, written after the snapshot",
       {},
       {{"xdg/fontconfig/fonts.conf", FontconfigFile(labelRule)}},
       false,
       true},
      {"a user's first conf.d file, written after the snapshot",
       {},
       {{label, FontconfigFile(labelRule)}},
       false,
       true},
      {"a fonts.conf in a FONTCONFIG_PATH folder ahead of the system's",
       {{"path/", ""}},
       {{"path/fonts.conf",
         FontconfigFile("<include>" + FontconfigSystemFolder() + "/fonts.conf</include>" + labelRule)}},
       false,
       true},
      {"a conf.d file renamed while a process runs", {{label, FontconfigFile(labelRule)}}, {}, true, true},
      {"a family test holding an expression",
       {{"xdg/fontconfig/fonts.conf",
         FontconfigFile("<match><test name=\"family\"><plus><string>Label</string><string> "
                        "Mono</string></plus></test><edit name=\"family\" mode=\"prepend\" "
                        "binding=\"strong\"><string>DejaVu Serif</string></edit></match>")}},
       {},
       false,
       false},
      {"a font rule comparing the face's family by part",
       {{"xdg/fontconfig/conf.d/25-render.conf",
         FontconfigFile("<match target=\"font\"><test name=\"family\" compare=\"contains\"><string>"
                        "Liberation</string></test><edit name=\"spacing\"><int>90</int></edit>"
                        "<edit name=\"embolden\"><bool>true</bool></edit></match>" +
                        labelRule)}},
       {},
       false,
       true},
  };
  // An object without a face name, names rules and fonts know, and names
  // no one knows.
  std::vector<std::string> names = {"", "Arial", "DejaVu Sans", "Label Mono", "Label"};
  const std::size_t known = names.size();
  for (int i = 1; i <= 8; ++i) names.push_back("Kvz Unknown " + std::to_string(i));
  const std::string alias = FontLibrary::Instance().AliasFile();
  // fontconfig's answers as the probe prints them, then how many names
  // fontconfig was asked.
  auto expected = [&names, &alias] {
    const kvztest::LoadedFontconfig fontconfig({alias});
    std::string text;
    for (const std::string& name : names)
      for (bool slanted : {false, true})
        text += "match " + name + (slanted ? " 700 1 " : " 400 0 ") +
                kvztest::FontconfigAnswer(fontconfig.get(), name, slanted, slanted) + "\n";
    return text;
  };
  auto split = [](const Answers& answers, std::string& text, std::size_t& asked) {
    const std::size_t at = answers.text.rfind("asked ");
    ASSERT_NE(at, std::string::npos) << answers.text;
    text = answers.text.substr(0, at);
    asked = std::stoul(answers.text.substr(at + 6));
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string root = MakeTempDir("user");
    auto rooted = [&root](std::vector<TreeEntry> tree) {
      for (TreeEntry& e : tree)
        for (std::size_t at; (at = e.text.find('@')) != std::string::npos;) e.text.replace(at, 1, root);
      return tree;
    };
    const ScopedEnvironmentVariable home("MIROVAD_HOME", MakeTempDir("home").c_str());
    const ScopedEnvironmentVariable xdg("XDG_CONFIG_HOME", (root + "/xdg").c_str());
    const ScopedEnvironmentVariable path("FONTCONFIG_PATH", (root + "/path").c_str());
    kvztest::WriteTree(root, rooted(row.before));

    std::vector<std::string> args = {"names"};
    for (std::size_t i = 0; i < names.size(); ++i) {
      args.push_back(names[i]);
      if (i == 0 && row.renameWhileRunning) {
        args.insert(args.end(), {"--rename", root + "/" + label, root + "/" + label + ".off"});
      }
    }
    const std::string first = expected();
    std::string text;
    std::size_t asked = 0;
    const Answers cold = Probe(args);
    split(cold, text, asked);
    EXPECT_TRUE(cold.configurationRead);
    EXPECT_EQ(text, first);
    if (row.tableUsed) {
      EXPECT_LE(asked, 2 * known + 2);
    } else {
      EXPECT_EQ(asked, 2 * names.size());
    }

    kvztest::WriteTree(root, rooted(row.after));
    const bool changed = !row.after.empty() || row.renameWhileRunning;
    const std::string now = expected();
    EXPECT_EQ(now != first, changed);
    std::erase(args, "--rename");
    std::erase_if(args, [&root](const std::string& a) { return a.starts_with(root); });
    const Answers next = Probe(args);
    split(next, text, asked);
    EXPECT_EQ(next.configurationRead, changed);
    EXPECT_EQ(text, now);
  }
}

// Processes started with another locale keep a snapshot of their own
// rather than replacing each other's.
TEST_F(FontSnapshotTest, EachEnvironmentKeepsItsOwnSnapshot) {
  const Answers cold = ColdStart();
  {
    ScopedEnvironmentVariable locale("LANG", "en_GB.UTF-8");
    EXPECT_TRUE(Probe().configurationRead);
    EXPECT_FALSE(Probe().configurationRead);
  }
  const Answers back = Probe();
  EXPECT_FALSE(back.configurationRead);
  EXPECT_EQ(back.text, cold.text);
}

TEST_F(FontSnapshotTest, ADamagedFileIsIgnoredAndRewritten) {
  const Answers cold = ColdStart();
  const std::string file = SnapshotFile();
  const std::string good = ReadFileBytes(file);
  ASSERT_GT(good.size(), 100u);
  std::mt19937 random(7);
  std::string noise(good.size(), '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  std::string otherVersion = good;
  otherVersion[8] = static_cast<char>(otherVersion[8] + 1);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"header only", good.substr(0, 28)},
      {"one byte changed", flipped},
      {"random bytes", noise},
      {"another format version", otherVersion},
      {"another program's file", "[Settings]\nfonts=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileBytes(file, c.bytes));
    const Answers damaged = Probe();
    EXPECT_TRUE(damaged.configurationRead);
    EXPECT_EQ(damaged.text, cold.text);
    EXPECT_TRUE(FontSnapshot::Read(file).has_value());
    EXPECT_FALSE(Probe().configurationRead);
  }
}

TEST_F(FontSnapshotTest, ProcessesWritingAtOnceLeaveAValidFile) {
  constexpr int kProcesses = 4;
  const std::string dir = MakeTempDir("racers");
  std::vector<pid_t> pids;
  for (int i = 0; i < kProcesses; ++i)
    pids.push_back(kvztest::SpawnProgram(KVZ_FONT_STORE_PROBE, {"all"}, dir + "/" + std::to_string(i)));
  for (pid_t pid : pids) {
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const Answers first = FromOutput(ReadFileBytes(dir + "/0"));
  for (int i = 1; i < kProcesses; ++i)
    EXPECT_EQ(FromOutput(ReadFileBytes(dir + "/" + std::to_string(i))).text, first.text);
  EXPECT_TRUE(FontSnapshot::Read(SnapshotFile()).has_value());
  const Answers after = Probe();
  EXPECT_FALSE(after.configurationRead);
  EXPECT_EQ(after.text, first.text);
}

// A snapshot that kept every face name a template gave (thousands, of any
// length) is cut to what the store keeps by the next process that writes
// it, which answers as before; the names it asks for are kept again.
TEST_F(FontSnapshotTest, AnOverfullSnapshotIsCutToWhatTheStoreKeeps) {
  const Answers cold = ColdStart();
  const std::string file = SnapshotFile();
  std::optional<FontSnapshot> snapshot = FontSnapshot::Read(file);
  ASSERT_TRUE(snapshot.has_value());
  ASSERT_FALSE(snapshot->matches.empty());
  const FontSnapshot::Match answer = snapshot->matches.begin()->second;
  for (std::size_t i = 0; i < FontLibrary::kMaxKeptFaceNames + 50; ++i) {
    const std::u16string number = FromUtf8(std::to_string(i));
    snapshot->matches[{u"Face " + number, false, false}] = answer;
    snapshot->matches[{std::u16string(500, u'L') + number, false, false}] = answer;
  }
  ASSERT_TRUE(snapshot->Write(file));

  EXPECT_EQ(Probe().text, cold.text);
  const std::optional<FontSnapshot> cut = FontSnapshot::Read(file);
  ASSERT_TRUE(cut.has_value());
  EXPECT_LE(cut->matches.size(), FontLibrary::kMaxKeptFaceNames);
  std::size_t longNames = 0;
  for (const auto& [key, kept] : cut->matches)
    longNames += std::get<0>(key).size() > FontLibrary::kMaxKeptFaceNameLength ? 1 : 0;
  EXPECT_EQ(longNames, 0u);
  const Answers next = Probe();
  EXPECT_FALSE(next.configurationRead);
  EXPECT_EQ(next.text, cold.text);
}

TEST_F(FontSnapshotTest, WorksWithoutAWritableCacheFolder) {
  const Answers cold = ColdStart();
  // The cache folder's place is taken by a file: nothing can be written.
  fs::remove_all(home_ + "/cache");
  ASSERT_TRUE(WriteFileBytes(home_ + "/cache", "not a folder"));
  for (int run = 0; run < 2; ++run) {
    const Answers answers = Probe();
    EXPECT_TRUE(answers.configurationRead);
    EXPECT_EQ(answers.text, cold.text);
  }
}

// The file itself: what is written reads back equal, and no shorter file
// and no file with any one byte changed is read at all.
TEST(FontSnapshotFileTest, ReadsBackWhatWasWrittenAndNothingDamaged) {
  FontSnapshot s;
  s.fingerprint.fontconfigVersion = 21401;
  s.fingerprint.environment = {"LANG=zh_CN.UTF-8", "LC_ALL"};
  s.fingerprint.files = {{"/etc/fonts/fonts.conf", true, 1700000000123456789, 2048, 42},
                         {"/nowhere", false, 0, 0, 0}};
  s.hasListed = true;
  s.listed = {{"/f/a.ttf", 0, "TrueType", u"宋体", u"Regular", u"宋体 Regular", 400, false}};
  s.matches[{u"Arial", true, false}] = {true, "/f/a.ttf", 0};
  s.matches[{u"None", false, false}] = {};
  CharacterSet latin;
  CharacterSet::Page page;
  page.bits = {0, 0, 0xFFFFFFFE, 0x7FFFFFFF, 0, 0, 0, 0};
  ASSERT_TRUE(CharacterSet::FromPages({page}, latin));
  s.hasFallbacks = true;
  s.fallbacks = {{"/f/a.ttf", 0, latin}};
  FontSnapshot::Face face;
  face.readable = true;
  face.design.winAscent = 1854;
  face.design.codePageRange1 = 0x80000001u;
  face.described = true;
  face.hasCharacters = true;
  face.characters = latin;
  face.familyName = u"宋体";
  s.faces[{"/f/a.ttf", 0}] = face;
  s.faces[{"/f/broken.ttf", 1}] = {};

  const std::string bytes = s.Serialize();
  const std::optional<FontSnapshot> back = FontSnapshot::Parse(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, s);
  for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(FontSnapshot::Parse(bytes.substr(0, n))) << n;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] ^= 0x01;
    EXPECT_FALSE(FontSnapshot::Parse(changed)) << at;
  }
  // A readable face without an em is not one FreeType gave.
  s.faces[{"/f/a.ttf", 0}].design.unitsPerEm = 0;
  EXPECT_FALSE(FontSnapshot::Parse(s.Serialize()));
}

// Characters kept in the snapshot are the characters fontconfig gives, every
// one of them, for a face with Chinese characters.
TEST(CharacterSetTest, KeepsWhatFontconfigHas) {
  const FaceInfo* face = FontLibrary::Instance().Match(u"宋体", 400, false);
  ASSERT_NE(face, nullptr);
  int count = 0;
  FcPattern* queried =
      FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(face->file.c_str()), face->index, nullptr, &count);
  ASSERT_NE(queried, nullptr);
  FcCharSet* fontconfig = nullptr;
  ASSERT_EQ(FcPatternGetCharSet(queried, FC_CHARSET, 0, &fontconfig), FcResultMatch);
  const CharacterSet kept = CharacterSet::FromFontconfig(fontconfig);
  ASSERT_TRUE(kept.Has(U'中'));
  int differing = 0;
  for (char32_t ch = 0; ch <= 0x10FFFF; ++ch)
    if (kept.Has(ch) != (FcCharSetHasChar(fontconfig, ch) != 0) && ++differing <= 5)
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(ch);
  EXPECT_EQ(differing, 0);
  FcPatternDestroy(queried);
}

}  // namespace
}  // namespace platform
