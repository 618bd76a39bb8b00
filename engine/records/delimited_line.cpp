// Splitting and building delimited text records.
#include "engine/records/delimited_line.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr unsigned char kQuote = '"';
// Bytes that may follow a lead byte as the second byte of a character; a
// lower byte (a line feed of a damaged file) is read on its own.
constexpr unsigned char kLowestTrail = 0x40;

// Whether a separating mode splits records into fields.
bool SplitsFields(int mode) {
  return mode == 0 || mode == 1;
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

bool DelimitedSplitter::IsLead(unsigned char byte) const {
  switch (m_format.leadBytes) {
    case LeadBytes::kGbk:
      return byte >= 0x81 && byte <= 0xFE;
    case LeadBytes::kShiftJis:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case LeadBytes::kNone:
      break;
  }
  return false;
}

void DelimitedSplitter::Feed(std::string_view bytes) {
  if (!SplitsFields(m_format.mode)) return;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (m_ended) return;
    if (m_trailPending) {
      m_trailPending = false;
      if (byte >= kLowestTrail) {
        m_field += c;
        continue;
      }
    }
    Take(byte);
  }
}

void DelimitedSplitter::Take(unsigned char byte) {
  const char c = static_cast<char>(byte);
  if (m_state == State::kQuoteSeen) {
    if (byte == kQuote) {
      m_field += c;
      m_state = State::kQuoted;
      return;
    }
    m_state = State::kAfterQuotes;  // the quote closed the field
  }
  if (m_state == State::kFieldStart) {
    if (byte == kQuote) {
      m_state = State::kQuoted;
      return;
    }
    m_state = State::kPlain;
  }
  if (IsLead(byte)) {
    m_field += c;
    m_trailPending = true;
    return;
  }
  if (m_state == State::kQuoted) {
    if (byte == kQuote)
      m_state = State::kQuoteSeen;
    else
      m_field += c;
    return;
  }
  if (byte == m_format.separator) {
    EndField();
  } else if (byte == '\r' || byte == '\n') {
    m_ended = true;
  } else {
    m_field += c;
  }
}

void DelimitedSplitter::EndField() {
  m_fields.push_back(std::move(m_field));
  m_field.clear();
  m_state = State::kFieldStart;
}

std::vector<std::string> DelimitedSplitter::Finish() {
  std::vector<std::string> fields;
  if (SplitsFields(m_format.mode)) {
    EndField();
    fields.swap(m_fields);
  }
  m_fields.clear();
  m_field.clear();
  m_state = State::kFieldStart;
  m_trailPending = false;
  m_ended = false;
  return fields;
}

std::string BuildDelimitedLine(const std::vector<DelimitedValue>& values, const DelimitedFormat& format) {
  const bool separates = SeparatesValues(format.mode);
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0 && separates) line += static_cast<char>(format.separator);
    const std::string& bytes = values[i].bytes;
    const bool special = bytes.find_first_of(std::string{static_cast<char>(format.separator), '"', '\r',
                                                         '\n'}) != std::string::npos;
    const bool quote = separates && ((format.mode == 1 && values[i].text) || special);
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
  return line;
}
