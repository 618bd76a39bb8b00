// The reading of fontconfig's configuration files: it reads the files
// fontconfig reads, in its order, and stamps every place fontconfig looks
// for one, also where nothing is yet. Checked against the list fontconfig
// itself gives of the files it read, configuration by configuration.
#include "platform/fonts/config_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fontconfig_answer.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using kvztest::FontconfigFile;
using kvztest::FontconfigSystemFolder;
using kvztest::LoadedFontconfig;
using kvztest::MakeTempDir;
using kvztest::ScopedEnvironmentVariable;
using kvztest::TreeEntry;
using kvztest::WriteFileBytes;
using kvztest::WriteTree;

TEST(ConfigReading, ReadsWhatFontconfigReadsAndStampsWhereItLooks) {
  struct Setup {
    const char* what;
    // Variables set for the row ("@" stands for its root folder).
    std::vector<std::pair<const char*, std::string>> variables;
    std::vector<TreeEntry> tree;
    bool complete;
    // Places looked at that hold nothing ("@" for the root).
    std::vector<std::string> missing;
  };
  const std::string system = FontconfigSystemFolder();
  const Setup setups[] = {
      {"the system's configuration",
       {{"XDG_CONFIG_HOME", "@/xdg"}, {"HOME", "@/home"}},
       {},
       true,
       {"@/xdg/fontconfig/conf.d", "@/xdg/fontconfig/fonts.conf", "@/home/.fonts.conf.d",
        "@/home/.fonts.conf"}},
      {"an XDG_CONFIG_HOME set to nothing",
       {{"XDG_CONFIG_HOME", ""}, {"HOME", "@/home"}},
       {{"home/.config/fontconfig/fonts.conf", FontconfigFile("")}},
       true,
       {"/fontconfig/fonts.conf"}},
      {"relative names searched in FONTCONFIG_PATH before fontconfig's folder",
       {{"FONTCONFIG_PATH", "@/first:@/second"}},
       {{"first/", ""},
        {"second/fonts.conf",
         FontconfigFile("<include>conf.d</include><include ignore_missing=\"yes\">local.conf</include>")},
        {"second/conf.d/10-a.conf",
         FontconfigFile("<alias><family>A</family><prefer><family>B</family></prefer></alias>")},
        {"second/conf.d/20-b.conf", FontconfigFile("")}},
       true,
       {"@/first/fonts.conf", "@/first/conf.d", "@/first/local.conf", "@/second/local.conf",
        system + "/local.conf"}},
      {"includes by home, XDG folder, absolute path, folder and link",
       {{"FONTCONFIG_FILE", "@/main.conf"}, {"HOME", "@/home"}, {"XDG_CONFIG_HOME", "@/xdg"}},
       {{"main.conf",
         FontconfigFile("<include>~/.kvz.conf</include>"
                        "<include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/conf.d</include>"
                        "<include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/fonts.conf</include>"
                        "<include>@/shared.conf</include>"
                        "<include ignore_missing=\"yes\">@/none.conf</include>")},
        {"home/.kvz.conf", FontconfigFile("")},
        // Read in byte order, only names starting with a digit and ending
        // in ".conf"; a folder of that name is read as a folder; a file
        // read before (through a link too) and a dangling link are not.
        {"xdg/fontconfig/conf.d/20-b.conf", FontconfigFile("")},
        {"xdg/fontconfig/conf.d/5-d.conf", FontconfigFile("")},
        {"xdg/fontconfig/conf.d/README", "not read"},
        {"xdg/fontconfig/conf.d/x.conf", "not read"},
        {"xdg/fontconfig/conf.d/30-c.conf.bak", "not read"},
        {"xdg/fontconfig/conf.d/40-sub.conf/50-e.conf", FontconfigFile("")},
        {"xdg/fontconfig/conf.d/60-link.conf", "-> ../../../shared.conf"},
        {"xdg/fontconfig/conf.d/70-dangling.conf", "-> ../nowhere.conf"},
        // Includes what included it: read once.
        {"shared.conf", FontconfigFile("<include>@/main.conf</include>")}},
       true,
       {"@/xdg/fontconfig/fonts.conf", "@/none.conf", "@/xdg/fontconfig/conf.d/70-dangling.conf"}},
      {"a file fontconfig cannot parse",
       {{"FONTCONFIG_FILE", "@/main.conf"}},
       {{"main.conf", FontconfigFile("<include>@/broken.conf</include>")},
        {"broken.conf", "<fontconfig><match>"}},
       false,
       {}},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.what);
    const std::string root = MakeTempDir("fcread");
    auto rooted = [&root](std::string text) {
      for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, root);
      return text;
    };
    std::vector<TreeEntry> tree;
    for (const TreeEntry& e : setup.tree) tree.push_back({e.path, rooted(e.text)});
    WriteTree(root, tree);
    std::vector<std::optional<ScopedEnvironmentVariable>> variables(setup.variables.size());
    for (std::size_t i = 0; i < setup.variables.size(); ++i)
      variables[i].emplace(setup.variables[i].first, rooted(setup.variables[i].second).c_str());

    const ConfigReading reading = ConfigReading::Read({}, nullptr);
    const LoadedFontconfig fontconfig({});
    EXPECT_EQ(reading.Complete(), setup.complete);
    EXPECT_EQ(reading.ReadInto(fontconfig.get()), setup.complete);
    if (setup.complete) {
      EXPECT_EQ(reading.Files(), fontconfig.Files());
    }
    for (const std::string& place : setup.missing) {
      const std::string path = rooted(place);
      const auto stamp = std::find_if(reading.Places().begin(), reading.Places().end(),
                                      [&path](const FileStamp& s) { return s.path == path; });
      EXPECT_TRUE(stamp != reading.Places().end() && !stamp->exists) << path;
    }
  }
}

// A file renamed, added or edited between the reading and fontconfig's load
// leaves a reading that is not the configuration's.
TEST(ConfigReading, AChangeAfterReadingIsSeen) {
  const std::string root = MakeTempDir("fcchange");
  WriteTree(root, {{"main.conf", FontconfigFile("<include>" + root + "/conf.d</include>")},
                   {"conf.d/10-a.conf",
                    FontconfigFile("<alias><family>A</family><prefer><family>B</family></prefer></alias>")}});
  const ScopedEnvironmentVariable file("FONTCONFIG_FILE", (root + "/main.conf").c_str());
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"a file renamed", [&root] { fs::rename(root + "/conf.d/10-a.conf", root + "/conf.d/20-a.conf"); }},
      {"a file added",
       [&root] { ASSERT_TRUE(WriteFileBytes(root + "/conf.d/30-b.conf", FontconfigFile(""))); }},
      {"a file edited in place",
       [&root] { ASSERT_TRUE(WriteFileBytes(root + "/conf.d/20-a.conf", FontconfigFile(""))); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const ConfigReading reading = ConfigReading::Read({}, nullptr);
    EXPECT_TRUE(reading.ReadInto(LoadedFontconfig({}).get()));
    c.change();
    EXPECT_FALSE(reading.ReadInto(LoadedFontconfig({}).get()));
  }
}

}  // namespace
}  // namespace platform
