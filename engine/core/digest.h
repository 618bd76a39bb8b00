// The MD5 message digest (RFC 1321). The web-service client signs its
// requests with it and the setting-text cipher derives its key from it.
#pragma once

#include <cstddef>
#include <cstdint>

class CMD5Encode {
 public:
  // A digest in its initial state, ready for the first Update.
  CMD5Encode();
  virtual ~CMD5Encode();

  // Feeds count bytes; every complete 64-byte block is compressed at once.
  void Update(const void* bytes, size_t count);
  // Pads the message, writes the 16-byte digest and resets the object so it
  // can digest another message.
  void Final(unsigned char digest[16]);

 private:
  void Reset();
  void Transform(const unsigned char block[64]);

  std::uint32_t state_[4];
  std::uint32_t count_[2];  // bits fed so far, low word first, modulo 2^64
  unsigned char buffer_[64];
};

// Writes the digest as 32 upper-case hex digits ("%02X" per byte, in digest
// order) and a terminating zero; text must hold 33 characters.
void Md5DigestToHex(const unsigned char digest[16], char text[33]);
