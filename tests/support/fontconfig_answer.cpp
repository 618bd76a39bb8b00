#include "tests/support/fontconfig_answer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string_view>

#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace kvztest {

LoadedFontconfig::LoadedFontconfig(const std::vector<std::string>& moreFiles)
    : m_config(FcInitLoadConfigAndFonts()) {
  EXPECT_NE(m_config, nullptr);
  for (const std::string& file : moreFiles)
    EXPECT_TRUE(m_config &&
                FcConfigParseAndLoad(m_config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue))
        << file;
}

LoadedFontconfig::~LoadedFontconfig() {
  if (m_config) FcConfigDestroy(m_config);
}

std::vector<std::string> LoadedFontconfig::Files() const {
  std::vector<std::string> files;
  if (FcStrList* list = m_config ? FcConfigGetConfigFiles(m_config) : nullptr) {
    while (FcChar8* path = FcStrListNext(list)) files.emplace_back(reinterpret_cast<const char*>(path));
    FcStrListDone(list);
  }
  return files;
}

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

std::string FcMatchAnswer(const std::string& mainFile, const std::string& name, bool bold, bool italic) {
  // fc-match's pattern syntax: families before the first ':', each of
  // '\\', '-', ',' and ':' in a name escaped.
  std::string pattern;
  for (const char ch : std::string_view(name.c_str())) {
    if (std::strchr("\\-,:", ch) != nullptr) pattern += '\\';
    pattern += ch;
  }
  if (!pattern.empty()) pattern += ',';
  pattern += "sans\\-serif:lang=zh-cn:weight=" + std::to_string(bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR) +
             ":slant=" + std::to_string(italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN) + ":scalable=True";
  const ScopedEnvironmentVariable file("FONTCONFIG_FILE", mainFile.c_str());
  std::string output;
  const int status = RunProgram("fc-match", {"--format=%{file}#%{index}", pattern},
                                MakeTempDir("fcmatch") + "/output.txt", &output);
  EXPECT_EQ(status, 0) << pattern << ": " << output;
  return output.empty() ? "none" : output;
}

std::string FontconfigFile(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>" + body +
         "</fontconfig>\n";
}

std::string FontconfigSystemFolder() {
  const ScopedEnvironmentVariable file("FONTCONFIG_FILE", nullptr);
  const ScopedEnvironmentVariable path("FONTCONFIG_PATH", nullptr);
  FcChar8* main = FcConfigFilename(reinterpret_cast<const FcChar8*>("fonts.conf"));
  EXPECT_NE(main, nullptr);
  if (main == nullptr) return {};
  const std::string folder =
      std::filesystem::path(reinterpret_cast<const char*>(main)).parent_path().string();
  FcStrFree(main);
  return folder;
}

void WriteTree(const std::string& root, const std::vector<TreeEntry>& entries) {
  namespace fs = std::filesystem;
  for (const TreeEntry& e : entries) {
    const std::string path = root + "/" + e.path;
    if (e.path.ends_with("/")) {
      fs::create_directories(path);
      continue;
    }
    fs::create_directories(fs::path(path).parent_path());
    if (e.text.starts_with("-> ")) {
      fs::create_symlink(e.text.substr(3), path);
    } else {
      ASSERT_TRUE(WriteFileBytes(path, e.text)) << path;
    }
  }
}

}  // namespace kvztest
