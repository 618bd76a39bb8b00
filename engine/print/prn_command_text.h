// Pieces every printer language writes its commands with: commands
// appended piece by piece to the job's pending buffer (numbers written with
// std::to_chars, never a string per command), printf into a string in the
// "C" locale for the rarer conversions, bytes sent to the job's sink as
// they are (NUL bytes included), numbers held in a command's range, and the
// refusal of a field value that the language has no way to carry inside
// its field.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/print/printer.h"

namespace prn {

// printf into a std::string ("C" locale formatting of the few conversions
// the commands use).
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The pieces of a command: bytes as they are (a NUL byte included), a
// character, or an integer in decimal. Each says how many bytes it may take
// and writes itself at a place with that much room.
inline std::size_t PieceRoom(std::string_view bytes) {
  return bytes.size();
}
inline char* WritePiece(char* at, std::string_view bytes) {
  std::char_traits<char>::copy(at, bytes.data(), bytes.size());
  return at + bytes.size();
}
inline std::size_t PieceRoom(char) {
  return 1;
}
inline char* WritePiece(char* at, char c) {
  *at = c;
  return at + 1;
}
template <typename Number>
concept CommandNumber = std::integral<Number> && !std::same_as<Number, char> && !std::same_as<Number, bool>;
// The longest 64-bit number with its sign.
constexpr std::size_t kNumberRoom = 24;
template <CommandNumber Number>
std::size_t PieceRoom(Number) {
  return kNumberRoom;
}
template <CommandNumber Number>
char* WritePiece(char* at, Number v) {
  return std::to_chars(at, at + kNumberRoom, v).ptr;
}

// Appends the pieces of a command to a text, in order: the text grows once
// by the room they may take and is cut back to what they took.
template <typename... Pieces>
void Append(std::string& out, const Pieces&... pieces) {
  const std::size_t start = out.size();
  out.resize(start + (std::size_t{0} + ... + PieceRoom(pieces)));
  char* at = out.data() + start;
  ((at = WritePiece(at, pieces)), ...);
  out.resize(static_cast<std::size_t>(at - out.data()));
}

// Lets `write` append a command to the job's pending buffer, unless the
// job has failed; a large buffer is then sent.
template <typename Write>
void Compose(CPrinter& sink, Write&& write) {
  if (sink.failed()) return;
  write(sink.pending());
  sink.FlushIfLarge();
}

// Appends the pieces of a command to the job's pending buffer.
template <typename... Pieces>
void Put(CPrinter& sink, const Pieces&... pieces) {
  Compose(sink, [&](std::string& out) { Append(out, pieces...); });
}

// Sends bytes, every byte of the string (a NUL byte does not end it),
// through the job's pending buffer; the language's results are not checked
// (the sink keeps its failure).
void Send(CPrinter& sink, std::string_view bytes);

// A number held in a command's range.
int InRange(long long v, int low, int high);

// The sign character and magnitude of a signed number, as the commands that
// write "+" or "-" before a number take them.
char SignOf(long long v);
long long Magnitude(long long v);

// True when a value holds a byte that no language carries inside a field:
// CR, LF or NUL end a command line (or a C string on the printer), so a
// value holding one would start a command of its own.
bool HoldsLineBreakOrNul(std::string_view value);

// True when a value holds any other control byte (0x01 to 0x1F, DEL): no
// printer prints one, and some take one as a command wherever it stands
// (ESC ! R inside a TSPL string resets the printer at once).
bool HoldsControlByte(std::string_view value);

// Printed text with every control byte other than CR, LF and NUL (which
// are refused) as a blank, the printers' own substitute for a character
// they have no glyph for.
std::string BlankControlBytes(std::string_view text);

// The reason a field value with a control byte is refused.
inline constexpr std::string_view kControlByteReason =
    "holds a control character the printer would take as a command";

// Ends the job with a clear reason when a field value cannot be written
// without changing the command stream: the sink takes no more bytes, the
// output is dropped, and the job reports why.
void RefuseValue(CPrinter& sink, const char* language, std::string_view why);

}  // namespace prn
