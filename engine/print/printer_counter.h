// Printer-side counters: a serial number that steps by a fixed amount from
// label to label can be left to the printer, which is sent the first
// label's value once and counts on from it. Each language's counter command
// reads its start value by rules of its own, and a value it would read
// otherwise than as that number (a comma taken as the end of the start
// value, so that the rest becomes the step and the options; more digits
// than it counts) would print other numbers than the template's. Whether a
// value may go to a counter is decided here, for every language, so that
// no language writes a value its counter misreads.
#pragma once

#include <string_view>

// The counter commands the languages write.
enum class PrinterCounterKind {
  kNone,         // no counter: every label carries its own value
  kZplSerial,    // ZPL's serialization data, "^SN<start>,<step>,<zeros>"
  kEplCounter,   // EPL2's and PPLB's form counters "C<n>,<digits>,..."
  kTsplCounter,  // TSPL's "SET COUNTER @<n> <step>" with "@<n>= <start>"
  kTpclStep,     // TPCL's field increment ",+<step>" over the field data
};

// True when `value` can be the start value of a counter of that kind: the
// counter takes it whole as the number it counts from, and nothing of it as
// a parameter or as text it does not count. Values of that kind keep their
// number of digits over a run (the rule the label loop applies before).
bool IsPrinterCounterValue(PrinterCounterKind kind, std::string_view value);
