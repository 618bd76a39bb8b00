#include "engine/printers/printer_functions.h"

#include "engine/printers/spooler_timeout.h"
#include "platform/print/spooler.h"

namespace {

// The spooler's destination of that printer; false when the name is empty,
// names no printer or the spooler does not answer.
bool FindDestination(platform::UStringView printerName, platform::PrintDestination& destination) {
  if (printerName.empty()) return false;
  return platform::GetPrintDestination(platform::ToUtf8(printerName), &destination,
                                       ConfiguredSpoolerTimeout())
      .ok();
}

}  // namespace

platform::UString GetPrinterPortName(platform::UStringView printerName) {
  platform::PrintDestination destination;
  if (!FindDestination(printerName, destination)) return platform::UString();
  return platform::FromUtf8(destination.device_uri);
}

platform::DevModeBlock GetPrinterDefaultDevMode(platform::UStringView printerName) {
  platform::PrintDestination destination;
  if (!FindDestination(printerName, destination)) return platform::DevModeBlock();
  return platform::DestinationDevMode(destination);
}
