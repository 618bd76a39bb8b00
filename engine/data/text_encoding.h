// The encoding of a text file as its readers find it: a byte-order mark
// names it; without one the text is UTF-8 when every byte sequence is valid
// UTF-8, else bytes of the ANSI code page (GBK by default). UTF-8 is the
// narrow encoding of every Linux tool, and GBK text is almost never valid
// UTF-8, so files from either side read as their writers meant.
#pragma once

#include <cstddef>

enum class TextEncoding {
  kAscii,     // no mark, only bytes below 0x80: alike in every encoding
  kUtf8,      // no mark, valid UTF-8
  kUtf8Mark,  // EF BB BF first
  kUtf16Le,   // FF FE first
  kUtf16Be,   // FE FF first
  kAnsi,      // anything else: the ANSI code page
};

// The encoding of the open file `fd`: by its mark (looked for only in files
// of 3 bytes or more), else by reading all its bytes. Reads with pread: the
// file offset stays.
TextEncoding DetectTextEncoding(int fd);
// The bytes of the encoding's mark.
std::size_t MarkBytes(TextEncoding encoding);
// Whether a reader that splits bytes takes the text as UTF-8 (a UTF-16
// file through Utf16FileAsUtf8).
bool ReadsAsUtf8(TextEncoding encoding);

// Checks UTF-8 fed in pieces that may end inside a character: shortest
// forms only, no surrogates, nothing above U+10FFFF.
class Utf8Check {
 public:
  // False from the first invalid byte on.
  bool Feed(const unsigned char* bytes, std::size_t size);
  // Whether everything fed was valid and no character was left unfinished.
  bool Complete() const { return m_valid && m_pending == 0; }
  // Whether every byte fed was below 0x80.
  bool Ascii() const { return m_ascii; }

 private:
  bool m_valid = true;
  bool m_ascii = true;
  int m_pending = 0;           // continuation bytes still expected
  unsigned char m_low = 0x80;  // the range of the next continuation byte
  unsigned char m_high = 0xBF;
};

// The text of a UTF-16 file after its mark, as UTF-8 in a new memory file
// read from its start, for readers that split bytes; an unpaired surrogate
// becomes U+FFFD and an odd last byte is dropped. Invalid when the file
// cannot be read or the memory file made. Returns the new descriptor, which
// the caller closes, or -1.
int Utf16FileAsUtf8(int fd, bool bigEndian);
