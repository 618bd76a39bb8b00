#include "platform/print/spooler.h"

#include <cups/cups.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/base/file_descriptor.h"
#include "platform/base/process_stamp.h"
#include "platform/text/ustring.h"

namespace platform {
namespace {

// The driver descriptions of label printers are small; a description larger
// than this is not read for its file name.
constexpr std::size_t kMaxPpdBytes = 4 * 1024 * 1024;

struct HttpCloser {
  void operator()(http_t* http) const {
    if (http != nullptr) httpClose(http);
  }
};
using HttpPtr = std::unique_ptr<http_t, HttpCloser>;

struct IppDelete {
  void operator()(ipp_t* ipp) const {
    if (ipp != nullptr) ippDelete(ipp);
  }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

struct DestInfoFree {
  void operator()(cups_dinfo_t* info) const {
    if (info != nullptr) cupsFreeDestInfo(info);
  }
};
using DestInfoPtr = std::unique_ptr<cups_dinfo_t, DestInfoFree>;

// Owns the array cupsGetDests2 returns.
class DestArray {
 public:
  DestArray() = default;
  ~DestArray() {
    if (dests_ != nullptr) cupsFreeDests(count_, dests_);
  }
  DestArray(const DestArray&) = delete;
  DestArray& operator=(const DestArray&) = delete;
  friend void swap(DestArray& a, DestArray& b) noexcept {
    std::swap(a.dests_, b.dests_);
    std::swap(a.count_, b.count_);
  }
  cups_dest_t** out() { return &dests_; }
  void set_count(int count) { count_ = count; }
  int count() const { return count_; }
  cups_dest_t* at(int i) const { return dests_ + i; }
  // The queue of that name (not an instance), compared without regard to
  // case as the scheduler does; null when there is none.
  cups_dest_t* Find(const std::string& name) const {
    return cupsGetDest(name.c_str(), nullptr, count_, dests_);
  }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

// The address the client talks to, for messages: a local socket's path, or
// host and port.
std::string ServerName() {
  const char* server = cupsServer();
  if (server == nullptr) return "";
  if (server[0] == '/') return server;
  return std::string(server) + ":" + std::to_string(ippPort());
}

std::string ServerUnavailableMessage() {
  return "the print server (CUPS) at \"" + ServerName() + "\" is not running or cannot be reached";
}

SpoolerStatus NoSuchPrinter(const std::string& printer) {
  SpoolerStatus status;
  status.error = SpoolerError::kNoSuchPrinter;
  status.message =
      "printer \"" + printer + "\" does not exist on the print server (CUPS) at \"" + ServerName() + "\"";
  return status;
}

// Whether the scheduler asked this thread's last call for a login.
thread_local bool t_login_asked = false;
// How deep this thread is in the functions of this file: the outermost
// one installs the password callback and puts libcups's default back.
thread_local int t_login_scope_depth = 0;

// The password callback while the engine talks to the scheduler: nobody is
// asked and the engine keeps no login to give, so the request fails at
// once and the scheduler's wish is noted for the message.
const char* GiveUpLogin(const char*, http_t*, const char*, const char*, void*) {
  t_login_asked = true;
  return nullptr;
}

// Holds the engine's password callback on the calling thread for its
// lifetime (libcups keeps the callback per thread). Every function of this
// file that talks to the scheduler begins with one.
class NoLoginPrompt {
 public:
  NoLoginPrompt() {
    if (t_login_scope_depth++ == 0) cupsSetPasswordCB2(&GiveUpLogin, nullptr);
  }
  ~NoLoginPrompt() {
    if (--t_login_scope_depth == 0) cupsSetPasswordCB2(nullptr, nullptr);
  }
  NoLoginPrompt(const NoLoginPrompt&) = delete;
  NoLoginPrompt& operator=(const NoLoginPrompt&) = delete;
};

// True when the thread's last call failed because the scheduler wants a
// login: it asked for one (libcups then reports the asking cancelled), or
// it refused the request as not authenticated.
bool LoginRefused() {
  const ipp_status_t status = cupsLastError();
  return status > IPP_STATUS_OK_CONFLICTING &&
         (t_login_asked || status == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
          status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED);
}

// The status of a request the scheduler answers only to a login; `what`
// says what was asked. No login is ever named: the engine has none.
SpoolerStatus NeedsLoginStatus(const std::string& printer, const std::string& what) {
  SpoolerStatus status;
  status.error = SpoolerError::kNeedsLogin;
  status.message = "the print server (CUPS) at \"" + ServerName() +
                   "\" asks for a login (user name and password) to " + what + " on printer \"" + printer +
                   "\"; the engine asks nobody for one and has none to give: let this user print there "
                   "without one, or print through a queue that holds the login";
  return status;
}

// The time-out a call waits: one that is not positive stands for the
// default one.
std::chrono::milliseconds CallTimeout(std::chrono::milliseconds timeout) {
  return timeout.count() > 0 ? timeout : std::chrono::milliseconds(kDefaultSpoolerTimeout);
}

// A time-out as people read it: whole seconds, else milliseconds.
std::string TimeoutText(std::chrono::milliseconds timeout) {
  if (timeout.count() % 1000 == 0) return std::to_string(timeout.count() / 1000) + " s";
  return std::to_string(timeout.count()) + " ms";
}

// The status of a call the scheduler did not answer within the time-out;
// `what` says what was asked.
SpoolerStatus NotAnsweringStatus(std::chrono::milliseconds timeout, const std::string& what) {
  SpoolerStatus status;
  status.error = SpoolerError::kNotAnswering;
  status.message = "the print server (CUPS) at \"" + ServerName() + "\" did not answer within " +
                   TimeoutText(timeout) + " (" + what + ")";
  return status;
}

// The scheduler a call last found silent, and until when that stands: a
// time-out after the call gave up, or until a call to it is answered.
class SilentScheduler {
 public:
  using Clock = std::chrono::steady_clock;

  static SilentScheduler& Instance() {
    static SilentScheduler* record = new SilentScheduler();  // used by jobs destroyed at exit
    return *record;
  }
  void Silent(const std::string& server, std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex_);
    server_ = server;
    until_ = Clock::now() + timeout;
  }
  void Answered(const std::string& server) {
    std::lock_guard lock(mutex_);
    if (server == server_) server_.clear();
  }
  bool StillSilent(const std::string& server) {
    std::lock_guard lock(mutex_);
    return !server_.empty() && server == server_ && Clock::now() < until_;
  }

 private:
  std::mutex mutex_;
  std::string server_;
  Clock::time_point until_;
};

// A connection to the configured scheduler whose every call is bounded.
// Call() hands the connection to one libcups call and starts that call's
// time-out. libcups asks KeepWaiting each time it has waited a check
// interval for the scheduler without progress, and the call is abandoned
// once its deadline has passed. One libcups call may make several requests
// (listing the printers asks for the default one too) and retries a failed
// one on its own, reconnecting first; all of them run against the same
// deadline, so once it has passed each further request costs only libcups's
// own fixed wait of about a second and one check interval.
class SchedulerLink {
 public:
  // Connects, giving the connection attempt the time-out too. A time-out
  // that is not positive stands for the default one.
  explicit SchedulerLink(std::chrono::milliseconds timeout);
  // A link whose calls were all answered clears the scheduler's silence.
  ~SchedulerLink();
  SchedulerLink(const SchedulerLink&) = delete;
  SchedulerLink& operator=(const SchedulerLink&) = delete;

  bool connected() const { return http_ != nullptr; }
  // Replaces a connection that broke with a new one; false when none
  // could be made.
  bool Connect();
  // The connection for the next libcups call, whose time-out starts now.
  http_t* Call();
  // True once a call (or the connection attempt) was abandoned because the
  // scheduler did not answer within the time-out.
  bool timed_out() const { return timed_out_; }
  // The status of a connection that could not be made.
  SpoolerStatus ConnectFailure() const;
  // The status of a call that was abandoned; `what` says what was asked.
  SpoolerStatus NotAnswering(const std::string& what) const;

 private:
  using Clock = std::chrono::steady_clock;

  // libcups's question after a wait without progress: 1 to wait on, 0 to
  // give the call up.
  static int KeepWaiting(http_t* http, void* link);

  std::chrono::milliseconds timeout_;
  // Notes that a call (or the connection attempt) was abandoned.
  void GiveUp();

  Clock::time_point deadline_;
  bool timed_out_ = false;
  bool called_ = false;
  HttpPtr http_;
};

// How often a wait for the scheduler looks at its call's deadline: short,
// so that a call ends soon after its time-out. It does not limit how long
// an answer may take; libcups waits on after each look.
constexpr std::chrono::milliseconds kDeadlineCheckInterval{250};

SchedulerLink::SchedulerLink(std::chrono::milliseconds timeout) : timeout_(CallTimeout(timeout)) {
  Connect();
}

bool SchedulerLink::Connect() {
  const int msec = static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout_.count(), INT_MAX));
  const Clock::time_point start = Clock::now();
  http_.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, msec, nullptr));
  if (!http_) {
    // Refused at once: nothing runs there. Still pending when the time-out
    // ran out: something is there but does not take connections.
    if (Clock::now() - start >= timeout_) GiveUp();
    return false;
  }
  const std::chrono::duration<double> check = std::min(timeout_, kDeadlineCheckInterval);
  httpSetTimeout(http_.get(), check.count(), &SchedulerLink::KeepWaiting, this);
  return true;
}

SchedulerLink::~SchedulerLink() {
  if (called_ && !timed_out_) SilentScheduler::Instance().Answered(ServerName());
}

http_t* SchedulerLink::Call() {
  deadline_ = Clock::now() + timeout_;
  called_ = true;
  t_login_asked = false;
  return http_.get();
}

void SchedulerLink::GiveUp() {
  if (!timed_out_) SilentScheduler::Instance().Silent(ServerName(), timeout_);
  timed_out_ = true;
}

int SchedulerLink::KeepWaiting(http_t*, void* link) {
  auto* self = static_cast<SchedulerLink*>(link);
  if (Clock::now() < self->deadline_) return 1;
  self->GiveUp();
  return 0;
}

SpoolerStatus SchedulerLink::ConnectFailure() const {
  if (timed_out_) return NotAnswering("connect");
  SpoolerStatus status;
  status.error = SpoolerError::kServerUnavailable;
  status.message = ServerUnavailableMessage();
  return status;
}

SpoolerStatus SchedulerLink::NotAnswering(const std::string& what) const {
  return NotAnsweringStatus(timeout_, what);
}

// Turns the last IPP status of this thread into a spooler status for a
// request about one printer, or about one job of it when `job` is given:
// then "not found" means that the scheduler no longer has the job, not
// that the printer is missing.
SpoolerStatus StatusFromLastError(const std::string& printer, const std::string& what, int job = 0) {
  SpoolerStatus status;
  ipp_status_t ipp = cupsLastError();
  const char* text = cupsLastErrorString();
  std::string detail = text != nullptr ? text : "";
  if (LoginRefused()) return NeedsLoginStatus(printer, what);
  switch (ipp) {
    case IPP_STATUS_ERROR_NOT_FOUND:
      if (job > 0) {
        status.error = SpoolerError::kRefused;
        status.message = "the print server (CUPS) at \"" + ServerName() + "\" no longer has job " +
                         std::to_string(job) + " of printer \"" + printer + "\" (" + what + ": " + detail +
                         ")";
        break;
      }
      status = NoSuchPrinter(printer);
      break;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      status.error = SpoolerError::kServerUnavailable;
      status.message = ServerUnavailableMessage() + " (" + what + ": " + detail + ")";
      break;
    default:
      status.error = SpoolerError::kRefused;
      status.message = "the print server refused to " + what + " on printer \"" + printer + "\": " + detail;
      break;
  }
  return status;
}

// The status of a failed call on a link about one printer: not answering
// when the call was abandoned, else what the scheduler said.
SpoolerStatus CallFailure(const SchedulerLink& link, const std::string& printer, const std::string& what,
                          int job = 0) {
  if (link.timed_out()) return link.NotAnswering(what + " on printer \"" + printer + "\"");
  return StatusFromLastError(printer, what, job);
}

// True when the thread's last call failed for a connection that broke
// (libcups's own error for it), not for an answer of the scheduler's.
bool LostAnswer() {
  const ipp_status_t status = cupsLastError();
  return status >= IPP_STATUS_ERROR_INTERNAL && status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE &&
         !LoginRefused();
}

// Reads the scheduler's destinations into `dests`. False, with the status
// set, when the scheduler does not answer or cannot be reached; a scheduler
// without queues gives true and an empty array.
bool ReadDestinations(SchedulerLink& link, DestArray* dests, SpoolerStatus* status) {
  dests->set_count(cupsGetDests2(link.Call(), dests->out()));
  // An answer cut short by a broken connection lists only some printers
  // (or none): the list is asked for once more on a new connection.
  if (!link.timed_out() && cupsLastError() >= IPP_STATUS_ERROR_INTERNAL &&
      cupsLastError() != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE && link.Connect()) {
    DestArray again;
    again.set_count(cupsGetDests2(link.Call(), again.out()));
    swap(*dests, again);
  }
  if (link.timed_out()) {
    *status = link.NotAnswering("list the printers");
    return false;
  }
  if (dests->count() == 0 && cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
    status->error = SpoolerError::kServerUnavailable;
    status->message = ServerUnavailableMessage();
    return false;
  }
  return true;
}

// CUPS queue names are printable text without blanks, slashes, quotes,
// question marks or number signs. A name from a template or a caller that
// breaks these rules names no queue, and must not reach a request path.
bool IsQueueName(const std::string& name) {
  if (name.empty() || name.size() > 127) return false;
  for (unsigned char c : name) {
    if (c <= ' ' || c == 0x7F || c == '/' || c == '\\' || c == '?' || c == '#' || c == '\'' || c == '"') {
      return false;
    }
  }
  return true;
}

// A job name the scheduler takes: at most 255 bytes, cut at a character
// boundary of the UTF-8 text.
std::string JobTitle(const std::string& title) {
  if (title.size() <= 255) return title;
  std::size_t cut = 255;
  while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
  return title.substr(0, cut);
}

const char* OptionValue(const cups_dest_t* dest, const char* name) {
  return cupsGetOption(name, dest->num_options, dest->options);
}

// A whole decimal number in the range 0..65535 and nothing else; no value
// for anything that is not.
std::optional<int> ParseLanguageCode(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = value * 10 + (*p - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<int>(value);
}

// Dots per inch of one resolution value of an attribute.
int ResolutionDpi(ipp_attribute_t* attr, int* yres) {
  *yres = 0;
  if (attr == nullptr || ippGetValueTag(attr) != IPP_TAG_RESOLUTION || ippGetCount(attr) < 1) return 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int y = 0;
  int x = ippGetResolution(attr, 0, &y, &units);
  if (units == IPP_RES_PER_CM) {
    x = static_cast<int>(std::lround(x * 2.54));
    y = static_cast<int>(std::lround(y * 2.54));
  }
  *yres = y > 0 ? y : 0;
  return x > 0 ? x : 0;
}

// The settings block's codes of the standard papers.
struct PaperCode {
  std::string_view media;
  int code;
};
constexpr PaperCode kPaperCodes[] = {
    {"na_letter_8.5x11in", 1},        {"na_ledger_11x17in", 3}, {"na_legal_8.5x14in", 5},
    {"na_executive_7.25x10.5in", 7},  {"iso_a3_297x420mm", 8},  {"iso_a4_210x297mm", 9},
    {"iso_a5_148x210mm", 11},         {"jis_b4_257x364mm", 12}, {"jis_b5_182x257mm", 13},
    {"na_number-10_4.125x9.5in", 20}, {"iso_dl_110x220mm", 27}, {"iso_c5_162x229mm", 28},
    {"iso_c6_114x162mm", 31},         {"iso_a6_105x148mm", 70},
};

int PaperCodeFor(std::string_view media) {
  for (const PaperCode& entry : kPaperCodes) {
    if (entry.media == media) return entry.code;
  }
  return 0;
}

// Reads the papers and the free-size extents of media-supported.
void ReadMedia(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, PrintDestination* out) {
  ipp_attribute_t* supported = cupsFindDestSupported(http, dest, info, "media");
  int count = supported != nullptr ? ippGetCount(supported) : 0;
  bool have_min = false;
  bool have_max = false;
  for (int i = 0; i < count; ++i) {
    const char* key = ippGetString(supported, i, nullptr);
    if (key == nullptr) continue;
    pwg_media_t* pwg = pwgMediaForPWG(key);
    if (pwg == nullptr || pwg->width <= 0 || pwg->length <= 0) continue;
    if (std::strncmp(key, "custom_min_", 11) == 0) {
      out->custom_min_width = pwg->width;
      out->custom_min_length = pwg->length;
      have_min = true;
    } else if (std::strncmp(key, "custom_max_", 11) == 0) {
      out->custom_max_width = pwg->width;
      out->custom_max_length = pwg->length;
      have_max = true;
    } else {
      PrintMedia media;
      media.key = key;
      media.name = pwg->ppd != nullptr && *pwg->ppd != '\0' ? pwg->ppd : key;
      media.width = pwg->width;
      media.length = pwg->length;
      media.paper_code = PaperCodeFor(key);
      out->media.push_back(std::move(media));
    }
  }
  out->custom_size = have_min && have_max;
  ipp_attribute_t* default_media = cupsFindDestDefault(http, dest, info, "media");
  if (default_media != nullptr) {
    const char* key = ippGetString(default_media, 0, nullptr);
    if (key != nullptr) out->default_media = key;
  }
}

// The value of a "*Keyword: "value"" line of a driver description.
std::string PpdQuotedValue(std::string_view line) {
  std::size_t open = line.find('"');
  if (open == std::string_view::npos) return {};
  std::size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(line.substr(open + 1, close - open - 1));
}

// The file part of a path: after the last "\", "/" or ":".
std::string FilePart(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The line a driver description states an option's default with:
// "*DefaultName: choice".
constexpr std::string_view kPpdDefault = "*Default";

// Sets an option of the destination: replaces the value of the same name,
// or appends it.
void SetDestinationOption(PrintDestination* out, const std::string& name, const std::string& value) {
  for (auto& [known, known_value] : out->options) {
    if (known == name) {
      known_value = value;
      return;
    }
  }
  out->options.emplace_back(name, value);
}

// One "*DefaultName: choice" line: the option's default choice, a plain
// word (choices of an option are keywords without blanks or quotes).
void ReadPpdDefault(std::string_view line, PrintDestination* out) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = line.substr(kPpdDefault.size(), colon - kPpdDefault.size());
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (name.empty() || value.empty() || value.find_first_of("\" ") != std::string_view::npos) return;
  SetDestinationOption(out, std::string(name), std::string(value));
}

// The queue's driver description as text (at most kMaxPpdBytes of it);
// nothing for a queue without one (raw queue).
std::optional<std::string> FetchPpd(SchedulerLink& link, const std::string& queue) {
  FileDescriptor fd(memfd_create("mirovad-ppd", MFD_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string resource = "/printers/" + queue + ".ppd";
  if (cupsGetFd(link.Call(), resource.c_str(), fd.get()) != HTTP_STATUS_OK) return std::nullopt;
  off_t end = lseek(fd.get(), 0, SEEK_END);
  if (end <= 0) return std::nullopt;
  std::size_t size =
      static_cast<std::size_t>(end) < kMaxPpdBytes ? static_cast<std::size_t>(end) : kMaxPpdBytes;
  std::string text(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = pread(fd.get(), text.data() + got, size - got, static_cast<off_t>(got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

// Calls `line` for every line of a text.
template <typename LineFn>
void ForEachLine(std::string_view text, LineFn&& line) {
  while (!text.empty()) {
    std::size_t eol = text.find_first_of("\r\n");
    line(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
  }
}

// The choice lines of the darkness option: "*Darkness choice/label: code".
constexpr std::string_view kPpdDarknessChoice = "*Darkness ";
// What CUPS's label driver descriptions set the darkness with in a
// choice's code, a percentage.
constexpr std::string_view kPpdDarknessPercent = "cupsCompression";
constexpr long kMaxPercent = 100;

// One darkness choice whose code sets CUPS's label driver's darkness
// percentage ("<</cupsCompression 34>>setpagedevice"); other choices,
// and codes the driver would not read as a number, are left out.
void ReadPpdDarknessPercent(std::string_view line, PrintDestination* out) {
  const std::string_view rest = line.substr(kPpdDarknessChoice.size());
  const std::string choice(rest.substr(0, rest.find_first_of("/:")));
  const std::string code = PpdQuotedValue(line);
  const std::size_t at = code.find(kPpdDarknessPercent);
  if (choice.empty() || at == std::string::npos) return;
  const char* start = code.c_str() + at + kPpdDarknessPercent.size();
  char* end = nullptr;
  const long percent = std::strtol(start, &end, 10);
  if (end == start || percent < -kMaxPercent || percent > kMaxPercent) return;
  out->darkness_percent.emplace_back(choice, static_cast<int>(percent));
}

// Fetches the queue's driver description, when it has one, and keeps its
// file name, maker, option defaults and darkness percentages. A queue without one (raw queue)
// leaves has_ppd false.
void ReadPpd(SchedulerLink& link, PrintDestination* out) {
  const std::optional<std::string> text = FetchPpd(link, out->name);
  if (!text) return;
  out->has_ppd = true;
  ForEachLine(*text, [out](std::string_view line) {
    if (line.starts_with("*PCFileName:")) {
      out->ppd_file_name = FilePart(PpdQuotedValue(line));
    } else if (line.starts_with("*Manufacturer:")) {
      out->ppd_manufacturer = PpdQuotedValue(line);
    } else if (line.starts_with(kPpdDefault)) {
      ReadPpdDefault(line, out);
    } else if (line.starts_with(kPpdDarknessChoice)) {
      ReadPpdDarknessPercent(line, out);
    }
  });
}

// The label-printer settings a driver description may offer, which the
// print dialog shows beside the IPP options.
constexpr std::string_view kPpdLabelOptions[] = {
    "Darkness", "PrintSpeed", "zePrintRate", "MediaTracking", "zeMediaTracking", "MediaType", "zePrintMode"};

// The label-printer options of a driver description, with their choices
// ("*Name choice/label: ...") and defaults, in the order it lists them.
void ReadPpdLabelOptions(std::string_view text, std::vector<DestinationOption>* out) {
  constexpr std::string_view kOpen = "*OpenUI *";
  std::optional<DestinationOption> current;
  ForEachLine(text, [&](std::string_view line) {
    if (line.starts_with(kOpen)) {
      const std::string_view rest = line.substr(kOpen.size());
      const std::string_view name = rest.substr(0, rest.find_first_of("/:"));
      current.reset();
      if (std::find(std::begin(kPpdLabelOptions), std::end(kPpdLabelOptions), name) !=
          std::end(kPpdLabelOptions)) {
        current.emplace();
        current->name = std::string(name);
      }
      return;
    }
    if (!current) return;
    if (line.starts_with("*CloseUI")) {
      if (!current->values.empty()) out->push_back(std::move(*current));
      current.reset();
      return;
    }
    const std::string default_key = "*Default" + current->name + ":";
    if (line.starts_with(default_key)) {
      std::string_view value = line.substr(default_key.size());
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      current->default_value = std::string(value.substr(0, value.find_first_of(" \t")));
      return;
    }
    const std::string choice_key = "*" + current->name + " ";
    if (!line.starts_with(choice_key)) return;
    const std::string_view choice = line.substr(choice_key.size(), line.find(':') - choice_key.size());
    const std::size_t slash = choice.find('/');
    const std::string value(choice.substr(0, slash));
    if (value.empty()) return;
    current->values.push_back(value);
    current->labels.push_back(slash == std::string_view::npos ? value
                                                              : std::string(choice.substr(slash + 1)));
  });
}

// Everything the engine reads of one destination. A scheduler that stops
// answering midway leaves the description incomplete and the link timed
// out.
void DescribeDestination(SchedulerLink& link, cups_dest_t* dest, PrintDestination* out) {
  out->name = dest->name != nullptr ? dest->name : "";
  out->is_default = dest->is_default != 0;
  if (const char* v = OptionValue(dest, "printer-make-and-model")) out->make_and_model = v;
  if (const char* v = OptionValue(dest, "device-uri")) out->device_uri = v;
  if (const char* v = OptionValue(dest, "printer-info")) out->info = v;
  if (const char* v = OptionValue(dest, "printer-location")) out->location = v;
  out->language = ParseLanguageCode(OptionValue(dest, "mirovad-language"));
  if (const char* v = OptionValue(dest, "mirovad-language")) out->language_option = v;

  http_t* http = link.Call();
  DestInfoPtr info(cupsCopyDestInfo(http, dest));
  if (link.timed_out()) return;
  if (info) {
    out->capabilities_read = true;
    out->default_xres =
        ResolutionDpi(cupsFindDestDefault(http, dest, info.get(), "printer-resolution"), &out->default_yres);
    out->device_xres =
        ResolutionDpi(cupsFindDestSupported(http, dest, info.get(), "printer-resolution"), &out->device_yres);
    ReadMedia(http, dest, info.get(), out);
  }
  ReadPpd(link, out);
  // The destination's own options outrank its driver description's
  // defaults: they are what a job on it gets unless told otherwise.
  for (int i = 0; i < dest->num_options; ++i) {
    const cups_option_t& option = dest->options[i];
    if (option.name != nullptr && option.value != nullptr)
      SetDestinationOption(out, option.name, option.value);
  }
}

// The job attribute that marks the jobs this engine makes: the stamp of
// the process that made it (platform/base/process_stamp.h) and a number.
// A job is made held and released only once its document is whole; its
// mark is ended with kWholeMark first, while it is still held, and again by
// the request that releases it. A marked job that is still held, lacks that
// ending and whose process has ended was abandoned midway. Whether it holds
// a document does not tell: the scheduler keeps what a connection cut short
// by a killed client brought as a document too. Any job marked whole (held
// by its queue's default, by an operator, until a time, or one whose
// release went unanswered) is its owner's to print.
constexpr char kOwnerAttribute[] = "mirovad-job-owner";
constexpr std::string_view kWholeMark = " whole";
// The hold a job is made with, until its document is whole.
constexpr char kHoldUntil[] = "job-hold-until";

// Builds a request about one queue for the current user.
ipp_t* QueueRequest(ipp_op_t operation, const std::string& printer) {
  ipp_t* request = ippNewRequest(operation);
  if (request == nullptr) return nullptr;
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", printer.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

// Builds a request about one job of a queue.
ipp_t* JobRequest(ipp_op_t operation, const std::string& printer, int job) {
  ipp_t* request = QueueRequest(operation, printer);
  if (request != nullptr) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
  return request;
}

// Asks for these attributes only in the answer to the request.
template <std::size_t N>
void RequestAttributes(ipp_t* request, const char* const (&names)[N]) {
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(N),
                nullptr, names);
}

// Asks over the link for one attribute of a job; the answer, null when
// there is none (the link tells whether it timed out).
IppPtr AskJobAttribute(SchedulerLink& link, const std::string& printer, int job, const char* name) {
  ipp_t* request = JobRequest(IPP_OP_GET_JOB_ATTRIBUTES, printer, job);
  if (request == nullptr) return nullptr;
  const char* const names[] = {name};
  RequestAttributes(request, names);
  // cupsDoRequest takes the request over, answered or not.
  return IppPtr(cupsDoRequest(link.Call(), request, "/"));
}

struct DestFree {
  void operator()(cups_dest_t* dest) const {
    if (dest != nullptr) cupsFreeDests(1, dest);
  }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestFree>;

// What an answer about a queue says of its state.
void ReadQueueState(ipp_t* response, QueueState* out) {
  *out = QueueState();
  if (ipp_attribute_t* accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
    out->accepting = ippGetBoolean(accepting, 0) != 0;
  if (ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
    out->stopped = ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
  if (ipp_attribute_t* message = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT)) {
    if (const char* text = ippGetString(message, 0, nullptr)) out->message = text;
  }
}

// Asks the scheduler over the link about the one queue of that name: its
// state (when `state` is given) and its spelling of the name. False with
// *status telling why (no scheduler, no answer, no such queue, a login
// wanted) when it tells nothing.
bool AskQueue(SchedulerLink& link, const std::string& name, std::string* queue, QueueState* state,
              SpoolerStatus* status) {
  IppPtr response;
  // An answer lost on a broken connection (a busy scheduler drops a few)
  // is asked for once more on a new one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0 && (link.timed_out() || !LostAnswer() || !link.Connect())) break;
    if (!link.connected()) {
      *status = link.ConnectFailure();
      return false;
    }
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
    if (request == nullptr) {
      status->error = SpoolerError::kRefused;
      status->message = "no request about printer \"" + name + "\" could be made";
      return false;
    }
    static const char* const kAttributes[] = {"printer-name", "printer-is-accepting-jobs", "printer-state",
                                              "printer-state-message"};
    RequestAttributes(request, kAttributes);
    // cupsDoRequest takes the request over, answered or not.
    response.reset(cupsDoRequest(link.Call(), request, "/"));
    if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) break;
  }
  if (link.timed_out()) {
    *status = link.NotAnswering("look up printer \"" + name + "\"");
    return false;
  }
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    *status = StatusFromLastError(name, "look up the printer");
    return false;
  }
  *queue = name;
  if (ipp_attribute_t* spelled = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
    if (const char* text = ippGetString(spelled, 0, nullptr)) *queue = text;
  }
  if (state != nullptr) ReadQueueState(response.get(), state);
  return true;
}

// The destination of the one queue of that name, as libcups describes it
// (the scheduler's attributes, the machine's and the user's lpoptions),
// asking the scheduler about that queue only; null with *status telling
// why when there is none. libcups is asked only for a queue the scheduler
// has just said it has: for one it lacks, cupsGetNamedDest would go
// browsing the network, on connections no time-out of ours bounds.
DestPtr LookUpDestination(SchedulerLink& link, const std::string& name, SpoolerStatus* status,
                          QueueState* state = nullptr) {
  std::string queue;
  if (!AskQueue(link, name, &queue, state, status)) return nullptr;
  DestPtr dest(cupsGetNamedDest(link.Call(), queue.c_str(), nullptr));
  // A lost answer is asked for once more on a new connection. libcups,
  // whose own lookup asks a second time when its answer is lost, tells a
  // second loss as a queue not found: the scheduler has just said it has
  // the queue, so that is asked once more too.
  if (!dest && !link.timed_out() && (LostAnswer() || cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) &&
      link.Connect())
    dest.reset(cupsGetNamedDest(link.Call(), queue.c_str(), nullptr));
  if (link.timed_out()) {
    *status = link.NotAnswering("describe printer \"" + queue + "\"");
    return nullptr;
  }
  if (!dest) *status = StatusFromLastError(queue, "describe the printer");
  return dest;
}

// Creates a job on a queue, held and marked as this process's; its id, or
// 0 when the scheduler refused or did not answer. The request is the one
// cupsCreateJob sends, made here because cupsCreateJob first looks the
// queue up with cupsGetNamedDest, which on a failed lookup browses the
// network on a connection of its own that no time-out bounds.
int CreateJob(SchedulerLink& link, const std::string& printer, const std::string& title,
              const JobDocument& document, const std::string& mark) {
  ipp_t* request = QueueRequest(IPP_OP_CREATE_JOB, printer);
  if (request == nullptr) return 0;
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
  cups_option_t* options = nullptr;
  int count = 0;
  for (const auto& [name, value] : document.options) {
    // The hold and the mark are the job's own.
    if (name == kHoldUntil || name == kOwnerAttribute) continue;
    count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
  }
  if (count > 0) cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
  cupsFreeOptions(count, options);
  ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, kHoldUntil, nullptr, "indefinite");
  ippAddString(request, IPP_TAG_JOB, IPP_TAG_TEXT, kOwnerAttribute, nullptr, mark.c_str());
  const std::string resource = "/printers/" + printer;
  // cupsDoRequest takes the request over, answered or not.
  IppPtr response(cupsDoRequest(link.Call(), request, resource.c_str()));
  if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) return 0;
  ipp_attribute_t* id = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
  return id != nullptr ? ippGetInteger(id, 0) : 0;
}

// A mark of its own for each job of this process: the process's stamp and
// a number, so a job whose creation went unanswered can be found again.
std::string NewJobMark() {
  static std::atomic<unsigned long> counter{0};
  return OwnProcessStamp() + " " + std::to_string(++counter);
}

// One not-completed job of this user as the queue lists it.
struct OwnJob {
  int id = 0;
  int state = 0;  // ipp_jstate_t
  std::string owner;
};

// Reads the queue's not-completed jobs of this user over the link and
// calls `job` with each one; false when the scheduler did not answer.
template <typename JobFn>
bool ForEachOwnJob(SchedulerLink& link, const std::string& printer, JobFn&& job) {
  ipp_t* request = QueueRequest(IPP_OP_GET_JOBS, printer);
  if (request == nullptr) return false;
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
  ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
  static const char* const kAttributes[] = {"job-id", "job-state", "job-originating-user-name",
                                            kOwnerAttribute};
  RequestAttributes(request, kAttributes);
  IppPtr response(cupsDoRequest(link.Call(), request, "/"));
  if (!response || link.timed_out() || cupsLastError() > IPP_STATUS_OK_CONFLICTING) return false;
  OwnJob current;
  std::string user;
  // The answer lists each job's attributes in a group of their own.
  auto end_of_job = [&] {
    if (current.id > 0 && user == cupsUser()) job(current);
    current = OwnJob();
    user.clear();
  };
  for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute != nullptr;
       attribute = ippNextAttribute(response.get())) {
    const char* name = ippGetName(attribute);
    if (name == nullptr) {
      end_of_job();
      continue;
    }
    const std::string_view key = name;
    if (key == "job-id" && ippGetValueTag(attribute) == IPP_TAG_INTEGER) {
      current.id = ippGetInteger(attribute, 0);
    } else if (key == "job-state" && ippGetValueTag(attribute) == IPP_TAG_ENUM) {
      current.state = ippGetInteger(attribute, 0);
    } else if (key == "job-originating-user-name") {
      if (const char* text = ippGetString(attribute, 0, nullptr)) user = text;
    } else if (key == kOwnerAttribute) {
      if (const char* text = ippGetString(attribute, 0, nullptr)) current.owner = text;
    }
  }
  end_of_job();
  return true;
}

// The id of the job of that mark on the queue, asked on a fresh
// connection; 0 when there is none or the scheduler did not answer.
int FindMarkedJob(const std::string& printer, const std::string& mark, std::chrono::milliseconds timeout) {
  SchedulerLink link(timeout);
  int found = 0;
  if (link.connected()) {
    ForEachOwnJob(link, printer, [&](const OwnJob& job) {
      if (job.owner == mark) found = job.id;
    });
  }
  return found;
}

// True when the scheduler has the job's document (the job counts one),
// asked on a fresh connection.
bool JobHasDocument(const std::string& printer, int job, std::chrono::milliseconds timeout) {
  SchedulerLink link(timeout);
  if (!link.connected()) return false;
  const IppPtr response = AskJobAttribute(link, printer, job, "number-of-documents");
  if (link.timed_out()) return false;
  ipp_attribute_t* documents = ippFindAttribute(response.get(), "number-of-documents", IPP_TAG_INTEGER);
  return documents != nullptr && ippGetInteger(documents, 0) > 0;
}

// What became of a request about a job.
enum class JobAnswer {
  kDone,         // the scheduler did it
  kNotPossible,  // the job is not in a state that allows it (or is gone)
  kRefused,      // the scheduler refused for another reason
  kNoAnswer,     // no scheduler, or none that answered in time
};

// What a Set-Job-Attributes request about a job sets: its mark ended as
// whole, and with it, in the request that releases the job, the hold the
// job keeps from then on ("no-hold" when none; empty: the hold stays as it
// is).
struct JobRelease {
  std::string hold;
  std::string whole_mark;
};

// The type of a job-hold-until value: its keywords ("indefinite", "night")
// are keywords, a time of day ("22:30") is a name, which the scheduler
// refuses as a keyword.
ipp_tag_t HoldValueTag(std::string_view hold) {
  const bool keyword = std::all_of(hold.begin(), hold.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
  });
  return keyword ? IPP_TAG_KEYWORD : IPP_TAG_NAME;
}

// What the answer to a request about a job (null: none came) says.
JobAnswer AnswerTo(const SchedulerLink& link, const ipp_t* response) {
  if (link.timed_out() || response == nullptr) return JobAnswer::kNoAnswer;
  const ipp_status_t status = cupsLastError();
  if (status <= IPP_STATUS_OK_CONFLICTING) return JobAnswer::kDone;
  if (status == IPP_STATUS_ERROR_NOT_POSSIBLE || status == IPP_STATUS_ERROR_NOT_FOUND)
    return JobAnswer::kNotPossible;
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status >= IPP_STATUS_ERROR_INTERNAL)
    return JobAnswer::kNoAnswer;
  return JobAnswer::kRefused;
}

// Sends a request about one job over the link; `release`, when given, is
// what a Set-Job-Attributes request sets, or the hold a Hold-Job request
// gives.
JobAnswer AskAboutJob(SchedulerLink& link, ipp_op_t operation, const std::string& printer, int job,
                      const JobRelease* release = nullptr) {
  ipp_t* request = JobRequest(operation, printer, job);
  if (request == nullptr) return JobAnswer::kRefused;
  if (release != nullptr && operation == IPP_OP_HOLD_JOB) {
    ippAddString(request, IPP_TAG_OPERATION, HoldValueTag(release->hold), kHoldUntil, nullptr,
                 release->hold.c_str());
  } else if (release != nullptr) {
    ippAddString(request, IPP_TAG_JOB, IPP_TAG_TEXT, kOwnerAttribute, nullptr, release->whole_mark.c_str());
    if (!release->hold.empty())
      ippAddString(request, IPP_TAG_JOB, HoldValueTag(release->hold), kHoldUntil, nullptr,
                   release->hold.c_str());
  }
  IppPtr response(cupsDoRequest(link.Call(), request, "/jobs/"));
  return AnswerTo(link, response.get());
}

// Reads a job again by its id, over the link: its state and its mark as the
// scheduler has them now. kNotPossible when the scheduler no longer has it.
JobAnswer ReadJob(SchedulerLink& link, const std::string& printer, int id, OwnJob* out) {
  ipp_t* request = JobRequest(IPP_OP_GET_JOB_ATTRIBUTES, printer, id);
  if (request == nullptr) return JobAnswer::kRefused;
  static const char* const kAttributes[] = {"job-state", kOwnerAttribute};
  RequestAttributes(request, kAttributes);
  IppPtr response(cupsDoRequest(link.Call(), request, "/"));
  const JobAnswer answer = AnswerTo(link, response.get());
  if (answer != JobAnswer::kDone) return answer;
  *out = OwnJob();
  out->id = id;
  if (ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM))
    out->state = ippGetInteger(state, 0);
  if (ipp_attribute_t* owner = ippFindAttribute(response.get(), kOwnerAttribute, IPP_TAG_ZERO)) {
    if (const char* text = ippGetString(owner, 0, nullptr)) out->owner = text;
  }
  return answer;
}

// Cancels a job only while the scheduler, asked again just before, has it
// held and carrying exactly that mark: a job listed earlier may have been
// marked whole and released since, and an id remembered from before a
// restart of the scheduler may have been given to another job. kNotPossible
// when the job is gone or no longer so.
JobAnswer CancelIfStillMarked(SchedulerLink& link, const std::string& printer, int id,
                              const std::string& mark) {
  OwnJob now;
  const JobAnswer read = ReadJob(link, printer, id, &now);
  if (read != JobAnswer::kDone) return read;
  if (now.state != IPP_JSTATE_HELD || now.owner != mark) return JobAnswer::kNotPossible;
  return AskAboutJob(link, IPP_OP_CANCEL_JOB, printer, id);
}

// The pause between two tries of a request the scheduler could not take
// (it is restarting, or refused the connection).
constexpr std::chrono::milliseconds kRetryPause{200};

// Sends a request about a job, each try on a fresh connection, until the
// scheduler has answered or the deadline has passed. A try whose answer
// does not come within its time is not repeated: the scheduler may still
// act on it, and a second request could cross it.
JobAnswer AskUntil(ipp_op_t operation, const std::string& printer, int job,
                   std::chrono::steady_clock::time_point deadline, const JobRelease* release = nullptr) {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return JobAnswer::kNoAnswer;
    SchedulerLink link(left);
    if (link.connected()) {
      const JobAnswer answer = AskAboutJob(link, operation, printer, job, release);
      if (answer != JobAnswer::kNoAnswer || link.timed_out()) return answer;
    } else if (link.timed_out()) {
      return JobAnswer::kNoAnswer;
    }
    std::this_thread::sleep_for(std::min(kRetryPause, left));
  }
}

// A job of this process whose cancel the scheduler did not take, with the
// mark it carries.
struct AbandonedJob {
  std::string printer;
  int id = 0;
  std::string mark;
};

// Jobs of this process whose cancel the scheduler did not take: each is
// held and never released, so cancelling it later cuts no print short.
// They are cancelled again at the next job this process opens, each only
// while it still carries its mark.
class AbandonedJobs {
 public:
  static AbandonedJobs& Instance() {
    static AbandonedJobs* jobs = new AbandonedJobs();  // outlives every job, even at exit
    return *jobs;
  }
  void Add(AbandonedJob job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  std::vector<AbandonedJob> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(jobs_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<AbandonedJob> jobs_;
};

// Cancels a held job of that mark that will never be released, retrying
// while the deadline lasts; a job the scheduler could not be told about is
// kept for the next job of this process to cancel.
void CancelHeldJob(const std::string& printer, int job, const std::string& mark,
                   std::chrono::steady_clock::time_point deadline) {
  if (AskUntil(IPP_OP_CANCEL_JOB, printer, job, deadline) == JobAnswer::kNoAnswer)
    AbandonedJobs::Instance().Add({printer, job, mark});
}

// True for a job a print of this engine left midway: held, never marked
// whole, and marked by a process that has ended.
bool LeftMidway(const OwnJob& job) {
  return job.state == IPP_JSTATE_HELD && !job.owner.ends_with(kWholeMark) &&
         JudgeProcessStamp(job.owner) == StampedProcess::kGone;
}

// Cancels, over the link, the held jobs this engine left behind: those of
// this process whose cancel was lost, and on the queue, the jobs of this
// user that a print left midway. Jobs of processes that still run, of
// other users, other machines and other PID namespaces, jobs no engine
// marked, and every job marked whole, are not touched. Each job is read
// again right before it is cancelled, once its owner is known to have
// ended (an ended process changes its job no more): the list may be old by
// then.
void CancelLeftBehindJobs(SchedulerLink& link, const std::string& printer) {
  for (AbandonedJob& job : AbandonedJobs::Instance().Take()) {
    if (CancelIfStillMarked(link, job.printer, job.id, job.mark) == JobAnswer::kNoAnswer) {
      AbandonedJobs::Instance().Add(std::move(job));
      if (link.timed_out()) return;
    }
  }
  std::vector<OwnJob> left_behind;
  const bool listed = ForEachOwnJob(link, printer, [&](const OwnJob& job) {
    if (LeftMidway(job)) left_behind.push_back(job);
  });
  if (!listed) return;
  for (const OwnJob& job : left_behind) {
    if (CancelIfStillMarked(link, printer, job.id, job.owner) == JobAnswer::kNoAnswer) return;
  }
}

}  // namespace

SpoolerStatus ListPrintDestinations(std::vector<PrintDestination>* out, std::chrono::milliseconds timeout) {
  const NoLoginPrompt no_prompt;
  SpoolerStatus status;
  out->clear();
  SchedulerLink link(timeout);
  if (!link.connected()) return link.ConnectFailure();
  DestArray dests;
  if (!ReadDestinations(link, &dests, &status)) return status;
  for (int i = 0; i < dests.count(); ++i) {
    cups_dest_t* dest = dests.at(i);
    if (dest->instance != nullptr) continue;  // instances are option sets of a queue, not printers
    PrintDestination destination;
    DescribeDestination(link, dest, &destination);
    if (link.timed_out()) {
      // Printers the scheduler stopped describing midway are no catalogue.
      out->clear();
      return link.NotAnswering("describe printer \"" + destination.name + "\"");
    }
    out->push_back(std::move(destination));
  }
  return status;
}

SpoolerStatus GetPrintDestination(const std::string& name, PrintDestination* out,
                                  std::chrono::milliseconds timeout) {
  SpoolerStatus status;
  *out = PrintDestination();
  if (!IsQueueName(name)) return NoSuchPrinter(name);
  const NoLoginPrompt no_prompt;
  SchedulerLink link(timeout);
  const DestPtr dest = LookUpDestination(link, name, &status);
  if (!dest) return status;
  DescribeDestination(link, dest.get(), out);
  if (link.timed_out()) {
    *out = PrintDestination();
    return link.NotAnswering("describe printer \"" + name + "\"");
  }
  return status;
}

SpoolerStatus CheckPrintServer(std::chrono::milliseconds timeout) {
  if (SilentScheduler::Instance().StillSilent(ServerName()))
    return NotAnsweringStatus(CallTimeout(timeout), "it did not answer a call a moment ago");
  const NoLoginPrompt no_prompt;
  SchedulerLink link(timeout);
  if (!link.connected()) return link.ConnectFailure();
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
  if (request == nullptr) return SpoolerStatus();
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  // cupsDoRequest takes the request over, answered or not.
  IppPtr response(cupsDoRequest(link.Call(), request, "/"));
  if (link.timed_out()) return link.NotAnswering("say whether it runs");
  if (!response && cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return link.ConnectFailure();
  return SpoolerStatus();
}

std::string GetDefaultPrintDestinationName(std::chrono::milliseconds timeout) {
  const NoLoginPrompt no_prompt;
  SchedulerLink link(timeout);
  if (!link.connected()) return {};
  const char* name = cupsGetDefault2(link.Call());
  return name != nullptr ? name : "";
}

SpoolerStatus GetQueueState(const std::string& name, QueueState* out, std::chrono::milliseconds timeout) {
  *out = QueueState();
  if (!IsQueueName(name)) return NoSuchPrinter(name);
  if (SilentScheduler::Instance().StillSilent(ServerName()))
    return NotAnsweringStatus(CallTimeout(timeout), "it did not answer a call a moment ago");
  const NoLoginPrompt no_prompt;
  SchedulerLink link(timeout);
  SpoolerStatus status;
  std::string queue;
  AskQueue(link, name, &queue, out, &status);
  return status;
}

namespace {

// The options a print dialog offers, in the order it shows them.
constexpr const char* kDialogOptions[] = {"media",         "media-source",       "media-type",
                                          "print-quality", "print-color-mode",   "sides",
                                          "output-bin",    "printer-resolution", "orientation-requested"};

// One value of an attribute as option text and as a label.
void OptionValueText(ipp_attribute_t* attribute, int index, std::string* value, std::string* label) {
  switch (ippGetValueTag(attribute)) {
    case IPP_TAG_ENUM: {
      const int number = ippGetInteger(attribute, index);
      *value = std::to_string(number);
      *label = ippEnumString(ippGetName(attribute), number);
      return;
    }
    case IPP_TAG_RESOLUTION: {
      ipp_res_t units = IPP_RES_PER_INCH;
      int yres = 0;
      const int xres = ippGetResolution(attribute, index, &yres, &units);
      const std::string unit = units == IPP_RES_PER_INCH ? "dpi" : "dpcm";
      *value = xres == yres ? std::to_string(xres) + unit
                            : std::to_string(xres) + "x" + std::to_string(yres) + unit;
      *label = *value;
      return;
    }
    default: {
      const char* text = ippGetString(attribute, index, nullptr);
      *value = text != nullptr ? text : "";
      *label = *value;
      return;
    }
  }
}

}  // namespace

SpoolerStatus GetDestinationOptions(const std::string& name, std::vector<DestinationOption>* out,
                                    std::chrono::milliseconds timeout) {
  SpoolerStatus status;
  out->clear();
  if (!IsQueueName(name)) return NoSuchPrinter(name);
  const NoLoginPrompt no_prompt;
  SchedulerLink link(timeout);
  const DestPtr owned = LookUpDestination(link, name, &status);
  if (!owned) return status;
  cups_dest_t* dest = owned.get();
  http_t* http = link.Call();
  DestInfoPtr info(cupsCopyDestInfo(http, dest));
  if (link.timed_out()) return link.NotAnswering("describe printer \"" + name + "\"");
  if (!info) return status;
  for (const char* option : kDialogOptions) {
    ipp_attribute_t* supported = cupsFindDestSupported(http, dest, info.get(), option);
    if (supported == nullptr) continue;
    const ipp_tag_t tag = ippGetValueTag(supported);
    if (tag != IPP_TAG_KEYWORD && tag != IPP_TAG_ENUM && tag != IPP_TAG_RESOLUTION && tag != IPP_TAG_NAME)
      continue;
    DestinationOption entry;
    entry.name = option;
    for (int i = 0; i < ippGetCount(supported); ++i) {
      std::string value, label;
      OptionValueText(supported, i, &value, &label);
      if (value.empty()) continue;
      entry.values.push_back(value);
      entry.labels.push_back(label);
    }
    if (entry.values.empty()) continue;
    if (ipp_attribute_t* fallback = cupsFindDestDefault(http, dest, info.get(), option)) {
      std::string label;
      OptionValueText(fallback, 0, &entry.default_value, &label);
    }
    out->push_back(std::move(entry));
  }
  if (const std::optional<std::string> ppd = FetchPpd(link, dest->name)) ReadPpdLabelOptions(*ppd, out);
  if (link.timed_out()) {
    out->clear();
    return link.NotAnswering("read the driver description of printer \"" + name + "\"");
  }
  return status;
}

DevModeBlock DestinationDevMode(const PrintDestination& destination) {
  DevModeBlock block = DevModeBlock::NewHeader();
  block.WriteText(devmode::kDeviceName, devmode::kDeviceNameUnits, FromUtf8(destination.name));
  std::uint32_t fields = devmode::kFieldOrientation | devmode::kFieldCopies;
  block.WriteI16(devmode::kOrientation, 1);
  block.WriteI16(devmode::kCopies, 1);
  if (destination.default_xres > 0) {
    fields |= devmode::kFieldPrintQuality | devmode::kFieldYResolution;
    block.WriteI16(devmode::kPrintQuality,
                   static_cast<std::int16_t>(std::min(destination.default_xres, 32767)));
    int yres = destination.default_yres > 0 ? destination.default_yres : destination.default_xres;
    block.WriteI16(devmode::kYResolution, static_cast<std::int16_t>(std::min(yres, 32767)));
  }
  for (const PrintMedia& media : destination.media) {
    if (media.key != destination.default_media) continue;
    fields |= devmode::kFieldPaperSize | devmode::kFieldFormName;
    if (media.paper_code != 0) {
      block.WriteI16(devmode::kPaperSize, static_cast<std::int16_t>(media.paper_code));
    } else {
      // Tenths of a millimetre, as the block counts paper sizes.
      fields |= devmode::kFieldPaperLength | devmode::kFieldPaperWidth;
      block.WriteI16(devmode::kPaperSize, devmode::kPaperUser);
      block.WriteI16(devmode::kPaperLength, static_cast<std::int16_t>(std::min(media.length / 10, 32767)));
      block.WriteI16(devmode::kPaperWidth, static_cast<std::int16_t>(std::min(media.width / 10, 32767)));
    }
    block.WriteText(devmode::kFormName, devmode::kFormNameUnits, FromUtf8(media.name));
    break;
  }
  block.WriteU32(devmode::kFields, fields);
  return block;
}

// How long a job that failed because the scheduler did not answer still
// tries to cancel: its print has waited its time-out already.
constexpr std::chrono::milliseconds kCancelGrace{1000};

// A failure after which the release of a job with its whole document is
// unknown: the job may be held on the queue, printing or printed, or gone
// (a scheduler killed before it saved the job). Printing it again might
// print it twice, so the user is told to look first. The clean-up of later
// prints never cancels the job: it has its document.
SpoolerStatus ReleaseUnknown(SpoolerStatus status, int job) {
  status.message += "; job " + std::to_string(job) + kReleaseUnknownText +
                    ": it may be held on the queue, printing, or gone; look at the queue before printing it "
                    "again";
  return status;
}

// The outcome of a job whose release the scheduler refused because the job
// was no longer held: printing or printed is success, cancelled or aborted
// (by someone else) is a failure.
SpoolerStatus ReleasedJobState(const std::string& printer, int job, std::chrono::milliseconds timeout) {
  SpoolerStatus status;
  SchedulerLink link(timeout);
  if (!link.connected()) return ReleaseUnknown(link.ConnectFailure(), job);
  const IppPtr response = AskJobAttribute(link, printer, job, "job-state");
  if (link.timed_out())
    return ReleaseUnknown(link.NotAnswering("ask for the state of the job on printer \"" + printer + "\""),
                          job);
  ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
  if (state == nullptr)
    return ReleaseUnknown(StatusFromLastError(printer, "ask for the state of the job", job), job);
  const int value = ippGetInteger(state, 0);
  if (value == IPP_JSTATE_CANCELED || value == IPP_JSTATE_ABORTED || value == IPP_JSTATE_HELD) {
    status.error = SpoolerError::kRefused;
    status.message = "the job on printer \"" + printer + "\" was " +
                     (value == IPP_JSTATE_HELD ? "held" : "ended") + " by someone else before it printed";
  }
  return status;
}

// True for a status the scheduler itself answered with (an HTTP or IPP
// error it sent), as opposed to one libcups made up for a connection that
// failed.
bool SchedulerAnswered(ipp_status_t status) {
  return status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_INTERNAL &&
         status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

// True when bytes wait to be read on the connection: an answer the
// scheduler sent before it closed it. A connection whose scheduler went
// away (killed, its machine gone) holds none, and libcups would only wait
// and reconnect for one.
bool AnswerWaits(http_t* http) {
  const int fd = httpGetFd(http);
  if (fd < 0) return false;
  char byte = 0;
  return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// The status of a document the scheduler stopped taking. A scheduler that
// cannot store a job (its spool is full, or the job is larger than it
// takes) answers the request with an error at once and closes the
// connection, which the next write meets as a broken pipe: the answer, read
// from the connection, says why in the scheduler's own words. A connection
// that failed without an answer gives the error it met (a broken pipe, a
// reset connection), and *answered false: the scheduler may be gone.
SpoolerStatus SendFailure(SchedulerLink& link, const std::string& printer, http_status_t sent, int send_error,
                          bool* answered) {
  SpoolerStatus status;
  status.error = SpoolerError::kWriteFailed;
  http_t* http = link.Call();
  // What the failed write met, before anything else sets the thread's
  // last error.
  if (send_error == 0 && sent == HTTP_STATUS_ERROR) send_error = httpError(http);
  // libcups's own error for it, when it set one (a connection the server
  // closed leaves none).
  const char* write_text = cupsLastError() > IPP_STATUS_OK_CONFLICTING ? cupsLastErrorString() : nullptr;
  const std::string write_error = write_text != nullptr ? write_text : "";
  if (sent == HTTP_STATUS_ERROR && AnswerWaits(http)) {
    // cupsGetResponse takes the answer that waits on the connection and
    // sets the thread's last error from it.
    IppPtr answer(cupsGetResponse(http, "/"));
  }
  *answered = !link.timed_out() && SchedulerAnswered(cupsLastError());
  if (*answered) {
    const char* text = cupsLastErrorString();
    status.message = "the print server (CUPS) at \"" + ServerName() +
                     "\" could not take the job for printer \"" + printer +
                     "\": " + (text != nullptr ? text : ippErrorString(cupsLastError()));
    return status;
  }
  const std::string detail = send_error != 0        ? std::strerror(send_error)
                             : !write_error.empty() ? write_error
                                                    : "the print server closed it without an answer";
  status.message = "sending the job to printer \"" + printer +
                   "\" failed: the connection to the print server (CUPS) at \"" + ServerName() +
                   "\" was lost (" + detail + ")";
  return status;
}

// The job's own connection: a raw job streams its document over the
// connection that created it.
struct RawPrintJob::Connection {
  explicit Connection(std::chrono::milliseconds timeout) : link(timeout) {}
  SchedulerLink link;
};

RawPrintJob::RawPrintJob() = default;

RawPrintJob::~RawPrintJob() {
  Cancel();
}

SpoolerStatus RawPrintJob::Open(const std::string& printer, const std::string& title,
                                std::chrono::milliseconds timeout) {
  return Open(printer, title, timeout, JobDocument{});
}

SpoolerStatus RawPrintJob::Open(const std::string& printer, const std::string& title,
                                std::chrono::milliseconds timeout, const JobDocument& document) {
  const NoLoginPrompt no_prompt;
  SpoolerStatus status;
  if (is_open()) Cancel();
  queue_state_ = QueueState();
  timeout_ = CallTimeout(timeout);
  if (!IsQueueName(printer)) return NoSuchPrinter(printer);
  const std::string job_title = JobTitle(title);
  auto connection = std::make_unique<Connection>(timeout_);
  SchedulerLink& link = connection->link;
  // Asked first so that a printer that vanished is told apart from a
  // scheduler that refuses the job, and so that a stopped queue is known.
  const DestPtr dest = LookUpDestination(link, printer, &status, &queue_state_);
  if (!dest) return status;
  // The scheduler's own spelling of the queue name.
  const std::string queue = dest->name;
  hold_after_.clear();
  if (const char* queue_hold = OptionValue(dest.get(), kHoldUntil)) hold_after_ = queue_hold;
  for (const auto& [name, value] : document.options) {
    if (name == kHoldUntil) hold_after_ = value;
  }
  if (hold_after_ == "no-hold") hold_after_.clear();
  CancelLeftBehindJobs(link, queue);
  if (link.timed_out()) return link.NotAnswering("cancel the jobs left behind on printer \"" + queue + "\"");
  const std::string mark = NewJobMark();
  int job = CreateJob(link, queue, job_title, document, mark);
  if (job <= 0) {
    // An answer lost on the way (the connection broke) may hide a job the
    // scheduler made: it is found by its mark and its document goes over
    // a fresh connection. A refusal or a silent scheduler fails the job.
    const SpoolerStatus failure = CallFailure(link, queue, "create a job");
    if (link.timed_out() || cupsLastError() < IPP_STATUS_ERROR_INTERNAL ||
        failure.error == SpoolerError::kNeedsLogin)
      return failure;
    job = FindMarkedJob(queue, mark, timeout_);
    if (job <= 0) return failure;
    connection = std::make_unique<Connection>(timeout_);
  }
  printer_ = queue;
  job_id_ = job;
  mark_ = mark;
  SchedulerLink& document_link = connection->link;
  if (!document_link.connected()) {
    status = document_link.ConnectFailure();
  } else if (cupsStartDocument(document_link.Call(), queue.c_str(), job, job_title.c_str(),
                               document.format.c_str(), 1) != HTTP_STATUS_CONTINUE) {
    status = CallFailure(document_link, queue, "start the job's document", job);
  } else {
    connection_ = std::move(connection);
    return status;
  }
  connection.reset();
  Abandon(status);
  return status;
}

SpoolerStatus RawPrintJob::Write(const void* data, std::size_t size) {
  const NoLoginPrompt no_prompt;
  SpoolerStatus status;
  if (!is_open()) {
    status.error = SpoolerError::kNotOpen;
    status.message = "no print job is open";
    return status;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // cupsWriteRequestData takes the whole buffer; chunk only so that a
    // huge job does not hold one enormous write, and each chunk gets the
    // whole time-out.
    std::size_t chunk = size < (1u << 20) ? size : (1u << 20);
    SchedulerLink& link = connection_->link;
    http_t* http = link.Call();
    http_status_t sent = cupsWriteRequestData(http, bytes, chunk);
    // libcups keeps small pieces in a buffer it flushes at the next larger
    // write, and there drops them, still answering "continue", should that
    // flush fail. Flushing after every write leaves nothing to be dropped
    // that way, so each failure shows in what the calls return. (Its error
    // field is no sign: libcups sets it also for a send it retried with
    // success, and taking that for a failure cut whole jobs short.)
    int send_error = 0;
    if (sent == HTTP_STATUS_CONTINUE && httpFlushWrite(http) < 0) {
      sent = HTTP_STATUS_ERROR;
      send_error = httpError(http);
    }
    if (sent != HTTP_STATUS_CONTINUE || link.timed_out()) {
      // The document is broken: nothing more can go into it.
      if (link.timed_out()) {
        status = link.NotAnswering("take the job's data for printer \"" + printer_ + "\"");
        Abandon(status);
        return status;
      }
      bool answered = false;
      status = SendFailure(link, printer_, sent, send_error, &answered);
      // A scheduler that answered is there to take the cancel; a lost one
      // is not waited for.
      Abandon(answered ? timeout_ : kCancelGrace);
      return status;
    }
    bytes += chunk;
    size -= chunk;
  }
  return status;
}

SpoolerStatus RawPrintJob::Close() {
  const NoLoginPrompt no_prompt;
  SpoolerStatus status;
  if (!is_open()) {
    status.error = SpoolerError::kNotOpen;
    status.message = "no print job is open";
    return status;
  }
  SchedulerLink& link = connection_->link;
  const ipp_status_t finished = cupsFinishDocument(link.Call(), printer_.c_str());
  if (finished > IPP_STATUS_OK_CONFLICTING || link.timed_out()) {
    // An answer lost on the way (the connection broke) may hide a document
    // the scheduler took whole: the job says whether it has it. Else the
    // job is still held, and cancelling it cuts no print short.
    status = CallFailure(link, printer_, "finish the job", job_id_);
    if (link.timed_out() || finished < IPP_STATUS_ERROR_INTERNAL ||
        !JobHasDocument(printer_, job_id_, timeout_)) {
      Abandon(status);
      return status;
    }
    status = SpoolerStatus();
  }
  // The document is whole. The job is marked so while it is still held:
  // from then on it is never cancelled, by this job nor by anyone's
  // clean-up, even should its release be lost. A mark the scheduler did
  // not confirm leaves a held job that never printed, which is cancelled.
  const std::string printer = printer_;
  const int job = job_id_;
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  const JobRelease whole{std::string(), mark_ + std::string(kWholeMark)};
  JobAnswer marked = AskAboutJob(link, IPP_OP_SET_JOB_ATTRIBUTES, printer, job, &whole);
  if (marked == JobAnswer::kNoAnswer && !link.timed_out())
    marked = AskUntil(IPP_OP_SET_JOB_ATTRIBUTES, printer, job, deadline, &whole);
  if (marked == JobAnswer::kNotPossible) {
    // No longer held: released or ended by someone else; its state tells.
    connection_.reset();
    job_id_ = 0;
    return ReleasedJobState(printer, job, timeout_);
  }
  if (marked != JobAnswer::kDone) {
    status = marked == JobAnswer::kNoAnswer
                 ? NotAnsweringStatus(timeout_, "mark the job whole on printer \"" + printer + "\"")
                 : StatusFromLastError(printer, "mark the job whole", job);
    Abandon(status);
    return status;
  }
  // One request releases it, marking it whole again, or gives it the hold
  // the caller or the queue asks for, which it then waits for as any other
  // job would. A release whose connection broke is sent again on fresh
  // connections while the time-out lasts: a second release of a job that
  // the first one reached finds it no longer held and changes nothing, so
  // the job never prints twice. One that went unanswered within the
  // time-out is not repeated. A job that keeps a hold gets it by Hold-Job,
  // the one request whose hold the scheduler also saves with the job: the
  // hold Set-Job-Attributes sets lives in its memory only, and after a
  // restart the job is back on the hold it was made with, held for good.
  const JobRelease release{hold_after_.empty() ? "no-hold" : hold_after_, whole.whole_mark};
  const ipp_op_t releasing = hold_after_.empty() ? IPP_OP_SET_JOB_ATTRIBUTES : IPP_OP_HOLD_JOB;
  JobAnswer released = AskAboutJob(link, releasing, printer, job, &release);
  if (released == JobAnswer::kNoAnswer && !link.timed_out())
    released = AskUntil(releasing, printer, job, std::chrono::steady_clock::now() + timeout_, &release);
  connection_.reset();
  job_id_ = 0;
  switch (released) {
    case JobAnswer::kDone:
      return status;
    case JobAnswer::kNotPossible:
      // Released already (by an earlier try the scheduler took late), or
      // ended by someone else: the job's state tells.
      return ReleasedJobState(printer, job, timeout_);
    case JobAnswer::kRefused:
      // It stays held and would never print: cancelling it cuts nothing.
      status.error = SpoolerError::kRefused;
      status.message = "the print server refused to release the job on printer \"" + printer +
                       "\": " + cupsLastErrorString();
      CancelHeldJob(printer, job, whole.whole_mark, std::chrono::steady_clock::now() + timeout_);
      return status;
    case JobAnswer::kNoAnswer:
      break;
  }
  return ReleaseUnknown(NotAnsweringStatus(timeout_, "release the job on printer \"" + printer + "\""), job);
}

void RawPrintJob::Cancel() {
  if (!is_open()) return;
  const NoLoginPrompt no_prompt;
  Abandon(timeout_);
}

void RawPrintJob::Abandon(const SpoolerStatus& why) {
  // A print that failed because the scheduler did not answer has waited
  // its time-out already, and one whose connection was lost without an
  // answer most likely lost its scheduler: the cancel gets a moment only.
  // Either way the job stays held, never printing, and one whose cancel
  // was not taken is cancelled at the next job this process opens.
  const bool lost = why.error == SpoolerError::kNotAnswering || why.error == SpoolerError::kServerUnavailable;
  Abandon(lost ? kCancelGrace : timeout_);
}

void RawPrintJob::Abandon(std::chrono::milliseconds wait) {
  if (!is_open()) return;
  // The streaming connection is mid-request; it is dropped and the job
  // cancelled over a fresh one. The job is held: whatever the scheduler
  // makes of the cut document, it does not print it.
  connection_.reset();
  CancelHeldJob(printer_, job_id_, mark_, std::chrono::steady_clock::now() + wait);
  job_id_ = 0;
}

}  // namespace platform
