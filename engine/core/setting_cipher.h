// Encipherment of short texts that the system stores itself (the RFID
// object's access passwords in templates, the print client's saved login) and
// of the designer's start argument: RC4 keyed with the 16-byte MD5 digest of
// a password, stored as base64 of the enciphered UTF-8 bytes.
//
// Both passwords are settings of the per-user profile ("Settings" section)
// with defaults of our own, so an installation can choose its own. Nothing
// here logs or shows a text it protects.
#pragma once

#include <cstddef>

#include "platform/text/ustring.h"

// The password of the texts the system stores itself: "Settings" /
// "TextCipherKey" of the per-user profile, or our default when unset.
platform::UString SettingCipherPassword();

// The password of the designer's start argument: "Settings" /
// "DesignerArgumentKey" of the per-user profile, or our default when unset.
platform::UString DesignerArgumentPassword();

// An RC4 key derived from a password; the key stream starts afresh with
// every derivation. The key material is wiped on release.
class CRc4Key {
 public:
  CRc4Key() = default;
  ~CRc4Key();
  CRc4Key(const CRc4Key&) = delete;
  CRc4Key& operator=(const CRc4Key&) = delete;

  // Keys RC4 with the MD5 digest of the password bytes (no terminating zero,
  // no salt).
  void Derive(const void* password, size_t length);
  // Forgets the key.
  void Release();
  // Runs count bytes through the cipher in place; false when no key is held.
  bool Apply(unsigned char* bytes, size_t count);

 private:
  bool keyed_ = false;
  unsigned char s_[256] = {};
  unsigned char i_ = 0;
  unsigned char j_ = 0;
};

// Enciphers data_length bytes of buffer in place under the password (taken
// as UTF-8). Returns data_length, or 0 when buffer is null, data_length is
// not positive or buffer_length is smaller than data_length.
int Rc4EncryptWithPassword(unsigned char* buffer, int data_length, const platform::UString& password,
                           int buffer_length);

// Deciphers data_length bytes of buffer in place under the setting-text
// password. Returns data_length, or 0 when buffer is null or data_length is
// not positive.
int DecryptWithFixedPassword(unsigned char* buffer, int data_length);

// The base64 text of the UTF-8 bytes of text enciphered under password;
// empty for an empty text. The text ends at its first zero character.
platform::UString EncryptTextToBase64(const platform::UString& text, const platform::UString& password);

// EncryptTextToBase64 under the setting-text password.
platform::UString EncryptSettingText(const platform::UString& text);

// The inverse of EncryptSettingText. A text that is not base64, that
// deciphers to a zero byte or to bytes that are not UTF-8 (a wrong key or a
// damaged value) gives the empty text, never the enciphered text.
platform::UString DecryptSettingText(const platform::UString& text);
