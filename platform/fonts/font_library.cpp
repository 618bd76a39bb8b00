#include "platform/fonts/font_library.h"

#include <cairo-ft.h>
#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_FONT_FORMATS_H
#include <fontconfig/fcfreetype.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/text/ustring.h"

namespace platform {

namespace {

// The alias file: MIROVAD_RESOURCES (a resources folder) when set, then the
// installed resources (in the data folder, found from this library's own
// folder), then a resources folder beside the library, then the source
// tree's.
std::string FindAliasFile() {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  if (const char* env = std::getenv("MIROVAD_RESOURCES"); env && *env) candidates.emplace_back(env);
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&FindAliasFile), &info) && info.dli_fname) {
    fs::path lib = fs::path(info.dli_fname).parent_path();
#ifdef KVZ_RESOURCES_FROM_LIBDIR
    candidates.push_back(lib / KVZ_RESOURCES_FROM_LIBDIR);
#endif
    candidates.push_back(lib / "resources");
  }
#ifdef KVZ_RESOURCE_DIR
  candidates.emplace_back(KVZ_RESOURCE_DIR);
#endif
  std::error_code ec;
  for (const fs::path& dir : candidates) {
    fs::path file = dir / "fonts" / "mirovad-fonts.conf";
    if (fs::is_regular_file(file, ec)) return file.string();
  }
  return {};
}

// Destroy callback of the cairo faces: nothing to free, the library owns the
// FreeType face until the process ends.
const cairo_user_data_key_t kFaceKey{};

}  // namespace

unsigned FaceInfo::GlyphIndex(char32_t ch) const {
  if (charset && !FcCharSetHasChar(charset, ch)) return 0;
  return FT_Get_Char_Index(static_cast<FT_Face>(ftFace), ch);
}

cairo_font_face_t* FaceInfo::CairoFace(bool syntheticBold, bool syntheticItalic) const {
  int flags = (syntheticBold && weightClass < 600 ? 1 : 0) | (syntheticItalic && !italic ? 2 : 0);
  return cairoFaces[flags];
}

FontLibrary& FontLibrary::Instance() {
  static FontLibrary library;
  return library;
}

FontLibrary::FontLibrary() {
  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) == 0) ftLibrary_ = ft;
  LoadConfig();
}

FontLibrary::~FontLibrary() {
  for (auto& [key, face] : faces_) {
    for (cairo_font_face_t* cf : face->cairoFaces)
      if (cf) cairo_font_face_destroy(cf);
    if (face->charset) FcCharSetDestroy(face->charset);
  }
  // The FreeType faces stay: cairo may still hold scaled fonts that use them
  // in its own caches at process exit.
  if (fallbackSet_) FcFontSetDestroy(fallbackSet_);
  if (config_) FcConfigDestroy(config_);
}

void FontLibrary::LoadConfig() {
  if (config_) FcConfigDestroy(config_);
  if (fallbackSet_) FcFontSetDestroy(fallbackSet_);
  fallbackSet_ = nullptr;
  matches_.clear();
  fallbacks_.clear();
  config_ = FcInitLoadConfigAndFonts();
  aliasFile_ = FindAliasFile();
  if (config_ && !aliasFile_.empty())
    FcConfigParseAndLoad(config_, reinterpret_cast<const FcChar8*>(aliasFile_.c_str()), FcTrue);
}

std::u16string FontLibrary::LocalisedFamily(FcPattern* pattern) {
  FcChar8* first = nullptr;
  FcChar8* english = nullptr;
  FcChar8* chinese = nullptr;
  for (int i = 0;; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, i, &family) != FcResultMatch) break;
    FcChar8* lang = nullptr;
    std::string l;
    if (FcPatternGetString(pattern, FC_FAMILYLANG, i, &lang) == FcResultMatch)
      l = reinterpret_cast<char*>(lang);
    if (!first) first = family;
    if (l == "zh-cn" || l == "zh-sg" || l == "zh-hans") chinese = family;
    if (l == "en") english = family;
  }
  FcChar8* pick = chinese ? chinese : english ? english : first;
  return pick ? FromUtf8(reinterpret_cast<const char*>(pick)) : std::u16string();
}

const FaceInfo* FontLibrary::Open(const std::string& file, int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  return OpenLocked(file, index);
}

const FaceInfo* FontLibrary::OpenLocked(const std::string& file, int index) {
  auto key = std::make_pair(file, index);
  if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();
  if (!ftLibrary_) return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(ftLibrary_), file.c_str(), index, &ft) != 0) {
    faces_[key] = nullptr;
    return nullptr;
  }
  auto face = std::make_unique<FaceInfo>();
  face->file = file;
  face->index = index;
  face->ftFace = ft;
  face->unitsPerEm = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
  face->hheaAscender = ft->ascender;
  face->hheaDescender = ft->descender;
  face->hheaLineGap = ft->height - (ft->ascender - ft->descender);
  face->maxAdvance = ft->max_advance_width;
  face->underlinePosition = ft->underline_position;
  face->underlineThickness = ft->underline_thickness;
  face->italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  face->fixedPitch = FT_IS_FIXED_WIDTH(ft);
  face->weightClass = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA))) {
    face->hheaLineGap = hhea->Line_Gap;
  }
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    face->hasOs2 = true;
    face->winAscent = os2->usWinAscent;
    face->winDescent = os2->usWinDescent;
    face->avgCharWidth = os2->xAvgCharWidth;
    face->strikeoutPosition = os2->yStrikeoutPosition;
    face->strikeoutSize = os2->yStrikeoutSize;
    face->weightClass = os2->usWeightClass;
    face->codePageRange1 = static_cast<std::uint32_t>(os2->ulCodePageRange1);
  }
  if (!face->hasOs2 || face->winAscent + face->winDescent <= 0) {
    // No usable OS/2 table: the horizontal header stands in.
    face->winAscent = ft->ascender;
    face->winDescent = -ft->descender;
  }
  if (face->avgCharWidth <= 0)
    face->avgCharWidth = face->maxAdvance > 0 ? face->maxAdvance / 2 : face->unitsPerEm / 2;
  if (face->strikeoutSize <= 0) {
    face->strikeoutSize = face->underlineThickness > 0 ? face->underlineThickness : face->unitsPerEm / 20;
    face->strikeoutPosition = face->winAscent * 3 / 10;
  }
  if (face->underlineThickness <= 0) face->underlineThickness = face->unitsPerEm / 20;
  if (const char* format = FT_Get_Font_Format(ft)) face->cff = std::string(format) == "CFF";
  // The face's characters and family names as fontconfig's cache keeps
  // them, which is what querying the file works out: the query walks the
  // file's whole character map, which was most of what listing the
  // installed families cost. A face the cache does not list (installed
  // since) is queried.
  FcPattern* pattern = CachedDescription(file, index);
  if (pattern == nullptr)
    pattern = FcFreeTypeQueryFace(ft, reinterpret_cast<const FcChar8*>(file.c_str()), index, nullptr);
  if (pattern != nullptr) {
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &cs) == FcResultMatch) face->charset = FcCharSetCopy(cs);
    face->familyName = LocalisedFamily(pattern);
    FcPatternDestroy(pattern);
  }
  // Synthesised variants first: cairo hands out an existing face for equal
  // options, so each one gets its synthesis before the next is asked for.
  for (int flags : {3, 2, 1, 0}) {
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_BITMAP);
    if (flags) cairo_ft_font_face_set_synthesize(cf, static_cast<unsigned>(flags));
    cairo_font_face_set_user_data(cf, &kFaceKey, face.get(), nullptr);
    face->cairoFaces[flags] = cf;
  }
  const FaceInfo* result = face.get();
  faces_[key] = std::move(face);
  return result;
}

FcPattern* FontLibrary::CachedDescription(const std::string& file, int index) {
  if (!config_) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
  FcPatternAddInteger(pattern, FC_INDEX, index);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_CHARSET, FC_FAMILY, FC_FAMILYLANG, nullptr);
  FcFontSet* set = FcFontList(config_, pattern, objects);
  FcPattern* found = nullptr;
  // Listing compares file names without regard to case: the one listed
  // under exactly this name, with its characters.
  for (int i = 0; set && i < set->nfont && !found; ++i) {
    FcChar8* listed = nullptr;
    FcCharSet* cs = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &listed) == FcResultMatch &&
        file == reinterpret_cast<const char*>(listed) &&
        FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) == FcResultMatch) {
      found = set->fonts[i];
      FcPatternReference(found);
    }
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

const FaceInfo* FontLibrary::Match(const std::u16string& faceName, int weight, bool italic) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool bold = weight >= 600;
  auto key = std::make_tuple(faceName, bold, italic);
  if (auto it = matches_.find(key); it != matches_.end()) return it->second;
  FcPattern* pattern = FcPatternCreate();
  std::string name = ToUtf8(faceName);
  if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // Faces without a name of their own fall to the sans-serif face with
  // Chinese coverage, as the system font of a Chinese desktop would.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config_, pattern, &result);
  const FaceInfo* face = nullptr;
  if (match) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      face = OpenLocked(reinterpret_cast<const char*>(file), index);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  matches_[key] = face;
  return face;
}

const FaceInfo* FontLibrary::Fallback(char32_t ch) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto it = fallbacks_.find(ch); it != fallbacks_.end()) return it->second;
  if (!fallbackSet_) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    fallbackSet_ = FcFontSort(config_, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
  }
  const FaceInfo* found = nullptr;
  for (int i = 0; fallbackSet_ && i < fallbackSet_->nfont && !found; ++i) {
    FcPattern* p = fallbackSet_->fonts[i];
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, ch)) continue;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    const FaceInfo* face = OpenLocked(reinterpret_cast<const char*>(file), index);
    if (face && face->GlyphIndex(ch) != 0) found = face;
  }
  fallbacks_[ch] = found;
  return found;
}

std::vector<FontLibrary::ListedFace> FontLibrary::ListFaces() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Fonts installed or removed since the configuration was read are picked
  // up by reading it again.
  if (config_ && !FcConfigUptoDate(config_)) LoadConfig();
  std::vector<ListedFace> out;
  if (!config_) return out;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG,
                       FC_FULLNAME, FC_FULLNAMELANG, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(config_, pattern, objects);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    int index = 0;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    ListedFace f;
    f.file = reinterpret_cast<const char*>(file);
    f.index = index;
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch)
      f.format = reinterpret_cast<const char*>(format);
    f.family = LocalisedFamily(set->fonts[i]);
    FcChar8* text = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &text) == FcResultMatch)
      f.style = FromUtf8(reinterpret_cast<const char*>(text));
    if (FcPatternGetString(set->fonts[i], FC_FULLNAME, 0, &text) == FcResultMatch)
      f.fullName = FromUtf8(reinterpret_cast<const char*>(text));
    double weight = 0;
    if (FcPatternGetDouble(set->fonts[i], FC_WEIGHT, 0, &weight) == FcResultMatch)
      f.weightClass = static_cast<int>(FcWeightToOpenTypeDouble(weight) + 0.5);
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant) == FcResultMatch)
      f.italic = slant != FC_SLANT_ROMAN;
    out.push_back(std::move(f));
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // fontconfig lists in no fixed order; the catalogue wants a stable one.
  std::sort(out.begin(), out.end(), [](const ListedFace& a, const ListedFace& b) {
    return a.file != b.file ? a.file < b.file : a.index < b.index;
  });
  return out;
}

}  // namespace platform
