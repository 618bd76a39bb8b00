/*
 * Runs ippeveprinter processes for tests and reads back the raster documents they keep. A shared
 * private dbus-daemon is started lazily by the first IppPrinter and stopped by a GoogleTest
 * environment after the last test. Each IppPrinter writes an attributes file built from its spec,
 * spawns ippeveprinter through env with the bus address, and polls its loopback port until it
 * answers. Pages and Documents list the spool folder's .urf and .pwg files by job number.
 * ReadRasterPages walks each file's page headers, skipping the compressed rows between them to
 * reach the next page.
 */
#include "tests/support/ipp_printer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/child_program.h"
#include "tests/support/cups_server.h"
#include "tests/support/loopback_port.h"
#include "tests/support/test_env.h"

namespace kvztest {
namespace {

// 25.4 mm per inch, in the 0.01 mm units that IppPrinterSpec and PrintedPage sizes use.
constexpr int kHimetricPerInch = 2540;

// Ends a child: SIGTERM, then SIGKILL should it not end.
void EndChild(pid_t& pid) {
  if (pid <= 0) return;
  // After SIGTERM the child gets up to 250 polls of 20 ms (about 5 s) to exit and be reaped before
  // SIGKILL and a blocking wait. Setting pid to -1 makes a second call, as Stop followed by the
  // destructor, do nothing.
  kill(pid, SIGTERM);
  for (int waited = 0; waited < 250; ++waited) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// True when something accepts connections on the loopback port.
bool PortAnswers(int port) {
  // A blocking connect to loopback is refused at once when nothing listens, so each probe returns
  // quickly. SOCK_CLOEXEC keeps the probe's descriptor out of programs spawned with exec.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return ok;
}

// The private system bus the printers of this program announce nothing
// on; started at first use, ended after the last test.
class PrivateBus {
 public:
  static PrivateBus& Shared();
  ~PrivateBus() { Stop(); }
  void Stop() {
    EndChild(pid_);
    if (!folder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
      folder_.clear();
    }
  }
  // "unix:path=...", empty when the bus did not start.
  const std::string& address() const { return address_; }
  const std::string& error() const { return error_; }

 private:
  PrivateBus() {
    folder_ = MakeTempDir("ippbus");
    const std::string socket = folder_ + "/bus";
    pid_ =
        SpawnProgram("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket},
                     folder_ + "/bus.log");
    // Waits until dbus-daemon creates its socket file, giving up when ChildEnded reports something
    // or kLoadedMachineWait passes. On failure address_ stays empty, which IppPrinter checks, and
    // error_ carries the daemon's log.
    const auto deadline = std::chrono::steady_clock::now() + kLoadedMachineWait;
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(socket)) {
        address_ = "unix:path=" + socket;
        return;
      }
      if (!ChildEnded(pid_).empty()) break;
      usleep(20000);
    }
    error_ = "dbus-daemon did not start: " + ReadFileBytes(folder_ + "/bus.log");
  }

  std::string folder_;
  std::string address_;
  std::string error_;
  pid_t pid_ = -1;
};

// The pointer lives outside the class so BusEnvironment can stop a bus that exists without
// creating one when none was started.
std::unique_ptr<PrivateBus>& BusStorage() {
  static std::unique_ptr<PrivateBus> bus;
  return bus;
}

PrivateBus& PrivateBus::Shared() {
  if (!BusStorage()) BusStorage().reset(new PrivateBus());
  return *BusStorage();
}

// Ends the bus after the last test, before static destruction.
class BusEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    // Stop leaves the object for static destruction. Its destructor's Stop then finds pid_ at -1
    // and folder_ empty, and does nothing.
    if (BusStorage()) BusStorage()->Stop();
  }
};

[[maybe_unused]] auto* const g_bus_environment = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

// A media-size member value: a number, or a range "a-b".
std::string Dimension(int from, int to) {
  // Dimension(10160, 10160) gives "10160"; Dimension(2540, 10160) gives the range "2540-10160".
  return from == to ? std::to_string(from) : std::to_string(from) + "-" + std::to_string(to);
}

// One media-col value of that size, without margins as label printers
// have (or with the office printers' 4.23 mm).
std::string MediaCol(const std::string& x, const std::string& y, bool ranged, int margin) {
  const char* type = ranged ? "rangeOfInteger" : "integer";
  std::ostringstream col;
  col << "{\n  MEMBER collection media-size {\n    MEMBER " << type << " x-dimension " << x << "\n    MEMBER "
      << type << " y-dimension " << y << "\n  }\n";
  for (const char* side : {"bottom", "left", "right", "top"})
    col << "  MEMBER integer media-" << side << "-margin " << margin << "\n";
  col << "}";
  return col.str();
}

// The printer's attributes as ippeveprinter reads them (-a): everything a
// driverless queue is made from.
std::string Attributes(const IppPrinterSpec& printer) {
  // Office printers (a paper larger than 4 x 6 in) keep margins.
  const bool office = std::any_of(printer.papers.begin(), printer.papers.end(),
                                  [](const IppPrinterSpec::Paper& p) { return p.width > 15240; });
  // Any paper wider than 15240 (6 in) counts: an A4 width of 21000 gives margins of 423 on all
  // four sides, while a printer whose papers are all 10160 wide gets 0.
  const int margin = office ? 423 : 0;
  const std::string dpi = std::to_string(printer.dpi) + "dpi";
  std::ostringstream a;
  a << "ATTR boolean color-supported false\n"
    << "ATTR integer copies-default 1\n"
    << "ATTR rangeOfInteger copies-supported 1-999\n"
    << "ATTR enum orientation-requested-default 3\n"
    << "ATTR enum orientation-requested-supported 3,4,5,6\n"
    << "ATTR keyword print-color-mode-default monochrome\n"
    << "ATTR keyword print-color-mode-supported monochrome\n"
    << "ATTR enum print-quality-default 4\n"
    << "ATTR enum print-quality-supported 4\n"
    << "ATTR keyword sides-default one-sided\n"
    << "ATTR keyword sides-supported one-sided\n"
    << "ATTR keyword output-bin-default face-up\n"
    << "ATTR keyword output-bin-supported face-up\n"
    << "ATTR text printer-make-and-model \"" << printer.model << "\"\n"
    << "ATTR resolution printer-resolution-default " << dpi << "\n"
    << "ATTR resolution printer-resolution-supported " << dpi << "\n"
    << "ATTR resolution pwg-raster-document-resolution-supported " << dpi << "\n"
    << "ATTR keyword pwg-raster-document-type-supported black_1,sgray_8\n"
    << "ATTR keyword pwg-raster-document-sheet-back normal\n";
  for (const char* side : {"bottom", "left", "right", "top"})
    a << "ATTR integer media-" << side << "-margin-supported " << margin << "\n";
  std::string supported, sizes, database;
  // The media defaults name the paper matching default_paper, else the first paper (see below).
  // With no papers at all, no media-default, media-ready or media-col lines are written.
  const IppPrinterSpec::Paper* fallback = nullptr;
  for (const IppPrinterSpec::Paper& paper : printer.papers) {
    if (paper.name == printer.default_paper) fallback = &paper;
    const std::string x = std::to_string(paper.width), y = std::to_string(paper.length);
    supported += (supported.empty() ? "" : ",") + paper.name;
    sizes += std::string(sizes.empty() ? "" : ",") + "{\n  MEMBER integer x-dimension " + x +
             "\n  MEMBER integer y-dimension " + y + "\n}";
    database += (database.empty() ? "" : ",") + MediaCol(x, y, false, margin);
  }
  if (printer.custom_max_width > 0) {
    // Default stream formatting drops trailing zeros: 2540 gives "25.4" and 10000 gives "100", so
    // a 25.4 x 50.8 mm minimum becomes "custom_min_25.4x50.8mm".
    const auto mm = [](int himetric) {
      std::ostringstream text;
      text << himetric / 100.0;
      return text.str();
    };
    supported += ",custom_min_" + mm(printer.custom_min_width) + "x" + mm(printer.custom_min_length) + "mm";
    supported += ",custom_max_" + mm(printer.custom_max_width) + "x" + mm(printer.custom_max_length) + "mm";
    // The free sizes follow the fixed papers in all three lists, as ranges rather than single
    // integers.
    const std::string x = Dimension(printer.custom_min_width, printer.custom_max_width);
    const std::string y = Dimension(printer.custom_min_length, printer.custom_max_length);
    sizes +=
        ",{\n  MEMBER rangeOfInteger x-dimension " + x + "\n  MEMBER rangeOfInteger y-dimension " + y + "\n}";
    database += "," + MediaCol(x, y, true, margin);
  }
  if (fallback == nullptr && !printer.papers.empty()) fallback = &printer.papers.front();
  a << "ATTR keyword media-supported " << supported << "\n";
  a << "ATTR collection media-size-supported " << sizes << "\n";
  a << "ATTR collection media-col-database " << database << "\n";
  if (fallback != nullptr) {
    const std::string col =
        MediaCol(std::to_string(fallback->width), std::to_string(fallback->length), false, margin);
    a << "ATTR keyword media-default " << fallback->name << "\n"
      << "ATTR keyword media-ready " << fallback->name << "\n"
      << "ATTR collection media-col-default " << col << "\n"
      << "ATTR collection media-col-ready " << col << "\n";
  }
  return a.str();
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  // Fewer than four remaining bytes read as 0, so a truncated header yields zero fields instead of
  // reading past the end.
  if (at + 4 > bytes.size()) return 0;
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Skips one page's compressed rows (both rasters: a line repeat count,
// then runs of repeated or literal pixels, 128 ending the line); false
// when the bytes end first.
bool SkipRows(const std::string& bytes, std::size_t& at, int height, std::size_t line_bytes,
              int pixel_bytes) {
  for (long rows = 0; rows < height;) {
    if (at >= bytes.size()) return false;
    // A line's repeat byte r stands for r + 1 identical rows, so one encoded line can cover many
    // of `height`.
    rows += static_cast<unsigned char>(bytes[at++]) + 1;
    for (std::size_t done = 0; done < line_bytes;) {
      if (at >= bytes.size()) return false;
      const int code = static_cast<unsigned char>(bytes[at++]);
      if (code == 128) break;
      // A code below 128 is one pixel of data repeated code + 1 times; a code above 128 is 257 -
      // code literal pixels. For example, 3 stores one pixel covering four, and 254 stores three
      // pixels.
      const std::size_t pixels = code < 128 ? 1 : static_cast<std::size_t>(257 - code);
      at += pixels * static_cast<std::size_t>(pixel_bytes);
      done +=
          (code < 128 ? static_cast<std::size_t>(code + 1) : pixels) * static_cast<std::size_t>(pixel_bytes);
    }
  }
  // A literal run can jump past the end without the loop noticing, so the final position is
  // checked here.
  return at <= bytes.size();
}

}  // namespace

int PrintedPage::WidthHimetric() const {
  return dpi > 0 ? static_cast<int>(static_cast<long long>(width) * kHimetricPerInch / dpi) : 0;
}

int PrintedPage::HeightHimetric() const {
  return dpi > 0 ? static_cast<int>(static_cast<long long>(height) * kHimetricPerInch / dpi) : 0;
}

std::vector<PrintedPage> ReadRasterPages(const std::string& bytes) {
  std::vector<PrintedPage> pages;
  if (bytes.starts_with(std::string("UNIRAST\0", 8))) {
    // A 12-byte file header, then each page: 32 bytes of header (bits per
    // pixel first; width, height and resolution from byte 12) and rows.
    for (std::size_t at = 12; at + 32 <= bytes.size();) {
      PrintedPage page;
      // The header gives bits per pixel; 24 bits gives 3 bytes per pixel. Below 8 bits the page is
      // still listed, but reading stops because its rows cannot be skipped.
      const int bits = static_cast<unsigned char>(bytes[at]);
      page.width = static_cast<int>(BigEndian(bytes, at + 12));
      page.height = static_cast<int>(BigEndian(bytes, at + 16));
      page.dpi = static_cast<int>(BigEndian(bytes, at + 20));
      at += 32;
      pages.push_back(page);
      if (bits < 8 ||
          !SkipRows(bytes, at, page.height, static_cast<std::size_t>(page.width) * (bits / 8), bits / 8))
        break;
    }
  } else if (bytes.starts_with("RaS2")) {
    // Each page: 1796 bytes of header (big-endian fields), then rows.
    constexpr std::size_t kHeader = 1796;
    for (std::size_t at = 4; at + kHeader <= bytes.size();) {
      PrintedPage page;
      // Fields at fixed offsets of the big-endian page header: resolution, width and height in
      // dots, bits per pixel, and bytes per line.
      page.dpi = static_cast<int>(BigEndian(bytes, at + 276));
      page.width = static_cast<int>(BigEndian(bytes, at + 372));
      page.height = static_cast<int>(BigEndian(bytes, at + 376));
      const int bits = static_cast<int>(BigEndian(bytes, at + 388));
      const std::size_t line = BigEndian(bytes, at + 392);
      at += kHeader;
      pages.push_back(page);
      // A 1-bit black_1 page gives bits / 8 == 0, so runs are stepped one byte at a time.
      if (!SkipRows(bytes, at, page.height, line, std::max(1, bits / 8))) break;
    }
  }
  return pages;
}

IppPrinter::IppPrinter(const IppPrinterSpec& printer) {
  PrivateBus& bus = PrivateBus::Shared();
  // No printer is started without the bus. The printer reports the bus's error and leaves folder_
  // empty.
  if (bus.address().empty()) {
    error_ = bus.error();
    return;
  }
  folder_ = MakeTempDir("ippeve");
  std::filesystem::create_directories(folder_ + "/spool");
  const std::string attributes = folder_ + "/printer.conf";
  WriteFileBytes(attributes, Attributes(printer));
  // Up to five starts, each on a newly chosen port; the loop stops once pid_ stays positive.
  for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
    port_ = FreeLoopbackPort();
    // -c: a command that takes every document at once (without one the
    // printer pretends to print for 5 to 15 s); -k keeps the documents.
    pid_ = SpawnProgram("env",
                        {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address(), "ippeveprinter", "-a", attributes, "-c",
                         "/bin/true", "-k", "-d", folder_ + "/spool", "-p", std::to_string(port_), "-r",
                         "off", "-n", "localhost", printer.model},
                        folder_ + "/printer.log");
    const auto deadline = std::chrono::steady_clock::now() + kLoadedMachineWait;
    while (pid_ > 0 && !PortAnswers(port_)) {
      // A child that ended, or that did not answer before the deadline, is stopped and pid_ set to
      // -1, so the next attempt runs.
      if (!ChildEnded(pid_).empty() || std::chrono::steady_clock::now() >= deadline) {
        EndChild(pid_);
        break;
      }
      usleep(20000);
    }
  }
  // The log is that of the last attempt, since each spawn writes to the same printer.log.
  if (pid_ <= 0) error_ = "ippeveprinter did not start: " + ReadFileBytes(folder_ + "/printer.log");
}

IppPrinter::~IppPrinter() {
  EndChild(pid_);
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

std::string IppPrinter::uri() const {
  return "ipp://localhost:" + std::to_string(port_) + "/ipp/print";
}

namespace {

// The printer's kept documents, in the order it got them (their names
// begin with the job number).
std::vector<std::filesystem::path> KeptDocuments(const std::string& spool) {
  std::vector<std::pair<int, std::filesystem::path>> found;
  std::error_code ec;
  // With the error_code overload, a missing spool folder yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(spool, ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".urf" && ext != ".pwg") continue;
    // atoi reads the leading job number; a name without one counts as 0 and sorts first. Pairs
    // with equal numbers fall back to ordering by path.
    found.emplace_back(std::atoi(entry.path().filename().c_str()), entry.path());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::filesystem::path> paths;
  for (auto& [job, path] : found) paths.push_back(std::move(path));
  return paths;
}

}  // namespace

std::vector<PrintedPage> IppPrinter::Pages() const {
  std::vector<PrintedPage> pages;
  for (const std::filesystem::path& path : KeptDocuments(folder_ + "/spool")) {
    std::vector<PrintedPage> got = ReadRasterPages(ReadFileBytes(path.string()));
    // A document with no readable page still adds one all-zero page, so every kept document shows
    // up in the list.
    if (got.empty()) got.emplace_back();
    pages.insert(pages.end(), got.begin(), got.end());
  }
  return pages;
}

std::size_t IppPrinter::Documents() const {
  // Counts the kept .urf and .pwg files directly, whether or not their pages can be read.
  return KeptDocuments(folder_ + "/spool").size();
}

}  // namespace kvztest
