// A fresh process asking the font store a fixed table of questions, for
// the tests of the store's snapshot: prints every answer (the listed faces,
// the catalogue's families, the faces names match with their metrics,
// characters and glyphs, the fallback faces) and, last, whether answering
// read fontconfig's configuration.
// Usage: font_store_probe all|few
//        font_store_probe names NAME... [--rename FROM TO] NAME...
// The second form matches each face name regular and bold italic, printing
// "match NAME WEIGHT ITALIC FILE#INDEX"; a rename is made where it stands
// among the names (as another program would while this one runs); last it
// prints how many names it asked fontconfig ("asked N").
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fonts/font_enum.h"
#include "platform/fonts/font_library.h"
#include "platform/text/ustring.h"

using platform::FaceInfo;
using platform::FontLibrary;
using platform::ToUtf8;

namespace {

void PrintFace(const FaceInfo* face) {
  if (face == nullptr) {
    std::printf(" none\n");
    return;
  }
  std::printf(" %s#%d %s", face->file.c_str(), face->index, ToUtf8(face->FamilyName()).c_str());
  platform::VisitDesign(*face, [](auto v) { std::printf(" %lld", static_cast<long long>(v)); });
  for (char32_t ch : {U'A', U'z', U'é', U'Ж', U'中', U'€', U'\U0001F600'})
    std::printf(" %X:%u", static_cast<unsigned>(ch), face->GlyphIndex(ch));
  std::printf("\n");
}

// The "names" form.
int MatchNames(int argc, char** argv) {
  FontLibrary& library = FontLibrary::Instance();
  for (int i = 2; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--rename" && i + 2 < argc) {
      std::error_code ec;
      std::filesystem::rename(argv[i + 1], argv[i + 2], ec);
      if (ec) return 2;
      i += 2;
      continue;
    }
    for (const auto& [weight, italic] : {std::pair{400, false}, std::pair{700, true}}) {
      const FaceInfo* face = library.Match(platform::FromUtf8(argv[i]), weight, italic);
      std::printf("match %s %d %d %s\n", argv[i], weight, italic ? 1 : 0,
                  face ? (face->file + "#" + std::to_string(face->index)).c_str() : "none");
    }
  }
  std::printf("asked %llu\n", static_cast<unsigned long long>(library.ConfigMatches()));
  std::printf("configuration read: %d\n", library.ConfigLoaded() ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "names") return MatchNames(argc, argv);
  const bool all = argc > 1 && std::string_view(argv[1]) == "all";
  FontLibrary& library = FontLibrary::Instance();
  const char16_t* names[] = {u"Arial", u"宋体", u"Courier New", u"Times New Roman",
                             u"黑体",  u"",     u"No Such Face"};
  for (const char16_t* name : names) {
    for (int weight : {400, 700}) {
      for (bool italic : {false, true}) {
        std::printf("match %s %d %d", ToUtf8(name).c_str(), weight, italic);
        PrintFace(library.Match(name, weight, italic));
        if (!all) break;
      }
      if (!all) break;
    }
    if (!all) break;
  }
  if (all) {
    for (const FontLibrary::ListedFace& f : library.ListFaces())
      std::printf("listed %s#%d %s %s %s %s %d %d\n", f.file.c_str(), f.index, f.format.c_str(),
                  ToUtf8(f.family).c_str(), ToUtf8(f.style).c_str(), ToUtf8(f.fullName).c_str(),
                  f.weightClass, f.italic);
    for (const platform::EnumeratedFace& f : platform::EnumFontFamilies())
      std::printf("family %s %s %d %d %d %d %d %d %u\n", ToUtf8(f.logFont.faceName).c_str(),
                  ToUtf8(f.script).c_str(), f.fontType, f.logFont.charSet, f.logFont.height, f.logFont.width,
                  f.metrics.ascent, f.metrics.externalLeading, f.metrics.ntmFlags);
    for (char32_t ch : {U'中', U'Ж', U'€', U'ㄱ', U'\U0001F600', U'\U00020000'}) {
      std::printf("fallback %X", static_cast<unsigned>(ch));
      PrintFace(library.Fallback(ch));
    }
  }
  std::printf("configuration read: %d\n", library.ConfigLoaded() ? 1 : 0);
  return 0;
}
