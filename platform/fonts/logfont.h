// Font descriptions in the terms the label code is written in: a logical
// font (height in pixels, negative for the em height; width as the average
// character width, 0 natural; escapement in tenths of a degree) and the
// metrics of a font, as the classic desktop font interface defines them.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Character-set numbers of the logical font.
enum : std::uint8_t {
  kAnsiCharset = 0,
  kDefaultCharset = 1,
  kSymbolCharset = 2,
  kMacCharset = 77,
  kShiftJisCharset = 128,
  kHangulCharset = 129,
  kGb2312Charset = 134,
  kChineseBig5Charset = 136,
  kGreekCharset = 161,
  kTurkishCharset = 162,
  kVietnameseCharset = 163,
  kHebrewCharset = 177,
  kArabicCharset = 178,
  kBalticCharset = 186,
  kRussianCharset = 204,
  kThaiCharset = 222,
  kEastEuropeCharset = 238,
};

// Font types reported by the enumeration and flags of its metrics.
constexpr int kRasterFontType = 1;
constexpr int kTrueTypeFontType = 4;
constexpr std::uint32_t kNtmPsOpenType = 0x20000;
constexpr std::uint32_t kNtmTtOpenType = 0x40000;

// Weights.
constexpr int kFwNormal = 400;
constexpr int kFwBold = 700;

struct LogFont {
  int height = 0;       // < 0: em height in pixels; > 0: cell height; 0: default
  int width = 0;        // average character width in pixels (sign ignored); 0 natural
  int escapement = 0;   // tenths of a degree, counter-clockwise
  int orientation = 0;  // carried; glyphs turn with the escapement
  int weight = 0;       // 0 means normal (400)
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::uint8_t charSet = kDefaultCharset;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = 0;
  std::uint8_t pitchAndFamily = 0;
  std::u16string faceName;

  bool operator==(const LogFont&) const = default;
};

struct TextMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 0;
  int overhang = 0;
  int digitizedAspectX = 0;
  int digitizedAspectY = 0;
  char16_t firstChar = 0;
  char16_t lastChar = 0;
  char16_t defaultChar = 0;
  char16_t breakChar = 0;
  std::uint8_t italic = 0;
  std::uint8_t underlined = 0;
  std::uint8_t struckOut = 0;
  std::uint8_t pitchAndFamily = 0;
  std::uint8_t charSet = 0;

  bool operator==(const TextMetrics&) const = default;
};

// Metrics reported with an enumerated face (design-unit sizes added).
struct NewTextMetrics : TextMetrics {
  std::uint32_t ntmFlags = 0;
  unsigned sizeEm = 0;
  unsigned cellHeight = 0;
  unsigned avgWidth = 0;

  bool operator==(const NewTextMetrics&) const = default;
};

// Pitch-and-family bits of the metrics.
constexpr std::uint8_t kTmpfFixedPitch = 0x01;  // set for proportional faces (sic)
constexpr std::uint8_t kTmpfVector = 0x02;
constexpr std::uint8_t kTmpfTrueType = 0x04;

}  // namespace platform
