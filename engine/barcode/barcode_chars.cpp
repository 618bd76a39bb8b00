// Character sets and check digits the barcode object and the renderers
// share, and the text conversion of the W twins.
#include <cstring>
#include <string>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/linear_builders.h"
#include "engine/barcode/symbol_ops.h"
#include "platform/text/codepage.h"

namespace {

// Code 39 takes lower-case letters as their upper-case forms.
int Code39ValueAnyCase(unsigned char c) {
  return Code39CharValue(c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c);
}

constexpr char kCode39Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// One UTF-16 unit as one ANSI byte. A unit the code page cannot hold, or one
// that needs two bytes, gives 0xFF, which no restricted set accepts (the
// code page's '?' substitute must not pass as a real question mark).
unsigned char WideUnitToByte(char16_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  std::string bytes = platform::WideToAnsi(std::u16string_view(&c, 1));
  if (bytes.size() == 1 && bytes[0] != '?') return static_cast<unsigned char>(bytes[0]);
  return 0xFF;
}

}  // namespace

std::string EncoderTextFromWide(const char16_t* text, std::size_t buffer_bytes) {
  if (text == nullptr || buffer_bytes == 0) return {};
  std::u16string_view wide(text);
  // Nothing longer than the buffer can fit, whatever the code page.
  if (wide.size() > buffer_bytes) wide = wide.substr(0, buffer_bytes);
  const std::size_t limit = buffer_bytes - 1;
  std::string whole = platform::WideToAnsi(wide);
  if (whole.size() <= limit) return whole;
  // Find the longest prefix whose conversion fits (lo fits, hi does not),
  // then step back off a split surrogate pair so no character is cut.
  std::size_t lo = 0, hi = wide.size();
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (platform::WideToAnsi(wide.substr(0, mid)).size() <= limit)
      lo = mid;
    else
      hi = mid;
  }
  if (lo > 0 && wide[lo] >= 0xDC00 && wide[lo] <= 0xDFFF) --lo;
  return platform::WideToAnsi(wide.substr(0, lo));
}

// EncoderTextFromWide converts the text up to its zero whole, and returns
// that conversion, when the units fit the buffer and the bytes leave room
// for the terminating zero; only a longer text is cut.
bool EncoderTextIsWhole(std::size_t wide_length, std::size_t byte_length, std::size_t buffer_bytes) {
  return buffer_bytes != 0 && wide_length <= buffer_bytes && byte_length < buffer_bytes;
}

int IsValidBarcodeChar(int type, char character) {
  const unsigned char c = static_cast<unsigned char>(character);
  const bool digit = IsAsciiDigit(c) != 0;
  switch (type) {
    case 1:
      return Code39ValueAnyCase(c) >= 0 ? 1 : 0;
    case 2:
    case 5:
    case 14:
    case 15:
    case 16:
      return c < 128 ? 1 : 0;
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 12:
    case 13:
    case 19:
    case 120:
    case 121:
    case 122:
    case 123:
    case 124:
      return digit ? 1 : 0;
    case 9:
      return (digit || std::strchr("$+-./:", c) != nullptr) && c != 0 ? 1 : 0;
    case 101:
    case 111:
      return c <= 95 ? 1 : 0;
    case 102:
    case 112:
      return c >= 32 && c <= 127 ? 1 : 0;
    case 103:
      return digit ? 1 : 0;
    case 113:
      return digit || c == '^' ? 1 : 0;
    default:
      return 1;
  }
}

int IsValidBarcodeCharW(int type, char16_t character) {
  return IsValidBarcodeChar(type, static_cast<char>(WideUnitToByte(character)));
}

int IsCodabarStartStopChar(char character) {
  const unsigned char c = static_cast<unsigned char>(character);
  return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd') ? 1 : 0;
}

int IsCodabarStartStopCharW(char16_t character) {
  return IsCodabarStartStopChar(static_cast<char>(WideUnitToByte(character)));
}

char CalcMod10CheckDigit(const char* text) {
  if (text == nullptr || *text == 0) return 0;
  const std::size_t n = std::strlen(text);
  int sum = 0;
  int weight = 3;
  for (std::size_t i = n; i-- > 0;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!IsAsciiDigit(c)) return 0;
    sum += (c - '0') * weight;
    weight = 4 - weight;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

char CalcMod10Weight21CheckDigit(const char* text) {
  if (text == nullptr || *text == 0) return 0;
  int sum = 0;
  int weight = 2;
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!IsAsciiDigit(c)) return 0;
    const int product = (c - '0') * weight;
    sum += product / 10 + product % 10;
    weight = 3 - weight;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

char CalcCode39CheckChar(const char* text) {
  if (text == nullptr || *text == 0) return 0;
  int sum = 0;
  for (const char* p = text; *p; ++p) {
    const int v = Code39ValueAnyCase(static_cast<unsigned char>(*p));
    if (v < 0) return 0;
    sum += v;
  }
  return kCode39Chars[sum % 43];
}

char CalcMod10CheckDigitW(const char16_t* text) {
  return CalcMod10CheckDigit(EncoderTextFromWide(text, kWideTwinBuffer).c_str());
}

char CalcMod10Weight21CheckDigitW(const char16_t* text) {
  return CalcMod10Weight21CheckDigit(EncoderTextFromWide(text, kWideTwinBuffer).c_str());
}

char CalcCode39CheckCharW(const char16_t* text) {
  return CalcCode39CheckChar(EncoderTextFromWide(text, kWideTwinBuffer).c_str());
}
