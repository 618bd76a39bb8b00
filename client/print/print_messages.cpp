#include "client/print/print_messages.h"

#include <QFileInfo>

#include "engine/api/korvane.h"
#include "engine/printers/spooler_timeout.h"

namespace {

// The scheduler's reason after a text, when it gave one.
QString WithReason(QString text, const std::optional<platform::QueueState>& queue) {
  if (queue && !queue->message.empty()) {
    text += QString::fromUtf16(u"原因：") + QString::fromStdString(queue->message);
  }
  return text;
}

}  // namespace

std::optional<platform::QueueState> AskQueueState(const QString& printer) {
  platform::QueueState state;
  if (!platform::GetQueueState(printer.toStdString(), &state, ConfiguredSpoolerTimeout()).ok()) {
    return std::nullopt;
  }
  return state;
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

QString PrintFailureText(int result, const QString& printer, const std::optional<platform::QueueState>& queue,
                         const QString& refused) {
  switch (result) {
    case KVZ_ERR_PRINT:
      if (!refused.isEmpty()) return QString::fromUtf16(u"打印失败：") + refused + QString::fromUtf16(u"。");
      if (queue && !queue->accepting) {
        return WithReason(
            QString::fromUtf16(u"打印失败：打印机 %1 的打印队列拒绝接受打印任务。").arg(printer), queue);
      }
      if (queue && queue->stopped) {
        return WithReason(QString::fromUtf16(u"打印失败：打印机 %1 的打印队列已停止。").arg(printer), queue);
      }
      return QString::fromUtf16(
                 u"打印失败：打印机 %1 没有接受打印任务（打印队列可能已停止或拒绝任务），请检查打印机。")
          .arg(printer);
    case KVZ_ERR_SPOOLER_NOT_ANSWERING:
      return QString::fromUtf16(u"打印失败：打印系统（CUPS）没有响应，请稍后重试。");
    case KVZ_ERR_NO_PRINTER:
      return QString::fromUtf16(u"打印失败：找不到打印机 %1。").arg(printer);
    case KVZ_ERR_NO_DOCUMENT:
      return QString::fromUtf16(u"打印失败：没有打开的模板。");
    default:
      return QString::fromUtf16(u"打印失败（错误 %1）。").arg(result);
  }
}

QString DataNotLoadedText(const QString& reason) {
  return QString::fromUtf16(u"打印失败：模板的数据文件没有读入，没有打印任何标签。原因：") + reason;
}

QString DamagedTemplateText(const QString& name) {
  return QString::fromUtf16(u"模板“%1”已损坏，无法打开，不能打印。").arg(name);
}

QString ImportFailureText(const QString& path, const QString& reason) {
  const QString name = QFileInfo(path).fileName();
  if (!QFileInfo(path).isFile()) return QString::fromUtf16(u"导入数据失败：数据文件“%1”不存在。").arg(name);
  QString text = QString::fromUtf16(u"导入数据失败：数据文件“%1”无法读取。").arg(name);
  if (!reason.isEmpty()) text += "\n" + reason;
  return text;
}
