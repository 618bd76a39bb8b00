// Reads run in a child process: how the child ended is told apart, so that
// a file the reader refused is not taken for a reader that crashed (which
// the fuzz target of the .xls reader reports) and a child that hangs or
// answers too much is stopped.
#include "engine/records/child_read.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;

struct ChildCase {
  const char* what;
  std::function<bool(int fd)> work;
  ChildEnd expected;
  const char* reply;  // checked for kOk only
};

bool WriteText(int fd, const std::string& text) {
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

TEST(ChildRead, HowTheChildEndedIsToldApart) {
  constexpr std::size_t kMaxReply = 16;
  const ChildCase cases[] = {
      {"answers", [](int fd) { return WriteText(fd, "sheet"); }, ChildEnd::kOk, "sheet"},
      {"refuses", [](int) { return false; }, ChildEnd::kRefused, ""},
      {"throws", [](int) -> bool { throw std::runtime_error("damaged"); }, ChildEnd::kRefused, ""},
      {"dies of a signal",
       [](int fd) {
         WriteText(fd, "half");
         raise(SIGKILL);
         return true;
       },
       ChildEnd::kAbnormal, ""},
      // A sanitizer that reports a fault ends the process with code 1.
      {"ends as a sanitizer report does", [](int) -> bool { _exit(1); }, ChildEnd::kAbnormal, ""},
      {"answers too much", [](int fd) { return WriteText(fd, std::string(kMaxReply + 1, 'x')); },
       ChildEnd::kTooLarge, ""},
      {"hangs",
       [](int) {
         for (;;) pause();
         return true;
       },
       ChildEnd::kTimedOut, ""},
  };
  for (const ChildCase& c : cases) {
    std::string reply = "old";
    // The hanging child is stopped at the limit; the others end at once.
    const auto limit = c.expected == ChildEnd::kTimedOut ? 200ms : 60s;
    EXPECT_EQ(RunInChild(c.work, limit, kMaxReply, reply), c.expected) << c.what;
    if (c.expected == ChildEnd::kOk) {
      EXPECT_EQ(reply, c.reply) << c.what;
    }
  }
}

TEST(ChildRead, TheXlsReadLimitComesFromTheProfile) {
  EXPECT_EQ(ConfiguredXlsReadLimit(), 15s);
  {
    const kvztest::ScopedProfileValue limit(u"Data", u"XlsReadSeconds", u"4");
    EXPECT_EQ(ConfiguredXlsReadLimit(), 4s);
  }
  const kvztest::ScopedProfileValue nonsense(u"Data", u"XlsReadSeconds", u"-2");
  EXPECT_EQ(ConfiguredXlsReadLimit(), 15s);
}

}  // namespace
