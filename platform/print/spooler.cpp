#include "platform/print/spooler.h"

#include <cups/cups.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/base/file_descriptor.h"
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
  cups_dest_t** out() { return &dests_; }
  void set_count(int count) { count_ = count; }
  int count() const { return count_; }
  cups_dest_t* at(int i) const { return dests_ + i; }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

// The address the client talks to, for messages.
std::string ServerName() {
  const char* server = cupsServer();
  return server != nullptr ? server : "";
}

std::string ServerUnavailableMessage() {
  return "the print server (CUPS) at \"" + ServerName() + "\" is not running or cannot be reached";
}

// A fresh connection to the configured scheduler; null with the status set
// when nothing answers.
HttpPtr Connect(SpoolerStatus* status) {
  HttpPtr http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr));
  if (!http) {
    status->error = SpoolerError::kServerUnavailable;
    status->message = ServerUnavailableMessage();
  }
  return http;
}

// Turns the last IPP status of this thread into a spooler status for a
// request about one printer.
SpoolerStatus StatusFromLastError(const std::string& printer, const std::string& what) {
  SpoolerStatus status;
  ipp_status_t ipp = cupsLastError();
  const char* text = cupsLastErrorString();
  std::string detail = text != nullptr ? text : "";
  switch (ipp) {
    case IPP_STATUS_ERROR_NOT_FOUND:
      status.error = SpoolerError::kNoSuchPrinter;
      status.message =
          "printer \"" + printer + "\" does not exist on the print server (CUPS) at \"" + ServerName() + "\"";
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

SpoolerStatus NoSuchPrinter(const std::string& printer) {
  SpoolerStatus status;
  status.error = SpoolerError::kNoSuchPrinter;
  status.message =
      "printer \"" + printer + "\" does not exist on the print server (CUPS) at \"" + ServerName() + "\"";
  return status;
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

// Fetches the queue's driver description, when it has one, and keeps its
// file name and maker. A queue without one (raw queue) leaves has_ppd false.
void ReadPpd(http_t* http, PrintDestination* out) {
  FileDescriptor fd(memfd_create("mirovad-ppd", MFD_CLOEXEC));
  if (fd.get() < 0) return;
  std::string resource = "/printers/" + out->name + ".ppd";
  if (cupsGetFd(http, resource.c_str(), fd.get()) != HTTP_STATUS_OK) return;
  off_t end = lseek(fd.get(), 0, SEEK_END);
  if (end <= 0) return;
  out->has_ppd = true;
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
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t eol = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    if (line.starts_with("*PCFileName:")) {
      out->ppd_file_name = FilePart(PpdQuotedValue(line));
    } else if (line.starts_with("*Manufacturer:")) {
      out->ppd_manufacturer = PpdQuotedValue(line);
    }
  }
}

// Everything the engine reads of one destination.
void DescribeDestination(http_t* http, cups_dest_t* dest, PrintDestination* out) {
  out->name = dest->name != nullptr ? dest->name : "";
  out->is_default = dest->is_default != 0;
  if (const char* v = OptionValue(dest, "printer-make-and-model")) out->make_and_model = v;
  if (const char* v = OptionValue(dest, "device-uri")) out->device_uri = v;
  if (const char* v = OptionValue(dest, "printer-info")) out->info = v;
  if (const char* v = OptionValue(dest, "printer-location")) out->location = v;
  out->language = ParseLanguageCode(OptionValue(dest, "mirovad-language"));

  DestInfoPtr info(cupsCopyDestInfo(http, dest));
  if (info) {
    out->capabilities_read = true;
    out->default_xres =
        ResolutionDpi(cupsFindDestDefault(http, dest, info.get(), "printer-resolution"), &out->default_yres);
    out->device_xres =
        ResolutionDpi(cupsFindDestSupported(http, dest, info.get(), "printer-resolution"), &out->device_yres);
    ReadMedia(http, dest, info.get(), out);
  }
  ReadPpd(http, out);
}

}  // namespace

SpoolerStatus ListPrintDestinations(std::vector<PrintDestination>* out) {
  SpoolerStatus status;
  out->clear();
  HttpPtr http = Connect(&status);
  if (!http) return status;
  DestArray dests;
  dests.set_count(cupsGetDests2(http.get(), dests.out()));
  if (dests.count() == 0) {
    ipp_status_t ipp = cupsLastError();
    if (ipp == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
      status.error = SpoolerError::kServerUnavailable;
      status.message = ServerUnavailableMessage();
    }
    return status;
  }
  for (int i = 0; i < dests.count(); ++i) {
    cups_dest_t* dest = dests.at(i);
    if (dest->instance != nullptr) continue;  // instances are option sets of a queue, not printers
    PrintDestination destination;
    DescribeDestination(http.get(), dest, &destination);
    out->push_back(std::move(destination));
  }
  return status;
}

SpoolerStatus GetPrintDestination(const std::string& name, PrintDestination* out) {
  SpoolerStatus status;
  *out = PrintDestination();
  if (!IsQueueName(name)) return NoSuchPrinter(name);
  HttpPtr http = Connect(&status);
  if (!http) return status;
  cups_dest_t* dest = cupsGetNamedDest(http.get(), name.c_str(), nullptr);
  if (dest == nullptr) {
    status = StatusFromLastError(name, "describe the printer");
    // cupsGetNamedDest reports a missing queue in more than one way.
    if (status.error == SpoolerError::kRefused) status = NoSuchPrinter(name);
    return status;
  }
  DescribeDestination(http.get(), dest, out);
  cupsFreeDests(1, dest);
  return status;
}

std::string GetDefaultPrintDestinationName() {
  SpoolerStatus status;
  HttpPtr http = Connect(&status);
  if (!http) return {};
  const char* name = cupsGetDefault2(http.get());
  return name != nullptr ? name : "";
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

// The job's own connection: a raw job streams its document over the
// connection that created it.
struct RawPrintJob::Connection {
  HttpPtr http;
};

RawPrintJob::RawPrintJob() = default;

RawPrintJob::~RawPrintJob() {
  Cancel();
}

SpoolerStatus RawPrintJob::Open(const std::string& printer, const std::string& title) {
  SpoolerStatus status;
  if (is_open()) Cancel();
  if (!IsQueueName(printer)) return NoSuchPrinter(printer);
  const std::string job_title = JobTitle(title);
  auto connection = std::make_unique<Connection>();
  connection->http = Connect(&status);
  if (!connection->http) return status;
  // Asked first so that a printer that vanished is told apart from a
  // scheduler that refuses the job.
  cups_dest_t* dest = cupsGetNamedDest(connection->http.get(), printer.c_str(), nullptr);
  if (dest == nullptr) return NoSuchPrinter(printer);
  cupsFreeDests(1, dest);
  int job = cupsCreateJob(connection->http.get(), printer.c_str(), job_title.c_str(), 0, nullptr);
  if (job <= 0) return StatusFromLastError(printer, "create a job");
  http_status_t started =
      cupsStartDocument(connection->http.get(), printer.c_str(), job, job_title.c_str(), CUPS_FORMAT_RAW, 1);
  if (started != HTTP_STATUS_CONTINUE) {
    status = StatusFromLastError(printer, "start the job's document");
    connection->http.reset();
    SpoolerStatus ignored;
    if (HttpPtr cancel = Connect(&ignored)) cupsCancelJob2(cancel.get(), printer.c_str(), job, 0);
    return status;
  }
  connection_ = std::move(connection);
  printer_ = printer;
  job_id_ = job;
  return status;
}

SpoolerStatus RawPrintJob::Write(const void* data, std::size_t size) {
  SpoolerStatus status;
  if (!is_open()) {
    status.error = SpoolerError::kNotOpen;
    status.message = "no print job is open";
    return status;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // cupsWriteRequestData takes the whole buffer; chunk only so that a
    // huge job does not hold one enormous write.
    std::size_t chunk = size < (1u << 20) ? size : (1u << 20);
    if (cupsWriteRequestData(connection_->http.get(), bytes, chunk) != HTTP_STATUS_CONTINUE) {
      status.error = SpoolerError::kWriteFailed;
      const char* detail = cupsLastErrorString();
      status.message = "sending the job to printer \"" + printer_ + "\" failed: " + (detail ? detail : "");
      return status;
    }
    bytes += chunk;
    size -= chunk;
  }
  return status;
}

SpoolerStatus RawPrintJob::Close() {
  SpoolerStatus status;
  if (!is_open()) {
    status.error = SpoolerError::kNotOpen;
    status.message = "no print job is open";
    return status;
  }
  ipp_status_t finished = cupsFinishDocument(connection_->http.get(), printer_.c_str());
  if (finished > IPP_STATUS_OK_CONFLICTING) {
    // A job the scheduler did not take whole must not print in part.
    status = StatusFromLastError(printer_, "finish the job");
    Cancel();
    return status;
  }
  connection_.reset();
  job_id_ = 0;
  return status;
}

void RawPrintJob::Cancel() {
  if (!is_open()) return;
  // The streaming connection is mid-request; drop it and cancel the job
  // over a fresh one.
  connection_.reset();
  SpoolerStatus ignored;
  if (HttpPtr http = Connect(&ignored)) cupsCancelJob2(http.get(), printer_.c_str(), job_id_, 0);
  job_id_ = 0;
}

}  // namespace platform
