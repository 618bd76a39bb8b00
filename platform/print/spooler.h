// The print spooler: CUPS destinations stand in for the printers the engine
// lists, and raw CUPS jobs for the spooler jobs it writes printer commands
// into. The client talks to the server named by CUPS_SERVER (or the CUPS
// client configuration), so tests can point it at a private scheduler.
//
// Every call to the scheduler is bounded by a time-out the caller gives: a
// scheduler that takes the connection but stops answering (hung, stopped,
// overloaded) fails the call with kNotAnswering once the time-out has passed
// without an answer, instead of holding the caller for ever.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/print/devmode.h"

namespace platform {

enum class SpoolerError {
  kNone = 0,
  kServerUnavailable,  // no scheduler answers at the configured address
  kNoSuchPrinter,      // the destination does not exist (or vanished)
  kRefused,            // the scheduler refused the request (stopped queue, rights, ...)
  kWriteFailed,        // sending job data failed
  kNotOpen,            // the job was not open
  kNotAnswering,       // the scheduler did not answer within the time-out
  kNeedsLogin,         // the scheduler asks for a login (user name and password)
};

// The time-out of a call to the scheduler when nothing else is configured.
inline constexpr std::chrono::seconds kDefaultSpoolerTimeout{30};

// What a status message says after "job N" of a job that has its whole
// document when the spooler's answer to its release was lost: it may print,
// so printing it again might print it twice.
inline constexpr char kReleaseUnknownText[] =
    " has its whole document, but whether it was released is unknown";

// Outcome of a spooler call: kNone, or an error with a readable message
// that names the server or the printer.
struct SpoolerStatus {
  SpoolerError error = SpoolerError::kNone;
  std::string message;

  bool ok() const { return error == SpoolerError::kNone; }
};

// One paper a destination offers; sizes in hundredths of a millimetre.
struct PrintMedia {
  std::string key;   // the media name the scheduler uses (PWG self-describing)
  std::string name;  // short display name ("A4", "4x6", "100x30mm")
  int width = 0;
  int length = 0;
  // The settings block's paper code for the standard sizes (9 for A4),
  // 0 for any other size.
  int paper_code = 0;
};

// What the engine learns of one print queue.
struct PrintDestination {
  std::string name;            // queue name
  bool is_default = false;     // the user's or the server's default
  std::string make_and_model;  // stands for the driver name
  std::string device_uri;      // stands for the port name
  std::string info;
  std::string location;
  bool has_ppd = false;            // the queue has a driver description
  std::string ppd_file_name;       // the description's PCFileName (file part)
  std::string ppd_manufacturer;    // its Manufacturer
  bool capabilities_read = false;  // the scheduler answered the capability query
  // Queue default resolution (dots per inch; 0 when the queue names none).
  int default_xres = 0;
  int default_yres = 0;
  // First resolution the device supports (0 when none is listed).
  int device_xres = 0;
  int device_yres = 0;
  // Fixed papers, in the scheduler's order, and the default one's key.
  std::vector<PrintMedia> media;
  std::string default_media;
  // Free paper sizes between these extents when the queue takes them.
  bool custom_size = false;
  int custom_min_width = 0;
  int custom_min_length = 0;
  int custom_max_width = 0;
  int custom_max_length = 0;
  // The queue option mirovad-language (a printer language code), when set
  // to a number.
  std::optional<int> language;
  // The same option as the queue spells it (a code or a language's name),
  // empty when the queue does not set it.
  std::string language_option;
  // The queue's current option values, by option name: the defaults of its
  // driver description ("*DefaultDarkness: 10" gives Darkness=10),
  // replaced by the destination's own options (the queue's "-default"
  // attributes set with lpadmin, and the user's lpoptions). Names as the
  // queue spells them, in the order first met.
  std::vector<std::pair<std::string, std::string>> options;
  // The driver description's darkness choices whose code sets the darkness
  // of CUPS's own label driver, a percentage of the printer's range
  // ("*Darkness 10/10: \"<</cupsCompression 34>>setpagedevice\"" gives
  // {"10", 34}), in the order it lists them; empty when its choices carry
  // the printer's own numbers.
  std::vector<std::pair<std::string, int>> darkness_percent;
};

// Every function below gives each call to the scheduler `timeout` to be
// answered; a time-out that is not positive stands for the default.
//
// None of them ever asks anybody for a login. libcups asks its password
// callback, a setting of each thread, whenever the scheduler wants a user
// name and password; its default one prompts on the terminal and waits
// there. While these functions run, the calling thread's callback gives
// up instead, so the call fails at once with kNeedsLogin; when they
// return, the thread has libcups's default callback again (a program that
// installed a callback of its own on a thread that calls them installs it
// again afterwards).

// Every destination of the scheduler (instances left out), in the
// scheduler's order. An unreachable scheduler gives kServerUnavailable and
// an empty list, one that stops answering kNotAnswering and an empty list;
// a scheduler without queues gives an empty list and kNone.
SpoolerStatus ListPrintDestinations(std::vector<PrintDestination>* out, std::chrono::milliseconds timeout);

// One destination by queue name (names compared without regard to case),
// asking the scheduler about that queue only; kNoSuchPrinter when it does
// not exist, kNeedsLogin when the scheduler describes it only to a login.
SpoolerStatus GetPrintDestination(const std::string& name, PrintDestination* out,
                                  std::chrono::milliseconds timeout);

// Asks the scheduler one light question: kNone when it answers (whatever
// it says), kServerUnavailable when none can be reached, kNotAnswering when
// it does not answer within the time-out. A scheduler that some call of
// this process found silent, and that has answered no call since, counts
// as silent without being asked until that call's time-out has passed once
// more: a start, a printer choice and a print in a row wait for it once in
// all, not once each.
SpoolerStatus CheckPrintServer(std::chrono::milliseconds timeout);

// The name of the default destination; empty when there is none or the
// scheduler cannot be reached or does not answer.
std::string GetDefaultPrintDestinationName(std::chrono::milliseconds timeout);

// What a queue does with jobs now, as the scheduler reports it.
struct QueueState {
  // It takes new jobs (printer-is-accepting-jobs; cupsreject turns it off).
  bool accepting = true;
  // It holds its jobs instead of printing them (printer-state "stopped";
  // cupsdisable, or a printer the scheduler gave up on).
  bool stopped = false;
  // The scheduler's reason (printer-state-message: the text given to
  // cupsreject or cupsdisable with -r, or the backend's last message);
  // often empty.
  std::string message;
};

// The state of one queue (the name as in GetPrintDestination), asking the
// scheduler about that queue only; kNoSuchPrinter when it does not exist,
// kNeedsLogin when the scheduler tells it only to a login,
// kServerUnavailable when no scheduler runs there. A scheduler found silent
// a moment ago counts as silent without being asked (CheckPrintServer).
SpoolerStatus GetQueueState(const std::string& name, QueueState* out, std::chrono::milliseconds timeout);

// The settings block a destination is described by: a public header only
// (dmDriverExtra 0), with the device name, the queue's default resolution
// as print quality and y resolution, and its default paper.
DevModeBlock DestinationDevMode(const PrintDestination& destination);

// One job option a destination offers, with the values it takes: IPP
// keywords as they are, enumerations as their numbers (the label is the
// keyword the number stands for), resolutions as "300dpi".
struct DestinationOption {
  std::string name;
  std::vector<std::string> values;
  std::vector<std::string> labels;  // one per value
  std::string default_value;        // empty when the queue names none
};

// The job options the destination offers of those a print dialog shows
// (paper, paper source and type, quality, colour, sides, output bin,
// resolution, orientation), in that order, then the label-printer
// settings its driver description offers (Darkness, PrintSpeed,
// zePrintRate, MediaTracking, zeMediaTracking, MediaType, zePrintMode),
// each with at least one value; kNoSuchPrinter when the destination does
// not exist.
SpoolerStatus GetDestinationOptions(const std::string& name, std::vector<DestinationOption>* out,
                                    std::chrono::milliseconds timeout);

// What a job's document is and how the scheduler is to print it: the
// document format (raw printer commands unless told otherwise) and job
// options such as "copies", "media" or "orientation-requested".
struct JobDocument {
  std::string format = "application/vnd.cups-raw";
  std::vector<std::pair<std::string, std::string>> options;
};

// A raw job: bytes go to the printer unchanged (no filters). Open, Write
// any number of times, Close. The job is made held and released only once
// its document is whole, so a job cut short (a failed write, a process
// that ended midway) never prints in part: a job that is destroyed while
// still open, or whose data could not be sent, is cancelled, retried while
// the time-out lasts; one the scheduler could not be told about is
// cancelled at the next job this process opens, and held jobs of the
// current user that a process which has since ended left midway are
// cancelled at the next job opened on their queue. Jobs are marked with
// the stamp of their process (platform/base/process_stamp.h), so nobody
// else's job is touched, and the release marks a job whole. A job whose
// document the scheduler has taken whole is never cancelled, by this job
// nor by anyone's clean-up, whatever holds it later.
class RawPrintJob {
 public:
  RawPrintJob();
  ~RawPrintJob();
  RawPrintJob(const RawPrintJob&) = delete;
  RawPrintJob& operator=(const RawPrintJob&) = delete;

  // Creates the job on the printer with the given title and starts its one
  // document; every later call of the job gets `timeout` too. Fails when
  // the scheduler is down or does not answer, the printer does not exist or
  // refuses jobs.
  SpoolerStatus Open(const std::string& printer, const std::string& title, std::chrono::milliseconds timeout);
  // The same for a document of another format with job options (a page
  // description the scheduler converts for the printer, copies, paper).
  SpoolerStatus Open(const std::string& printer, const std::string& title, std::chrono::milliseconds timeout,
                     const JobDocument& document);
  // Sends bytes of the document; kWriteFailed when the scheduler stops
  // taking them, kNotAnswering when it takes none within the time-out,
  // kNotOpen when no job is open. A failed write cancels the job.
  SpoolerStatus Write(const void* data, std::size_t size);
  // Ends the document and releases the job so it prints; kNotOpen when no
  // job was open. A release the scheduler does not answer within the
  // time-out gives kNotAnswering, with a message saying that the job has
  // its document and may be held on the queue, printing, or gone.
  SpoolerStatus Close();
  // Cancels an open job.
  void Cancel();

  bool is_open() const { return job_id_ != 0; }
  int job_id() const { return job_id_; }
  // The queue's state as the scheduler told it when the job was opened
  // (a stopped queue takes the job and holds it until it runs again).
  const QueueState& queue_state() const { return queue_state_; }

 private:
  // Drops the document of an open job and cancels the job, trying for at
  // most `wait`: the whole time-out while the scheduler answers, a moment
  // only after it stopped answering or the connection to it was lost.
  void Abandon(std::chrono::milliseconds wait);
  // Abandon with the wait a failure calls for.
  void Abandon(const SpoolerStatus& why);

  struct Connection;
  std::unique_ptr<Connection> connection_;
  std::string printer_;
  // The hold the job keeps once its document is whole (the caller's
  // job-hold-until, else the queue's default); empty: none.
  std::string hold_after_;
  // The job's mark (its owner attribute), ended as whole at the release.
  std::string mark_;
  int job_id_ = 0;
  std::chrono::milliseconds timeout_ = kDefaultSpoolerTimeout;
  QueueState queue_state_;
};

}  // namespace platform
