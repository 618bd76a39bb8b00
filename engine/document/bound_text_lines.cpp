#include "engine/document/bound_text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/text_codecs.h"
#include "engine/data/text_data_file.h"
#include "engine/data/text_encoding.h"

namespace {

// The format of a reader that only reads lines: the mode that splits at
// "," with quotes when the file's fields may be quoted, as only its line
// ends are decided by quotes; otherwise a mode that splits nothing.
DelimitedFormat LinesOnly(bool quotes) {
  DelimitedFormat format;
  constexpr int kQuotesMode = 1;
  constexpr int kLinesMode = 2;
  format.mode = quotes ? kQuotesMode : kLinesMode;
  format.separator = ',';
  format.leadBytes = LeadBytes::kNone;
  return format;
}

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

// The most bytes of UTF-8 one UTF-16 unit stands for (a character of three
// bytes is one unit; one of four bytes is two).
constexpr std::size_t kUtf8BytesPerUnit = 3;

}  // namespace

bool BoundTextLines::Open(const std::string& path, std::size_t maxLineUnits, bool quotes) {
  m_reader.reset();
  m_widened.reset();
  m_units = DelimitedReader::LineUnits::kBytes;
  m_bytes = 0;
  m_maxLineUnits = maxLineUnits;
  m_failed = false;
  m_tooLong = false;
  m_lineEnded = false;
  m_file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!m_file.valid() || fstat(m_file.get(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  const TextEncoding encoding = DetectTextEncoding(m_file.get());
  int fd = m_file.get();
  if (encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be) {
    m_widened.reset(Utf16FileAsUtf8(m_file.get(), encoding == TextEncoding::kUtf16Be));
    fd = m_widened.get();
    // A piece of a UTF-16 line is counted in its units, not in the bytes
    // of its UTF-8.
    m_units = DelimitedReader::LineUnits::kUtf16;
  } else if (lseek(fd, static_cast<off_t>(MarkBytes(encoding)), SEEK_SET) < 0) {
    fd = -1;
  }
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  m_bytes = st.st_size;
  m_codePage = ReadsAsUtf8(encoding) ? kCodePageUtf8 : 0;
  // The reader holds a line of as many bytes as the longest line allowed
  // may take, and one unit more to tell that a line is longer.
  m_reader.emplace(fd, LinesOnly(quotes), (m_maxLineUnits + 1) * kUtf8BytesPerUnit + 1);
  return true;
}

bool BoundTextLines::Next(platform::UString& line) {
  if (!m_reader || m_tooLong) return false;
  // A piece of this many bytes or units, cut before its line end, holds
  // more units than allowed.
  const std::size_t most = m_units == DelimitedReader::LineUnits::kUtf16
                               ? m_maxLineUnits + 1
                               : (m_maxLineUnits + 1) * kUtf8BytesPerUnit;
  DelimitedField bytes{};
  if (!m_reader->NextLine(most, m_units, bytes)) {
    m_failed = m_failed || m_reader->ReadFailed();
    m_tooLong = m_reader->TooLong();
    return false;
  }
  const char last = bytes.size > 0 ? bytes.bytes[bytes.size - 1] : '\0';
  m_lineEnded = last == '\n' || last == '\r';
  // A code page iconv does not know ends the lines, as it ends ReadLine's.
  if (!DecodeTextLine(std::string_view(bytes.bytes, bytes.size), m_codePage, line)) return false;
  m_tooLong = line.size() > m_maxLineUnits;
  return !m_tooLong;
}

std::int64_t BoundTextLines::ModifiedNs() const {
  struct stat st {};
  if (!m_file.valid() || fstat(m_file.get(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNanosecondsPerSecond + st.st_mtim.tv_nsec;
}
