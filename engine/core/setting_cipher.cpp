/*
 * Enciphers and deciphers short stored texts with RC4 keyed by the MD5 digest of a password from
 * the per-user profile. EncryptTextToBase64 turns the text into UTF-8, runs it through
 * ApplyPassword and base64-encodes the result. DecryptSettingText base64-decodes, deciphers in
 * place under the setting-text password, and keeps the bytes only when they hold no zero byte and
 * are valid UTF-8. ApplyPassword derives a new CRc4Key on each call, so the key stream always
 * starts from its beginning and the same call both enciphers and deciphers. Buffers that held key
 * material or plain text are zeroed through Wipe before their memory goes back.
 */
#include "engine/core/setting_cipher.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/digest.h"
#include "engine/core/text_codecs.h"
#include "platform/profile/profile.h"

namespace {

constexpr char16_t kSection[] = u"Settings";
// Our own defaults; an installation sets its own in the profile.
constexpr char16_t kDefaultTextKey[] = u"Q7mVx2Rk";
constexpr char16_t kDefaultDesignerKey[] = u"Lw9TcZ4pNb6";

// Clears memory that held key material or a protected text; the volatile
// stores keep the compiler from dropping them.
void Wipe(void* data, size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size--) *p++ = 0;
}

// A string that is wiped before its memory is returned.
struct WipedString {
  std::string bytes;
  ~WipedString() { Wipe(bytes.data(), bytes.size()); }
};

// An unset setting and one set to the empty string both give the fallback, so a profile cannot
// choose an empty password.
platform::UString PasswordSetting(const char16_t* name, const char16_t* fallback) {
  platform::UString value = platform::Profile::User().GetString(kSection, name);
  return value.empty() ? platform::UString(fallback) : value;
}

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates
// or code points above U+10FFFF).
bool IsValidUtf8(const unsigned char* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    // The first continuation byte's range is narrowed per lead byte: E0 needs A0 or more (no
    // overlong forms), ED at most 9F (no surrogates, so ED A0 80 is refused), F0 at least 90, and
    // F4 at most 8F (nothing above U+10FFFF). C0, C1 and F5 and above fall to the else branch.
    unsigned char lo = 0x80, hi = 0xBF;  // range of the first continuation byte
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // Checked before any continuation byte is read; i < n keeps n - i - 1 from wrapping. A lone E2
    // as the last byte gives 0 < 2 and is refused.
    if (n - i - 1 < extra) return false;
    if (s[i + 1] < lo || s[i + 1] > hi) return false;
    // Only the first continuation byte needs its narrowed range; the others only need the 10xxxxxx
    // form.
    for (size_t k = 2; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

// Runs the bytes through RC4 under the password's key.
void ApplyPassword(unsigned char* bytes, size_t count, const platform::UString& password) {
  WipedString key{platform::ToUtf8(password)};
  // The key is local, so its destructor wipes the RC4 state when ApplyPassword returns; the UTF-8
  // password bytes in key are wiped the same way.
  CRc4Key rc4;
  rc4.Derive(key.bytes.data(), key.bytes.size());
  rc4.Apply(bytes, count);
}

}  // namespace

platform::UString SettingCipherPassword() {
  return PasswordSetting(u"TextCipherKey", kDefaultTextKey);
}

platform::UString DesignerArgumentPassword() {
  return PasswordSetting(u"DesignerArgumentKey", kDefaultDesignerKey);
}

CRc4Key::~CRc4Key() {
  Release();
}

void CRc4Key::Derive(const void* password, size_t length) {
  unsigned char key[16];
  CMD5Encode md5;
  md5.Update(password, length);
  md5.Final(key);
  // Key schedule: start from the identity permutation and swap each entry with one chosen by j,
  // which wraps mod 256 as an unsigned char; the 16 digest bytes repeat over the 256 steps.
  for (int k = 0; k < 256; ++k) s_[k] = static_cast<unsigned char>(k);
  unsigned char j = 0;
  for (int k = 0; k < 256; ++k) {
    j = static_cast<unsigned char>(j + s_[k] + key[k % 16]);
    std::swap(s_[k], s_[j]);
  }
  Wipe(key, sizeof key);
  // Resetting both indices makes the stream start afresh with each derivation.
  i_ = j_ = 0;
  keyed_ = true;
}

void CRc4Key::Release() {
  Wipe(s_, sizeof s_);
  i_ = j_ = 0;
  keyed_ = false;
}

bool CRc4Key::Apply(unsigned char* bytes, size_t count) {
  if (!keyed_) return false;
  for (size_t n = 0; n < count; ++n) {
    // Each byte advances the state, so Apply on 5 bytes and then on the next 5 gives the same
    // result as Apply on all 10.
    i_ = static_cast<unsigned char>(i_ + 1);
    j_ = static_cast<unsigned char>(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    bytes[n] ^= s_[static_cast<unsigned char>(s_[i_] + s_[j_])];
  }
  return true;
}

int Rc4EncryptWithPassword(unsigned char* buffer, int data_length, const platform::UString& password,
                           int buffer_length) {
  // buffer_length is only compared with data_length; exactly data_length bytes are changed.
  if (buffer == nullptr || data_length <= 0 || buffer_length < data_length) return 0;
  ApplyPassword(buffer, static_cast<size_t>(data_length), password);
  return data_length;
}

int DecryptWithFixedPassword(unsigned char* buffer, int data_length) {
  if (buffer == nullptr || data_length <= 0) return 0;
  // The same XOR with the key stream reverses the encipherment, so deciphering reuses
  // ApplyPassword.
  ApplyPassword(buffer, static_cast<size_t>(data_length), SettingCipherPassword());
  return data_length;
}

platform::UString EncryptTextToBase64(const platform::UString& text, const platform::UString& password) {
  platform::UString result;
  WipedString plain;
  WideToUtf8String(text, plain.bytes);
  // The UTF-8 form is already cut at the first zero character; the INT_MAX check keeps the
  // int-sized calls below from overflowing.
  if (plain.bytes.empty() || plain.bytes.size() > static_cast<size_t>(INT_MAX)) return result;
  auto* bytes = reinterpret_cast<unsigned char*>(plain.bytes.data());
  const int n = static_cast<int>(plain.bytes.size());
  // Enciphering in place overwrites the plain UTF-8 bytes, and WipedString zeroes the buffer once
  // the result is built.
  if (Rc4EncryptWithPassword(bytes, n, password, n) != n) return result;
  Base64EncodeToText(bytes, n, result);
  return result;
}

platform::UString EncryptSettingText(const platform::UString& text) {
  return EncryptTextToBase64(text, SettingCipherPassword());
}

platform::UString DecryptSettingText(const platform::UString& text) {
  platform::UString result;
  if (text.empty()) return result;
  unsigned char* raw = nullptr;
  int length = 0;
  // DecodeBase64Text may allocate a buffer even when the text does not decode, so the unique_ptr
  // below frees it on every return path.
  DecodeBase64Text(text, &raw, &length);
  const std::unique_ptr<unsigned char, decltype(&std::free)> buffer(raw, &std::free);
  if (raw == nullptr || length <= 0) return result;
  const size_t n = static_cast<size_t>(length);
  // A zero byte would silently cut the text in Utf8ToCString; refusing it, and bytes that are not
  // UTF-8, turns a wrong key into an empty result.
  if (DecryptWithFixedPassword(raw, length) == length && std::memchr(raw, 0, n) == nullptr &&
      IsValidUtf8(raw, n)) {
    Utf8ToCString(std::string_view(reinterpret_cast<const char*>(raw), n), result);
  }
  // Wipes the deciphered bytes whether they were accepted or refused.
  Wipe(raw, n);
  return result;
}
