// A private CUPS scheduler for tests: cupsd in the foreground on a loopback
// port and a local socket, with its own configuration, spool, state, cache
// and log folders in a temporary folder. The client side of this program
// (CUPS_SERVER) is pointed at it while it runs. One scheduler serves a whole
// test program (start it from a test environment or the first test that
// needs it); it is stopped and its folder removed when the program ends, and
// it dies with the test program if that crashes.
//
// LoopbackListener stands in for a network printer: it accepts connections
// on 127.0.0.1 and keeps the bytes of each one, which is what a
// socket://127.0.0.1:PORT queue sends.
//
// A scheduler that has stopped answering is played two ways: SilentListener
// is a loopback port that takes connections and never answers (a scheduler
// hung from the start), and PausedScheduler stops the private scheduler's
// process for a while (a scheduler that hangs in the middle of a job).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/owned_folder.h"

namespace kvztest {

class LoopbackListener {
 public:
  // Listens on an ephemeral loopback port at once.
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool listening() const { return listen_fd_ >= 0; }
  int port() const { return port_; }
  // "socket://127.0.0.1:PORT".
  std::string uri() const;

  // Waits until at least count connections have been closed by the sender;
  // false on time-out.
  bool WaitForConnections(std::size_t count, std::chrono::milliseconds timeout);
  // Waits until a closed connection carried exactly these bytes; false on
  // time-out.
  bool WaitForPayload(const std::string& bytes, std::chrono::milliseconds timeout);
  // The bytes of each closed connection, in order of closing.
  std::vector<std::string> Received() const;

 private:
  void Run();

  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> received_;
  std::thread thread_;
};

// A loopback port whose connections the kernel completes (up to a queue of
// pending ones) and that nobody ever reads or answers.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  bool listening() const { return fd_ >= 0; }
  // "127.0.0.1:PORT", a server address for the CUPS client.
  std::string address() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A job as the scheduler lists it.
struct CupsJobInfo {
  int id = 0;
  std::string printer;
  std::string title;
  std::string format;
  int state = 0;  // ipp_jstate_t
};

class CupsServer {
 public:
  // The program's scheduler, started on first use. Check running() and
  // fail with error() when it could not be started. Call it first from the
  // test program's main thread: the scheduler is tied to the thread that
  // starts it and dies with it.
  static CupsServer& Shared();
  // Another scheduler, standing for a site's print server that clients
  // reach as "127.0.0.1:PORT" (address()): this program's client settings
  // stay pointed at the shared one, and its queue tools are sent there with
  // -h. `configuration` is added to its cupsd.conf (policies of its own).
  // Null when it could not be started (the failure is reported).
  static std::unique_ptr<CupsServer> StartPrintServer(const std::string& configuration = "");

  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  const std::string& folder() const { return folder_; }
  const std::string& socket_path() const { return socket_path_; }
  int port() const { return port_; }
  // "127.0.0.1:PORT".
  std::string address() const;

  // Runs lpadmin against this scheduler with the given arguments (no shell);
  // true when it exits with 0. Its output goes to the error text otherwise.
  bool Lpadmin(const std::vector<std::string>& args);
  // A queue on the device; with a driver description when ppd is not empty;
  // options are "name=value" texts passed as "-o".
  bool AddQueue(const std::string& name, const std::string& device_uri, const std::string& ppd = "",
                const std::vector<std::string>& options = {});
  bool RemoveQueue(const std::string& name);
  // Prints a file on the queue as `lp -d name -o option ... file` does: the
  // queue's own filters (its driver) turn it into what its device gets.
  bool PrintFile(const std::string& name, const std::string& file,
                 const std::vector<std::string>& options = {});
  bool SetDefaultQueue(const std::string& name);
  // Makes a queue refuse new jobs (cupsreject) or stop printing and hold
  // the jobs it takes (cupsdisable), each with a reason the scheduler
  // reports as the queue's state message (none when empty). ResumeQueue
  // undoes both (cupsaccept, cupsenable).
  bool RejectJobs(const std::string& name, const std::string& reason);
  bool StopQueue(const std::string& name, const std::string& reason);
  bool ResumeQueue(const std::string& name);
  // Holds a job as an operator does (lp -i ID -H hold), and releases a
  // held job (lp -i ID -H resume).
  bool HoldJob(int job_id);
  bool ReleaseJob(int job_id);
  // Compiles the driver descriptions of a .drv source with ppdc into a
  // folder below the scheduler's folder; returns that folder, empty on
  // failure.
  std::string CompilePpds(const std::string& drv_file);
  // The folders of the label-printer driver descriptions the label
  // language tests print through: the project's (tests/fixtures/cups/
  // label_languages.drv) and CUPS's own samples; false, with the error,
  // when either does not compile.
  bool CompileLabelPpds(std::string& own, std::string& samples);
  // Jobs of a printer (all states), via the scheduler.
  std::vector<CupsJobInfo> Jobs(const std::string& printer);
  // The state of a job of a printer (ipp_jstate_t); 0 when the printer
  // lists no job of that id.
  int JobState(const std::string& printer, int job_id);
  // One attribute of a job as the scheduler keeps it ("copies",
  // "media", "document-format", ...): its first value as text, empty when
  // the job has no such attribute.
  std::string JobAttribute(int job_id, const std::string& name);
  // Sets a text attribute of a job as its owner may; true when the
  // scheduler took it.
  bool SetJobText(int job_id, const std::string& name, const std::string& text);
  // Waits until the job has left the pending and processing states.
  bool WaitForJobDone(const std::string& printer, int job_id, std::chrono::milliseconds timeout);
  // Tail of the scheduler's error log, for failure messages.
  std::string LogTail(std::size_t bytes = 4000) const;

  // Sets the file size limit of the scheduler's process (FullSpool);
  // RLIM_INFINITY lifts it.
  bool LimitFileSize(rlim_t bytes);

  // Stops the scheduler's process (SIGSTOP): it keeps taking connections
  // (the kernel queues them) but reads and answers nothing. Resume lets it
  // run on. Use PausedScheduler, which resumes however the test ends.
  bool Pause();
  bool Resume();

  // Ends the scheduler as a system shutdown does (SIGTERM: it saves its
  // jobs and queues) and starts it again on the same folder, port and
  // socket; false, with the error, when it does not answer again.
  bool Restart();

  // Kills the scheduler's process (SIGKILL), as a print server that is
  // lost mid-job: its connections break, nothing of it answers.
  void Kill();

  // Stops the scheduler and removes its folder (also done at program end).
  void Stop();

 private:
  CupsServer();
  // Prepares the folder and starts cupsd; `shared` points this program's
  // client settings at it.
  bool Start(bool shared = true);
  // Starts cupsd on the prepared folder and waits until it answers.
  bool Spawn();
  // Ends the running cupsd: SIGTERM, then SIGKILL should it not end.
  void EndProcess();
  bool WriteConfiguration();
  int RunTool(const std::string& program, const std::vector<std::string>& args, std::string* output);
  // Runs a queue administration tool; true when it exits with 0, its output
  // in the error text otherwise.
  bool Administer(const std::string& program, const std::vector<std::string>& args);

  OwnedFolder owned_;
  std::string folder_;  // owned_.path()
  std::string configuration_;
  bool shared_ = true;
  std::string socket_path_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool paused_ = false;
  std::string error_;
};

// Keeps the scheduler paused from construction to destruction.
class PausedScheduler {
 public:
  explicit PausedScheduler(CupsServer& server);
  ~PausedScheduler();
  PausedScheduler(const PausedScheduler&) = delete;
  PausedScheduler& operator=(const PausedScheduler&) = delete;

  bool paused() const { return paused_; }

 private:
  CupsServer& server_;
  bool paused_ = false;
};

// Fills the scheduler's spool for its lifetime: every file the scheduler
// writes stops growing at `bytes` (its file size limit), so that writing a
// job's document fails as on a full disk (EFBIG in place of ENOSPC). The
// scheduler ignores SIGXFSZ, so it sees the failure instead of dying.
class FullSpool {
 public:
  FullSpool(CupsServer& server, std::size_t bytes);
  ~FullSpool();
  FullSpool(const FullSpool&) = delete;
  FullSpool& operator=(const FullSpool&) = delete;

  bool full() const { return full_; }

 private:
  CupsServer& server_;
  bool full_ = false;
};

// Points this thread's CUPS client at another server address for its
// lifetime (CUPS_SERVER and the library's cached server), then back.
class ScopedCupsServer {
 public:
  explicit ScopedCupsServer(const std::string& server);
  ~ScopedCupsServer();
  ScopedCupsServer(const ScopedCupsServer&) = delete;
  ScopedCupsServer& operator=(const ScopedCupsServer&) = delete;

 private:
  std::string previous_;
  bool had_previous_ = false;
};

}  // namespace kvztest
