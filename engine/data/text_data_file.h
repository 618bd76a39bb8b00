// A line-oriented text file in one of four encodings: the ANSI code page (or
// another code page the owner chooses), UTF-8, UTF-16 little-endian and
// UTF-16 big-endian. Reading recognises the encoding by its byte-order mark
// or, without one, by whether the text is valid UTF-8; writing puts the mark
// of the chosen encoding first.
//
// Used as a value on the stack: set the name (and for writing the code
// page), open, read or write, destroy. A written file replaces the old one
// only when it is complete: the text goes to a new file beside it that is
// renamed over the old one on Close, so a failed or interrupted write never
// leaves a half-written file behind.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/ustring.h"

class CTextDataFile {
 public:
  // Code page markers of this class; they are not code pages of iconv.
  static constexpr int kUtf16Le = 65537;
  static constexpr int kUtf16Be = 65538;
  // The longest piece a raw line read delivers; longer lines come in pieces.
  static constexpr int kMaxLineUnits = 4096;

  CTextDataFile() = default;
  ~CTextDataFile();
  CTextDataFile(const CTextDataFile&) = delete;
  CTextDataFile& operator=(const CTextDataFile&) = delete;

  const platform::UString& FileName() const { return file_name_; }
  void SetFileName(platform::UStringView name) { file_name_ = name; }
  // 0 the ANSI code page, 65001 UTF-8, kUtf16Le, kUtf16Be, else a code page
  // number such as 936 or 1252.
  int CodePage() const { return code_page_; }
  void SetCodePage(int code_page) { code_page_ = code_page; }
  bool IsOpen() const { return fd_ >= 0; }

  // Opens the file for reading and takes its encoding from the byte-order
  // mark (EF BB BF UTF-8, FF FE UTF-16 LE, FE FF UTF-16 BE, looked for only
  // in files of 3 bytes or more); a file without one is UTF-8 (65001) when
  // it is valid UTF-8 beyond ASCII, else code page 0 (DetectTextEncoding).
  // False when the file cannot be opened.
  bool OpenRead();
  // The next line decoded, without its line break; false at the end.
  bool ReadLine(platform::UString& line);
  // The next line as raw bytes, its line feed included, at most 4096 bytes
  // (a longer line comes back in pieces). Returns the byte count, 0 at the end.
  int ReadAnsiLine(std::string& line);
  // The next line as UTF-16 units (the big-endian reader swaps them), its
  // line feed included, at most 4096 units. Returns the unit count.
  int ReadUtf16LeLine(std::u16string& line);
  int ReadUtf16BeLine(std::u16string& line);

  // Starts writing the named file and writes the mark of the code page (UTF-8
  // and UTF-16 LE only). False when the name is empty (there is no save
  // dialog in the engine) or the file cannot be created.
  bool OpenWrite();
  // Writes the text in the file's encoding (up to its first zero character
  // for the narrow encodings). False when the file is not open for writing,
  // the encoding cannot hold text (UTF-16 BE is read, never written; an
  // unknown code page) or the write fails.
  bool WriteText(platform::UStringView text);
  // WriteText of the text followed by "\r\n".
  bool WriteLine(platform::UStringView text);
  // Writes bytes as they are.
  bool WriteRaw(const void* bytes, size_t count);
  // Closes the file. After writing, the new file replaces the old one when
  // every write succeeded (true), else it is removed and the old file stays
  // (false). Reading: always true.
  bool Close();
  // Ends a write without replacing the old file: the new file is removed.
  void Abandon();

 private:
  // Reads the next line of unit_size-byte units into out (raw bytes).
  int ReadRawLine(int unit_size, bool swap, std::string& out);
  // The bytes of the file read ahead from `offset` (refilling the read
  // buffer there when it holds none): their count, 0 at the end or on an
  // error, and where they are in `bytes`, good until the next call.
  size_t Buffered(long long offset, const char*& bytes);
  bool WriteBytes(const void* bytes, size_t count);

  platform::UString file_name_;
  int code_page_ = 0;
  int fd_ = -1;
  bool writing_ = false;
  bool write_failed_ = false;
  std::string target_path_;  // the file a write replaces
  std::string temp_path_;    // the new file while it is written
  long long position_ = 0;
  long long length_ = 0;
  // Bytes of the file read ahead for line reads, from offset buffer_start_.
  std::string buffer_;
  long long buffer_start_ = 0;
  // The bytes of the line read last, kept for the next line.
  std::string line_bytes_;
};

// A line's text as CTextDataFile::ReadLine gives it: up to its first zero
// character, without the carriage returns and line feeds at its end.
void TrimLineText(platform::UString& text);
// The text of one line's bytes in a code page (0 the ANSI code page, 65001
// UTF-8), trimmed as TrimLineText does; false when iconv does not know the
// code page. Bytes that are not valid in it read as the converter reads
// them (U+FFFD for UTF-8).
bool DecodeTextLine(std::string_view bytes, unsigned codePage, platform::UString& line);
