// The engine's printer catalogue: every print-spooler destination that can
// print labels, as CMVPrn records in the order the spooler lists them, and
// the default printer.
#pragma once

#include <deque>
#include <mutex>
#include <span>
#include <vector>

#include "engine/printers/known_drivers.h"
#include "engine/printers/mv_prn.h"
#include "platform/print/spooler.h"
#include "platform/text/ustring.h"

class CPrinterEnum {
 public:
  // screen_dpi: the screen's logical resolution, kept by the settings
  // object; printers reporting exactly this resolution are left out.
  explicit CPrinterEnum(int screen_dpi = 96);
  virtual ~CPrinterEnum() = default;
  CPrinterEnum(const CPrinterEnum&) = delete;
  CPrinterEnum& operator=(const CPrinterEnum&) = delete;

  // Appends every destination of the spooler, then the port printers.
  // When the spooler cannot be reached or does not answer within the
  // configured time-out nothing is appended and last_status() says why.
  void Refresh();
  // Appends a record for each usable destination. Returns 0 when the list
  // is empty, else 1.
  int EnumPrinterSet(const std::vector<platform::PrintDestination>& destinations);
  // Appends one record per non-empty port-printer model.
  void AddPortPrinters(std::span<const PrnPortModel> models = PortModelList());
  // The record of that printer, or null. Queue names of the spooler do not
  // depend on case, so an exact match is tried first, then one without
  // regard to case. An empty name names none.
  CMVPrn* FindPrinter(const platform::UString& name);
  // The record of the spooler's default printer, else the first record
  // that is no port printer (those are used only when named); null when
  // there is none.
  CMVPrn* GetDefaultPrinter();
  // Reads a record's papers when it has none yet (CMVPrn::EnsureUserPaper).
  // The catalogue is shared by the documents of every thread and this is
  // the one change they make to it, so it happens under the catalogue's
  // lock.
  void EnsurePapers(CMVPrn& printer);

  // For a printer the catalogue lacks: true when the spooler does not
  // answer within the configured time-out, which tells a hung printing
  // system apart from a printer that does not exist. A spooler found
  // silent by any call less than a time-out ago counts as silent without
  // being asked again (platform::CheckPrintServer).
  static bool SpoolerNotAnswering();
  // For a printer the catalogue lacks: why, asking the spooler about that
  // one queue (platform::GetQueueState): it does not answer, no scheduler
  // runs there, it describes the queue only to a login, or it has no
  // queue of that name (also when it has one that the catalogue leaves
  // out, which the message says).
  static platform::SpoolerStatus WhyNoPrinter(const platform::UString& name);

  // Why the last Refresh found no spooler.
  const platform::SpoolerStatus& last_status() const { return status_; }

  int spare = 0;
  std::deque<CMVPrn> printers;  // a deque keeps references valid as it grows
  CMVPrn* default_printer = nullptr;

 private:
  std::mutex papers_mutex_;
  int screen_dpi_;
  platform::UString spooler_default_;
  platform::SpoolerStatus status_;
};
