#include "engine/data/text_encoding.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/file_descriptor.h"
#include "platform/text/ustring.h"

namespace {

// The bytes read at a time; the encoding is found in smaller reads, whose
// buffer a fresh process faults in quickly.
constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr std::size_t kDetectBlockBytes = 64 * 1024;
constexpr std::size_t kMarkLookBytes = 3;

// A machine word of bytes and the bit of each that marks a byte outside
// ASCII.
constexpr std::size_t kWordBytes = 8;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Reads up to `size` bytes at `offset`; the count, 0 at the end, -1 on an
// error.
ssize_t ReadAt(int fd, unsigned char* bytes, std::size_t size, off_t offset) {
  ssize_t got;
  do {
    got = pread(fd, bytes, size, offset);
  } while (got < 0 && errno == EINTR);
  return got;
}

TextEncoding MarkOf(const unsigned char* head, ssize_t size) {
  if (size < static_cast<ssize_t>(kMarkLookBytes)) return TextEncoding::kAscii;
  if (head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return TextEncoding::kUtf8Mark;
  if (head[0] == 0xFF && head[1] == 0xFE) return TextEncoding::kUtf16Le;
  if (head[0] == 0xFE && head[1] == 0xFF) return TextEncoding::kUtf16Be;
  return TextEncoding::kAscii;
}

}  // namespace

bool Utf8Check::Feed(const unsigned char* bytes, std::size_t size) {
  std::size_t i = 0;
  while (m_valid && i < size) {
    if (m_pending == 0) {
      // Runs of ASCII, which most data is, a word at a time.
      std::uint64_t word;
      while (i + kWordBytes <= size && (std::memcpy(&word, bytes + i, kWordBytes), (word & kHighBits) == 0))
        i += kWordBytes;
      if (i == size) break;
      const unsigned char c = bytes[i++];
      if (c < 0x80) continue;
      m_ascii = false;
      m_low = 0x80;
      m_high = 0xBF;
      if (c >= 0xC2 && c <= 0xDF) {
        m_pending = 1;
      } else if (c >= 0xE0 && c <= 0xEF) {
        m_pending = 2;
        if (c == 0xE0) m_low = 0xA0;   // no overlong forms
        if (c == 0xED) m_high = 0x9F;  // no surrogates
      } else if (c >= 0xF0 && c <= 0xF4) {
        m_pending = 3;
        if (c == 0xF0) m_low = 0x90;
        if (c == 0xF4) m_high = 0x8F;  // nothing above U+10FFFF
      } else {
        m_valid = false;
      }
      continue;
    }
    const unsigned char c = bytes[i++];
    if (c < m_low || c > m_high) {
      m_valid = false;
      break;
    }
    --m_pending;
    m_low = 0x80;
    m_high = 0xBF;
  }
  return m_valid;
}

TextEncoding DetectTextEncoding(int fd) {
  unsigned char head[kMarkLookBytes];
  const TextEncoding marked = MarkOf(head, ReadAt(fd, head, sizeof head, 0));
  if (marked != TextEncoding::kAscii) return marked;
  Utf8Check check;
  // Left unset: the reads fill what is looked at.
  const std::unique_ptr<unsigned char[]> block(new unsigned char[kDetectBlockBytes]);
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ReadAt(fd, block.get(), kDetectBlockBytes, offset);
    if (got < 0) return TextEncoding::kAnsi;
    if (got == 0) break;
    if (!check.Feed(block.get(), static_cast<std::size_t>(got))) return TextEncoding::kAnsi;
    offset += got;
  }
  if (!check.Complete()) return TextEncoding::kAnsi;
  return check.Ascii() ? TextEncoding::kAscii : TextEncoding::kUtf8;
}

std::size_t MarkBytes(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8Mark:
      return 3;
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be:
      return 2;
    default:
      return 0;
  }
}

bool ReadsAsUtf8(TextEncoding encoding) {
  return encoding != TextEncoding::kAnsi;
}

int Utf16FileAsUtf8(int fd, bool bigEndian) {
  platform::FileDescriptor out(memfd_create("mirovad-utf16-text", MFD_CLOEXEC));
  if (!out.valid()) return -1;
  std::vector<unsigned char> block(kBlockBytes);
  std::u16string units;
  off_t offset = static_cast<off_t>(MarkBytes(TextEncoding::kUtf16Le));
  std::size_t carried = 0;  // an odd byte left from the block before
  for (;;) {
    const ssize_t got = ReadAt(fd, block.data() + carried, block.size() - carried, offset);
    if (got < 0) return -1;
    const std::size_t size = carried + static_cast<std::size_t>(got);
    const bool end = got == 0;
    const std::size_t whole = size / 2 * 2;
    for (std::size_t k = 0; k < whole; k += 2) {
      const unsigned first = block[k];
      const unsigned second = block[k + 1];
      units.push_back(static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    // A high surrogate at the end of a block waits for its partner.
    const bool keepLast = !end && !units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF;
    const char16_t last = keepLast ? units.back() : u'\0';
    if (keepLast) units.pop_back();
    const std::string utf8 = platform::ToUtf8(units);
    if (!platform::WriteAll(out.get(), utf8.data(), utf8.size())) return -1;
    units.clear();
    if (keepLast) units.push_back(last);
    if (end) break;
    carried = size - whole;
    if (carried != 0) block[0] = block[whole];
    offset += got;
  }
  if (lseek(out.get(), 0, SEEK_SET) != 0) return -1;
  return out.release();
}
