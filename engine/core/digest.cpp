/*
 * Computes MD5 digests incrementally. Update keeps a partial block in buffer_, hands every
 * complete 64-byte block to Transform, which folds it into the four state words, and adds to the
 * bit count in count_. Final derives the buffered byte count from that bit count, pads and appends
 * the length through Update, writes the state out and resets, so one object can digest several
 * messages in turn.
 */
#include "engine/core/digest.h"

#include <cstring>

namespace {

// Per-step shift amounts and sine-derived constants of RFC 1321, rounds 1-4.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Every shift in kShift lies between 4 and 23, so the right shift by 32 - n stays below the word
// width.
constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

void StoreLittleEndian(std::uint32_t value, unsigned char* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

CMD5Encode::CMD5Encode() {
  Reset();
}

CMD5Encode::~CMD5Encode() = default;

void CMD5Encode::Reset() {
  // The initial chaining values of RFC 1321.
  state_[0] = 0x67452301;
  state_[1] = 0xEFCDAB89;
  state_[2] = 0x98BADCFE;
  state_[3] = 0x10325476;
  count_[0] = count_[1] = 0;
  std::memset(buffer_, 0, sizeof buffer_);
}

void CMD5Encode::Transform(const unsigned char block[64]) {
  std::uint32_t x[16];
  // Message words are read little-endian: bytes 01 02 03 04 give 0x04030201.
  for (int i = 0; i < 16; ++i) {
    x[i] = static_cast<std::uint32_t>(block[4 * i]) | static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<std::uint32_t>(block[4 * i + 2]) << 16 |
           static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  // Each 16-step round has its own mixing function and its own order of message words; g walks
  // that order, e.g. step 17 reads word (5*17+1)%16 = 6.
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
    // The four words rotate so that each step's result becomes b for the next step.
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void CMD5Encode::Update(const void* bytes, size_t count) {
  if (bytes == nullptr || count == 0) return;
  const auto* in = static_cast<const unsigned char*>(bytes);
  // Bytes already waiting in buffer_: the bit count over 8, modulo 64; after 100 bytes, 800 bits
  // give 36.
  size_t used = (count_[0] >> 3) & 63;
  // The 64-bit bit count wraps as RFC 1321 prescribes.
  const std::uint64_t bits =
      (static_cast<std::uint64_t>(count_[1]) << 32 | count_[0]) + (static_cast<std::uint64_t>(count) << 3);
  count_[0] = static_cast<std::uint32_t>(bits);
  count_[1] = static_cast<std::uint32_t>(bits >> 32);
  if (used > 0) {
    const size_t take = count < 64 - used ? count : 64 - used;
    std::memcpy(buffer_ + used, in, take);
    in += take;
    count -= take;
    used += take;
    // The input did not fill the block, so all of it stays buffered.
    if (used < 64) return;
    Transform(buffer_);
  }
  for (; count >= 64; in += 64, count -= 64) Transform(in);
  std::memcpy(buffer_, in, count);
}

void CMD5Encode::Final(unsigned char digest[16]) {
  static constexpr unsigned char kPadding[64] = {0x80};
  unsigned char length[8];
  // The length is taken before padding, because Update adds the padding to count_.
  StoreLittleEndian(count_[0], length);
  StoreLittleEndian(count_[1], length + 4);
  const size_t used = (count_[0] >> 3) & 63;
  // Padding brings the buffered bytes to 56 modulo 64 so the 8-byte length ends a block: with 0
  // buffered it takes 56 bytes, with 60 it takes 60 and spills into a second block.
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  Update(length, sizeof length);
  for (int i = 0; i < 4; ++i) StoreLittleEndian(state_[i], digest + 4 * i);
  Reset();
}

void Md5DigestToHex(const unsigned char digest[16], char text[33]) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    // High nibble first, so byte 0xA5 becomes "A5".
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 15];
  }
  text[32] = '\0';
}
