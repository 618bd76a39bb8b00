// UTF-16 text helpers. The engine keeps text as std::u16string because every
// length, index and limit in the label format is counted in UTF-16 units.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

using UString = std::u16string;
using UStringView = std::u16string_view;

// printf-style formatting into UTF-16 text. "%s" takes a const char16_t*
// ("%hs" a narrow UTF-8 const char*), "%c" a char16_t passed as int; the
// numeric conversions (d i u x X o e E f g G, with flags, width, precision,
// '*' and the length modifiers h l ll I64) behave as C's printf in the
// "C" locale whatever the process locale is. "%%" writes a percent sign.
UString Format(const char16_t* format, ...);
UString FormatV(const char16_t* format, va_list args);

// Whether two texts hold the same units, compared as bytes: the standard
// comparison of UTF-16 strings goes unit by unit through an out-of-line
// call, which texts compared at every object of a template feel.
inline bool SameUnits(UStringView a, UStringView b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// Case-insensitive comparison: <0, 0, >0 like wcsicmp. Letters are folded to
// lower case character by character (ASCII and the common Unicode letters).
int CompareNoCase(UStringView a, UStringView b);
bool EqualsNoCase(UStringView a, UStringView b);
char16_t FoldCase(char16_t c);
UString ToLower(UStringView s);
UString ToUpper(UStringView s);

// Decimal parse in the manner of _wtoi: leading white space, an optional
// sign, then digits up to the first non-digit; 0 when there are none.
// Values beyond the int range saturate at INT_MIN / INT_MAX.
int Wtoi(UStringView s);
// Same rules, 64-bit.
long long Wtoi64(UStringView s);
// Same rules over UTF-8 text, without decoding it (only ASCII counts).
int AtoiUtf8(std::string_view s);
// Decimal floating-point parse in the manner of _wtof ("C" locale); 0 when
// the text does not start with a number.
double Wtof(UStringView s);

// UTF-8 <-> UTF-16. Malformed UTF-8 decodes to U+FFFD per bad sequence;
// unpaired surrogates encode as U+FFFD.
UString FromUtf8(std::string_view utf8);
std::string ToUtf8(UStringView text);
// The most bytes the UTF-8 form of `units` UTF-16 units takes: three a
// unit (a surrogate pair's four bytes fit its two units' six).
constexpr std::size_t MaxUtf8Bytes(std::size_t units) {
  return units * 3;
}
// Writes the UTF-8 form of text to out, which has room for
// MaxUtf8Bytes(text.size()) bytes; the number of bytes written.
std::size_t ToUtf8Into(UStringView text, char* out);

// The code point that starts at text[i] (i inside text); units is set to the
// UTF-16 units it takes, 2 for a surrogate pair and 1 otherwise. An unpaired
// surrogate comes back as itself.
char32_t CodePointAt(UStringView text, size_t i, size_t& units);

// Trimming of the white space that CString::Trim removes (space, tab, CR, LF,
// vertical tab, form feed).
UString Trim(UStringView s);
// Whether Trim removes the character.
bool IsSpace(char16_t c);
UString TrimLeft(UStringView s);
UString TrimRight(UStringView s);

// Plain ASCII literal to UTF-16, for messages built from narrow text.
UString FromAscii(std::string_view ascii);

}  // namespace platform
