// Pieces every printer language writes its commands with: printf into a
// string in the "C" locale, bytes sent to the job's sink as they are (NUL
// bytes included), numbers held in a command's range, and the refusal of a
// field value that the language has no way to carry inside its field.
#pragma once

#include <string>
#include <string_view>

#include "engine/print/printer.h"

namespace prn {

// printf into a std::string ("C" locale formatting of the few conversions
// the commands use).
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends bytes, every byte of the string (a NUL byte does not end it); the
// language's results are not checked (the sink keeps its failure).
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

// Ends the job with a clear reason when a field value cannot be written
// without changing the command stream: the sink takes no more bytes, the
// output is dropped, and the job reports why.
void RefuseValue(CPrinter& sink, const char* language, std::string_view why);

}  // namespace prn
