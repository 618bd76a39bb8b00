// Dates as OLE automation values: days since 1899-12-30 with the time of day
// as the fraction (for days before that date the fraction still counts
// forward from midnight, as OLE does). Text forms are fixed, whatever the
// locale: "yyyy/m/d h:mm:ss" with a 24-hour clock, the date alone when the
// time is midnight and the time alone when the date is 1899-12-30.
#pragma once

#include <cstdint>

#include "platform/text/ustring.h"

namespace platform::script {

struct DateParts {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 7;  // 1 Sunday ... 7 Saturday
};

// Earliest and latest dates a Date may hold (year 100 to year 9999).
inline constexpr double kMinDate = -657434.0;
inline constexpr double kMaxDate = 2958465.99999999;

// Days since 1899-12-30 of a proleptic Gregorian calendar date.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
// A date value from a day number and seconds into that day.
double DateFromDaySeconds(int64_t day, int64_t seconds);
// The day number and seconds of a date value (seconds rounded, so a value a
// hair below midnight counts as the next day).
void DaySeconds(double date, int64_t* day, int64_t* seconds);
DateParts SplitDate(double date);
// DateSerial/TimeSerial style composition: months, days, hours, minutes and
// seconds beyond their range carry over. False outside the Date range.
bool ComposeDate(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                 double* out);

UString FormatDate(double date);
// Reads the text forms CDate accepts: "yyyy/m/d", "yyyy-m-d", "m/d/yyyy"
// (also with "-" or "."), each optionally followed by a time "h:mm[:ss]"
// with an optional AM/PM, or a time alone. False for anything else.
bool ParseDate(UStringView text, double* out);

// The local time now as a date value.
double NowAsDate();

}  // namespace platform::script
