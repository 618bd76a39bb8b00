// The printer clock's date and time formats that TSPL, GPR and PPLB share:
// the texts a date or time field shows in each of the formats the printers
// offer (for choosing one), and PPLB's commands that have the printer print
// its own clock in a field.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace prn {

// The twelve date formats and four time formats, by index.
inline constexpr int kDateFormats = 12;
inline constexpr int kTimeFormats = 4;

// A date in format `index` (0 to 11; another index as 0) followed by a
// line with the format's pattern, "2026-12-14\n(y4-mn-dd)".
std::string FormatDateCode(int index, const std::tm& time);
// A time in format `index`: 0 "13:05:09", 1 "13:05", 2 "1:05:09PM",
// 3 "1:05PM" (another index as 0).
std::string FormatTimeCode(int index, const std::tm& time);
// Fills `list` with the date formats (kind 0) or time formats (kind 1) of
// `time`; returns their number.
int ListDateTimeFormats(int kind, std::vector<std::string>& list, const std::tm& time);

// PPLB's clock format command of a date or time field in format `index`
// ("TDy4-mn-dd\r\n", "TTh:m:s\r\n", ...).
std::string ClockFormatCommand(bool date, int index);
// PPLB's clock field data with its offset: "TD" or "TD+<days>" for a date,
// "TT" or "TT+<minutes>" for a time; no offset at 0 seconds or less.
std::string ClockOffsetCode(bool date, long long offset_seconds);

}  // namespace prn
