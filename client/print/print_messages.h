// What the print dialog tells the user: the end of a print (the labels
// sent and the printer), why a print failed (from the engine's result),
// a template that cannot be opened, and why a data file was not imported.
#pragma once

#include <QString>

// "已发送 N 张标签到打印机 P".
QString PrintSentText(int labels, const QString& printer);
// The reason of a failed print from the engine's result code.
QString PrintFailureText(int result, const QString& printer);
// A template whose XML the engine cannot open.
QString DamagedTemplateText(const QString& name);
// A data file that was not imported: missing, or not readable with the
// engine's reason.
QString ImportFailureText(const QString& path, const QString& reason);
