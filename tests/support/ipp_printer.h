// Driverless printers for tests: CUPS's ippeveprinter, an IPP Everywhere
// printer on a loopback port of its own, described by the attributes a
// test gives it (its papers, free sizes and resolution), which a private
// scheduler's queue made with `lpadmin -m everywhere` prints to. The
// printer keeps every document it is sent (image/urf or image/pwg-raster)
// in a folder of its own, where a test reads back the pages it got.
//
// ippeveprinter will not start without a D-Bus system bus to announce
// itself on; the printers of a test program share a private bus (a
// dbus-daemon of their own, on a socket in a temporary folder), announce
// nothing on it, and never touch the machine's bus. Every process dies
// with the test program.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kvztest {

// One page a printer got: its size in dots and its resolution.
struct PrintedPage {
  int width = 0;
  int height = 0;
  int dpi = 0;
  // Size in 0.01 mm.
  int WidthHimetric() const;
  int HeightHimetric() const;
};

// What a driverless printer offers: papers by their PWG names, with their
// sizes in 0.01 mm; the default paper; free sizes between two extents when
// custom_max_width is not 0; its resolution.
struct IppPrinterSpec {
  std::string model;
  struct Paper {
    std::string name;
    int width = 0;
    int length = 0;
  };
  std::vector<Paper> papers;
  std::string default_paper;
  int custom_min_width = 0;
  int custom_min_length = 0;
  int custom_max_width = 0;
  int custom_max_length = 0;
  int dpi = 203;
};

class IppPrinter {
 public:
  // Starts the printer; check running() and error().
  explicit IppPrinter(const IppPrinterSpec& spec);
  ~IppPrinter();
  IppPrinter(const IppPrinter&) = delete;
  IppPrinter& operator=(const IppPrinter&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  // "ipp://localhost:PORT/ipp/print".
  std::string uri() const;

  // The pages of every document the printer kept, in the order it got
  // them; a document it could not read gives a page of all zeros.
  std::vector<PrintedPage> Pages() const;
  // The number of documents it kept.
  std::size_t Documents() const;

 private:
  std::string folder_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};

// Reads the page headers of an Apple raster (image/urf) or PWG raster
// document; empty when the bytes are neither.
std::vector<PrintedPage> ReadRasterPages(const std::string& bytes);

}  // namespace kvztest
