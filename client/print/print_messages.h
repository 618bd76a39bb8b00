// What the print dialog tells the user: the end of a print (the labels
// sent and the printer), why a print failed (from the engine's result and
// the printer's queue), a template that cannot be opened, and why a data
// file was not imported.
#pragma once

#include <QString>
#include <optional>

#include "platform/print/spooler.h"

// What the scheduler says of the printer's queue now; nothing when the
// printer is no queue of it or the scheduler cannot tell.
std::optional<platform::QueueState> AskQueueState(const QString& printer);

// "已发送 N 张标签到打印机 P"; to a stopped queue, that the labels wait
// there until it runs again, and the scheduler's reason.
QString PrintSentText(int labels, const QString& printer,
                      const std::optional<platform::QueueState>& queue = std::nullopt);
// The reason of a failed print from the engine's result code; a job the
// spooler did not take is explained by the queue's state (refusing jobs,
// stopped) with the scheduler's reason, one the engine refused for a value
// of the template by the engine's reason (`refused`: which object and why).
QString PrintFailureText(int result, const QString& printer,
                         const std::optional<platform::QueueState>& queue = std::nullopt,
                         const QString& refused = QString());
// A print refused because the template's own data did not load, with the
// engine's reason.
QString DataNotLoadedText(const QString& reason);
// A template whose XML the engine cannot open.
QString DamagedTemplateText(const QString& name);
// A data file that was not imported: missing, or not readable with the
// engine's reason.
QString ImportFailureText(const QString& path, const QString& reason);
