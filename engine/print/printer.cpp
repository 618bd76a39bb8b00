#include "engine/print/printer.h"

#include <cerrno>
#include <cstring>

#include "engine/printers/spooler_timeout.h"
#include "platform/base/folder_turn.h"
#include "platform/base/process_end.h"
#include "platform/folders/folders.h"

namespace {

// Why a job stopped when its process began to end.
constexpr char kProcessEnding[] = "the program is ending: the job was cancelled";

}  // namespace

CPrinter::CPrinter() = default;

CPrinter::CPrinter(std::ostream* stream) : stream_(stream), type_(kStream) {}

CPrinter::CPrinter(const char16_t* printer, const char16_t* document) {
  if (printer != nullptr) {
    type_ = kSpooler;
    printer_name_ = printer;
    if (document != nullptr) document_name_ = document;
  }
}

CPrinter::~CPrinter() {
  bool open = (type_ == kOutputFile && file_.is_open()) || (type_ == kSpooler && job_.is_open()) ||
              (type_ == kStream && stream_open_);
  if (open) Close();
}

void CPrinter::Fail(const std::string& message) {
  failed_ = true;
  error_ = message;
}

void CPrinter::Abort(const std::string& reason) {
  if (!failed_) Fail(reason);
  // The bytes of a dropped job go nowhere.
  pending_.clear();
}

void CPrinter::RefuseValue(const std::string& reason) {
  // An earlier failure keeps its own reason, and is no value's.
  if (!failed_) value_refused_ = true;
  Abort(reason);
}

void CPrinter::Fail(const platform::SpoolerStatus& status) {
  Fail(status.message);
  spooler_not_answering_ = status.error == platform::SpoolerError::kNotAnswering;
}

std::string CPrinter::OutputFolder(std::string* why) {
  // The desktop is created when the user has none yet; without a desktop
  // there is no output file (never a file in the working folder).
  const std::string desktop = platform::GetSpecialFolder(platform::SpecialFolder::kDesktop);
  if (platform::CreateFolders(desktop)) return desktop;
  if (why != nullptr)
    *why = "the desktop folder " + desktop + " cannot be made (" + std::strerror(errno) + ")";
  return {};
}

std::string CPrinter::OutputFilePath() {
  const std::string desktop = OutputFolder(nullptr);
  return desktop.empty() ? std::string() : desktop + "/" + kOutputFileName;
}

int CPrinter::Open() {
  pending_.clear();
  failed_ = false;
  spooler_not_answering_ = false;
  error_.clear();
  switch (type_) {
    case kOutputFile: {
      file_.Discard();
      std::string why;
      output_folder_ = OutputFolder(&why);
      if (output_folder_.empty()) {
        Fail(why + ": there is no output file");
        return 1;
      }
      const std::string path = output_folder_ + "/" + kOutputFileName;
      if (!file_.Open(path)) {
        Fail("cannot create the output file " + path + " (" + file_.error() + ")");
        return 1;
      }
      return 0;
    }
    case kSpooler: {
      platform::UString title = document_name_.empty() ? platform::UString(u"Mirovad") : document_name_;
      platform::SpoolerStatus status =
          job_.Open(platform::ToUtf8(printer_name_), platform::ToUtf8(title), ConfiguredSpoolerTimeout());
      if (!status.ok()) {
        Fail(status);
        return 1;
      }
      return 0;
    }
    case kStream:
      if (stream_ == nullptr) {
        Fail("no stream to print into");
        return 1;
      }
      stream_open_ = true;
      return 0;
  }
  return 1;
}

void CPrinter::Append(std::string_view bytes) {
  if (failed_) return;
  pending_.append(bytes);
  FlushIfLarge();
}

bool CPrinter::Flush() {
  if (pending_.empty()) return !failed_;
  ++flushes_;
  const bool sent = WriteNow(pending_.data(), static_cast<std::uint32_t>(pending_.size()), nullptr);
  pending_.clear();
  return sent;
}

bool CPrinter::Write(const void* bytes, std::uint32_t count, std::uint32_t* written) {
  if (written != nullptr) *written = 0;
  // What was appended before goes out first, in order.
  if (!pending_.empty() && !Flush()) return false;
  return WriteNow(bytes, count, written);
}

bool CPrinter::WriteNow(const void* bytes, std::uint32_t count, std::uint32_t* written) {
  if (failed_) return false;
  if (platform::ProcessEnding()) {
    Abort(kProcessEnding);
    return false;
  }
  if (count == 0) return true;
  if (bytes == nullptr) return false;
  switch (type_) {
    case kOutputFile:
      if (!file_.is_open()) return false;
      if (!file_.Write(bytes, count)) {
        Fail("writing the output file failed (" + file_.error() + ")");
        return false;
      }
      return true;
    case kSpooler: {
      platform::SpoolerStatus status = job_.Write(bytes, count);
      if (!status.ok()) {
        Fail(status);
        return false;
      }
      if (written != nullptr) *written = count;
      return true;
    }
    case kStream:
      if (!stream_open_) return false;
      stream_->write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
      if (!*stream_) {
        Fail("writing the stream failed");
        return false;
      }
      return true;
  }
  return false;
}

bool CPrinter::WriteText(const char* text, std::uint32_t* written) {
  if (text == nullptr) return false;
  return Write(text, static_cast<std::uint32_t>(std::strlen(text)), written);
}

bool CPrinter::WriteString(const std::string& text) {
  return WriteText(text.c_str());
}

int CPrinter::Close() {
  Flush();
  // A process that began to end releases no job and puts no file in place:
  // the program that asked for the print is going, and the print with it.
  if (platform::ProcessEnding()) Abort(kProcessEnding);
  switch (type_) {
    case kOutputFile:
      if (failed_) {
        // A job that did not go out whole leaves the earlier file as it was.
        file_.Discard();
      } else if (file_.is_open()) {
        // The job takes the file's name in the desktop's turn: a program
        // that reads the file back holds the turn around its print and its
        // read, and no other program's job replaces the file meanwhile.
        platform::FolderTurn turn;
        if (!turn.Take(output_folder_, kOutputFileName, kOutputFileTurnWait)) {
          Fail(std::string("the output file was not replaced: ") + turn.error());
          file_.Discard();
        } else if (!file_.Commit()) {
          Fail("writing the output file failed (" + file_.error() + ")");
        }
      }
      return 1;
    case kSpooler: {
      if (!job_.is_open()) return 0;
      if (failed_) {
        // A job that did not go out whole (a refused field value among
        // them) never reaches the printer.
        job_.Cancel();
        return 1;
      }
      platform::SpoolerStatus status = job_.Close();
      if (!status.ok()) Fail(status);
      return 1;
    }
    case kStream:
      if (stream_open_ && stream_ != nullptr) stream_->flush();
      stream_open_ = false;
      return 1;
  }
  return 1;
}
