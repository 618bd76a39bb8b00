// The byte sink of one print job (CPrinter): a raw job of the print
// spooler, the output file "OutFile.txt" on the user's desktop, or a stream
// of the caller's. Language generators only write through it; the print
// processor opens, closes and deletes it.
//
// The first write that fails ends the job: the sink takes no more bytes, so
// the print processor stops rendering labels nobody will receive. A failed
// output file replaces no earlier one (the job is written beside it and
// takes its name only when whole); a failed spooler job is cancelled.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/base/atomic_file.h"
#include "platform/print/spooler.h"
#include "platform/text/ustring.h"

class CPrinter {
 public:
  enum Type { kOutputFile = 0, kSpooler = 1, kStream = 3 };

  // The output file.
  CPrinter();
  // The caller's stream; the sink neither opens nor closes it, and the
  // caller keeps it alive while the sink lives. A null stream cannot be
  // opened.
  explicit CPrinter(std::ostream* stream);
  // A raw spooler job on the printer named after the document; the output
  // file when printer is null.
  CPrinter(const char16_t* printer, const char16_t* document);
  // Closes the sink when it is still open.
  virtual ~CPrinter();
  CPrinter(const CPrinter&) = delete;
  CPrinter& operator=(const CPrinter&) = delete;

  // 0 when the target is open, 1 when it cannot be opened (error() says
  // why).
  int Open();
  // Writes the bytes; false when they could not be written or an earlier
  // write failed. The written count, when asked for, is the number of bytes
  // taken.
  bool Write(const void* bytes, std::uint32_t count, std::uint32_t* written = nullptr);
  // Writes a zero-terminated text in the system code page (without its
  // terminating zero).
  bool WriteText(const char* text, std::uint32_t* written = nullptr);
  // Writes the text of a string.
  bool WriteString(const std::string& text);
  // Ends the job: 1, or 0 for a spooler sink that is not open. A job that
  // the spooler did not take in the end is reported by failed(). The output
  // file of a failed job is dropped.
  int Close();

  // Ends the job on the generator's behalf (a field value it must not
  // send): no further bytes are taken, the job is dropped at Close, and
  // error() gives the reason. An earlier failure keeps its own reason.
  void Abort(const std::string& reason);

  Type type() const { return type_; }
  // True once an open, a write or the end of the job failed.
  bool failed() const { return failed_; }
  // True when the failure was the spooler not answering within its
  // time-out (rather than refusing the job or a missing printer).
  bool spooler_not_answering() const { return spooler_not_answering_; }
  const std::string& error() const { return error_; }
  // Path of the output file.
  static std::string OutputFilePath();

 private:
  void Fail(const std::string& message);
  // Fails with a spooler's status.
  void Fail(const platform::SpoolerStatus& status);

  platform::UString printer_name_;
  platform::UString document_name_;
  platform::RawPrintJob job_;
  platform::AtomicFile file_;
  std::ostream* stream_ = nullptr;
  Type type_ = kOutputFile;
  bool stream_open_ = false;
  bool failed_ = false;
  bool spooler_not_answering_ = false;
  std::string error_;
};
