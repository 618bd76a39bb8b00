#include "platform/fonts/font_enum.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/fonts/font_library.h"
#include "platform/text/codepage.h"

namespace platform {

namespace {

// Code-page bits of the OS/2 table (ulCodePageRange1) and the character set
// each stands for, in bit order.
struct CodePageBit {
  int bit;
  std::uint8_t charSet;
};
constexpr CodePageBit kCodePageBits[] = {
    {0, kAnsiCharset},       {1, kEastEuropeCharset},   {2, kRussianCharset},   {3, kGreekCharset},
    {4, kTurkishCharset},    {5, kHebrewCharset},       {6, kArabicCharset},    {7, kBalticCharset},
    {8, kVietnameseCharset}, {16, kThaiCharset},        {17, kShiftJisCharset}, {18, kGb2312Charset},
    {19, kHangulCharset},    {20, kChineseBig5Charset}, {31, kSymbolCharset},
};

// The character sets of a face in enumeration order.
std::vector<std::uint8_t> CharsetsOf(const FaceInfo& face) {
  std::vector<std::uint8_t> sets;
  for (const CodePageBit& b : kCodePageBits)
    if (face.codePageRange1 & (1u << b.bit)) sets.push_back(b.charSet);
  if (sets.empty()) {
    // No code-page bits: a face with Latin letters counts as Western, any
    // other as a symbol face.
    const CharacterSet* characters = face.Characters();
    bool latin = characters && characters->Has('A') && characters->Has('z');
    sets.push_back(latin ? kAnsiCharset : kSymbolCharset);
  }
  return sets;
}

// Metrics of a face at its design size, as the enumeration reports them.
NewTextMetrics DesignMetrics(const FaceInfo& face, bool trueType) {
  NewTextMetrics m;
  m.ascent = face.winAscent;
  m.descent = face.winDescent;
  m.height = m.ascent + m.descent;
  m.internalLeading = std::max(0, m.height - face.unitsPerEm);
  int gap =
      face.hheaLineGap - ((face.winAscent + face.winDescent) - (face.hheaAscender - face.hheaDescender));
  m.externalLeading = std::max(0, gap);
  m.aveCharWidth = face.avgCharWidth;
  m.maxCharWidth = face.maxAdvance;
  m.weight = face.weightClass;
  m.italic = face.italic;
  m.pitchAndFamily = static_cast<std::uint8_t>((face.fixedPitch ? 0 : kTmpfFixedPitch) | kTmpfVector |
                                               (trueType ? kTmpfTrueType : 0));
  m.digitizedAspectX = m.digitizedAspectY = 96;
  m.firstChar = 0x20;
  m.lastChar = 0xFFFF;
  m.defaultChar = 0x1F;
  m.breakChar = 0x20;
  m.ntmFlags = (face.italic ? 0x01u : 0u) | (face.weightClass >= 600 ? 0x20u : 0u) |
               (!face.italic && face.weightClass < 600 ? 0x40u : 0u) | (face.cff ? kNtmPsOpenType : 0u);
  m.sizeEm = static_cast<unsigned>(face.unitsPerEm);
  m.cellHeight = static_cast<unsigned>(face.winAscent + face.winDescent);
  m.avgWidth = static_cast<unsigned>(face.avgCharWidth);
  return m;
}

}  // namespace

std::u16string CharsetScriptName(std::uint8_t charSet) {
  switch (charSet) {
    case kAnsiCharset:
      return u"西方";
    case kEastEuropeCharset:
      return u"中欧字符";
    case kRussianCharset:
      return u"西里尔文";
    case kGreekCharset:
      return u"希腊语";
    case kTurkishCharset:
      return u"土耳其语";
    case kHebrewCharset:
      return u"希伯来文";
    case kArabicCharset:
      return u"阿拉伯语";
    case kBalticCharset:
      return u"波罗的海文";
    case kVietnameseCharset:
      return u"越南语";
    case kThaiCharset:
      return u"泰文";
    case kShiftJisCharset:
      return u"日文";
    case kGb2312Charset:
      return u"中文 GB2312";
    case kHangulCharset:
      return u"韩文";
    case kChineseBig5Charset:
      return u"中文 Big5";
    case kSymbolCharset:
      return u"符号";
    default:
      return {};
  }
}

bool IsDbcsEnabled() {
  std::string cp = AnsiCodePage();
  std::transform(cp.begin(), cp.end(), cp.begin(), [](unsigned char c) { return std::toupper(c); });
  for (const char* dbcs :
       {"CP936", "GBK", "GB2312", "GB18030", "CP950", "BIG5", "CP932", "SHIFT_JIS", "CP949", "EUC-KR"})
    if (cp == dbcs) return true;
  return false;
}

namespace {

bool IsOutlineFormat(const FontLibrary::ListedFace& listed) {
  return listed.format == "TrueType" || listed.format == "CFF";
}

// How far a listed face is from upright regular weight, by what
// fontconfig's cache says of it; faces without outlines come last.
int DistanceFromRegular(const FontLibrary::ListedFace& listed) {
  constexpr int kRegularWeight = 400;
  constexpr int kItalicDistance = 1000;
  constexpr int kNoOutlineDistance = 5000;
  if (!IsOutlineFormat(listed)) return kNoOutlineDistance;
  return std::abs(listed.weightClass - kRegularWeight) + (listed.italic ? kItalicDistance : 0);
}

}  // namespace

std::vector<EnumeratedFace> EnumFontFamilies(std::uint8_t charSet) {
  FontLibrary& library = FontLibrary::Instance();
  // Families in order of first appearance; per family the face nearest to
  // upright regular weight supplies the metrics. The faces are compared by
  // fontconfig's cache, and only the chosen one is opened: opening every
  // installed file was most of what a process paid for its first template.
  std::vector<std::u16string> order;
  std::map<std::u16string, std::vector<FontLibrary::ListedFace>> families;
  for (FontLibrary::ListedFace& listed : library.ListFaces()) {
    if (listed.family.empty()) continue;
    auto [it, added] = families.try_emplace(listed.family);
    if (added) order.push_back(listed.family);
    it->second.push_back(std::move(listed));
  }
  std::map<std::u16string, std::pair<const FaceInfo*, FontLibrary::ListedFace>> chosen;
  for (auto& [family, faces] : families) {
    std::stable_sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) {
      return DistanceFromRegular(a) < DistanceFromRegular(b);
    });
    // A file FreeType cannot read gives way to the next nearest face.
    const FaceInfo* face = nullptr;
    const FontLibrary::ListedFace* pick = &faces.front();
    for (const FontLibrary::ListedFace& listed : faces) {
      if (!IsOutlineFormat(listed)) break;
      face = library.Open(listed.file, listed.index);
      if (face != nullptr) {
        pick = &listed;
        break;
      }
    }
    chosen[family] = {face, *pick};
  }
  std::vector<EnumeratedFace> out;
  for (const std::u16string& family : order) {
    const auto& [face, listed] = chosen[family];
    EnumeratedFace base;
    base.logFont.faceName = family;
    base.fullName = listed.fullName.empty() ? family : listed.fullName;
    base.style = listed.style;
    std::vector<std::uint8_t> sets{kAnsiCharset};
    if (face) {
      bool trueType = listed.format == "TrueType";
      base.fontType = trueType ? kTrueTypeFontType : 0;
      base.metrics = DesignMetrics(*face, trueType);
      base.logFont.height = base.metrics.height;
      base.logFont.width = base.metrics.aveCharWidth;
      base.logFont.weight = face->weightClass;
      base.logFont.italic = face->italic;
      base.logFont.pitchAndFamily = face->fixedPitch ? 1 : 2;
      sets = CharsetsOf(*face);
    }
    for (std::uint8_t set : sets) {
      if (charSet != kDefaultCharset && set != charSet) continue;
      EnumeratedFace item = base;
      item.logFont.charSet = set;
      item.metrics.charSet = set;
      item.script = CharsetScriptName(set);
      out.push_back(std::move(item));
    }
  }
  // The metrics of the faces opened for the list go into the snapshot.
  library.SaveSnapshot();
  return out;
}

}  // namespace platform
