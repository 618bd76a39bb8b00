// The command writer's printf: every conversion the languages use (and the
// ones it hands to the C library) must give exactly what snprintf gives,
// since a command's bytes are the job's bytes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "engine/print/prn_command_text.h"

namespace {

// What snprintf makes of the same call.
template <typename... Args>
std::string Expected(const char* format, Args... args) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

#define EXPECT_AS_SNPRINTF(format, ...) \
  EXPECT_EQ(prn::Printf(format, __VA_ARGS__), Expected(format, __VA_ARGS__))

}  // namespace

TEST(CommandText, IntegersAsSnprintfWritesThem) {
  for (const int v : {0, 7, -7, 42, -42, 1000, 99999, -100000, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(v);
    EXPECT_AS_SNPRINTF("BOX %d,%d\r\n", v, -v / 2);
    EXPECT_AS_SNPRINTF("%04d|%01d|%02d|%03d", v, v, v, v);
    EXPECT_AS_SNPRINTF("[%5d][%-5d][%i]", v, v, v);
    EXPECT_AS_SNPRINTF("%u|%06u", static_cast<unsigned>(v), static_cast<unsigned>(v));
    EXPECT_AS_SNPRINTF("%ld|%08ld", static_cast<long>(v), static_cast<long>(v));
  }
  for (const long long v : {0LL, 5LL, -5LL, 1234567890123LL, LLONG_MAX, LLONG_MIN}) {
    SCOPED_TRACE(v);
    EXPECT_AS_SNPRINTF("%lld %03lld %02lld %010lld", v, v, v, v);
    EXPECT_AS_SNPRINTF("%llu", static_cast<unsigned long long>(v));
  }
  EXPECT_AS_SNPRINTF("DOWNLOAD \"%s.PCX\",%zu,", "GRAPHIC1", static_cast<size_t>(900));
  EXPECT_AS_SNPRINTF("%zd", static_cast<ptrdiff_t>(-3));
}

TEST(CommandText, TextAndOtherConversions) {
  EXPECT_AS_SNPRINTF("%c%c|%3c|%-3c|", 'A', '\x0F', 'x', 'y');
  EXPECT_AS_SNPRINTF("^FD%s^FS", "");
  EXPECT_AS_SNPRINTF("[%8s][%-8s][%2s]", "ab", "ab", "longer");
  EXPECT_AS_SNPRINTF("100%% of %d", 3);
  // Handed to the C library: fractions, precisions, short lengths, starred
  // widths and widths beyond a command's.
  EXPECT_AS_SNPRINTF("SIZE %.2f mm,%.1f mm", 60.0, 39.95);
  EXPECT_AS_SNPRINTF("%.3s|%.5d|%hd|%hhd", "abcdef", 42, 70000, 300);
  EXPECT_AS_SNPRINTF("%*d|%+d|% d|%x", 6, 5, 5, 5, 255);
  EXPECT_AS_SNPRINTF("%100d", 1);
  // Longer than the first buffer of the C library's path.
  const std::string long_text(600, 'z');
  EXPECT_EQ(prn::Printf("%s|%.1f", long_text.c_str(), 1.5), long_text + "|1.5");
  EXPECT_EQ(prn::Printf("no conversion"), "no conversion");
}

// The pieces a command is appended from: every integer type at its ends as
// snprintf writes it, characters and bytes as they are (NUL included),
// after what the text already held.
TEST(CommandText, AppendedPiecesAsSnprintfWritesThem) {
  std::string out = "^XA";
  prn::Append(out, "^FO", INT_MIN, ',', INT_MAX, '|', LLONG_MIN, '|', LLONG_MAX, '|', ULLONG_MAX, '|',
              static_cast<short>(-7), '|', 0U);
  EXPECT_EQ(out, "^XA" + Expected("^FO%d,%d|%lld|%lld|%llu|%d|%u", INT_MIN, INT_MAX, LLONG_MIN, LLONG_MAX,
                                  ULLONG_MAX, -7, 0U));
  const std::string bytes("A\0B", 3);
  prn::Append(out, bytes, std::string_view("^FS"), '\x0F');
  EXPECT_EQ(out.substr(out.size() - 7), std::string("A\0B^FS\x0F", 7));
}
