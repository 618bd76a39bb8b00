// Editing templates in the designer, played by the tests' stand-in
// designer (tests/designer/stand_in_designer.cpp): finding the designer,
// its version, the start argument, the results of each way it can end, and
// the XML forms' private temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/env/global_info.h"
#include "platform/folders/folders.h"
#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace {

using platform::FromUtf8;

// The stand-in installed as the designer for the test's lifetime: the
// profile's registry values name its folder and version; each test chooses
// what it does.
class DesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
    const CGlobalInfo& info = GetGlobalInfo();
    m_key = u"Software\\" + info.company_folder + u"\\" + info.program_folder;
    m_folder = kvztest::MakeTempDir("designer");
    std::filesystem::create_symlink(KVZ_STAND_IN_DESIGNER, m_folder + "/Mirovad");
    m_record = m_folder + "/record.txt";
    m_template = m_folder + "/label.mvdx";
    ASSERT_TRUE(kvztest::WriteFileBytes(
        m_template, kvztest::ReadFileBytes(kvztest::Fixture("templates/driver_cells.mvdx"))));
  }

  // Installs the stand-in with that version and mode.
  void Install(const char16_t* version, const char* mode) {
    m_path.emplace(m_key, u"InstallPath", FromUtf8(m_folder));
    m_version.emplace(m_key, u"Version", version);
    m_mode.emplace("KVZ_STAND_IN_DESIGNER", mode);
    m_modeName = mode;
    m_recordVar.emplace("KVZ_STAND_IN_RECORD", m_record.c_str());
  }
  // The stand-in's record lines; empty when it did not run.
  std::vector<std::string> Record() const {
    std::vector<std::string> lines;
    std::istringstream in(kvztest::ReadFileBytes(m_record));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Runs the edit of the template file. A reserved exit code (the modes
  // that fail or give no result) whose low 8 bits were 0 is an ordinary
  // exit, whatever the stand-in did to the file, so such a second is tried
  // again.
  int EditFile() {
    int result = KVZEditTemplateA(m_template.c_str());
    const bool reserved = m_modeName == "fail" || m_modeName == "save-fail" || m_modeName == "no-result";
    if (reserved && Record().size() == 4 && Record()[3] == "0") {
      sleep(1);
      result = KVZEditTemplateA(m_template.c_str());
    }
    return result;
  }

  std::u16string m_key;
  std::string m_folder, m_record, m_template, m_modeName;
  std::optional<kvztest::ScopedProfileValue> m_path, m_version;
  std::optional<kvztest::ScopedEnvironmentVariable> m_mode, m_recordVar;
};

TEST_F(DesignerTest, NotInstalledGives12WithoutStartingAnything) {
  m_mode.emplace("KVZ_STAND_IN_DESIGNER", "save");
  m_recordVar.emplace("KVZ_STAND_IN_RECORD", m_record.c_str());
  EXPECT_EQ(KVZEditTemplateA(m_template.c_str()), KVZ_ERR_NO_DESIGNER);
  std::u16string xml = u"<x/>";
  EXPECT_EQ(KVZEditTemplateXMLCPPW(xml), KVZ_ERR_NO_DESIGNER);
  EXPECT_EQ(xml, u"<x/>");
  EXPECT_TRUE(Record().empty());
}

TEST_F(DesignerTest, VersionsCompareAsPlainText) {
  const struct {
    const char16_t* version;
    int result;
  } cases[] = {
      {u"5.21.1625.36", KVZ_ERR_UNCHANGED}, {u"5.21.1625.35", KVZ_ERR_DESIGNER_TOO_OLD},
      {u"5.9", KVZ_ERR_UNCHANGED},          {u"10.0.0.1", KVZ_ERR_DESIGNER_TOO_OLD},
      {u"", KVZ_ERR_DESIGNER_TOO_OLD},      {u"6", KVZ_ERR_UNCHANGED},
  };
  for (const auto& c : cases) {
    Install(c.version, "untouched");
    EXPECT_EQ(EditFile(), c.result) << platform::ToUtf8(c.version);
  }
}

TEST_F(DesignerTest, TemplatesThatDoNotOpenAreRefusedBeforeStarting) {
  Install(u"5.21.1625.36", "save");
  const std::string not_template = m_folder + "/not.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(not_template, "plain text"));
  for (const std::string& path : {m_folder + "/missing.mvdx", not_template, m_folder}) {
    EXPECT_EQ(KVZEditTemplateA(path.c_str()), KVZ_ERR_OPEN) << path;
  }
  EXPECT_EQ(KVZEditTemplateW(nullptr), KVZ_ERR_OPEN);
  std::u16string xml = u"<not a template";
  EXPECT_EQ(KVZEditTemplateXMLCPPW(xml), KVZ_ERR_OPEN);
  EXPECT_EQ(xml, u"<not a template");
  EXPECT_TRUE(Record().empty());
}

TEST_F(DesignerTest, EachEndingGivesItsResult) {
  const struct {
    const char* mode;
    int result;
  } cases[] = {
      {"untouched", KVZ_ERR_UNCHANGED},
      {"save", KVZ_OK},
      {"fail", KVZ_ERR_FAILED},
      {"save-fail", KVZ_ERR_FAILED},
      {"no-result", KVZ_ERR_DESIGNER_NO_RESULT},
      {"break", KVZ_ERR_SAVE},
      {"crash", KVZ_ERR_FAILED},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(kvztest::WriteFileBytes(
        m_template, kvztest::ReadFileBytes(kvztest::Fixture("templates/driver_cells.mvdx"))));
    Install(u"5.21.1625.36", c.mode);
    EXPECT_EQ(EditFile(), c.result) << c.mode;
  }
}

TEST_F(DesignerTest, ArgumentCarriesTimeAndPathUnderTheKeySetting) {
  const kvztest::ScopedProfileValue key(u"Settings", u"DesignerArgumentKey", u"OurOwnKey42");
  Install(u"5.21.1625.36", "untouched");
  ASSERT_EQ(KVZEditTemplateA(m_template.c_str()), KVZ_ERR_UNCHANGED);
  const std::vector<std::string> record = Record();
  ASSERT_EQ(record.size(), 4u);
  EXPECT_EQ(record[0], "-embdloadexec");
  const std::regex shape(R"((\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})\|(.*)\|(.*))");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(record[1], parts, shape)) << record[1];
  EXPECT_EQ(parts[2], m_template);
  EXPECT_EQ(parts[1], parts[3]);
}

TEST_F(DesignerTest, XmlFormsGoThroughAPrivateFileAndReturnTheEdit) {
  const std::string original = kvztest::ReadFileBytes(kvztest::Fixture("templates/driver_cells.mvdx"));
  const std::string temp = platform::EnsureSpecialFolder(platform::SpecialFolder::kTemp);
  Install(u"5.21.1625.36", "save");

  std::u16string wide = FromUtf8(original);
  ASSERT_EQ(KVZEditTemplateXMLCPPW(wide), KVZ_OK);
  EXPECT_NE(wide.find(u"EditedBarcode"), std::u16string::npos);
  EXPECT_EQ(wide.find(u'\n'), std::u16string::npos) << "lines are joined";
  const std::vector<std::string> record = Record();
  ASSERT_EQ(record.size(), 4u);
  EXPECT_EQ(record[2], "600") << "the temporary file is the user's alone";
  const std::string file =
      record[1].substr(record[1].find('|') + 1, record[1].rfind('|') - record[1].find('|') - 1);
  EXPECT_TRUE(std::regex_match(file, std::regex(".*/MVD[A-Za-z0-9]{6}\\.mvdx"))) << file;
  EXPECT_FALSE(std::filesystem::exists(file)) << "removed after the edit";

  const char16_t* edited = u"x";
  ASSERT_EQ(KVZEditTemplateXMLW(FromUtf8(original).c_str(), &edited), KVZ_OK);
  ASSERT_NE(edited, nullptr);
  EXPECT_NE(std::u16string(edited).find(u"EditedBarcode"), std::u16string::npos);
  const char* edited_ansi = "x";
  ASSERT_EQ(KVZEditTemplateXMLA(original.c_str(), &edited_ansi), KVZ_OK);
  EXPECT_NE(std::string(edited_ansi).find("EditedBarcode"), std::string::npos);
  std::string ansi = original;
  ASSERT_EQ(KVZEditTemplateXMLCPPA(ansi), KVZ_OK);
  EXPECT_NE(ansi.find("EditedBarcode"), std::string::npos);

  // Unchanged and broken edits: the caller's text stays as it was.
  Install(u"5.21.1625.36", "untouched");
  std::u16string kept = FromUtf8(original);
  EXPECT_EQ(KVZEditTemplateXMLCPPW(kept), KVZ_ERR_UNCHANGED);
  EXPECT_EQ(kept, FromUtf8(original));
  EXPECT_EQ(KVZEditTemplateXMLW(kept.c_str(), &edited), KVZ_ERR_UNCHANGED);
  EXPECT_EQ(edited, nullptr);
  Install(u"5.21.1625.36", "break");
  EXPECT_EQ(KVZEditTemplateXMLCPPW(kept), KVZ_ERR_SAVE);
  EXPECT_EQ(kept, FromUtf8(original));
  // No temporary template is left behind on any path.
  for (const auto& entry : std::filesystem::directory_iterator(temp))
    EXPECT_FALSE(entry.path().filename().string().starts_with("MVD")) << entry.path();
}

// Every file below a folder, as paths relative to it.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_directory()) files.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  return files;
}

// The designer exports as the first calls of a fresh process, with its own
// home and engine folders and the designer named in the profile as the
// documentation writes the key: the library sets itself up, finds the
// designer, and creates nothing outside those folders (no installation
// record made by a lookup, nothing in the working folder or at the root),
// in any order of calls.
TEST(DesignerFirstCall, ExportsSetTheLibraryUpAndWriteOnlyTheirFolders) {
  const std::string sequences[][3] = {
      {"edit-a", "", ""},
      {"edit-w", "", ""},
      {"xml-w", "", ""},
      {"xml-a", "", ""},
      {"xml-cpp-w", "", ""},
      {"xml-cpp-a", "", ""},
      {"edit-a", "init", "edit-w"},
      {"init", "xml-cpp-w", ""},
  };
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence[0] + " " + sequence[1] + " " + sequence[2]);
    const std::string root = kvztest::MakeTempDir("fresh");
    const std::string home = root + "/home", engine = root + "/engine", work = root + "/work",
                      program = root + "/program";
    for (const std::string& folder : {home, engine, work, program})
      std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(KVZ_STAND_IN_DESIGNER, program + "/Mirovad");
    const std::string label = home + "/label.mvdx";
    ASSERT_TRUE(
        kvztest::WriteFileBytes(label, kvztest::ReadFileBytes(kvztest::Fixture("templates/barcodes.mvdx"))));
    // The key as the documentation shows it, single backslashes.
    std::filesystem::create_directories(engine + "/config/Mirovad");
    ASSERT_TRUE(kvztest::WriteFileBytes(
        engine + "/config/Mirovad/profile.ini",
        "[Software\\Mirovad\\Mirovad]\nInstallPath=" + program + "\nVersion=5.21.1625.36\n"));
    const std::string record = program + "/record.txt";
    kvztest::ScopedEnvironmentVariable homeVar("HOME", home.c_str());
    kvztest::ScopedEnvironmentVariable engineVar("MIROVAD_HOME", engine.c_str());
    kvztest::ScopedEnvironmentVariable configVar("XDG_CONFIG_HOME", nullptr);
    kvztest::ScopedEnvironmentVariable dataVar("XDG_DATA_HOME", nullptr);
    kvztest::ScopedEnvironmentVariable cacheVar("XDG_CACHE_HOME", nullptr);
    kvztest::ScopedEnvironmentVariable runtimeVar("XDG_RUNTIME_DIR", nullptr);
    kvztest::ScopedEnvironmentVariable modeVar("KVZ_STAND_IN_DESIGNER", "untouched");
    kvztest::ScopedEnvironmentVariable recordVar("KVZ_STAND_IN_RECORD", record.c_str());
    std::vector<std::string> args = {work, label};
    for (const std::string& call : sequence)
      if (!call.empty()) args.push_back(call);
    std::string output;
    ASSERT_EQ(kvztest::RunProgram(KVZ_DESIGNER_FIRST_CALL, args,
                                  kvztest::MakeTempDir("fresh_output") + "/output.txt", &output),
              0)
        << output;
    std::istringstream lines(output);
    std::vector<int> results;
    for (int value = 0; lines >> value;) results.push_back(value);
    ASSERT_EQ(results.size(), args.size() - 2) << output;
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (args[i + 2] == "init") continue;
      EXPECT_EQ(results[i], KVZ_ERR_UNCHANGED) << args[i + 2] << ": " << output;
    }
    EXPECT_FALSE(kvztest::ReadFileBytes(record).empty()) << "the designer ran";
    EXPECT_TRUE(FilesBelow(work).empty());
    for (const std::string& file : FilesBelow(root))
      EXPECT_EQ(file.find("Mirovad.db"), std::string::npos) << file << " made by a lookup";
    EXPECT_FALSE(std::filesystem::exists("/Mirovad.db"));
    std::vector<std::string> top;
    for (const auto& entry : std::filesystem::directory_iterator(root))
      top.push_back(entry.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"engine", "home", "program", "work"}));
  }
}

}  // namespace
