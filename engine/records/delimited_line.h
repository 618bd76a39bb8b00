// Delimited text records as bytes of the ANSI code page: the split of one
// record into field bytes and the build of a record line from values.
//
// A field that begins with a double quote runs to the matching quote: the
// separator and line breaks inside it belong to the field and a doubled
// quote stands for one quote, so that every value an export writes reads
// back whole. In a double-byte code page (GBK and its kin) the second byte
// of a character is never taken for a separator or a quote, whatever its
// value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Which bytes start a two-byte character in a code page.
enum class LeadBytes { kNone, kGbk, kShiftJis };

// The lead-byte rule of an iconv code page name ("CP936", "GBK", ...).
LeadBytes LeadBytesOf(std::string_view codePage);

// How the fields of a record are written: mode 0 separator only, 1
// separator with every text value quoted, 2 values one after the other
// with no separator, 3 as 0. Only modes 0 and 1 are read into fields.
struct DelimitedFormat {
  int mode = 0;
  unsigned char separator = '\t';
  LeadBytes leadBytes = LeadBytes::kGbk;
};

// Splits one record fed to it line by line. Feed every physical line (its
// line break included); while InQuotes() is true the record goes on in the
// next line. Finish() gives the fields: the last one ends at the first
// line break outside quotes.
class DelimitedSplitter {
 public:
  explicit DelimitedSplitter(const DelimitedFormat& format) : m_format(format) {}

  // Consumes bytes of the record.
  void Feed(std::string_view bytes);
  // True while a quoted field is open.
  bool InQuotes() const { return m_state == State::kQuoted; }
  // The fields of the record; the splitter is then ready for the next one.
  // A mode that does not split gives no fields.
  std::vector<std::string> Finish();

 private:
  enum class State { kFieldStart, kPlain, kQuoted, kQuoteSeen, kAfterQuotes };

  // True when `byte` begins a two-byte character of the code page.
  bool IsLead(unsigned char byte) const;
  // Handles one byte outside a pending two-byte character.
  void Take(unsigned char byte);
  void EndField();

  DelimitedFormat m_format;
  State m_state = State::kFieldStart;
  bool m_trailPending = false;
  bool m_ended = false;
  std::string m_field;
  std::vector<std::string> m_fields;
};

// One value of a line to build: its bytes in the code page and whether it
// is text (quoted in mode 1) rather than a number.
struct DelimitedValue {
  std::string bytes;
  bool text = true;
};

// The bytes of one record line, without line break: values separated as
// the mode says; a value is quoted (inner quotes doubled) in mode 1 when it
// is text, and in every separating mode when it holds the separator, a
// quote or a line break or when it would read back as a quoted field.
std::string BuildDelimitedLine(const std::vector<DelimitedValue>& values, const DelimitedFormat& format);
