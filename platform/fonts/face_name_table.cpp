#include "platform/fonts/face_name_table.h"

#include <climits>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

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

std::string_view Attribute(const char** attributes, const char* name) {
  for (const char** a = attributes; a[0] != nullptr; a += 2)
    if (std::strcmp(a[0], name) == 0) return a[1];
  return {};
}

}  // namespace

void FaceNameTable::Names::Start(const char* element, const char** attributes) {
  Open open;
  if (!open_.empty() && open_.back().queryFamilyTest) {
    // The value a test of the asked family compares with: the table
    // answers for plain names only.
    open_.back().hasValue = true;
    if (std::strcmp(element, "string") != 0) readable_ = false;
  }
  if (std::strcmp(element, "match") == 0) {
    open.match = true;
    const std::string_view target = Attribute(attributes, "target");
    open.target = target.empty() ? "pattern" : target;
  } else if (std::strcmp(element, "test") == 0 &&
             EqualsIgnoringAsciiCase(Attribute(attributes, "name"), "family")) {
    std::string_view matchTarget = "pattern";
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
      if (it->match) {
        matchTarget = it->target;
        break;
      }
    // A test in a font match reads the face matched unless it asks for
    // the pattern; one in a scan match reads each face as it is listed;
    // anywhere else it reads the family asked for.
    const bool readsFace =
        matchTarget == "scan" || (matchTarget == "font" && Attribute(attributes, "target") != "pattern");
    if (!readsFace) {
      open.queryFamilyTest = true;
      // Equality and its negation answer alike for every name the table
      // does not hold; "contains" and the rest may not.
      const std::string_view compare = Attribute(attributes, "compare");
      if (!compare.empty() && compare != "eq" && compare != "not_eq") readable_ = false;
    }
  }
  open_.push_back(std::move(open));
}

void FaceNameTable::Names::End(const char* element, const std::string& text) {
  if (open_.empty()) return;
  if (open_.back().queryFamilyTest && !open_.back().hasValue) readable_ = false;
  open_.pop_back();
  // <name>family</name> puts the pattern's family into an expression (a
  // test's value, an edit that copies or joins it).
  if (std::strcmp(element, "name") == 0 && EqualsIgnoringAsciiCase(Trimmed(text), "family"))
    readable_ = false;
  if (!text.empty()) {
    texts_ += text;
    texts_ += '\0';
  }
}

FaceNameTable FaceNameTable::Make(const Names& names, FcConfig* config,
                                  const std::vector<std::string>& moreNames) {
  FaceNameTable table;
  if (config == nullptr || !names.readable_) return table;
  table.usable_ = true;
  for (std::size_t at = 0, end; (end = names.texts_.find('\0', at)) != std::string::npos; at = end + 1) {
    const std::string_view text(names.texts_.data() + at, end - at);
    table.Add(std::string(text));
    table.Add(std::string(Trimmed(text)));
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
