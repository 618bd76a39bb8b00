/*
 * Converts text between UTF-16, UTF-8 and code-page bytes through the platform layer, and encodes
 * and decodes base64 by hand with the standard alphabet. Each wide-to-narrow conversion first cuts
 * its source at the first zero character through UpToZero. Base64Decode validates the whole text
 * in one pass and decodes it in a second, so a bad text writes nothing. Base64DecodeInto decodes
 * group by group through DecodeBase64Group and may stop midway. DecodeBase64Text sizes and
 * allocates its buffer from Base64DecodedSize before calling Base64Decode.
 */
#include "engine/core/text_codecs.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/text/codepage.h"

namespace {

// A character's index here is its 6-bit value; indexes never pass 63, so the literal's ending zero
// is never read.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

using base64::kInvalid;
using base64::kPad;

// The part of a wide text before its first zero character.
platform::UStringView UpToZero(platform::UStringView text) {
  size_t zero = text.find(u'\0');
  return zero == platform::UStringView::npos ? text : text.substr(0, zero);
}

}  // namespace

std::string CodePageName(unsigned code_page) {
  if (code_page == kCodePageAnsi) return platform::AnsiCodePage();
  if (code_page == kCodePageUtf8) return "UTF-8";
  return "CP" + std::to_string(code_page);
}

int Base64Encode(const void* bytes, int count, char* out) {
  if (bytes == nullptr || out == nullptr || count < 0) return 1;
  const auto* in = static_cast<const unsigned char*>(bytes);
  const size_t n = static_cast<size_t>(count);
  char* o = out;
  size_t i = 0;
  // Three bytes make four 6-bit values: 0x4D 0x61 0x6E give 19, 22, 5, 46, which encode to "TWFu".
  for (; i + 3 <= n; i += 3) {
    const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
    *o++ = kAlphabet[b0 >> 2];
    *o++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *o++ = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
    *o++ = kAlphabet[b2 & 63];
  }
  // The last one or two bytes encode as if zero bytes followed; the
  // characters that stand for the missing bytes become "=".
  if (const size_t rest = n - i; rest > 0) {
    // With one byte left, 0x4D gives 19 and 16 followed by two pads, "TQ==".
    const unsigned b0 = in[i], b1 = rest == 2 ? in[i + 1] : 0;
    *o++ = kAlphabet[b0 >> 2];
    *o++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *o++ = rest == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
    *o++ = '=';
  }
  *o = '\0';
  return 0;
}

void Base64EncodeToText(const void* bytes, int count, platform::UString& text) {
  text.clear();
  if (bytes == nullptr || count <= 0) return;
  // Four characters for each started group of three, plus the zero Base64Encode writes: 4 bytes
  // need 2 * 4 + 1 = 9.
  std::string narrow((static_cast<size_t>(count) + 2) / 3 * 4 + 1, '\0');
  if (Base64Encode(bytes, count, narrow.data()) != 0) return;
  // Drops that trailing zero so the text holds only the encoded characters.
  narrow.pop_back();
  text.assign(narrow.begin(), narrow.end());  // base64 is plain ASCII
}

int Base64DecodedSize(int length) {
  return length >= 0 && length % 4 == 0 ? length / 4 * 3 : 0;
}

int Base64Decode(const char* text, unsigned char* out, int* length) {
  if (text == nullptr || out == nullptr || length == nullptr) return 1;
  const size_t len = std::strlen(text);
  if (len % 4 != 0 || len > static_cast<size_t>(INT_MAX)) return 2;
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  int pads = 0;
  for (size_t i = 0; i < len; ++i) {
    const signed char v = base64::kValues.values[in[i]];
    if (v == kInvalid) return 5;
    if (v == kPad) {
      // A "=" earlier than the last two characters is refused; "x=x=" and "====" both stop here.
      if (i + 2 < len) return 3;
      if (i + 2 == len && in[i + 1] != '=') return 4;
      ++pads;
    }
  }
  unsigned char* o = out;
  for (size_t i = 0; i < len; i += 4) {
    unsigned bits = 0;
    for (size_t k = 0; k < 4; ++k) {
      const signed char v = base64::kValues.values[in[i + k]];
      // Pads add zero bits, so every group yields three bytes and the padding bytes come out as
      // zeros.
      bits = (bits << 6) | static_cast<unsigned>(v == kPad ? 0 : v);
    }
    *o++ = static_cast<unsigned char>(bits >> 16);
    *o++ = static_cast<unsigned char>(bits >> 8);
    *o++ = static_cast<unsigned char>(bits);
  }
  *length = static_cast<int>(len / 4 * 3) - pads;
  return 0;
}

long Base64DecodeInto(const char* text, unsigned char* out, std::size_t capacity) {
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  std::size_t written = 0;
  // Advances one group at a time; a text whose length is no multiple of 4 reaches a zero inside a
  // group, which DecodeBase64Group refuses.
  for (;; in += 4) {
    if (in[0] == 0) return static_cast<long>(written);
    const Base64Group group = DecodeBase64Group(in);
    if (group.bytes < 0) return kBase64Bad;
    const auto bytes = static_cast<std::size_t>(group.bytes);
    // written never exceeds capacity, so the difference cannot wrap; capacity 2 and "QUJD", which
    // needs 3, give kBase64TooLong.
    if (capacity - written < bytes) return kBase64TooLong;
    out[written++] = static_cast<unsigned char>(group.bits >> 16);
    if (bytes > 1) out[written++] = static_cast<unsigned char>(group.bits >> 8);
    if (bytes > 2) out[written++] = static_cast<unsigned char>(group.bits);
  }
}

int DecodeBase64Text(const platform::UString& text, unsigned char** buffer, int* length) {
  if (buffer == nullptr || length == nullptr) return 0;
  *length = 0;
  // Characters outside ASCII become multi-byte UTF-8, which Base64Decode then refuses as outside
  // the alphabet.
  const std::string utf8 = platform::ToUtf8(UpToZero(text));
  // A length that is no multiple of 4 gives size 0; the buffer still gets one byte, and
  // Base64Decode then fails, leaving *length at 0 with a buffer to free.
  const int size =
      utf8.size() > static_cast<size_t>(INT_MAX) ? 0 : Base64DecodedSize(static_cast<int>(utf8.size()));
  *buffer = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
  if (*buffer == nullptr) return 0;
  int decoded = 0;
  if (Base64Decode(utf8.c_str(), *buffer, &decoded) != 0) return 0;
  (*buffer)[decoded] = 0;  // a padded last group wrote zero bytes past the data
  *length = decoded;
  return decoded;
}

void Utf8ToCString(std::string_view utf8, platform::UString& text) {
  // The bytes are cut at the first zero byte before decoding.
  const size_t zero = utf8.find('\0');
  text = platform::FromUtf8(zero == std::string_view::npos ? utf8 : utf8.substr(0, zero));
}

void WideToCodePageString(platform::UStringView text, std::string& bytes, unsigned code_page) {
  const platform::UStringView source = UpToZero(text);
  // UTF-8 goes straight through the platform's converter; any other number is converted by its
  // CodePageName.
  if (code_page == kCodePageUtf8) {
    bytes = platform::ToUtf8(source);
  } else {
    bytes = platform::WideToCodePage(source, CodePageName(code_page));
  }
}

std::string WideToAnsiCString(platform::UStringView text) {
  return platform::WideToAnsi(UpToZero(text));
}

void WideToAnsiCString(platform::UStringView text, std::string& bytes) {
  platform::WideToAnsi(UpToZero(text), bytes);
}

void WideToUtf8String(platform::UStringView text, std::string& utf8) {
  utf8 = platform::ToUtf8(UpToZero(text));
}
