#include "engine/printers/printer_functions.h"

#include "platform/print/spooler.h"

platform::UString GetPrinterPortName(platform::UStringView printerName) {
  if (printerName.empty()) return platform::UString();
  platform::PrintDestination destination;
  if (!platform::GetPrintDestination(platform::ToUtf8(printerName), &destination).ok())
    return platform::UString();
  return platform::FromUtf8(destination.device_uri);
}

platform::DevModeBlock GetPrinterDefaultDevMode(platform::UStringView printerName) {
  if (printerName.empty()) return platform::DevModeBlock();
  platform::PrintDestination destination;
  if (!platform::GetPrintDestination(platform::ToUtf8(printerName), &destination).ok()) {
    return platform::DevModeBlock();
  }
  return platform::DestinationDevMode(destination);
}
