#include "engine/print/prn_command_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace prn {

std::string Printf(const char* format, ...) {
  // Commands are short: one pass into a local buffer, a second only for a
  // longer text.
  char local[256];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(local, sizeof local, format, copy);
  va_end(copy);
  std::string out;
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
  sink.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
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

void RefuseValue(CPrinter& sink, const char* language, std::string_view why) {
  sink.Abort(std::string(language) + ": a field value " + std::string(why) +
             "; the job is not sent rather than printing commands from field data");
}

}  // namespace prn
