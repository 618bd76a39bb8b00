#include "platform/fonts/face_name_table.h"

#include <expat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

namespace platform {

namespace {

// What reading one configuration file finds: each element's own text goes
// into the table; a rule that compares families other than whole, or takes
// a family as a value, makes the table unusable.
struct FileReading {
  std::vector<std::string> texts;  // of the open elements, innermost last
  std::vector<std::string> found;
  bool partCompared = false;
};

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
}

void XMLCALL StartElement(void* data, const XML_Char* element, const XML_Char** attributes) {
  auto* reading = static_cast<FileReading*>(data);
  reading->texts.emplace_back();
  if (std::strcmp(element, "test") != 0) return;
  std::string_view name, compare = "eq";
  for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
    if (std::strcmp(a[0], "name") == 0) name = a[1];
    if (std::strcmp(a[0], "compare") == 0) compare = a[1];
  }
  // Equality and its negation answer alike for every name the table does
  // not hold; "contains" and the rest may not.
  if (EqualsIgnoringAsciiCase(name, "family") && compare != "eq" && compare != "not_eq")
    reading->partCompared = true;
}

void XMLCALL EndElement(void* data, const XML_Char* element) {
  auto* reading = static_cast<FileReading*>(data);
  if (reading->texts.empty()) return;
  std::string text = std::move(reading->texts.back());
  reading->texts.pop_back();
  // <name>family</name> puts the pattern's family into an expression (a
  // test's value, an edit that copies or joins it).
  if (std::strcmp(element, "name") == 0 && EqualsIgnoringAsciiCase(Trimmed(text), "family"))
    reading->partCompared = true;
  if (!text.empty()) reading->found.push_back(std::move(text));
}

void XMLCALL CharacterData(void* data, const XML_Char* text, int length) {
  auto* reading = static_cast<FileReading*>(data);
  if (!reading->texts.empty() && length > 0)
    reading->texts.back().append(text, static_cast<std::size_t>(length));
}

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

FaceNameTable FaceNameTable::Read(FcConfig* config, const std::vector<std::string>& moreNames) {
  FaceNameTable table;
  if (config == nullptr) return table;
  table.usable_ = true;
  // Every file fontconfig parsed into the configuration, those of its
  // folders and those loaded by FcConfigParseAndLoad (our alias file) alike.
  if (FcStrList* list = FcConfigGetConfigFiles(config)) {
    while (FcChar8* path = FcStrListNext(list))
      if (!table.ReadFile(reinterpret_cast<const char*>(path))) table.usable_ = false;
    FcStrListDone(list);
  } else {
    table.usable_ = false;
  }
  for (const std::string& name : moreNames) table.Add(name);
  // Every family of every face, in each of its languages.
  FcPattern* all = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(config, all, objects);
  if (set == nullptr) table.usable_ = false;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
      table.Add(reinterpret_cast<const char*>(family));
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);
  return table;
}

bool FaceNameTable::ReadFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // fontconfig lists the files it looked for, found or not, and each folder
  // it read beside the files it read of it.
  if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::directory) return true;
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
  if (!parser) return false;
  FileReading reading;
  XML_SetUserData(parser.get(), &reading);
  XML_SetElementHandler(parser.get(), StartElement, EndElement);
  XML_SetCharacterDataHandler(parser.get(), CharacterData);
  char buffer[16384];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    const bool last = n < sizeof buffer;
    if (last && std::ferror(file.get())) return false;
    if (XML_Parse(parser.get(), buffer, static_cast<int>(n), last) != XML_STATUS_OK) return false;
    if (last) break;
  }
  for (const std::string& text : reading.found) {
    Add(text);
    Add(std::string(Trimmed(text)));
  }
  return !reading.partCompared;
}

void FaceNameTable::Add(const std::string& text) {
  std::string key = Key(text.c_str());
  if (!key.empty()) names_.insert(std::move(key));
}

bool FaceNameTable::Knows(const char* name) const {
  if (!usable_) return true;
  const std::string key = Key(name);
  return key.empty() || names_.count(key) != 0;
}

std::string FaceNameTable::Key(const char* text) {
  const auto* bytes = reinterpret_cast<const FcChar8*>(text);
  const std::size_t length = std::strlen(text);
  int characters = 0, width = 0;
  if (length > static_cast<std::size_t>(INT_MAX) ||
      !FcUtf8Len(bytes, static_cast<int>(length), &characters, &width))
    return {};
  FcChar8* folded = FcStrDowncase(bytes);
  if (folded == nullptr) return {};
  std::string key;
  for (const FcChar8* p = folded; *p; ++p)
    if (*p != ' ') key += static_cast<char>(*p);
  FcStrFree(folded);
  return key;
}

}  // namespace platform
