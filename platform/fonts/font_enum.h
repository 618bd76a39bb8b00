// The installed font families as the desktop enumeration reports them: one
// item per family and character set, the family named as a Simplified
// Chinese system names it ("文泉驿微米黑", "Liberation Sans").
#pragma once

#include <string>
#include <vector>

#include "platform/fonts/logfont.h"

namespace platform {

struct EnumeratedFace {
  LogFont logFont;  // faceName, charSet, weight, pitch and family; sizes in design units
  std::u16string fullName;
  std::u16string style;
  std::u16string script;   // the character set's name ("西方", "中文 GB2312", ...)
  NewTextMetrics metrics;  // at the em size of the design (sizeEm)
  int fontType = 0;        // kTrueTypeFontType for TrueType outlines, else 0
};

// Every installed family once per character set it covers, families in a
// stable order and character sets in the order of the font's code-page
// bits; charSet other than kDefaultCharset keeps only that set. Faces that
// are neither TrueType nor OpenType come with font type 0 and no OpenType
// flag, so a caller can skip them as it would skip bitmap faces.
std::vector<EnumeratedFace> EnumFontFamilies(std::uint8_t charSet = kDefaultCharset);

// The name of a character set as the enumeration gives it; empty when the
// number is unknown.
std::u16string CharsetScriptName(std::uint8_t charSet);

// Whether the ANSI code page is a double-byte one (Chinese, Japanese,
// Korean), where vertical "@" faces are hidden from font lists.
bool IsDbcsEnabled();

}  // namespace platform
