// Number and date texts of workbook cells.
#include "engine/records/sheet_cell_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

using platform::UString;

namespace {

constexpr int kSecondsPerDay = 86400;
// Day numbers of the civil calendar counted from 1970-01-01.
constexpr long long kDay1899_12_30 = -25569;
constexpr long long kDay1904_01_01 = -24107;
// The 1900 system counts a 29 February 1900 that never was: serials below
// it are one day later than the plain count from 1899-12-30 gives.
constexpr double kFakeLeapDay = 60.0;
// The largest serial that is still a date of year 9999.
constexpr double kLastSerial = 2958465.0;

// Civil date of a day number counted from 1970-01-01 (H. Hinnant's method).
void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

NumberKind BuiltInNumberKind(int formatId) {
  if ((formatId >= 14 && formatId <= 17) || formatId == 27 || (formatId >= 29 && formatId <= 31) ||
      (formatId >= 34 && formatId <= 36) || (formatId >= 50 && formatId <= 58)) {
    return NumberKind::kDate;
  }
  if ((formatId >= 18 && formatId <= 21) || (formatId >= 32 && formatId <= 33) ||
      (formatId >= 45 && formatId <= 47) || formatId == 28) {
    return NumberKind::kTime;
  }
  if (formatId == 22) return NumberKind::kDateTime;
  return NumberKind::kNumber;
}

NumberKind FormatCodeKind(std::string_view code) {
  bool date = false;
  bool time = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const std::size_t end = code.find('"', i + 1);
      if (end == std::string_view::npos) break;
      i = end;
    } else if (c == '[') {
      const std::size_t end = code.find(']', i + 1);
      if (end == std::string_view::npos) break;
      // Elapsed-time brackets ([h], [mm], [ss]) are time.
      const std::string_view inside = code.substr(i + 1, end - i - 1);
      if (!inside.empty() && (std::tolower(inside[0]) == 'h' || std::tolower(inside[0]) == 's')) time = true;
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is literal (or a fill / space width)
    } else {
      const int lower = std::tolower(static_cast<unsigned char>(c));
      if (lower == 'y' || lower == 'd') date = true;
      if (lower == 'h' || lower == 's') time = true;
    }
  }
  if (date && time) return NumberKind::kDateTime;
  if (date) return NumberKind::kDate;
  if (time) return NumberKind::kTime;
  return NumberKind::kNumber;
}

UString NumberText(double value) {
  if (!std::isfinite(value)) return u"";
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  std::string text(buffer);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return platform::FromUtf8(text);
}

UString DateSerialText(double serial, NumberKind kind, bool system1904) {
  if (!std::isfinite(serial) || serial < 0 || serial > kLastSerial) return NumberText(serial);
  long long seconds = std::llround(serial * kSecondsPerDay);
  long long days = seconds / kSecondsPerDay;
  seconds %= kSecondsPerDay;
  long long dayNumber = 0;
  if (system1904) {
    dayNumber = kDay1904_01_01 + days;
  } else if (serial < kFakeLeapDay) {
    dayNumber = kDay1899_12_30 + days + 1;
  } else {
    dayNumber = kDay1899_12_30 + days;
  }
  int year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(dayNumber, year, month, day);
  char date[32];
  char time[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
  std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  // The fake leap day has no civil date.
  if (!system1904 && days == static_cast<long long>(kFakeLeapDay))
    std::snprintf(date, sizeof date, "1900-02-29");
  switch (kind) {
    case NumberKind::kDate:
      return platform::FromUtf8(date);
    case NumberKind::kTime:
      return platform::FromUtf8(time);
    case NumberKind::kDateTime:
      return platform::FromUtf8(std::string(date) + " " + time);
    case NumberKind::kNumber:
      break;
  }
  return NumberText(serial);
}
