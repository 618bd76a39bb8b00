// Decimal numbers read where they stand, for the loops that read one from
// nearly every attribute of a template. The short number an attribute
// usually holds (an optional sign and up to nine digits) is read inline,
// without measuring the text first or calling into this library; any other
// text goes to the full parse of ustring.h, so every text reads exactly as
// Wtoi / AtoiUtf8 read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/ustring.h"

namespace platform {

namespace detail {

// The digits an int always holds: nine cannot overflow it.
inline constexpr std::size_t kQuickDecimalDigits = 9;

// The _wtoi value of text that is an optional sign and one to nine digits,
// whatever follows them; false for any other text (white space first, no
// digit, ten digits or more), which the full parse reads. `size` may run
// past the end of a text that ends in a NUL, as the NUL ends the digits.
template <class Char>
inline bool QuickDecimal(const Char* text, std::size_t size, int& value) {
  std::size_t i = 0;
  bool negative = false;
  if (size > 0 && (text[0] == Char('-') || text[0] == Char('+'))) negative = text[i++] == Char('-');
  const std::size_t first = i;
  int magnitude = 0;
  for (; i < size && text[i] >= Char('0') && text[i] <= Char('9'); ++i) {
    if (i - first == kQuickDecimalDigits) return false;
    magnitude = magnitude * 10 + static_cast<int>(text[i] - Char('0'));
  }
  if (i == first) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

// QuickDecimal of text that ends in a NUL, which ends the digits: no
// length is compared on the way, and a digit is one unsigned comparison.
// A number usually starts with its first digit, which is tested before
// any sign.
inline bool QuickDecimalTerminated(const char* text, int& value) {
  const auto digitAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]) - unsigned{'0'}; };
  bool negative = false;
  unsigned digit = digitAt(0);
  if (digit > 9) {
    if (text[0] != '-' && text[0] != '+') return false;
    negative = *text++ == '-';
    digit = digitAt(0);
    if (digit > 9) return false;
  }
  unsigned magnitude = digit;
  std::size_t i = 1;
  for (; i < kQuickDecimalDigits; ++i) {
    digit = digitAt(i);
    if (digit > 9) break;
    magnitude = magnitude * 10 + digit;
  }
  // A tenth digit may overflow: the full parse reads it.
  if (i == kQuickDecimalDigits && digitAt(i) <= 9) return false;
  value = negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
  return true;
}

}  // namespace detail

// Wtoi, the usual short number read inline.
inline int WtoiInline(UStringView text) {
  int value = 0;
  return detail::QuickDecimal(text.data(), text.size(), value) ? value : Wtoi(text);
}

// AtoiUtf8 of a text that ends in a NUL, the usual short number read inline.
inline int AtoiUtf8Inline(const char* text) {
  int value = 0;
  return detail::QuickDecimalTerminated(text, value) ? value : AtoiUtf8(text);
}

// AtoiUtf8Inline of a text that ends in a NUL when it is not empty: true
// with its value; false, with `value` untouched, for empty text. The usual
// number is read without a separate test for empty text first.
inline bool AtoiUtf8InlineUnlessEmpty(const char* text, int& value) {
  if (detail::QuickDecimalTerminated(text, value)) return true;
  if (text[0] == '\0') return false;
  value = AtoiUtf8(text);
  return true;
}

// AtoiUtf8 of a text of a known length, the usual short number read inline.
inline int AtoiUtf8Inline(std::string_view text) {
  int value = 0;
  return detail::QuickDecimal(text.data(), text.size(), value) ? value : AtoiUtf8(text);
}

}  // namespace platform
