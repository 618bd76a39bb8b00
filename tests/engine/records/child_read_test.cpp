// Reads run in a child process: how the child ended is told apart, so that
// a file the reader refused is not taken for a reader that crashed (which
// the fuzz target of the .xls reader reports) and a child that hangs or
// answers too much is stopped.
#include "engine/records/child_read.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/records/xls_workbook.h"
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
    // The hanging child is stopped at the limit; the others end at once,
    // but may wait long for a core on a machine busy with other work.
    const std::chrono::milliseconds limit =
        c.expected == ChildEnd::kTimedOut ? 200ms : kvztest::kLoadedMachineWait;
    EXPECT_EQ(RunInChild(c.work, limit, kMaxReply, reply), c.expected) << c.what;
    if (c.expected == ChildEnd::kOk) {
      EXPECT_EQ(reply, c.reply) << c.what;
    }
  }
}

// Which child this program forks next dies at once (counted from 1; 0 for
// none): a child that ends the way a crashing library ends it, in any
// build. A child starts with the count as it was at the fork, which the
// parent then counts down.
std::atomic<int> g_childrenUntilKill{0};

void KillChildWhenCounted() {
  if (g_childrenUntilKill.load() == 1) raise(SIGKILL);
}

void CountChildForked() {
  int left = g_childrenUntilKill.load();
  while (left > 0 && !g_childrenUntilKill.compare_exchange_weak(left, left - 1)) {
  }
}

// Has the `nth` child forked from now on die as it starts, while it lives.
class ChildKiller {
 public:
  explicit ChildKiller(int nth) {
    static const bool installed = pthread_atfork(nullptr, CountChildForked, KillChildWhenCounted) == 0;
    EXPECT_TRUE(installed);
    g_childrenUntilKill = nth;
  }
  ~ChildKiller() { g_childrenUntilKill = 0; }
  ChildKiller(const ChildKiller&) = delete;
  ChildKiller& operator=(const ChildKiller&) = delete;
};

// The .xls reader's children: a child that dies (as libfreexl's does when
// it overruns its buffers on a crafted workbook) is only a failed read for
// the caller, with the reason, and the workbook tells a dying child apart
// from a refused file, which is what the .xls fuzz target aborts on. The
// test kills the child itself, so the case holds whatever the library does
// in this build.
TEST(ChildRead, AnXlsChildThatDiesIsAFailedReadThatSaysSo) {
  const std::string workbook_path = kvztest::SourcePath("tests/fuzz/workbook_seeds/xls/plain.xls");
  const std::string text = kvztest::MakeTempDir("xls") + "/text.xls";
  ASSERT_TRUE(kvztest::WriteFileBytes(text, "code,name\n1,a\n"));
  const struct Case {
    const char* what;
    std::string path;
    int killed_child;  // 1 reads the sheet names, 2 the first sheet
    bool read;
    bool died;
  } cases[] = {
      {"a workbook", workbook_path, 0, true, false},
      {"a text file", text, 0, false, false},
      {"the child that reads the sheet names dies", workbook_path, 1, false, true},
      {"the child that reads the sheet dies", workbook_path, 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XlsWorkbook workbook;
    platform::UString error;
    bool read = false;
    {
      const ChildKiller killer(c.killed_child);
      read = workbook.Open(c.path, error);
      for (std::size_t i = 0; read && i < workbook.SheetNames().size(); ++i) {
        SheetRowsBuilder rows;
        read = workbook.ReadSheet(i, rows, nullptr, error);
      }
    }
    EXPECT_EQ(read, c.read) << platform::ToUtf8(error);
    EXPECT_EQ(workbook.ChildEndedAbnormally(), c.died) << platform::ToUtf8(error);
    if (c.died) {
      EXPECT_NE(error.find(u"ended abnormally"), platform::UString::npos) << platform::ToUtf8(error);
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
