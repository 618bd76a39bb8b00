// The process-wide font store behind fonts and the face catalogue: one
// fontconfig configuration (the system fonts plus our alias file that maps
// the Windows face names templates use onto installed fonts), one FreeType
// library, and every face opened so far with its design metrics.
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// One opened face (a file and its index) with what text layout needs.
struct FaceInfo {
  std::string file;
  int index = 0;
  std::u16string familyName;  // as a Simplified Chinese system names it
  int unitsPerEm = 2048;
  int winAscent = 0;
  int winDescent = 0;
  int avgCharWidth = 0;  // xAvgCharWidth
  int hheaAscender = 0;
  int hheaDescender = 0;  // negative below the baseline
  int hheaLineGap = 0;
  int maxAdvance = 0;
  int underlinePosition = 0;  // negative below the baseline
  int underlineThickness = 0;
  int strikeoutPosition = 0;
  int strikeoutSize = 0;
  int weightClass = 400;
  bool italic = false;
  bool fixedPitch = false;
  bool cff = false;  // PostScript outlines
  std::uint32_t codePageRange1 = 0;
  bool hasOs2 = false;
  FcCharSet* charset = nullptr;  // owned by the library
  void* ftFace = nullptr;        // FT_Face, owned by the library
  // cairo faces by synthesis flags (bit 0 bold, bit 1 oblique); owned.
  cairo_font_face_t* cairoFaces[4] = {nullptr, nullptr, nullptr, nullptr};

  // Glyph index of a character, 0 when the face has none.
  unsigned GlyphIndex(char32_t ch) const;
  // cairo face drawing this face, emboldened or slanted by synthesis when
  // the face itself is not bold or italic; owned by the library.
  cairo_font_face_t* CairoFace(bool syntheticBold, bool syntheticItalic) const;
};

class FontLibrary {
 public:
  // The one instance; built on first use.
  static FontLibrary& Instance();

  // The face fontconfig chooses for a face name (Windows names resolve
  // through our alias file), weight and slant. Never null while any font is
  // installed.
  const FaceInfo* Match(const std::u16string& faceName, int weight, bool italic);
  // A face that has the character, for text whose face lacks it (CJK text
  // in a Latin face); null when no installed face has it.
  const FaceInfo* Fallback(char32_t ch);
  // The face of a file and index, opened on first use; null when FreeType
  // cannot read it.
  const FaceInfo* Open(const std::string& file, int index);
  // Every installed scalable face, re-read when fonts were added or removed.
  struct ListedFace {
    std::string file;
    int index = 0;
    std::string format;     // "TrueType", "CFF", ...
    std::u16string family;  // LocalisedFamily
    std::u16string style;
    std::u16string fullName;
    // From fontconfig's cache, so that a face can be chosen without
    // opening its file: the OpenType weight class (400 regular, 700 bold)
    // and whether the face slants.
    int weightClass = 400;
    bool italic = false;
  };
  std::vector<ListedFace> ListFaces();
  // The alias file in use, empty when none was found.
  const std::string& AliasFile() const { return aliasFile_; }

  // The family name a Simplified Chinese system shows for a pattern: the
  // zh-cn name where the font has one, else the English one, else the first;
  // of several names in one language the last (the legacy family name).
  static std::u16string LocalisedFamily(FcPattern* pattern);

  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

 private:
  FontLibrary();
  void LoadConfig();
  const FaceInfo* OpenLocked(const std::string& file, int index);
  // fontconfig's cached description of a face (file name, index, characters
  // and family names); null when its cache does not list the face. The
  // caller destroys it.
  FcPattern* CachedDescription(const std::string& file, int index);

  std::mutex mutex_;
  FcConfig* config_ = nullptr;
  void* ftLibrary_ = nullptr;  // FT_Library
  std::string aliasFile_;
  std::map<std::pair<std::string, int>, std::unique_ptr<FaceInfo>> faces_;
  std::map<std::tuple<std::u16string, bool, bool>, const FaceInfo*> matches_;
  std::map<char32_t, const FaceInfo*> fallbacks_;
  FcFontSet* fallbackSet_ = nullptr;
};

}  // namespace platform
