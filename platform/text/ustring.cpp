/*
 * Provides the UTF-16 text helpers declared in the header: printf-style formatting, case folding
 * and case-insensitive comparison, _wtoi/_wtof-style parsing, UTF-8/UTF-16 conversion and
 * white-space trimming. FormatV parses each conversion spec itself, then rebuilds a narrow spec
 * for snprintf for numbers and pads strings and characters itself, all under a thread-local switch
 * to the "C" locale. Two locales are created once and shared: a "C" one for number formatting and
 * parsing, and a "C.UTF-8" one for case mapping. ToUtf8 sizes its buffer with MaxUtf8Bytes before
 * ToUtf8Into fills it, and FromUtf8 likewise writes into an oversized buffer and shrinks it.
 */
#include "platform/text/ustring.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>

namespace platform {
namespace {

// A "C" locale for number formatting and a UTF-8 one for case mapping, made
// once; the process locale (which a GUI toolkit may set) never leaks in.
locale_t NumericLocale() {
  // The function-local static is initialized once even with concurrent first callers, and the
  // locale is kept for the life of the process.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

locale_t CaseLocale() {
  static locale_t loc = [] {
    // newlocale returns a null locale when "C.UTF-8" is not installed; the fallback keeps the
    // result non-null, so towlower_l and towupper_l always get a valid locale.
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return l ? l : NumericLocale();
  }();
  return loc;
}

// Switches the calling thread to the "C" locale for its lifetime.
class ScopedCLocale {
 public:
  // uselocale changes only the calling thread's locale and returns the one it replaces, which the
  // destructor puts back, so other threads formatting at the same time are not affected.
  ScopedCLocale() : previous_(uselocale(NumericLocale())) {}
  ~ScopedCLocale() { uselocale(previous_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

// Each byte becomes one unit by its unsigned value, with no UTF-8 decoding; it receives the
// numeric text that snprintf writes in the "C" locale.
void AppendNarrow(UString& out, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(s[i]));
}

void AppendPadded(UString& out, UStringView text, int width, bool left) {
  // Width 5 and text "ab" give 3 spaces; a width of -1 (none given) or one no larger than the text
  // gives none.
  size_t pad = width > 0 && static_cast<size_t>(width) > text.size() ? width - text.size() : 0;
  if (!left) out.append(pad, u' ');
  out.append(text);
  if (left) out.append(pad, u' ');
}

}  // namespace

// The range '\t'..'\r' is 9..13: tab, LF, vertical tab, form feed and CR; no non-ASCII space
// counts.
bool IsSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

UString FormatV(const char16_t* format, va_list args) {
  UString out;
  if (!format) return out;
  ScopedCLocale c_locale;
  const char16_t* p = format;
  while (*p) {
    if (*p != u'%') {
      out.push_back(*p++);
      continue;
    }
    // Kept so that an unknown conversion or a spec cut off by the end of the format can be copied
    // out verbatim.
    const char16_t* spec_start = p++;
    if (*p == u'%') {
      out.push_back(u'%');
      ++p;
      continue;
    }
    std::string flags;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
      flags.push_back(static_cast<char>(*p++));
    int width = -1;
    if (*p == u'*') {
      // A negative '*' width means left-justify with its magnitude, as in printf: -6 becomes the
      // '-' flag and width 6.
      width = va_arg(args, int);
      if (width < 0) {
        flags.push_back('-');
        width = -width;
      }
      ++p;
    } else if (*p >= u'0' && *p <= u'9') {
      width = 0;
      while (*p >= u'0' && *p <= u'9') width = width * 10 + (*p++ - u'0');
    }
    int precision = -1;
    if (*p == u'.') {
      ++p;
      precision = 0;
      if (*p == u'*') {
        // A negative '*' precision leaves precision below zero, so it is left out of the narrow
        // spec and ignored for strings, as if no precision had been given.
        precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') precision = precision * 10 + (*p++ - u'0');
      }
    }
    // The length only decides how much is read from the va_list; every integer is later widened to
    // long long and printed with "ll".
    enum class Len { kNone, kShort, kLong, kLongLong } len = Len::kNone;
    if (*p == u'h') {
      len = Len::kShort;
      ++p;
    } else if (*p == u'l') {
      ++p;
      len = Len::kLong;
      if (*p == u'l') {
        len = Len::kLongLong;
        ++p;
      }
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      len = Len::kLongLong;
      p += 3;
    } else if (*p == u'L' || *p == u'z' || *p == u'j' || *p == u't') {
      len = *p == u'L' ? Len::kNone : Len::kLongLong;
      ++p;
    }
    const char16_t conv = *p;
    if (!conv) {  // A dangling '%' at the end is written as it stands.
      out.append(spec_start);
      break;
    }
    ++p;
    bool left = flags.find('-') != std::string::npos;
    // The narrow spec repeats the flags, width and precision; for example u"%08lx" becomes "%08"
    // here and "%08llx" once the "ll" and the conversion are added.
    std::string narrow = "%";
    narrow.append(flags);
    if (width >= 0) narrow.append(std::to_string(width));
    if (precision >= 0) narrow.append(".").append(std::to_string(precision));
    char buf[512];
    int n = 0;
    switch (conv) {
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        // Printing every integer as long long lets a single snprintf call serve every length
        // modifier.
        narrow += "ll";
        narrow.push_back(static_cast<char>(conv));
        long long value;
        bool is_signed = conv == u'd' || conv == u'i';
        if (len == Len::kLongLong) {
          value = va_arg(args, long long);
        } else if (len == Len::kLong) {
          value = is_signed ? va_arg(args, long) : static_cast<long long>(va_arg(args, unsigned long));
        } else {
          int v = va_arg(args, int);
          // A short length keeps 16 bits: %hd of 65535 gives -1, and %hu of -1 gives 65535.
          if (len == Len::kShort) v = is_signed ? static_cast<short>(v) : static_cast<unsigned short>(v);
          // Going through unsigned int zero-extends, so 0xFFFFFFFF read for %u prints 4294967295
          // rather than -1.
          value = is_signed ? v : static_cast<long long>(static_cast<unsigned int>(v));
        }
        n = std::snprintf(buf, sizeof buf, narrow.c_str(), value);
        // snprintf returns the length it would have written, so it is clamped to the 511 bytes buf
        // can hold before its terminator; a negative result appends nothing.
        AppendNarrow(out, buf, n > 0 ? std::min<size_t>(n, sizeof buf - 1) : 0);
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A': {
        narrow.push_back(static_cast<char>(conv));
        double value = va_arg(args, double);
        // Floating output has no fixed bound (%f of 1e300 writes over 300 digits), so the length
        // is measured first and an exact buffer is made.
        int need = std::snprintf(nullptr, 0, narrow.c_str(), value);
        if (need < 0) break;
        // The extra byte holds the terminator that snprintf always writes; only need bytes are
        // appended.
        std::string big(static_cast<size_t>(need) + 1, '\0');
        std::snprintf(big.data(), big.size(), narrow.c_str(), value);
        AppendNarrow(out, big.data(), static_cast<size_t>(need));
        break;
      }
      case u'c':
      case u'C': {
        // A char16_t passed through varargs is promoted to int, so it is read as int and narrowed
        // back.
        char16_t c = static_cast<char16_t>(va_arg(args, int));
        // Padding is done here, not by snprintf, because the text is UTF-16; precision plays no
        // part for %c.
        AppendPadded(out, UStringView(&c, 1), width, left);
        break;
      }
      case u's':
      case u'S': {
        UString text;
        // Only 'h' selects a narrow UTF-8 argument; every other length, 'l' included, reads a
        // const char16_t*.
        if (len == Len::kShort) {
          const char* s = va_arg(args, const char*);
          text = s ? FromUtf8(s) : u"(null)";
        } else {
          const char16_t* s = va_arg(args, const char16_t*);
          text = s ? UString(s) : u"(null)";
        }
        // Precision counts UTF-16 units: %.3s of u"abcdef" writes u"abc".
        if (precision >= 0 && static_cast<size_t>(precision) < text.size()) text.resize(precision);
        AppendPadded(out, text, width, left);
        break;
      }
      case u'p': {
        void* ptr = va_arg(args, void*);
        // %p uses none of the flags, width or precision that were parsed.
        n = std::snprintf(buf, sizeof buf, "%p", ptr);
        AppendNarrow(out, buf, n > 0 ? static_cast<size_t>(n) : 0);
        break;
      }
      default:  // Unknown conversion: copy the "%..." text unchanged.
        out.append(spec_start, p);
        break;
    }
  }
  return out;
}

UString Format(const char16_t* format, ...) {
  va_list args;
  // FormatV consumes args; va_end must follow it before args goes out of scope.
  va_start(args, format);
  UString s = FormatV(format, args);
  va_end(args);
  return s;
}

char16_t FoldCase(char16_t c) {
  // ASCII uppercase is 0x41..0x5A and adding 32 lowercases it: 'Q' (0x51) becomes 'q' (0x71).
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  // A surrogate unit is half of a code point and has no case of its own, so it comes back
  // unchanged.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  wint_t lower = towlower_l(static_cast<wint_t>(c), CaseLocale());
  // A mapping outside the BMP does not fit one unit, so the original unit is kept; one unit in,
  // one unit out.
  return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}

int CompareNoCase(UStringView a, UStringView b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = FoldCase(a[i]);
    char16_t y = FoldCase(b[i]);
    // Folded units compare by numeric value, not by locale collation.
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // When one text is a prefix of the other after folding, the shorter sorts first: u"ab" against
  // u"AbC" gives -1.
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(UStringView a, UStringView b) {
  // Folding maps each unit to exactly one unit, so texts of different lengths can never match and
  // the folding loop is skipped for them.
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

UString ToLower(UStringView s) {
  UString out(s);
  // Each unit is folded in place, so the result always has the input's length.
  for (auto& c : out) c = FoldCase(c);
  return out;
}

UString ToUpper(UStringView s) {
  UString out(s);
  for (auto& c : out) {
    if (c < 0x80) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    } else if (c < 0xD800 || c > 0xDFFF) {
      wint_t upper = towupper_l(static_cast<wint_t>(c), CaseLocale());
      if (upper <= 0xFFFF) c = static_cast<char16_t>(upper);
    }
  }
  return out;
}

namespace {

// The _wtoi rules over any character type: white space, a sign, digits.
template <class Char>
long long ParseDecimal(std::basic_string_view<Char> s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(static_cast<char16_t>(s[i]))) ++i;
  bool negative = false;
  // Only one sign is taken: "+-5" gives 0, because '-' after '+' is not a digit.
  if (i < s.size() && (s[i] == Char('+') || s[i] == Char('-'))) negative = s[i++] == Char('-');
  unsigned long long magnitude = 0;
  bool overflow = false;
  for (; i < s.size() && s[i] >= Char('0') && s[i] <= Char('9'); ++i) {
    unsigned digit = static_cast<unsigned>(s[i] - Char('0'));
    // This tests magnitude * 10 + digit > ULLONG_MAX without overflowing; after the first
    // overflow, the remaining digits are still consumed but ignored.
    if (magnitude > (ULLONG_MAX - digit) / 10) overflow = true;
    if (!overflow) magnitude = magnitude * 10 + digit;
  }
  // A negative value may reach LLONG_MAX + 1: "-9223372036854775808" gives LLONG_MIN, while
  // "9223372036854775808" saturates to LLONG_MAX.
  if (overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX) + (negative ? 1 : 0))
    return negative ? LLONG_MIN : LLONG_MAX;
  // 0 - magnitude wraps in unsigned arithmetic, and the conversion back gives -magnitude,
  // including LLONG_MIN for 2^63.
  return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

int HoldInInt(long long v) {
  // "3000000000" parses to 3000000000 and is held at INT_MAX.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

long long Wtoi64(UStringView s) {
  return ParseDecimal(s);
}

int Wtoi(UStringView s) {
  return HoldInInt(ParseDecimal(s));
}

int AtoiUtf8(std::string_view s) {
  // The bytes of a multibyte UTF-8 sequence are never ASCII digits or spaces, so parsing stops at
  // the first one.
  return HoldInInt(ParseDecimal(s));
}

double Wtof(UStringView s) {
  std::string narrow;
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  // Only the ASCII prefix after white space is copied; the first non-ASCII unit ends the text that
  // strtod_l sees.
  for (; i < s.size() && s[i] < 0x80; ++i) narrow.push_back(static_cast<char>(s[i]));
  // The "C" locale fixes '.' as the decimal point whatever the process locale; text that does not
  // start with a number gives 0.
  return strtod_l(narrow.c_str(), nullptr, NumericLocale());
}

UString FromUtf8(std::string_view in) {
  // Written into room for the longest result (a unit for each byte at
  // most), then cut to size: a push_back per unit costs more than decoding.
  UString out(in.size(), u'\0');
  char16_t* o = out.data();
  size_t i = 0;
  const size_t n = in.size();
  while (i < n) {
    // Runs of ASCII, most of any template's texts, in a loop of their own.
    while (i < n && static_cast<unsigned char>(in[i]) < 0x80) *o++ = static_cast<unsigned char>(in[i++]);
    if (i == n) break;
    const unsigned char c = static_cast<unsigned char>(in[i]);
    int extra;
    char32_t cp;
    char32_t min;
    // 0xC0 and 0xC1 can only start overlong two-byte forms, and leads above 0xF4 would go past
    // 0x10FFFF, so both are rejected.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
      *o++ = 0xFFFD;
      ++i;
      continue;
    }
    size_t j = i + 1;
    int k = 0;
    // The loop stops at the first non-continuation byte without consuming it, so that byte starts
    // the next sequence.
    for (; k < extra && j < n; ++k, ++j) {
      unsigned char cc = static_cast<unsigned char>(in[j]);
      if ((cc & 0xC0) != 0x80) break;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // min rejects overlong forms (E0 80 80 decodes to 0, below 0x800), and encoded surrogates (ED
    // A0 80) are rejected too.
    if (k < extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      *o++ = 0xFFFD;
      // A whole bad sequence gives one U+FFFD: E2 82 41 stops at 0x41, writes U+FFFD, then decodes
      // 'A'.
      i = j > i + 1 ? j : i + 1;
      continue;
    }
    // U+1F600 minus 0x10000 is 0xF600; 0xD800 + 0x3D and 0xDC00 + 0x200 give the pair D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
    i = j;
  }
  // Four input bytes give two units and every shorter sequence gives one, so o never passes the
  // preallocated end.
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

char32_t CodePointAt(UStringView text, size_t i, size_t& units) {
  // i must be inside text, because text[i] is read without a check; a lone low surrogate comes
  // back as itself with units 1.
  const char16_t c = text[i];
  units = 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    units = 2;
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  return c;
}

std::size_t ToUtf8Into(UStringView in, char* out) {
  // out must have room for MaxUtf8Bytes(in.size()) bytes; no bound is checked while writing.
  char* o = out;
  const char16_t* p = in.data();
  const char16_t* const end = p + in.size();
  while (p < end) {
    // Runs of ASCII, most of any template, in a loop of their own.
    while (p < end && *p < 0x80) *o++ = static_cast<char>(*p++);
    if (p == end) break;
    char32_t cp = *p++;
    // Units 0x80..0x7FF take two bytes: U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
    if (cp < 0x800) {
      *o++ = static_cast<char>(0xC0 | (cp >> 6));
      *o++ = static_cast<char>(0x80 | (cp & 0x3F));
      continue;
    }
    // Only a high surrogate directly followed by a low one forms a pair; the four bytes written
    // fit within the six allowed for its two units.
    if (cp >= 0xD800 && cp <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (*p++ - 0xDC00);
      *o++ = static_cast<char>(0xF0 | (cp >> 18));
      *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (cp & 0x3F));
      continue;
    }
    // A surrogate without its partner has no code point of its own.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    *o++ = static_cast<char>(0xE0 | (cp >> 12));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  // The count of bytes written, which can be less than the room the caller reserved.
  return static_cast<std::size_t>(o - out);
}

std::string ToUtf8(UStringView in) {
  // Written into room for the longest result, then cut to size: a
  // push_back per byte costs more than parsing the result.
  std::string out(MaxUtf8Bytes(in.size()), '\0');
  // ToUtf8Into writes into the string's own buffer, and the string is then shrunk to the bytes
  // actually written.
  out.resize(ToUtf8Into(in, out.data()));
  return out;
}

UString TrimLeft(UStringView s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  return UString(s.substr(i));
}

UString TrimRight(UStringView s) {
  size_t n = s.size();
  while (n > 0 && IsSpace(s[n - 1])) --n;
  return UString(s.substr(0, n));
}

UString Trim(UStringView s) {
  // TrimRight runs first and makes a copy, which TrimLeft then copies again without its leading
  // white space.
  return TrimLeft(TrimRight(s));
}

UString FromAscii(std::string_view ascii) {
  UString out;
  out.reserve(ascii.size());
  // Each byte is widened by its unsigned value with no decoding, so byte 0xE9 becomes U+00E9.
  for (char c : ascii) out.push_back(static_cast<unsigned char>(c));
  return out;
}

}  // namespace platform
