// Splitting and building delimited text records.
#include "engine/records/delimited_line.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char kQuote = '"';
// Bytes that may follow a lead byte as the second byte of a character; a
// lower byte (a line feed of a damaged file) is read on its own.
constexpr unsigned char kLowestTrail = 0x40;

// Whether a separating mode splits records into fields.
bool SplitsFields(int mode) {
  return mode == 0 || mode == 1;
}

// Whether a quote at the start of a field opens a quoted field; in every
// other mode quotes are data like any byte.
bool Quotes(int mode) {
  return mode == 1;
}

bool SeparatesValues(int mode) {
  return mode == 0 || mode == 1 || mode == 3;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

}  // namespace

LeadBytes LeadBytesOf(std::string_view codePage) {
  const std::string name = Upper(codePage);
  static constexpr std::string_view kGbkKin[] = {"CP936", "GBK",        "GB18030", "CP950",
                                                 "BIG5",  "BIG5-HKSCS", "CP949",   "UHC"};
  static constexpr std::string_view kJis[] = {"CP932", "SHIFT_JIS", "SJIS", "MS_KANJI"};
  for (std::string_view n : kGbkKin)
    if (name == n) return LeadBytes::kGbk;
  for (std::string_view n : kJis)
    if (name == n) return LeadBytes::kShiftJis;
  return LeadBytes::kNone;
}

namespace {

// Plain runs are skipped a machine word at a time: bytes that are ASCII and
// neither the separator nor a line end cannot change the parse.
constexpr std::size_t kWordBytes = sizeof(std::uint64_t);
constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kReturnWord = kEveryByte * '\r';
constexpr std::uint64_t kLineFeedWord = kEveryByte * '\n';

// The high bit of each zero byte of a word set (and possibly of bytes
// above the lowest zero byte, never below it).
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  return (word - kEveryByte) & ~word & kHighBits;
}

bool IsLeadByte(LeadBytes rule, unsigned char byte) {
  switch (rule) {
    case LeadBytes::kGbk:
      return byte >= 0x81 && byte <= 0xFE;
    case LeadBytes::kShiftJis:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case LeadBytes::kNone:
      break;
  }
  return false;
}

// Whether the bytes hold `byte` as a character of their own (not as the
// second byte of a double-byte character).
bool HoldsByte(std::string_view bytes, unsigned char byte, LeadBytes rule) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (IsLeadByte(rule, b)) {
      if (i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= kLowestTrail) ++i;
    } else if (b == byte) {
      return true;
    }
  }
  return false;
}

}  // namespace

DelimitedReader::DelimitedReader(int fd, const DelimitedFormat& format, std::size_t maxRecordBytes)
    : m_fd(fd),
      m_format(format),
      m_maxRecordBytes(maxRecordBytes),
      m_separatorWord(kEveryByte * format.separator),
      m_block(kBlockBytes) {
  // What a byte means outside quotes. A lead byte wins over everything (its
  // character's second byte may look like anything), then the separator,
  // then the line ends.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    Class kind = Class::kPlain;
    if (byte == '\r') kind = Class::kReturn;
    if (byte == '\n') kind = Class::kLineFeed;
    if (byte == format.separator) kind = Class::kSeparator;
    if (IsLeadByte(format.leadBytes, byte)) kind = Class::kLead;
    m_classes[b] = kind;
  }
}

std::size_t DelimitedReader::SkipPlainWords(const unsigned char* bytes, std::size_t p,
                                            std::size_t end) const {
  if constexpr (std::endian::native != std::endian::little) return p;
  while (end - p >= kWordBytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes + p, kWordBytes);
    const std::uint64_t special = (word & kHighBits) | ZeroBytes(word ^ m_separatorWord) |
                                  ZeroBytes(word ^ kReturnWord) | ZeroBytes(word ^ kLineFeedWord);
    // The lowest flag is exact (a false one only ever follows a true one).
    if (special != 0) return p + static_cast<std::size_t>(std::countr_zero(special)) / CHAR_BIT;
    p += kWordBytes;
  }
  return p;
}

bool DelimitedReader::Refill() {
  if (m_eof) return false;
  if (m_pos > 0) {
    std::copy(m_block.begin() + static_cast<std::ptrdiff_t>(m_pos),
              m_block.begin() + static_cast<std::ptrdiff_t>(m_end), m_block.begin());
    m_offset += static_cast<long long>(m_pos);
    m_end -= m_pos;
    m_pos = 0;
  }
  if (m_end > m_maxRecordBytes) {
    m_tooLong = true;
    return false;
  }
  if (m_end == m_block.size()) m_block.resize(m_block.size() * 2);
  for (;;) {
    const ssize_t got = ::read(m_fd, m_block.data() + m_end, m_block.size() - m_end);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) m_readError = true;
    if (got <= 0) {
      m_eof = true;
      return false;
    }
    if (m_lineEnds == LineEnds::kUndecided)
      DecideLineEnds(m_block.data() + m_end, static_cast<std::size_t>(got));
    m_end += static_cast<std::size_t>(got);
    return true;
  }
}

void DelimitedReader::DecideLineEnds(const char* bytes, std::size_t size) {
  bool lineFeed = false;
  bool carriageReturn = false;
  if (Quotes(m_format.mode)) {
    FindLineEndsOutsideQuotes(bytes, size, lineFeed, carriageReturn);
  } else {
    lineFeed = std::memchr(bytes, '\n', size) != nullptr;
    carriageReturn = std::memchr(bytes, '\r', size) != nullptr;
  }
  if (lineFeed) {
    m_lineEnds = LineEnds::kLineFeed;
  } else if (carriageReturn) {
    m_lineEnds = LineEnds::kReturn;
    // A line feed is data there, unless it is the separator.
    if (m_classes[static_cast<unsigned char>('\n')] == Class::kLineFeed)
      m_classes[static_cast<unsigned char>('\n')] = Class::kPlain;
  }
}

void DelimitedReader::FindLineEndsOutsideQuotes(const char* bytes, std::size_t size, bool& lineFeed,
                                                bool& carriageReturn) {
  // Until the line ends are known a carriage return outside quotes may end
  // a record or be data: it is taken for a record's end here, so that a
  // quote after it opens a field as it does in a file of carriage returns.
  // A line feed outside quotes decides at once.
  QuoteScan state = m_quoteScan;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    switch (state) {
      case QuoteScan::kQuoted: {
        const void* quote = std::memchr(bytes + i, kQuote, size - i);
        if (quote == nullptr) {
          i = size;
          continue;
        }
        i = static_cast<std::size_t>(static_cast<const char*>(quote) - bytes);
        state = QuoteScan::kQuoteInQuotes;
        continue;
      }
      case QuoteScan::kQuoteInQuotes:
        if (byte == kQuote) {
          state = QuoteScan::kQuoted;  // a doubled quote stands for one
          continue;
        }
        state = QuoteScan::kPlain;  // the quote closed the field
        break;
      case QuoteScan::kAfterLead:
        state = QuoteScan::kPlain;
        if (byte >= kLowestTrail) continue;  // the second byte of a character
        break;
      case QuoteScan::kFieldStart:
      case QuoteScan::kPlain:
        break;
    }
    if (byte == '\n') {
      lineFeed = true;
      break;
    }
    if (byte == '\r') {
      carriageReturn = true;
      state = QuoteScan::kFieldStart;
    } else if (byte == kQuote && state == QuoteScan::kFieldStart) {
      state = QuoteScan::kQuoted;
    } else if (m_classes[byte] == Class::kSeparator) {
      state = QuoteScan::kFieldStart;
    } else if (m_classes[byte] == Class::kLead) {
      state = QuoteScan::kAfterLead;
    } else {
      state = QuoteScan::kPlain;
    }
  }
  m_quoteScan = state;
}

std::size_t DelimitedReader::LineEndBytes(const char* start, std::size_t at, std::size_t available) const {
  if (start[at] == '\n') return at + 1;
  // A carriage return takes a line feed right after it along; whether one
  // follows is known only once it is read.
  if (at + 1 < available) return start[at + 1] == '\n' ? at + 2 : at + 1;
  return m_eof ? at + 1 : 0;
}

std::size_t DelimitedReader::LineWithEnd(const char* start, std::size_t looked, std::size_t available) const {
  if (m_lineEnds == LineEnds::kUndecided) return 0;
  const void* found = std::memchr(start, LineEndByte(), looked);
  if (found == nullptr) return 0;
  return LineEndBytes(start, static_cast<std::size_t>(static_cast<const char*>(found) - start), available);
}

std::size_t DelimitedReader::PieceBytes(std::size_t most, LineUnits units) const {
  const char* start = m_block.data() + m_pos;
  const std::size_t available = m_end - m_pos;
  if (units == LineUnits::kBytes) {
    const std::size_t looked = std::min(available, most);
    if (const std::size_t line = LineWithEnd(start, looked, available); line != 0) return line;
    return looked == most ? most : 0;
  }
  // Every byte that does not continue a character starts one: one unit,
  // two for a four-byte character (a surrogate pair).
  constexpr unsigned char kContinuationMask = 0xC0;
  constexpr unsigned char kContinuation = 0x80;
  constexpr unsigned char kFourByteLead = 0xF0;
  const auto lineEnd = static_cast<unsigned char>(LineEndByte());
  std::size_t count = 0;
  for (std::size_t i = 0; i < available; ++i) {
    const auto byte = static_cast<unsigned char>(start[i]);
    if ((byte & kContinuationMask) != kContinuation) {
      count += byte >= kFourByteLead ? 2 : 1;
      if (count > most) return i;
    }
    if (byte == lineEnd && m_lineEnds != LineEnds::kUndecided) return LineEndBytes(start, i, available);
  }
  return 0;
}

bool DelimitedReader::NextLine(std::size_t most, LineUnits units, DelimitedField& line) {
  for (;;) {
    std::size_t take = PieceBytes(most, units);
    if (take == 0 && !Refill()) {
      // The end of the file ends the last line; a line longer than the
      // reader's limit is not read at all (TooLong).
      if (m_readError || m_tooLong || m_pos == m_end) return false;
      take = m_end - m_pos;
    }
    if (take != 0) {
      line = DelimitedField{m_block.data() + m_pos, take};
      m_pos += take;
      return true;
    }
  }
}

bool DelimitedReader::SkipLine(std::size_t maxBytes) {
  DelimitedField line{};
  return NextLine(maxBytes, LineUnits::kBytes, line);
}

DelimitedReader::Result DelimitedReader::Next() {
  for (;;) {
    if (m_pos == m_end && !Refill()) {
      if (m_tooLong) return Result::kTooLong;
      if (m_readError) return Result::kReadError;
      if (m_openQuote) return Result::kOpenQuote;
      // The end of the file: the fields of an empty line.
      m_spans.clear();
      m_fields.clear();
      if (SplitsFields(m_format.mode)) m_fields.push_back(DelimitedField{m_block.data(), 0});
      return Result::kEnd;
    }
    const Parse parse = SplitsFields(m_format.mode) ? ParseRecord() : ParseLine();
    if (parse == Parse::kDone) break;
    if (!Refill()) {
      if (m_tooLong) return Result::kTooLong;
      if (m_readError) return Result::kReadError;
    }
  }
  if (m_openQuote) return Result::kOpenQuote;
  if (m_fields.size() != m_spans.size()) m_fields.resize(m_spans.size());
  for (std::size_t i = 0; i < m_spans.size(); ++i) {
    const Span& span = m_spans[i];
    const char* base = span.scratch ? m_scratch.data() : m_block.data();
    m_fields[i] = DelimitedField{base + span.begin, span.end - span.begin};
  }
  return Result::kRecord;
}

DelimitedReader::Parse DelimitedReader::ParseLine() {
  m_spans.clear();
  const char* start = m_block.data() + m_pos;
  const std::size_t available = m_end - m_pos;
  std::size_t length = LineWithEnd(start, available, available);
  if (length == 0) {
    if (!m_eof) return Parse::kNeedMore;
    length = available;
  }
  if (length > m_maxRecordBytes) {
    m_tooLong = true;
    m_eof = true;  // nothing more is read
    return Parse::kNeedMore;
  }
  m_blankLine = std::all_of(start, start + length, [](char b) { return b == '\r' || b == '\n'; });
  m_pos += length;
  return Parse::kDone;
}

DelimitedReader::Parse DelimitedReader::ParseRecord() {
  enum class State { kFieldStart, kPlain, kQuoted, kAfterQuotes, kEnded };
  m_spans.clear();
  m_scratch.clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(m_block.data());
  const std::size_t end = m_end;
  const std::size_t start = m_pos;
  std::size_t p = start;
  std::size_t fieldBegin = p;
  std::size_t scratchBegin = 0;
  State state = State::kFieldStart;
  // Ends the field open at p: in the block, or gathered in the scratch
  // buffer (a quoted field).
  const auto endField = [&] {
    if (state == State::kQuoted || state == State::kAfterQuotes)
      m_spans.push_back(Span{true, scratchBegin, m_scratch.size()});
    else
      m_spans.push_back(Span{false, fieldBegin, state == State::kPlain ? p : fieldBegin});
  };
  // The record ends at p (after its last byte); too long a record fails.
  const auto finish = [&](std::size_t after) {
    if (after - start > m_maxRecordBytes) {
      m_tooLong = true;
      m_eof = true;
      return Parse::kNeedMore;
    }
    m_blankLine =
        std::all_of(bytes + start, bytes + after, [](unsigned char b) { return b == '\r' || b == '\n'; });
    m_pos = after;
    return Parse::kDone;
  };
  for (;;) {
    if (p == end) {
      // The block ends inside the record: it is parsed again whole once
      // more bytes are read (so a character, a doubled quote or a line end
      // cut by the block's end is never taken apart), or it ends with the
      // file.
      if (!m_eof) return Parse::kNeedMore;
      // A quote still open at the end of the file has no match: its field
      // would take in every line after it.
      if (state == State::kQuoted) m_openQuote = true;
      if (state != State::kEnded) endField();
      return finish(p);
    }
    switch (state) {
      case State::kFieldStart:
        if (bytes[p] == kQuote && Quotes(m_format.mode)) {
          state = State::kQuoted;
          scratchBegin = m_scratch.size();
          ++p;
        } else {
          state = State::kPlain;
          fieldBegin = p;
        }
        break;
      case State::kPlain:
      case State::kAfterQuotes: {
        const std::size_t run = p;
        p = SkipPlainWords(bytes, p, end);
        while (p < end && m_classes[bytes[p]] == Class::kPlain) ++p;
        if (state == State::kAfterQuotes) m_scratch.append(m_block.data() + run, p - run);
        if (p == end) break;
        switch (m_classes[bytes[p]]) {
          case Class::kLead: {
            // A lead byte takes the next byte with it when that can be the
            // second byte of a character.
            const std::size_t width = p + 1 < end && bytes[p + 1] >= kLowestTrail ? 2 : 1;
            if (state == State::kAfterQuotes) m_scratch.append(m_block.data() + p, width);
            p += width;
            break;
          }
          case Class::kSeparator: {
            endField();
            const bool lineFeed = bytes[p] == '\n';
            ++p;
            state = State::kFieldStart;
            if (lineFeed) {
              // A line feed as the separator still ends the record.
              fieldBegin = p;
              endField();
              return finish(p);
            }
            break;
          }
          case Class::kReturn: {
            // In a file of line feeds carriage returns end the record only
            // right before its line feed (CR LF, or CR CR LF of a file
            // converted twice) or as the file's last bytes; others are data.
            std::size_t after = p + 1;
            if (m_lineEnds == LineEnds::kLineFeed) {
              while (after < end && bytes[after] == '\r') ++after;
              if (after == end && !m_eof) return Parse::kNeedMore;
              if (after < end && bytes[after] != '\n') {
                if (state == State::kAfterQuotes) m_scratch.append(m_block.data() + p, after - p);
                p = after;
                break;
              }
            }
            endField();
            state = State::kEnded;
            p = after;
            break;
          }
          case Class::kLineFeed:
            endField();
            return finish(p + 1);
          case Class::kPlain:
            break;
        }
        break;
      }
      case State::kQuoted: {
        const std::size_t run = p;
        while (p < end && bytes[p] != kQuote && !IsLeadByte(m_format.leadBytes, bytes[p])) ++p;
        m_scratch.append(m_block.data() + run, p - run);
        if (p == end) break;
        if (bytes[p] != kQuote) {
          const std::size_t width = p + 1 < end && bytes[p + 1] >= kLowestTrail ? 2 : 1;
          m_scratch.append(m_block.data() + p, width);
          p += width;
        } else if (p + 1 < end && bytes[p + 1] == kQuote) {
          m_scratch += '"';  // a doubled quote stands for one
          p += 2;
        } else {
          state = State::kAfterQuotes;  // the quote closed the field
          ++p;
        }
        break;
      }
      case State::kEnded:
        // The carriage return before p ended the record, with the line feed
        // after it when there is one.
        return finish(bytes[p] == '\n' ? p + 1 : p);
    }
  }
}

bool OpensUnclosedQuote(std::string_view bytes) {
  return !bytes.empty() && bytes.front() == '"' && bytes.find('"', 1) == std::string_view::npos;
}

bool BuildDelimitedLine(const std::vector<DelimitedValue>& values, const DelimitedFormat& format,
                        std::string& line) {
  const bool separates = SeparatesValues(format.mode);
  const std::string special{static_cast<char>(format.separator), '"', '\r', '\n'};
  line.clear();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0 && separates) line += static_cast<char>(format.separator);
    const std::string& bytes = values[i].bytes;
    if (!Quotes(format.mode)) {
      // Without quoting a separator or a line break inside a value would
      // read back as two fields or two records.
      if (separates && HoldsByte(bytes, format.separator, format.leadBytes)) return false;
      if (bytes.find_first_of("\r\n") != std::string::npos) return false;
      // A mode that reads fields would refuse it.
      if (SplitsFields(format.mode) && OpensUnclosedQuote(bytes)) return false;
      line += bytes;
      continue;
    }
    const bool quote = values[i].text || bytes.find_first_of(special) != std::string::npos;
    if (!quote) {
      line += bytes;
      continue;
    }
    line += '"';
    for (const char c : bytes) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return true;
}
