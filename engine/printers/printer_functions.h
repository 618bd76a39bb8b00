// Two questions the engine asks the spooler about a printer by name: the
// port it prints to and its current settings block.
#pragma once

#include "platform/print/devmode.h"
#include "platform/text/ustring.h"

// The port of the printer: its device address; empty when the printer
// cannot be found or the spooler does not answer.
platform::UString GetPrinterPortName(platform::UStringView printerName);

// The printer's current settings block; an empty block when the spooler
// does not deliver one.
platform::DevModeBlock GetPrinterDefaultDevMode(platform::UStringView printerName);
