/*
 * Builds the texts of the printer clock's date and time formats from a std::tm, through strftime,
 * and the PPLB command strings for them. Every public function maps an out-of-range format index
 * to format 0 through Index. The pattern and command tables share one index, so a format's shown
 * text and its command stay paired.
 */
#include "engine/print/prn_clock_codes.h"

namespace prn {

namespace {

// strftime patterns of the date formats, each with its pattern's name on
// the second line, and the printer's names of the same formats.
constexpr const char* kDatePatterns[kDateFormats] = {
    "%Y-%m-%d\n(y4-mn-dd)", "%m-%d-%Y\n(mn-dd-y4)", "%d-%m-%Y\n(dd-mn-y4)", "%y-%m-%d\n(y2-mn-dd)",
    "%m-%d-%y\n(mn-dd-y2)", "%d-%m-%y\n(dd-mn-y2)", "%Y/%m/%d\n(y4/mn/dd)", "%m/%d/%Y\n(mn/dd/y4)",
    "%d/%m/%Y\n(dd/mn/y4)", "%y/%m/%d\n(y2/mn/dd)", "%m/%d/%y\n(mn/dd/y2)", "%d/%m/%y\n(dd/mn/y2)"};
// Same order as kDatePatterns, so one index picks a pattern and its command.
constexpr const char* kDateCommands[kDateFormats] = {"TDy4-mn-dd", "TDmn-dd-y4", "TDdd-mn-y4", "TDy2-mn-dd",
                                                     "TDmn-dd-y2", "TDdd-mn-y2", "TDy4/mn/dd", "TDmn/dd/y4",
                                                     "TDdd/mn/y4", "TDy2/mn/dd", "TDmn/dd/y2", "TDdd/mn/y2"};
// Hours without a leading zero in formats 1 to 3.
constexpr const char* kTimePatterns[kTimeFormats] = {"%H:%M:%S", "%-H:%M", "%-I:%M:%S", "%-I:%M"};
constexpr const char* kTimeCommands[kTimeFormats] = {"TTh:m:s", "TTh:m", "TTh:m:s+", "TTh:m+"};
constexpr int kSecondsPerDay = 86400;
constexpr int kSecondsPerMinute = 60;
constexpr int kNoon = 12;

// Falls back to format 0: Index(12, 12) and Index(-1, 4) both give 0.
int Index(int index, int count) {
  return index >= 0 && index < count ? index : 0;
}

std::string Format(const char* pattern, const std::tm& time) {
  char text[64];
  // strftime returns 0 when the text and its NUL do not fit in 64 bytes, so such a result is
  // empty.
  const size_t n = std::strftime(text, sizeof text, pattern, &time);
  return std::string(text, n);
}

}  // namespace

std::string FormatDateCode(int index, const std::tm& time) {
  return Format(kDatePatterns[Index(index, kDateFormats)], time);
}

std::string FormatTimeCode(int index, const std::tm& time) {
  const int i = Index(index, kTimeFormats);
  std::string out = Format(kTimePatterns[i], time);
  // Formats 2 and 3 count the hours to 12 and say which half of the day.
  if (i >= 2) out += time.tm_hour >= kNoon ? "PM" : "AM";
  return out;
}

int ListDateTimeFormats(int kind, std::vector<std::string>& list, const std::tm& time) {
  list.clear();
  // Any kind other than 0 lists the time formats.
  const int count = kind == 0 ? kDateFormats : kTimeFormats;
  for (int i = 0; i < count; ++i)
    list.push_back(kind == 0 ? FormatDateCode(i, time) : FormatTimeCode(i, time));
  return static_cast<int>(list.size());
}

std::string ClockFormatCommand(bool date, int index) {
  // The command line ends with CR LF.
  return std::string(date ? kDateCommands[Index(index, kDateFormats)]
                          : kTimeCommands[Index(index, kTimeFormats)]) +
         "\r\n";
}

std::string ClockOffsetCode(bool date, long long offset_seconds) {
  const char* code = date ? "TD" : "TT";
  // Integer division truncates toward zero: 90000 seconds as a date gives "TD+1", and 150 seconds
  // as a time gives "TT+2".
  if (offset_seconds <= 0) return code;
  return code + std::string("+") +
         std::to_string(offset_seconds / (date ? kSecondsPerDay : kSecondsPerMinute));
}

}  // namespace prn
