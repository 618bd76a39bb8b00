#include "engine/print/gdi_printer.h"

#include "platform/base/muldiv.h"

namespace {

// The capability questions the driver answers yes to without a detail.
constexpr int kFirstDrawnCapability = kCapInverseResidentText;
constexpr int kLastDrawnCapability = 7;

}  // namespace

int CGDIPrinter::QueryCapability(int type, int kind) {
  if (type == kCapLargestPrinterModule) return platform::MulDiv(100, format.dpix, 1000);
  if (type >= kFirstDrawnCapability && type <= kLastDrawnCapability) return 1;
  return CPrnProcessor::QueryCapability(type, kind);
}

bool CGDIPrinter::RunJob(const platform::UString&, int) {
  return false;
}
