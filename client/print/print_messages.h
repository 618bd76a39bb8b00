// What the print dialog tells the user: the end of a print (the labels
// sent and the printer), why a print failed (from the engine's result and
// the printer's queue), a template that cannot be opened, and why a data
// file was not imported.
#pragma once

#include <QString>
#include <optional>

#include "platform/print/spooler.h"
#include "platform/text/ustring.h"

class CMVDatabase;

// What the scheduler says of a printer's queue now.
struct CTqzQueueReport {
  // The scheduler answered that it has no queue of that name (it was
  // deleted, or never was one).
  bool missing = false;
  // The queue's state; nothing when there is no queue or the scheduler
  // cannot tell.
  std::optional<platform::QueueState> state;
};

// Asks the scheduler about the printer's queue.
CTqzQueueReport AskQueueState(const QString& printer);

// "已发送 N 张标签到打印机 P"; to a stopped queue, that the labels wait
// there until it runs again, and the scheduler's reason.
QString PrintSentText(int labels, const QString& printer,
                      const std::optional<platform::QueueState>& queue = std::nullopt);
// The reason of a failed print from the engine's result code, its print
// error (`reason`) and the printer's queue: a queue that is gone or refuses
// jobs says so, with the scheduler's reason; otherwise the engine's reason
// (the object whose value it refused and why, or what the spooler said of
// the job); else a stopped queue. A release whose answer was lost is told
// as what it is: the labels may print, and the user looks at the queue
// before printing again.
QString PrintFailureText(int result, const QString& printer, const CTqzQueueReport& queue = {},
                         const QString& reason = QString());
// A print refused because the template's own data did not load, with the
// engine's reason in Chinese (left out when the client has no words for it).
QString DataNotLoadedText(const platform::UString& reason);
// A template whose XML the engine cannot open.
QString DamagedTemplateText(const QString& name);
// A template whose printer is not here, opened on another printer.
QString MissingPrinterText(const QString& name, const QString& missing, const QString& used);
// A data file the source did not import: missing, no text, a quote never
// closed, or not readable, with the source's reason in Chinese.
QString ImportFailureText(const QString& path, const CMVDatabase& source);
// A data file that holds no record.
QString NoRecordsText(const QString& path);
// A template that prints the records of a data file, with none imported.
QString ImportRecordsFirstText();
