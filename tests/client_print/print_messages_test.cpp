// What the print dialog says of a failed print, from the engine's result,
// its print error and the queue's state: a release whose answer was lost
// is never told as a failure to print again, and the engine's reason wins
// over a queue that merely holds its jobs.
#include "client/print/print_messages.h"

#include <gtest/gtest.h>

#include <QString>

#include "engine/api/korvane.h"

namespace {

QString Q(const char16_t* text) {
  return QString::fromUtf16(text);
}

CTqzQueueReport Queue(bool accepting, bool stopped) {
  CTqzQueueReport report;
  report.state = platform::QueueState{accepting, stopped, ""};
  return report;
}

}  // namespace

TEST(PrintMessages, AFailedPrintIsToldByTheEnginesReasonAndTheQueue) {
  const QString lost = QStringLiteral(
      "the print server (CUPS) at \"/run/cups/cups.sock\" did not answer within 30 s (release the job on "
      "printer "
      "\"Label\"); job 37 has its whole document, but whether it was released is unknown: it may be held on "
      "the "
      "queue, printing, or gone; look at the queue before printing it again");
  const QString told_lost =
      Q(u"打印结果不明：打印任务 37 已完整送到打印机 Label 的打印队列，但打印系统（CUPS）没有回答是否已放行，"
        u"标签可能已经打印。请先查看打印队列，再决定是否重新打印，以免重复打印。");
  const QString broken = QStringLiteral("sending the job to printer \"Label\" failed: Broken pipe");
  const QString refused = Q(u"对象“Code128”的值无法打印：Code 128 条码只能编码 ASCII 字符");
  const struct {
    const char* name;
    int result;
    CTqzQueueReport queue;
    QString reason;
    QString told;
  } cases[] = {
      {"a lost release, the spooler silent", KVZ_ERR_SPOOLER_NOT_ANSWERING, {}, lost, told_lost},
      {"a lost release, the spooler gone", KVZ_ERR_PRINT, Queue(true, false), lost, told_lost},
      {"a spooler that did not answer",
       KVZ_ERR_SPOOLER_NOT_ANSWERING,
       {},
       QString(),
       Q(u"打印失败：打印系统（CUPS）没有响应，请稍后重试。")},
      {"a job the spooler lost", KVZ_ERR_PRINT, Queue(true, false), broken,
       Q(u"打印失败：") + broken + Q(u"。")},
      {"a refused value on a stopped queue", KVZ_ERR_PRINT, Queue(true, true), refused,
       Q(u"打印失败：") + refused + Q(u"。")},
      {"a stopped queue", KVZ_ERR_PRINT, Queue(true, true), QString(),
       Q(u"打印失败：打印机 Label 的打印队列已停止。")},
      {"no record after the last one", KVZ_ERR_PRINT, Queue(true, false),
       QStringLiteral("the data file \"/d/a.csv\" has no record after record 5"),
       Q(u"打印失败：数据文件“/d/a.csv”中第 5 条记录之后没有记录。")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrintFailureText(c.result, QStringLiteral("Label"), c.queue, c.reason), c.told);
  }
}
