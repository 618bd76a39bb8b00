#include "engine/print/prn_command_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace prn {

namespace {

// The size of a conversion's argument.
enum class Length { kInt, kLong, kLongLong, kSize };

// One conversion of a format: flags, width, length and conversion letter.
struct Conversion {
  bool left = false;   // "-": padded on the right
  bool zeros = false;  // "0": numbers padded with zeros after the sign
  int width = 0;
  Length length = Length::kInt;
  char letter = 0;
};

// Widths of the commands are a few digits; a longer one goes to vsnprintf.
constexpr int kWidestField = 64;
// Room reserved beyond the format's own length for the values of a command.
constexpr size_t kCommandRoom = 32;

// Reads the conversion after a '%' at `f`; false for one this writer leaves
// to vsnprintf (precision, '*', other flags and letters). `f` is left after
// the letter.
bool ReadConversion(const char*& f, Conversion& c) {
  for (;; ++f) {
    if (*f == '-') {
      c.left = true;
    } else if (*f == '0') {
      c.zeros = true;
    } else {
      break;
    }
  }
  while (*f >= '0' && *f <= '9') {
    c.width = c.width * 10 + (*f++ - '0');
    if (c.width > kWidestField) return false;
  }
  if (*f == 'h') {
    return false;  // a short's truncation is left to vsnprintf
  } else if (*f == 'l') {
    ++f;
    c.length = Length::kLong;
    if (*f == 'l') {
      ++f;
      c.length = Length::kLongLong;
    }
  } else if (*f == 'z') {
    ++f;
    c.length = Length::kSize;
  }
  c.letter = *f;
  if (c.letter == 0) return false;
  ++f;
  switch (c.letter) {
    case 'd':
    case 'i':
    case 'u':
    case 'c':
    case 's':
      return true;
    case '%':
      return c.width == 0 && !c.left && !c.zeros && c.length == Length::kInt;
    default:
      return false;
  }
}

// True when every conversion of the format is one this writer makes.
bool AllConversionsKnown(const char* f) {
  while (*f != 0) {
    if (*f++ != '%') continue;
    Conversion c;
    if (!ReadConversion(f, c)) return false;
  }
  return true;
}

// Appends `text` padded to the conversion's width with spaces.
void AppendPadded(std::string& out, const Conversion& c, std::string_view text) {
  const size_t pad =
      static_cast<size_t>(c.width) > text.size() ? static_cast<size_t>(c.width) - text.size() : 0;
  if (!c.left) out.append(pad, ' ');
  out.append(text);
  if (c.left) out.append(pad, ' ');
}

// Appends a number: its sign, zeros or spaces to the width, its digits.
void AppendNumber(std::string& out, const Conversion& c, bool negative, unsigned long long magnitude) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* d = end;
  do {
    *--d = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const size_t n = static_cast<size_t>(end - d) + (negative ? 1 : 0);
  const size_t pad = static_cast<size_t>(c.width) > n ? static_cast<size_t>(c.width) - n : 0;
  if (!c.left && !c.zeros) out.append(pad, ' ');
  if (negative) out += '-';
  if (!c.left && c.zeros) out.append(pad, '0');
  out.append(d, end);
  if (c.left) out.append(pad, ' ');
}

// The format written with its arguments; every conversion is known.
void Format(std::string& out, const char* f, va_list args) {
  while (*f != 0) {
    const char* plain = f;
    while (*f != 0 && *f != '%') ++f;
    out.append(plain, f);
    if (*f == 0) break;
    ++f;
    Conversion c;
    ReadConversion(f, c);
    switch (c.letter) {
      case 'd':
      case 'i': {
        long long v = 0;
        if (c.length == Length::kLongLong) {
          v = va_arg(args, long long);
        } else if (c.length == Length::kLong) {
          v = va_arg(args, long);
        } else if (c.length == Length::kSize) {
          v = static_cast<long long>(va_arg(args, size_t));
        } else {
          v = va_arg(args, int);
        }
        // The magnitude in unsigned arithmetic, so the smallest value has one.
        const unsigned long long m =
            v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        AppendNumber(out, c, v < 0, m);
        break;
      }
      case 'u': {
        unsigned long long v = 0;
        if (c.length == Length::kLongLong) {
          v = va_arg(args, unsigned long long);
        } else if (c.length == Length::kLong) {
          v = va_arg(args, unsigned long);
        } else if (c.length == Length::kSize) {
          v = va_arg(args, size_t);
        } else {
          v = va_arg(args, unsigned);
        }
        AppendNumber(out, c, false, v);
        break;
      }
      case 'c': {
        const char ch = static_cast<char>(va_arg(args, int));
        AppendPadded(out, c, std::string_view(&ch, 1));
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        AppendPadded(out, c, text != nullptr ? std::string_view(text) : std::string_view("(null)"));
        break;
      }
      default:
        out += '%';
        break;
    }
  }
}

}  // namespace

std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out;
  if (AllConversionsKnown(format)) {
    // The commands' integers, characters and strings are written here:
    // the C library's printf costs more than the rest of a command.
    out.reserve(std::char_traits<char>::length(format) + kCommandRoom);
    Format(out, format, args);
    va_end(args);
    return out;
  }
  // Other conversions (the fractions of a few commands): one pass into a
  // local buffer, a second only for a longer text.
  char local[256];
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(local, sizeof local, format, copy);
  va_end(copy);
  if (n > 0 && static_cast<size_t>(n) < sizeof local) {
    out.assign(local, static_cast<size_t>(n));
  } else if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

void Send(CPrinter& sink, std::string_view bytes) {
  sink.Append(bytes);
}

int InRange(long long v, int low, int high) {
  return static_cast<int>(std::clamp<long long>(v, low, high));
}

char SignOf(long long v) {
  return v < 0 ? '-' : '+';
}

long long Magnitude(long long v) {
  return v < 0 ? -v : v;
}

bool HoldsLineBreakOrNul(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

namespace {

constexpr char kDelete = 0x7F;

// A control byte other than the line breaks and NUL.
bool IsOtherControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\r' && c != '\n' && c != '\0') || c == kDelete;
}

}  // namespace

bool HoldsControlByte(std::string_view value) {
  return std::any_of(value.begin(), value.end(), IsOtherControlByte);
}

std::string BlankControlBytes(std::string_view text) {
  std::string out(text);
  std::replace_if(out.begin(), out.end(), IsOtherControlByte, ' ');
  return out;
}

void RefuseValue(CPrinter& sink, const char* language, std::string_view why) {
  sink.RefuseValue(std::string(language) + ": a field value " + std::string(why) +
                   "; the job is not sent rather than printing commands from field data");
}

}  // namespace prn
