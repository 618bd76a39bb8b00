#include "client/print/print_messages.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "client/common/engine_reasons.h"
#include "engine/api/korvane.h"
#include "engine/printers/spooler_timeout.h"
#include "engine/records/text_record_source.h"

namespace {

// The scheduler's reason after a text, when it gave one.
QString WithReason(QString text, const std::optional<platform::QueueState>& queue) {
  if (queue && !queue->message.empty()) {
    text += QString::fromUtf16(u"原因：") + QString::fromStdString(queue->message);
  }
  return text;
}

QString NoPrinterText(const QString& printer) {
  return QString::fromUtf16(u"打印失败：找不到打印机 %1。").arg(printer);
}

// The job a release whose answer was lost left on its queue, as the
// spooler's reason names it; 0 when the reason tells of no such job.
int JobOfUnknownRelease(const QString& reason) {
  static const QRegularExpression lost(
      QStringLiteral("job (\\d+)") +
      QRegularExpression::escape(QString::fromUtf8(platform::kReleaseUnknownText)));
  const QRegularExpressionMatch match = lost.match(reason);
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

}  // namespace

CTqzQueueReport AskQueueState(const QString& printer) {
  CTqzQueueReport report;
  platform::QueueState state;
  const platform::SpoolerStatus status =
      platform::GetQueueState(printer.toStdString(), &state, ConfiguredSpoolerTimeout());
  if (status.ok()) {
    report.state = state;
  } else {
    report.missing = status.error == platform::SpoolerError::kNoSuchPrinter;
  }
  return report;
}

QString PrintSentText(int labels, const QString& printer, const std::optional<platform::QueueState>& queue) {
  if (queue && queue->stopped) {
    return WithReason(QString::fromUtf16(u"已发送 %1 张标签到打印机 %2，但该打印队列已停止："
                                         u"标签要等队列恢复后才会打印。")
                          .arg(labels)
                          .arg(printer),
                      queue);
  }
  return QString::fromUtf16(u"已发送 %1 张标签到打印机 %2").arg(labels).arg(printer);
}

QString PrintFailureText(int result, const QString& printer, const CTqzQueueReport& report,
                         const QString& reason) {
  const std::optional<platform::QueueState>& queue = report.state;
  // A release whose answer was lost: the job is whole on the queue and its
  // labels may print, so printing again might print them twice.
  if (const int job = JobOfUnknownRelease(reason); job > 0) {
    return QString::fromUtf16(
               u"打印结果不明：打印任务 %1 已完整送到打印机 %2 的打印队列，但打印系统（CUPS）"
               u"没有回答是否已放行，标签可能已经打印。请先查看打印队列，再决定是否重新打印，"
               u"以免重复打印。")
        .arg(job)
        .arg(printer);
  }
  switch (result) {
    case KVZ_ERR_PRINT:
      // A queue deleted since the printers were listed, or one that refuses
      // jobs, takes no job: the scheduler says so of the queue.
      if (report.missing) return NoPrinterText(printer);
      if (queue && !queue->accepting) {
        return WithReason(
            QString::fromUtf16(u"打印失败：打印机 %1 的打印队列拒绝接受打印任务。").arg(printer), queue);
      }
      // The engine's reason: the value or job it refused, or what the
      // spooler said of the job.
      if (!reason.isEmpty())
        return QString::fromUtf16(u"打印失败：") + ChinesePrintReason(reason) + QString::fromUtf16(u"。");
      if (queue && queue->stopped) {
        return WithReason(QString::fromUtf16(u"打印失败：打印机 %1 的打印队列已停止。").arg(printer), queue);
      }
      return QString::fromUtf16(
                 u"打印失败：打印机 %1 没有接受打印任务（打印队列可能已停止或拒绝任务），请检查打印机。")
          .arg(printer);
    case KVZ_ERR_SPOOLER_NOT_ANSWERING:
      return QString::fromUtf16(u"打印失败：打印系统（CUPS）没有响应，请稍后重试。");
    case KVZ_ERR_NO_PRINTER:
      return NoPrinterText(printer);
    case KVZ_ERR_NO_DOCUMENT:
      return QString::fromUtf16(u"打印失败：没有打开的模板。");
    default:
      return QString::fromUtf16(u"打印失败（错误 %1）。").arg(result);
  }
}

QString DataNotLoadedText(const platform::UString& reason) {
  const QString text = QString::fromUtf16(u"打印失败：模板的数据文件没有读入，没有打印任何标签。");
  const QString chinese = ChineseEngineReason(reason);
  return chinese.isEmpty() ? text : text + QString::fromUtf16(u"原因：") + chinese;
}

QString DamagedTemplateText(const QString& name) {
  return QString::fromUtf16(u"模板“%1”已损坏，无法打开，不能打印。").arg(name);
}

QString MissingPrinterText(const QString& name, const QString& missing, const QString& used) {
  return QString::fromUtf16(u"模板“%1”的打印机“%2”不存在，已改用打印机“%3”。请确认打印机后再打印。")
      .arg(name, missing, used);
}

QString ImportFailureText(const QString& path, const CMVDatabase& source) {
  const QString name = QFileInfo(path).fileName();
  if (!QFileInfo(path).isFile()) return QString::fromUtf16(u"导入数据失败：数据文件“%1”不存在。").arg(name);
  const auto* text_source = dynamic_cast<const CMVTextDatabase*>(&source);
  const CMVTextDatabase::ImportFailure failure =
      text_source != nullptr ? text_source->import_failure() : CMVTextDatabase::ImportFailure::kOther;
  QString text;
  switch (failure) {
    case CMVTextDatabase::ImportFailure::kNotText:
      text =
          QString::fromUtf16(u"导入数据失败：数据文件“%1”不是文本数据文件，其中有不是文字的内容。").arg(name);
      break;
    case CMVTextDatabase::ImportFailure::kOpenQuote:
      text =
          QString::fromUtf16(u"导入数据失败：数据文件“%1”中有引号没有结束，无法分出字段和记录。").arg(name);
      break;
    default:
      text = QString::fromUtf16(u"导入数据失败：数据文件“%1”无法读取。").arg(name);
      break;
  }
  const QString reason = ChineseEngineReason(source.LastError());
  if (!reason.isEmpty()) text += "\n" + reason;
  return text;
}

QString NoRecordsText(const QString& path) {
  return QString::fromUtf16(u"导入数据失败：数据文件“%1”中没有数据记录。").arg(QFileInfo(path).fileName());
}

QString ImportRecordsFirstText() {
  return QString::fromUtf16(u"此模板打印数据文件中的记录：请先导入有数据记录的数据文件。");
}
