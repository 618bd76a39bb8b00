// The byte sink of one print job (CPrinter): a raw job of the print
// spooler, the output file "OutFile.txt" on the user's desktop, or a stream
// of the caller's. Language generators only write through it; the print
// processor opens, closes and deletes it.
//
// Language generators append their commands to the job's pending buffer,
// which lives as long as the sink (reused, never shrunk): the print
// processor flushes it once per label row, and it flushes itself once it
// is large, so a label's many small commands reach the target as one
// write. Write sends at once, after whatever is pending.
//
// The first write that fails ends the job: the sink takes no more bytes, so
// the print processor stops rendering labels nobody will receive. A failed
// output file replaces no earlier one (the job is written beside it and
// takes its name only when whole); a failed spooler job is cancelled.
//
// The output file takes its name in the desktop's turn (platform/base/
// folder_turn.h): a lock on the desktop folder, which a program that reads
// the file back after its print holds around both (telling the engine, see
// KVZSetDesktopTurn), so that no other program's job comes between. A print
// waits while another program holds the turn, at most kOutputFileTurnWait
// for one holder, and then fails naming it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/base/atomic_file.h"
#include "platform/print/spooler.h"
#include "platform/text/ustring.h"

// The output file's name, in the desktop folder.
inline constexpr char kOutputFileName[] = "OutFile.txt";
// The longest a print waits for one other program's turn at the desktop.
inline constexpr std::chrono::seconds kOutputFileTurnWait{60};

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
  // Appends bytes to the pending buffer (every byte, NUL included); nothing
  // is taken once the job has failed.
  void Append(std::string_view bytes);
  // The pending buffer, for a writer that formats a command straight into
  // it; it calls FlushIfLarge when done and appends nothing after a failure.
  std::string& pending() { return pending_; }
  // Sends the pending buffer once it holds a large block.
  void FlushIfLarge() {
    if (pending_.size() >= kFlushBytes) Flush();
  }
  // Sends the pending bytes; false when they could not be written or an
  // earlier write failed. The buffer is empty afterwards either way.
  bool Flush();
  // How many times the pending buffer has been sent: a writer that kept a
  // place in it knows whether its bytes are still there.
  std::uint64_t flush_count() const { return flushes_; }
  // Writes a zero-terminated text in the system code page (without its
  // terminating zero).
  bool WriteText(const char* text, std::uint32_t* written = nullptr);
  // Writes the text of a string.
  bool WriteString(const std::string& text);
  // Ends the job (the pending bytes sent first): 1, or 0 for a spooler sink that is not open. A job that
  // the spooler did not take in the end is reported by failed(). The output
  // file of a failed job is dropped.
  int Close();

  // Ends the job on the generator's behalf (more printer counters than
  // the printer has, a field value it must not send): no further bytes are
  // taken, the job is dropped at Close, and error() gives the reason. An
  // earlier failure keeps its own reason.
  void Abort(const std::string& reason);
  // Abort for a field value the language's commands cannot carry
  // (prn::RefuseValue); value_refused() then tells the value was why.
  void RefuseValue(const std::string& reason);
  bool value_refused() const { return value_refused_; }

  Type type() const { return type_; }
  // The queue's state as the spooler told it when the job was opened.
  const platform::QueueState& queue_state() const { return job_.queue_state(); }
  // True once an open, a write or the end of the job failed.
  bool failed() const { return failed_; }
  // True when the failure was the spooler not answering within its
  // time-out (rather than refusing the job or a missing printer).
  bool spooler_not_answering() const { return spooler_not_answering_; }
  const std::string& error() const { return error_; }
  // Path of the output file; empty when the desktop folder cannot be made.
  static std::string OutputFilePath();

 private:
  // The pending bytes are sent once they reach this size, so a job of
  // large graphics does not hold them all in memory.
  static constexpr std::size_t kFlushBytes = 64 * 1024;

  // The desktop folder, made when missing; empty, with why (when asked)
  // saying so, when it cannot be made.
  static std::string OutputFolder(std::string* why);
  // Writes bytes straight to the target.
  bool WriteNow(const void* bytes, std::uint32_t count, std::uint32_t* written);
  void Fail(const std::string& message);
  // Fails with a spooler's status.
  void Fail(const platform::SpoolerStatus& status);

  platform::UString printer_name_;
  platform::UString document_name_;
  platform::RawPrintJob job_;
  platform::AtomicFile file_;
  std::string output_folder_;
  std::ostream* stream_ = nullptr;
  Type type_ = kOutputFile;
  bool stream_open_ = false;
  bool failed_ = false;
  bool value_refused_ = false;
  bool spooler_not_answering_ = false;
  std::string error_;
  std::string pending_;
  std::uint64_t flushes_ = 0;
};
