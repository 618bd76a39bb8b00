// The one place where the engine moves text between its three encodings
// (UTF-16 text, UTF-8 byte strings for XML, JSON and files, and the ANSI code
// page for printer commands and the narrow exported functions) and packs
// bytes into base64 text.
//
// Base64 is the standard alphabet with "=" padding and never holds line
// breaks or white space. Every conversion stops at the first zero character
// of its source, so a result never contains the zero that ends the source.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/ustring.h"

// Code page numbers as the label format and the data files carry them.
inline constexpr unsigned kCodePageAnsi = 0;      // the ANSI code page setting
inline constexpr unsigned kCodePageUtf8 = 65001;  // UTF-8

// The iconv name of a code page number: the ANSI code page setting for 0,
// "UTF-8" for 65001, "CP<n>" for any other number (CP936, CP1252, ...).
std::string CodePageName(unsigned code_page);

// Encodes count bytes as base64 into out, which must hold at least
// 4 * ceil(count / 3) + 1 characters, and ends it with a zero. Returns 0 on
// success; 1 when bytes or out is null or count is negative. (Code 2, a
// failed allocation, never occurs: the last group is padded without a copy.)
// Zero bytes encode to the empty text.
int Base64Encode(const void* bytes, int count, char* out);

// The base64 text of count bytes in text; empty when the bytes cannot be
// encoded.
void Base64EncodeToText(const void* bytes, int count, platform::UString& text);

// The buffer size Base64Decode needs for a text of length characters:
// length / 4 * 3 when length is a multiple of 4, else 0.
int Base64DecodedSize(int length);

// Decodes the zero-terminated base64 text into out, which must hold
// Base64DecodedSize(strlen(text)) bytes, and stores the decoded length.
// Returns 0 on success, else (with nothing written):
//   1 text, out or length is null;
//   2 the text length is not a multiple of 4 (or too long to decode);
//   3 a "=" before the last two characters;
//   4 a "=" second to last that is not followed by "=";
//   5 a character outside the alphabet.
// The whole text is checked before anything is written.
int Base64Decode(const char* text, unsigned char* out, int* length);

// Base64DecodeInto's answers other than a length.
inline constexpr long kBase64Bad = -1;      // the text is no base64
inline constexpr long kBase64TooLong = -2;  // the bytes need more room

namespace base64 {

inline constexpr signed char kPad = 64;
inline constexpr signed char kInvalid = -1;

// The 6-bit value of a base64 character, kPad for "=", kInvalid otherwise.
constexpr signed char Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<signed char>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<signed char>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<signed char>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return kPad;
  return kInvalid;
}

// Value of every byte, for the decoder that reads a character per lookup.
inline constexpr auto kValues = [] {
  struct Table {
    signed char values[256];
  } table{};
  for (unsigned c = 0; c < 256; ++c) table.values[c] = Value(static_cast<unsigned char>(c));
  return table;
}();

}  // namespace base64

// The bytes of one group of four base64 characters, the first in the top
// 8 of 24 bits, and how many there are (1 to 3); kBase64Bad as the count
// when the group is no base64.
struct Base64Group {
  unsigned bits;
  long bytes;
};

// Decodes the group at `in`, whose first character is no zero. Each
// character is looked at only once the one before it was no zero, so the
// reading never passes the end of the text; a padded group ("xx==" or
// "xxx=") must end it. Inline for the reader of a short value, which is a
// single group.
inline Base64Group DecodeBase64Group(const unsigned char* in) {
  using base64::kInvalid;
  using base64::kPad;
  using base64::kValues;
  constexpr Base64Group kBad{0, kBase64Bad};
  const signed char v0 = kValues.values[in[0]];
  if (v0 == kInvalid || v0 == kPad) return kBad;
  const signed char v1 = kValues.values[in[1]];
  if (v1 == kInvalid || v1 == kPad) return kBad;
  const signed char v2 = kValues.values[in[2]];
  if (v2 == kInvalid) return kBad;
  const signed char v3 = kValues.values[in[3]];
  if (v3 == kInvalid) return kBad;
  const bool padded = v2 == kPad || v3 == kPad;
  if ((v2 == kPad && v3 != kPad) || (padded && in[4] != 0)) return kBad;
  const unsigned bits = (static_cast<unsigned>(v0) << 18) | (static_cast<unsigned>(v1) << 12) |
                        (static_cast<unsigned>(v2 == kPad ? 0 : v2) << 6) |
                        static_cast<unsigned>(v3 == kPad ? 0 : v3);
  return {bits, v2 == kPad ? 1 : v3 == kPad ? 2 : 3};
}

// Decodes the zero-terminated base64 text into out, which holds `capacity`
// bytes, checking and decoding in one pass without measuring the text
// first. Returns the decoded length; kBase64Bad for text Base64Decode
// refuses (whatever its code); kBase64TooLong when the bytes need more than
// `capacity`, the rest of the text unchecked. Unlike Base64Decode, bytes may
// be written before a fault is found.
long Base64DecodeInto(const char* text, unsigned char* out, std::size_t capacity);

// Decodes the base64 text (taken as UTF-8) into a new buffer of
// Base64DecodedSize + 1 bytes that always ends with a zero byte. *length
// receives the decoded length, 0 when the text does not decode. The caller
// frees *buffer with free(); it is null only when memory ran out. Returns the
// decoded length.
int DecodeBase64Text(const platform::UString& text, unsigned char** buffer, int* length);

// The UTF-8 bytes up to the first zero byte, decoded (malformed sequences
// become U+FFFD).
void Utf8ToCString(std::string_view utf8, platform::UString& text);

// The text up to its first zero character in the given code page (see
// CodePageName); a character the code page lacks becomes "?".
void WideToCodePageString(platform::UStringView text, std::string& bytes, unsigned code_page);

// The text up to its first zero character in the ANSI code page.
std::string WideToAnsiCString(platform::UStringView text);
// WideToAnsiCString into `bytes`, reusing its room.
void WideToAnsiCString(platform::UStringView text, std::string& bytes);

// The text up to its first zero character as UTF-8.
void WideToUtf8String(platform::UStringView text, std::string& utf8);
