#include "client/print/print_messages.h"

#include <QFileInfo>

#include "engine/api/korvane.h"

QString PrintSentText(int labels, const QString& printer) {
  return QString::fromUtf16(u"已发送 %1 张标签到打印机 %2").arg(labels).arg(printer);
}

QString PrintFailureText(int result, const QString& printer) {
  switch (result) {
    case KVZ_ERR_PRINT:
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
