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
#include <optional>

#include "platform/fonts/config_reading.h"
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

// The families every face name is followed by: faces without a name of
// their own fall to the sans-serif face with Chinese coverage, as the
// system font of a Chinese desktop would.
constexpr const char* kNamesAfterEachFace[] = {"sans-serif"};

// A face name no configuration or font uses, asked in place of every name
// the configuration does not know.
constexpr const char* kUnknownFaceName = "Korvane Unknown Face 7c1e";

// Destroy callback of the cairo faces: nothing to free, the library owns the
// FreeType face until the process ends.
const cairo_user_data_key_t kFaceKey{};

}  // namespace

FaceInfo::~FaceInfo() {
  for (cairo_font_face_t* cf : cairoFaces_)
    if (cf) cairo_font_face_destroy(cf);
  // The FreeType face stays: cairo may still hold scaled fonts that use it
  // in its own caches at process exit.
}

const CharacterSet* FaceInfo::Characters() const {
  if (!described_.load(std::memory_order_acquire)) FontLibrary::Instance().Describe(*this);
  return hasCharacters_ ? &characters_ : nullptr;
}

const std::u16string& FaceInfo::FamilyName() const {
  if (!described_.load(std::memory_order_acquire)) FontLibrary::Instance().Describe(*this);
  return familyName_;
}

void* FaceInfo::FtFace() const {
  if (!ftOpened_.load(std::memory_order_acquire)) FontLibrary::Instance().OpenFtFace(*this);
  return ftFace_;
}

unsigned FaceInfo::GlyphIndex(char32_t ch) const {
  const CharacterSet* characters = Characters();
  if (characters && !characters->Has(ch)) return 0;
  FT_Face ft = static_cast<FT_Face>(FtFace());
  return ft ? FT_Get_Char_Index(ft, ch) : 0;
}

cairo_font_face_t* FaceInfo::CairoFace(bool syntheticBold, bool syntheticItalic) const {
  std::call_once(cairoMade_, [this] {
    FT_Face ft = static_cast<FT_Face>(FtFace());
    // Synthesised variants first: cairo hands out an existing face for
    // equal options, so each one gets its synthesis before the next is
    // asked for.
    for (int flags : {3, 2, 1, 0}) {
      if (ft == nullptr) {
        // The file could be read when the face was listed but no longer
        // can: its text draws in cairo's own sans-serif face.
        cairoFaces_[flags] =
            cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        continue;
      }
      cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_BITMAP);
      if (flags) cairo_ft_font_face_set_synthesize(cf, static_cast<unsigned>(flags));
      cairo_font_face_set_user_data(cf, &kFaceKey, const_cast<FaceInfo*>(this), nullptr);
      cairoFaces_[flags] = cf;
    }
  });
  int flags = (syntheticBold && weightClass < 600 ? 1 : 0) | (syntheticItalic && !italic ? 2 : 0);
  return cairoFaces_[flags];
}

FontLibrary& FontLibrary::Instance() {
  static FontLibrary library;
  return library;
}

FontLibrary::FontLibrary() {
  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) == 0) {
    ftLibrary_ = ft;
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(ft, &major, &minor, &patch);
    constexpr int kVersionStep = 100;
    freetypeVersion_ = (major * kVersionStep + minor) * kVersionStep + patch;
  }
  made_ = true;
  aliasFile_ = FindAliasFile();
  snapshotPath_ = FontSnapshot::PathFor(FontFingerprint::Process(aliasFile_, freetypeVersion_));
  std::optional<FontSnapshot> saved = FontSnapshot::Read(snapshotPath_);
  if (saved && saved->fingerprint.Holds(aliasFile_, freetypeVersion_)) {
    snapshot_ = std::move(*saved);
    BoundKeptMatches();
    return;
  }
  LoadConfig();
}

FontLibrary::~FontLibrary() {
  made_ = false;
  faces_.clear();
  if (config_) FcConfigDestroy(config_);
}

void FontLibrary::LoadConfig() {
  if (config_) FcConfigDestroy(config_);
  aliasFile_ = FindAliasFile();
  std::vector<std::string> moreFiles;
  if (!aliasFile_.empty()) moreFiles.push_back(aliasFile_);
  // The files are read just before fontconfig reads them, for the names
  // they hold and the places they name; what was read stands for the
  // configuration only when fontconfig read the same files, unchanged.
  FaceNameTable::Names names;
  const ConfigReading reading = ConfigReading::Read(moreFiles, &names);
  config_ = FcInitLoadConfigAndFonts();
  if (config_ && !aliasFile_.empty())
    FcConfigParseAndLoad(config_, reinterpret_cast<const FcChar8*>(aliasFile_.c_str()), FcTrue);
  configNames_.reset();
  if (reading.Complete() && reading.ReadInto(config_)) configNames_ = std::move(names);
  // The answers so far stay only while they came from these same inputs.
  FontFingerprint now = FontFingerprint::Take(config_, reading.Places(), aliasFile_, freetypeVersion_);
  snapshotPath_ = FontSnapshot::PathFor(now);
  if (now != snapshot_.fingerprint) {
    snapshot_ = FontSnapshot{};
    snapshot_.fingerprint = std::move(now);
    snapshotChanged_ = true;
    ++snapshotGeneration_;
    matches_.clear();
    fallbacks_.clear();
  }
  // The names and faces may have changed with the inputs.
  nameTable_.reset();
  for (auto& answers : unknownNameAnswers_)
    for (auto& answer : answers) answer.reset();
}

void FontLibrary::EnsureConfig() {
  if (!config_) LoadConfig();
}

bool FontLibrary::ConfigLoaded() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return config_ != nullptr;
}

std::uint64_t FontLibrary::SnapshotWrites() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return snapshotWrites_;
}

std::string FontLibrary::SnapshotPath() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return snapshotPath_;
}

std::atomic<int> FontLibrary::batches_{0};
std::atomic<bool> FontLibrary::made_{false};

FontLibrary::SnapshotBatch::SnapshotBatch() {
  ++batches_;
}

FontLibrary::SnapshotBatch::~SnapshotBatch() {
  // The last batch writes what the others held back; a batch begun in the
  // meantime finds the answers written, or writes them itself.
  if (--batches_ > 0 || !made_.load()) return;
  FontLibrary& library = Instance();
  std::lock_guard<std::recursive_mutex> lock(library.mutex_);
  try {
    library.SaveSnapshotLocked();
  } catch (...) {
    // Out of memory for the file's bytes: the answers stay in this process
    // and go with the next write.
  }
}

void FontLibrary::BoundKeptMatches() {
  const std::size_t before = snapshot_.matches.size();
  std::erase_if(snapshot_.matches,
                [](const auto& match) { return std::get<0>(match.first).size() > kMaxKeptFaceNameLength; });
  // Which of too many names matter is not known: all are matched again
  // as they are asked for, and kept while the bound allows.
  if (snapshot_.matches.size() > kMaxKeptFaceNames) snapshot_.matches.clear();
  if (snapshot_.matches.size() != before) snapshotChanged_ = true;
}

void FontLibrary::SaveSnapshot() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SaveSnapshotLocked();
}

void FontLibrary::SaveSnapshotLocked() {
  if (!snapshotChanged_ || batches_ > 0) return;
  // Answers worked out while the inputs changed are not kept: the next
  // question that reads the configuration again replaces them.
  if (!snapshot_.fingerprint.Holds(aliasFile_, freetypeVersion_)) return;
  // Without a cache folder that can be written the answers stay in this
  // process.
  if (snapshot_.Write(snapshotPath_)) ++snapshotWrites_;
  snapshotChanged_ = false;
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
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return OpenLocked(file, index);
}

const FaceInfo* FontLibrary::OpenLocked(const std::string& file, int index) {
  auto key = std::make_pair(file, index);
  if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();
  if (auto saved = snapshot_.faces.find(key); saved != snapshot_.faces.end()) {
    // Opened by an earlier process: its metrics are known, and its file
    // is read when a text first uses the face.
    if (!saved->second.readable) {
      faces_[key] = nullptr;
      return nullptr;
    }
    auto face = std::make_unique<FaceInfo>();
    static_cast<FaceDesign&>(*face) = saved->second.design;
    face->file = file;
    face->index = index;
    const FaceInfo* result = face.get();
    faces_[key] = std::move(face);
    return result;
  }
  if (!ftLibrary_) return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(ftLibrary_), file.c_str(), index, &ft) != 0) {
    faces_[key] = nullptr;
    snapshot_.faces[key] = FontSnapshot::Face{};
    snapshotChanged_ = true;
    return nullptr;
  }
  auto face = std::make_unique<FaceInfo>();
  face->file = file;
  face->index = index;
  face->ftFace_ = ft;
  face->ftOpened_.store(true, std::memory_order_release);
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
  FontSnapshot::Face& saved = snapshot_.faces[key];
  saved.readable = true;
  saved.design = *face;
  snapshotChanged_ = true;
  const FaceInfo* result = face.get();
  faces_[key] = std::move(face);
  return result;
}

void FontLibrary::OpenFtFace(const FaceInfo& face) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (face.ftOpened_.load(std::memory_order_relaxed)) return;
  FT_Face ft = nullptr;
  if (ftLibrary_ && FT_New_Face(static_cast<FT_Library>(ftLibrary_), face.file.c_str(), face.index, &ft) != 0)
    ft = nullptr;
  face.ftFace_ = ft;
  face.ftOpened_.store(true, std::memory_order_release);
}

void FontLibrary::Describe(const FaceInfo& face) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  DescribeLocked(face);
  SaveSnapshotLocked();
}

void FontLibrary::DescribeLocked(const FaceInfo& face) {
  if (face.described_.load(std::memory_order_relaxed)) return;
  const auto key = std::make_pair(face.file, face.index);
  if (auto saved = snapshot_.faces.find(key); saved != snapshot_.faces.end() && saved->second.described) {
    face.hasCharacters_ = saved->second.hasCharacters;
    face.characters_ = saved->second.characters;
    face.familyName_ = saved->second.familyName;
    face.described_.store(true, std::memory_order_release);
    return;
  }
  EnsureConfig();
  // The face's characters and family names as fontconfig's cache keeps
  // them, which is what querying the file works out: the query walks the
  // file's whole character map. A face the cache does not list (installed
  // since) is queried, through a FreeType face of its own: the face's own
  // may be drawing on another thread.
  FcPattern* pattern = CachedDescription(face.file, face.index);
  if (pattern == nullptr) {
    int count = 0;
    pattern =
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(face.file.c_str()), face.index, nullptr, &count);
  }
  if (pattern != nullptr) {
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &cs) == FcResultMatch) {
      face.hasCharacters_ = true;
      face.characters_ = CharacterSet::FromFontconfig(cs);
    }
    face.familyName_ = LocalisedFamily(pattern);
    FcPatternDestroy(pattern);
  }
  FontSnapshot::Face& saved = snapshot_.faces[key];
  saved.readable = true;
  saved.design = face;
  saved.described = true;
  saved.hasCharacters = face.hasCharacters_;
  saved.characters = face.characters_;
  saved.familyName = face.familyName_;
  snapshotChanged_ = true;
  face.described_.store(true, std::memory_order_release);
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
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  bool bold = weight >= 600;
  auto key = std::make_tuple(faceName, bold, italic);
  if (auto it = matches_.find(key); it != matches_.end()) return it->second;
  if (auto saved = snapshot_.matches.find(key); saved != snapshot_.matches.end()) {
    const FaceInfo* face =
        saved->second.found ? OpenLocked(saved->second.file, saved->second.index) : nullptr;
    matches_[key] = face;
    return face;
  }
  EnsureConfig();
  // fontconfig sees the name up to its first NUL.
  const std::string name = ToUtf8(faceName);
  FontSnapshot::Match answer;
  if (!name.empty() && !NameTable().Knows(name.c_str())) {
    // A name no rule and no face knows matches what every such name does.
    std::optional<FontSnapshot::Match>& unknown = unknownNameAnswers_[bold][italic];
    if (!unknown) unknown = MatchInConfig(kUnknownFaceName, bold, italic);
    answer = *unknown;
  } else {
    answer = MatchInConfig(name.empty() ? nullptr : name.c_str(), bold, italic);
  }
  const FaceInfo* face = answer.found ? OpenLocked(answer.file, answer.index) : nullptr;
  // Text in the face will need its description: read while the
  // configuration is at hand, and written with the answer.
  if (face) DescribeLocked(*face);
  matches_[key] = face;
  // A template can name any number of faces, of any length: what it adds
  // to the snapshot is bounded.
  if (faceName.size() <= kMaxKeptFaceNameLength && snapshot_.matches.size() < kMaxKeptFaceNames) {
    snapshot_.matches[key] = std::move(answer);
    snapshotChanged_ = true;
  }
  SaveSnapshotLocked();
  return face;
}

FontSnapshot::Match FontLibrary::MatchInConfig(const char* family, bool bold, bool italic) {
  ++configMatches_;
  FontSnapshot::Match answer;
  if (!config_) return answer;
  FcPattern* pattern = FcPatternCreate();
  if (family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  for (const char* name : kNamesAfterEachFace)
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config_, pattern, &result)) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      answer = {true, reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return answer;
}

const FaceNameTable& FontLibrary::NameTable() {
  if (!nameTable_) {
    const std::vector<std::string> names(std::begin(kNamesAfterEachFace), std::end(kNamesAfterEachFace));
    nameTable_ = configNames_ ? FaceNameTable::Make(*configNames_, config_, names) : FaceNameTable();
    configNames_.reset();
    // The stand-in must itself be unknown, or no name can be answered
    // through it.
    if (!nameTable_->Usable() || nameTable_->Knows(kUnknownFaceName)) nameTable_ = FaceNameTable();
  }
  return *nameTable_;
}

std::uint64_t FontLibrary::ConfigMatches() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return configMatches_;
}

const std::vector<FontSnapshot::FallbackFace>& FontLibrary::FallbackFaces() {
  if (snapshot_.hasFallbacks) return snapshot_.fallbacks;
  EnsureConfig();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(config_, pattern, FcTrue, nullptr, &result);
  FcPatternDestroy(pattern);
  std::vector<FontSnapshot::FallbackFace> faces;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcCharSet* cs = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch) continue;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    faces.push_back({reinterpret_cast<const char*>(file), index, CharacterSet::FromFontconfig(cs)});
  }
  if (set) FcFontSetDestroy(set);
  snapshot_.hasFallbacks = true;
  snapshot_.fallbacks = std::move(faces);
  snapshotChanged_ = true;
  return snapshot_.fallbacks;
}

const FaceInfo* FontLibrary::Fallback(char32_t ch) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (auto it = fallbacks_.find(ch); it != fallbacks_.end()) return it->second;
  const FaceInfo* found = nullptr;
  for (bool searched = false; !searched;) {
    // Describing a face may read the configuration for the first time,
    // and inputs changed since the snapshot replace its fallback list:
    // the search then starts again on the new list.
    const std::vector<FontSnapshot::FallbackFace>& candidates = FallbackFaces();
    const std::uint64_t generation = snapshotGeneration_;
    searched = true;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (!candidates[i].characters.Has(ch)) continue;
      const FaceInfo* face = OpenLocked(candidates[i].file, candidates[i].index);
      if (face) DescribeLocked(*face);
      if (face && face->GlyphIndex(ch) != 0) {
        found = face;
        break;
      }
      if (generation != snapshotGeneration_) {
        searched = false;
        break;
      }
    }
  }
  fallbacks_[ch] = found;
  SaveSnapshotLocked();
  return found;
}

std::vector<FontLibrary::ListedFace> FontLibrary::ListFaces() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!config_) {
    // Answered from the snapshot while its inputs hold.
    if (snapshot_.hasListed && snapshot_.fingerprint.Holds(aliasFile_, freetypeVersion_))
      return snapshot_.listed;
    LoadConfig();
  } else if (!FcConfigUptoDate(config_)) {
    // Fonts installed or removed since the configuration was read are
    // picked up by reading it again.
    LoadConfig();
  }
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
  if (!snapshot_.hasListed || snapshot_.listed != out) {
    snapshot_.hasListed = true;
    snapshot_.listed = out;
    snapshotChanged_ = true;
  }
  // Written with the next answer, or by SaveSnapshot once the families
  // are listed.
  return out;
}

}  // namespace platform
