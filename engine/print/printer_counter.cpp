#include "engine/print/printer_counter.h"

#include <algorithm>

namespace {

// What a counter command counts: a start value of decimal digits only, at
// most this many of them.
struct CounterRule {
  PrinterCounterKind kind;
  std::size_t max_digits;
};

constexpr CounterRule kCounterRules[] = {
    // ^SN indexes at most the 12 rightmost digits; its start value ends at
    // the first comma, and anything but digits is carried along uncounted.
    {PrinterCounterKind::kZplSerial, 12},
    // A form counter declares at most 9 digits.
    {PrinterCounterKind::kEplCounter, 9},
    // The counter string is counted as a number of at most 9 digits here:
    // a longer one would pass the printer's integer range.
    {PrinterCounterKind::kTsplCounter, 9},
    // The field's data is stepped as a number; the step itself has 10
    // digits, the data is held to the same.
    {PrinterCounterKind::kTpclStep, 10},
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool IsPrinterCounterValue(PrinterCounterKind kind, std::string_view value) {
  for (const CounterRule& rule : kCounterRules) {
    if (rule.kind != kind) continue;
    return !value.empty() && value.size() <= rule.max_digits &&
           std::all_of(value.begin(), value.end(), IsDigit);
  }
  return false;
}
