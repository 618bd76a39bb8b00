#include "engine/data/text_data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "engine/core/text_codecs.h"
#include "engine/data/data_source_limits.h"
#include "engine/data/text_encoding.h"
#include "platform/base/file_descriptor.h"
#include "platform/text/codepage.h"

namespace {

// The text before its first zero character.
platform::UStringView UpToZero(platform::UStringView text) {
  const size_t zero = text.find(u'\0');
  return zero == platform::UStringView::npos ? text : text.substr(0, zero);
}

// Whether every byte is ASCII.
bool IsAscii(const char* bytes, size_t size) {
  unsigned char seen = 0;
  for (size_t i = 0; i < size; ++i) seen |= static_cast<unsigned char>(bytes[i]);
  return seen < 0x80;
}

// The text of an ASCII line up to its first zero byte, without the line
// break, into `line`.
void WidenAscii(const char* bytes, size_t size, platform::UString& line) {
  if (const void* zero = std::memchr(bytes, '\0', size))
    size = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
  while (size > 0 && (bytes[size - 1] == '\r' || bytes[size - 1] == '\n')) --size;
  line.resize(size);
  char16_t* units = line.data();
  for (size_t i = 0; i < size; ++i) units[i] = static_cast<unsigned char>(bytes[i]);
}

// The file a write should replace: a symbolic link is followed so the linked
// file, not the link, gets the new text.
std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::string resolved = ResolveRealPath(path);
    if (!resolved.empty()) return resolved;
  }
  return path;
}

}  // namespace

CTextDataFile::~CTextDataFile() {
  Close();
}

bool CTextDataFile::OpenRead() {
  Close();
  const std::string path = platform::ToUtf8(file_name_);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  length_ = st.st_size;
  // The mark names the encoding; a file without one is UTF-8 when it is
  // valid UTF-8 with characters beyond ASCII, else ANSI text.
  const TextEncoding encoding = DetectTextEncoding(fd_);
  position_ = static_cast<long long>(MarkBytes(encoding));
  switch (encoding) {
    case TextEncoding::kUtf8:
    case TextEncoding::kUtf8Mark:
      code_page_ = kCodePageUtf8;
      break;
    case TextEncoding::kUtf16Le:
      code_page_ = kUtf16Le;
      break;
    case TextEncoding::kUtf16Be:
      code_page_ = kUtf16Be;
      break;
    default:
      code_page_ = 0;
      break;
  }
  return true;
}

size_t CTextDataFile::Buffered(long long offset, const char*& bytes) {
  const long long buffered_end = buffer_start_ + static_cast<long long>(buffer_.size());
  if (offset < buffer_start_ || offset >= buffered_end) {
    // Refill from the offset. The size is even and reads are completed, so
    // a UTF-16 unit is split across two fills only at the end of the file.
    constexpr size_t kBufferBytes = 64 * 1024;
    buffer_.resize(kBufferBytes);
    size_t filled = 0;
    while (filled < kBufferBytes) {
      const ssize_t got = pread(fd_, buffer_.data() + filled, kBufferBytes - filled,
                                static_cast<off_t>(offset) + static_cast<off_t>(filled));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      filled += static_cast<size_t>(got);
    }
    buffer_.resize(filled);
    buffer_start_ = offset;
    if (filled == 0) return 0;
  }
  const size_t at = static_cast<size_t>(offset - buffer_start_);
  bytes = buffer_.data() + at;
  return buffer_.size() - at;
}

int CTextDataFile::ReadRawLine(int unit_size, bool swap, std::string& out) {
  out.clear();
  if (fd_ < 0 || writing_) return 0;
  const size_t unit = static_cast<size_t>(unit_size);
  const size_t max_bytes = static_cast<size_t>(kMaxLineUnits) * unit;
  // The line is taken from the read buffer a run at a time, up to its line
  // feed: a file of millions of short lines costs no more than its bytes.
  bool line_end = false;
  while (!line_end && out.size() < max_bytes) {
    const char* bytes = nullptr;
    const size_t whole = std::min(Buffered(position_, bytes), max_bytes - out.size()) / unit * unit;
    if (whole == 0) break;  // end of file (or an odd last byte of UTF-16)
    size_t take = whole;
    if (unit == 1) {
      if (const void* feed = std::memchr(bytes, '\n', whole)) {
        take = static_cast<size_t>(static_cast<const char*>(feed) - bytes) + 1;
        line_end = true;
      }
    } else {
      // A big-endian unit has its high byte first.
      const size_t low = swap ? 1 : 0;
      for (size_t k = 0; k < whole && !line_end; k += unit) {
        if (bytes[k + low] == '\n' && bytes[k + 1 - low] == '\0') {
          take = k + unit;
          line_end = true;
        }
      }
    }
    const size_t at = out.size();
    out.append(bytes, take);
    if (swap) {
      for (size_t k = at; k < out.size(); k += unit) std::swap(out[k], out[k + 1]);
    }
    position_ += static_cast<long long>(take);
  }
  return static_cast<int>(out.size() / unit);
}

int CTextDataFile::ReadAnsiLine(std::string& line) {
  return ReadRawLine(1, false, line);
}

int CTextDataFile::ReadUtf16LeLine(std::u16string& line) {
  std::string raw;
  const int units = ReadRawLine(2, false, raw);
  line.resize(static_cast<size_t>(units));
  for (int i = 0; i < units; ++i) {
    line[static_cast<size_t>(i)] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                                         static_cast<unsigned char>(raw[2 * i + 1]) << 8);
  }
  return units;
}

int CTextDataFile::ReadUtf16BeLine(std::u16string& line) {
  // The raw reader swaps every unit, so the bytes are little-endian here.
  std::string raw;
  const int units = ReadRawLine(2, true, raw);
  line.resize(static_cast<size_t>(units));
  for (int i = 0; i < units; ++i) {
    line[static_cast<size_t>(i)] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                                         static_cast<unsigned char>(raw[2 * i + 1]) << 8);
  }
  return units;
}

bool CTextDataFile::ReadLine(platform::UString& line) {
  if (code_page_ == kUtf16Le || code_page_ == kUtf16Be) {
    platform::UString text;
    const int units = code_page_ == kUtf16Le ? ReadUtf16LeLine(text) : ReadUtf16BeLine(text);
    if (units == 0) return false;
    TrimLineText(text);
    line = std::move(text);
    return true;
  }
  std::string& bytes = line_bytes_;
  if (ReadAnsiLine(bytes) == 0) return false;
  return DecodeTextLine(bytes, static_cast<unsigned>(code_page_), line);
}

void TrimLineText(platform::UString& text) {
  text.resize(UpToZero(text).size());
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
}

bool DecodeTextLine(std::string_view bytes, unsigned codePage, platform::UString& line) {
  if (IsAscii(bytes.data(), bytes.size())) {
    // The same in UTF-8 and in every ANSI code page: widened in place, as
    // most lines are, with no converter and no new string.
    WidenAscii(bytes.data(), bytes.size(), line);
    return true;
  }
  platform::UString text;
  if (codePage == kCodePageUtf8) {
    text = platform::FromUtf8(bytes);
  } else {
    text = platform::CodePageToWide(bytes, CodePageName(codePage));
    if (text.empty()) return false;  // a code page iconv does not know
  }
  TrimLineText(text);
  line = std::move(text);
  return true;
}

bool CTextDataFile::OpenWrite() {
  Close();
  if (file_name_.empty()) return false;
  target_path_ = ResolveTarget(platform::ToUtf8(file_name_));
  // A new file beside the target, created with the permissions a new file
  // would get (the umask applies); an existing file's mode is kept.
  static std::atomic<unsigned> counter{0};
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp_path_ = target_path_ + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    fd = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    temp_path_.clear();
    target_path_.clear();
    return false;
  }
  struct stat st {};
  if (stat(target_path_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      unlink(temp_path_.c_str());
      temp_path_.clear();
      target_path_.clear();
      return false;
    }
    fchmod(fd, st.st_mode & 07777);
  }
  fd_ = fd;
  writing_ = true;
  write_failed_ = false;
  position_ = length_ = 0;
  if (code_page_ == kCodePageUtf8) return WriteBytes("\xEF\xBB\xBF", 3);
  if (code_page_ == kUtf16Le) return WriteBytes("\xFF\xFE", 2);
  return true;
}

bool CTextDataFile::WriteBytes(const void* bytes, size_t count) {
  if (fd_ < 0 || !writing_) return false;
  if (platform::WriteAll(fd_, bytes, count)) return true;
  write_failed_ = true;
  return false;
}

bool CTextDataFile::WriteRaw(const void* bytes, size_t count) {
  if (count == 0) return fd_ >= 0 && writing_;
  return bytes != nullptr && WriteBytes(bytes, count);
}

bool CTextDataFile::WriteText(platform::UStringView text) {
  if (fd_ < 0 || !writing_) return false;
  if (code_page_ == kUtf16Le) {
    std::string raw;
    raw.reserve(text.size() * 2);
    for (char16_t unit : text) {
      raw.push_back(static_cast<char>(unit & 0xFF));
      raw.push_back(static_cast<char>(unit >> 8));
    }
    return WriteBytes(raw.data(), raw.size());
  }
  std::string bytes;
  if (code_page_ != kUtf16Be) WideToCodePageString(text, bytes, static_cast<unsigned>(code_page_));
  if (bytes.empty() && !UpToZero(text).empty()) {
    // UTF-16 big-endian is never written, and iconv lacks the code page:
    // the file would miss this text, so it must not replace the old one.
    write_failed_ = true;
    return false;
  }
  return WriteBytes(bytes.data(), bytes.size());
}

bool CTextDataFile::WriteLine(platform::UStringView text) {
  if (!WriteText(text)) return false;
  return WriteText(u"\r\n");
}

void CTextDataFile::Abandon() {
  if (writing_) write_failed_ = true;
  Close();
}

bool CTextDataFile::Close() {
  if (fd_ < 0) return true;
  bool ok = true;
  if (writing_) {
    ok = !write_failed_ && fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    ok = ok && rename(temp_path_.c_str(), target_path_.c_str()) == 0;
    if (!ok) unlink(temp_path_.c_str());
    temp_path_.clear();
    target_path_.clear();
  } else {
    ::close(fd_);
  }
  fd_ = -1;
  writing_ = false;
  write_failed_ = false;
  position_ = length_ = 0;
  buffer_.clear();
  buffer_start_ = 0;
  return ok;
}
