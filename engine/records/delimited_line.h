// Delimited text records as bytes of the ANSI code page: the reading of a
// file's records into field bytes and the build of a record line from
// values.
//
// Separator only (mode 0): quotes are data like any other byte and every
// line is a record. Separator and quotes (mode 1): a field that begins with
// a double quote runs to the matching quote; the separator and line breaks
// inside it belong to the field and a doubled quote stands for one quote,
// so that every value an export writes reads back whole. A quote left open
// at the end of the file is an error, never a field that swallows the rest
// of the file. In a double-byte code page (GBK and its kin) the second byte
// of a character is never taken for a separator or a quote, whatever its
// value.
#pragma once

#include <cstddef>
#include <cstdint>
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

// One field of a record read: its bytes, in the reader's block or in its
// own buffer for a quoted field, valid until the next record is read.
struct DelimitedField {
  const char* bytes;
  std::size_t size;
};

// Reads the records of a delimited file in one pass over large blocks of
// its bytes: a record ends at the first line end outside quotes or at the
// end of the file (kOpenQuote when a quoted field is still open there), and
// its fields are found in the same pass. A record longer than the limit
// fails the reading instead of growing without bound. In modes that do not
// split, every line is a record without fields.
//
// How a file's lines end is decided once, from the first block read that
// holds a line feed or a carriage return: a line feed there makes every
// line end at a line feed (a carriage return right before it belongs to the
// line end, CR LF; any other carriage return is data, as a bare CR inside a
// spreadsheet's field is); a block of carriage returns alone makes every
// line end at a carriage return (a line feed right after one belongs to the
// line end). In the mode with quotes only the line ends outside quoted
// fields count: a quoted cell of a file of carriage returns may hold a line
// feed, and one of a file of line feeds a bare carriage return, however far
// into the file the first line end outside quotes comes. Until the lines'
// end is decided no line ends. A carriage return that is the last byte of
// the file ends its line either way.
class DelimitedReader {
 public:
  enum class Result { kRecord, kEnd, kTooLong, kReadError, kOpenQuote };
  // The bytes read at a time; a record longer than that makes the block
  // grow.
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  // Reads from `fd` (which must stay open), from its current offset.
  DelimitedReader(int fd, const DelimitedFormat& format, std::size_t maxRecordBytes);

  // How the length of a line piece is counted: in bytes, or in the UTF-16
  // units the bytes (UTF-8) stand for.
  enum class LineUnits { kBytes, kUtf16 };
  // Reads the next line as it is, its line end included, but at most
  // `most` units: a longer line comes in pieces of that many (a piece
  // counted in UTF-16 units ends before a character that does not fit
  // whole). The bytes stay good until the next read. False at the end of
  // the file, when the file cannot be read (ReadFailed) or when the line,
  // `most` units not reached, is longer than the reader's limit (TooLong).
  bool NextLine(std::size_t most, LineUnits units, DelimitedField& line);
  // Skips one line (its line end included) but at most `maxBytes` bytes;
  // false at the end of the file.
  bool SkipLine(std::size_t maxBytes);
  // Whether a read of the file failed.
  bool ReadFailed() const { return m_readError; }
  // Whether a line or record outgrew the reader's limit.
  bool TooLong() const { return m_tooLong; }
  // Reads the next record. At the end of the file (kEnd) the fields are
  // those of an empty line.
  Result Next();
  const std::vector<DelimitedField>& Fields() const { return m_fields; }
  // Whether the record read last was a blank line: nothing but its line
  // end.
  bool BlankLine() const { return m_blankLine; }
  // Bytes of the file consumed so far.
  long long Position() const { return m_offset + static_cast<long long>(m_pos); }

 private:
  enum class Class : unsigned char { kPlain, kSeparator, kReturn, kLineFeed, kLead };
  enum class Parse { kDone, kNeedMore };
  // The byte a line of the file ends at, once decided.
  enum class LineEnds { kUndecided, kLineFeed, kReturn };

  // Decides the file's line ends from bytes just read, while undecided.
  void DecideLineEnds(const char* bytes, std::size_t size);
  // Whether bytes just read hold a line feed, and a carriage return,
  // outside quoted fields (as a record of the mode with quotes is split),
  // going on from where the bytes read before left the quotes.
  void FindLineEndsOutsideQuotes(const char* bytes, std::size_t size, bool& lineFeed, bool& carriageReturn);
  // The byte the file's lines end at (a line feed while undecided).
  char LineEndByte() const { return m_lineEnds == LineEnds::kReturn ? '\r' : '\n'; }

  // Reads more bytes after the unread ones, keeping the record begun at
  // m_pos; false when the file ends or the record outgrows the limit.
  bool Refill();
  // Parses the record at m_pos; kNeedMore when the block ends before it
  // and the file has more.
  Parse ParseRecord();
  // The first byte at or after p that is not plain ASCII (a separator, a
  // line end, or any byte of 0x80 and above), looked for a word at a time;
  // a shorter tail is left to the caller.
  std::size_t SkipPlainWords(const unsigned char* bytes, std::size_t p, std::size_t end) const;
  // Parses a record of a mode that does not split: up to its line end.
  Parse ParseLine();
  // The length of the next line piece in the unread bytes, its line end
  // included; 0 when the unread bytes end before the piece does.
  std::size_t PieceBytes(std::size_t most, LineUnits units) const;
  // The length of a line whose line end (the file's line end byte) is at
  // start[at], with the line feed after a carriage return in a file of
  // carriage returns; 0 when that cannot be told before more bytes are
  // read.
  std::size_t LineEndBytes(const char* start, std::size_t at, std::size_t available) const;
  // The length of the line at start with its line end when that is among
  // the first `looked` of the `available` bytes; 0 when it is not or
  // cannot be told yet.
  std::size_t LineWithEnd(const char* start, std::size_t looked, std::size_t available) const;
  // Where a field's bytes are while its record is parsed: [begin, end) of
  // the block, or of the scratch buffer (a quoted field, gathered there).
  struct Span {
    bool scratch;
    std::size_t begin;
    std::size_t end;
  };

  int m_fd;
  DelimitedFormat m_format;
  std::size_t m_maxRecordBytes;
  // The separator in every byte of a word.
  std::uint64_t m_separatorWord;
  Class m_classes[256];
  std::vector<char> m_block;
  // The unread bytes are [m_pos, m_end) of the block; m_offset is the file
  // offset of the block's first byte.
  std::size_t m_pos = 0;
  std::size_t m_end = 0;
  long long m_offset = 0;
  bool m_eof = false;
  LineEnds m_lineEnds = LineEnds::kUndecided;
  // Where the bytes read so far leave a record of the mode with quotes,
  // while the line ends are undecided: at the start of a field, inside a
  // plain field (or after a quoted one), inside quotes, right after a quote
  // inside quotes (closing, or the first of a doubled quote), or after a
  // lead byte whose second byte comes next.
  enum class QuoteScan : unsigned char { kFieldStart, kPlain, kQuoted, kQuoteInQuotes, kAfterLead };
  QuoteScan m_quoteScan = QuoteScan::kFieldStart;
  bool m_readError = false;
  bool m_tooLong = false;
  bool m_openQuote = false;
  bool m_blankLine = false;
  std::string m_scratch;
  std::vector<Span> m_spans;
  std::vector<DelimitedField> m_fields;
};

// Whether a value (or a field read) of a mode without quotes opens a quote
// it never closes: it begins with a quote and holds no other. Such a field
// is a quoted value of a file written with quotes, whose separators and
// line breaks a reader without quotes takes for the ends of fields and
// records, or no data at all: those modes neither read nor write it.
bool OpensUnclosedQuote(std::string_view bytes);

// One value of a line to build: its bytes in the code page and whether it
// is text (quoted in mode 1) rather than a number.
struct DelimitedValue {
  std::string bytes;
  bool text = true;
};

// The bytes of one record line, without line break: values separated as
// the mode says. In mode 1 a value is quoted (inner quotes doubled) when it
// is text or holds the separator, a quote or a line break. Other modes
// write values as they are; false when a value holds a line break or (in a
// separating mode) the separator, which such a line cannot hold, or opens
// a quote it never closes (OpensUnclosedQuote).
bool BuildDelimitedLine(const std::vector<DelimitedValue>& values, const DelimitedFormat& format,
                        std::string& line);
