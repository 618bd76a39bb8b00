// The date functions: Now, Date, Time, Year ... Second, Weekday, DateAdd,
// DateDiff, DateSerial and TimeSerial.
#include <cmath>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/date_time.h"
#include "platform/script/errors.h"

namespace platform::script {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

Variant Now(const BuiltinArgs&) {
  return Variant::Date(NowAsDate());
}

Variant Today(const BuiltinArgs&) {
  // Flooring the date number drops the time of day, which leaves midnight of the current day.
  return Variant::Date(std::floor(NowAsDate()));
}

Variant TimeNow(const BuiltinArgs&) {
  double now = NowAsDate();
  // Only the fraction remains, so the result holds the time of day and no date part.
  return Variant::Date(now - std::floor(now));
}

// Applies `part` to the date argument; Null gives Null.
template <int DateParts::*Field>
Variant Part(const BuiltinArgs& args) {
  // Null returns Null before it reaches DateArg, which would reject it.
  if (args[0].IsNull()) return Variant::Null();
  DateParts p = SplitDate(DateArg(args, 0));
  // The member pointer Field picks the part each table entry returns, so one function serves Year
  // through Second.
  return Variant::Integer(static_cast<int16_t>(p.*Field));
}

int32_t FirstDayArg(const BuiltinArgs& args, size_t i) {
  // When the first day is omitted it is Sunday (1), and 0 is also read as Sunday. Any value
  // outside 0 to 7 is an invalid call.
  int32_t first = LongArg(args, i, 1);
  if (first < 0 || first > 7) ThrowError(kErrInvalidCall);
  return first == 0 ? 1 : first;
}

Variant Weekday(const BuiltinArgs& args) {
  if (args[0].IsNull()) return Variant::Null();
  DateParts p = SplitDate(DateArg(args, 0));
  int32_t first = FirstDayArg(args, 1);
  // Shifts the Sunday-based weekday so that `first` counts as 1. Example: a Wednesday (4) with
  // Monday first (2) gives (4 - 2 + 7) % 7 + 1 = 3.
  return Variant::Integer(static_cast<int16_t>((p.weekday - first + 7) % 7 + 1));
}

// Seconds on one line through all dates: days * 86400 + time of day.
int64_t Timeline(double date) {
  int64_t day, seconds;
  // DaySeconds splits the date into a whole day number and the seconds into that day.
  DaySeconds(date, &day, &seconds);
  return day * kSecondsPerDay + seconds;
}

double FromTimeline(int64_t t) {
  // Floor division keeps the remainder within 0 to 86399. Example: t = -1 gives day -1 and 86399
  // seconds, the last second of the day before.
  int64_t day = t >= 0 ? t / kSecondsPerDay : -((-t + kSecondsPerDay - 1) / kSecondsPerDay);
  return DateFromDaySeconds(day, t - day * kSecondsPerDay);
}

UString IntervalArg(const BuiltinArgs& args) {
  return ToLower(TextArg(args, 0));
}

Variant AddMonths(double date, int64_t months) {
  DateParts p = SplitDate(date);
  // Counting months from year 0 turns the carry across years into one integer sum. The floor
  // division below keeps the month within 1 to 12 for negative totals too: a total of -1 gives
  // year -1 and month 12.
  int64_t total = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
  int64_t year = total >= 0 ? total / 12 : -((-total + 11) / 12);
  int64_t month = total - year * 12 + 1;
  if (year < 100 || year > 9999) ThrowError(kErrInvalidCall);
  // The day is clamped to the end of the target month (Jan 31 + 1 month is
  // Feb 28 or 29).
  int64_t first = DaysFromCivil(year, month, 1);
  // next - first is the length of the target month. Example: January 31, 2024 plus one month lands
  // in February, which has 29 days, so the day becomes 29.
  int64_t next = month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, month + 1, 1);
  int64_t day = std::min<int64_t>(p.day, next - first);
  double out;
  if (!ComposeDate(year, month, day, p.hour, p.minute, p.second, &out)) ThrowError(kErrInvalidCall);
  return Variant::Date(out);
}

Variant DateAdd(const BuiltinArgs& args) {
  UString interval = IntervalArg(args);
  double number = ToDouble(args[1]);
  // The negated test also rejects NaN, and the bound keeps n * 7 * 86400 well inside int64.
  if (!(std::fabs(number) < 1e12)) ThrowError(kErrInvalidCall);
  // Rounding is half to even, so adding 2.5 days adds 2.
  int64_t n = static_cast<int64_t>(RoundHalfEven(number));
  // The interval text and the number are read before this check, so they can still raise errors;
  // after it, a Null date gives Null whatever the interval.
  if (args[2].IsNull()) return Variant::Null();
  double date = DateArg(args, 2);
  // Year, quarter and month go through the calendar, which clamps the day to the end of the month;
  // the other intervals add a fixed number of seconds.
  if (interval == u"yyyy") return AddMonths(date, n * 12);
  if (interval == u"q") return AddMonths(date, n * 3);
  if (interval == u"m") return AddMonths(date, n);
  int64_t seconds;
  // Day of year, day and weekday all add whole days.
  if (interval == u"y" || interval == u"d" || interval == u"w")
    seconds = n * kSecondsPerDay;
  else if (interval == u"ww")
    seconds = n * 7 * kSecondsPerDay;
  else if (interval == u"h")
    seconds = n * 3600;
  else if (interval == u"n")
    seconds = n * 60;
  else if (interval == u"s")
    seconds = n;
  else
    ThrowError(kErrInvalidCall);
  // The sum is taken on the seconds line and turned back into a date number, which must still lie
  // in the date range.
  double out = FromTimeline(Timeline(date) + seconds);
  if (!(out >= kMinDate && out <= kMaxDate)) ThrowError(kErrInvalidCall);
  return Variant::Date(out);
}

int64_t FloorDiv(int64_t a, int64_t b) {
  // Floor division; b must be positive.
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

Variant DateDiff(const BuiltinArgs& args) {
  UString interval = IntervalArg(args);
  if (args[1].IsNull() || args[2].IsNull()) return Variant::Null();
  double d1 = DateArg(args, 1), d2 = DateArg(args, 2);
  // The first-day argument is read and checked for every interval, though only "ww" uses it.
  int32_t first = FirstDayArg(args, 3);
  DateParts p1 = SplitDate(d1), p2 = SplitDate(d2);
  // Year, quarter and month compare calendar fields and ignore the time of day; the other
  // intervals work from the seconds line of each date.
  int64_t t1 = Timeline(d1), t2 = Timeline(d2);
  int64_t day1 = FloorDiv(t1, kSecondsPerDay), day2 = FloorDiv(t2, kSecondsPerDay);
  // r is positive when d2 is later; "w" counts whole weeks with C++ division, which truncates
  // toward zero.
  int64_t r;
  if (interval == u"yyyy")
    r = p2.year - p1.year;
  else if (interval == u"q")
    r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3);
  else if (interval == u"m")
    r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month);
  else if (interval == u"y" || interval == u"d")
    r = day2 - day1;
  else if (interval == u"w")
    r = (day2 - day1) / 7;
  else if (interval == u"ww") {
    // Counts the first days of the week passed from d1 to d2.
    auto week_start = [first](int64_t day) {
      // Day 0 maps to 7 (Saturday), and the weekdays run Sunday 1 through Saturday 7 from there.
      int64_t weekday = ((day % 7) + 7 + 6) % 7 + 1;  // 1 Sunday
      // Steps back to the nearest day on or before `day` that is the first day of the week.
      // Example: with first 1, day 0 (a Saturday) goes back to -6.
      return day - (weekday - first + 7) % 7;
    };
    // The two week starts are whole weeks apart, so this division is exact and counts the week
    // boundaries crossed.
    r = (week_start(day2) - week_start(day1)) / 7;
  } else if (interval == u"h")
    r = FloorDiv(t2, 3600) - FloorDiv(t1, 3600);
  else if (interval == u"n")
    r = FloorDiv(t2, 60) - FloorDiv(t1, 60);
  else if (interval == u"s")
    r = t2 - t1;
  else
    ThrowError(kErrInvalidCall);
  // The result is a Long, so a difference beyond 32 bits is an overflow; seconds over a wide span
  // of dates can reach that.
  if (r < INT32_MIN || r > INT32_MAX) ThrowError(kErrOverflow);
  return Variant::Long(static_cast<int32_t>(r));
}

Variant DateSerial(const BuiltinArgs& args) {
  int64_t year = ToLong(args[0]), month = ToLong(args[1]), day = ToLong(args[2]);
  // Two-digit years: 0-29 are 2000-2029, 30-99 are 1930-1999.
  if (year >= 0 && year < 30)
    year += 2000;
  else if (year >= 30 && year < 100)
    year += 1900;
  double out;
  // ComposeDate decides which year, month and day values it accepts; when it refuses them, the
  // call is invalid.
  if (!ComposeDate(year, month, day, 0, 0, 0, &out)) ThrowError(kErrInvalidCall);
  return Variant::Date(out);
}

Variant TimeSerial(const BuiltinArgs& args) {
  int64_t hour = ToLong(args[0]), minute = ToLong(args[1]), second = ToLong(args[2]);
  double out;
  // The time is set on 1899-12-30, which is the date a TimeSerial result carries; when ComposeDate
  // refuses the values, the call is invalid.
  if (!ComposeDate(1899, 12, 30, hour, minute, second, &out)) ThrowError(kErrInvalidCall);
  return Variant::Date(out);
}

// The two numbers in each entry are the fewest and the most arguments the function takes.
constexpr BuiltinEntry kDateBuiltins[] = {
    {u"now", 0, 0, Now},
    {u"date", 0, 0, Today},
    {u"time", 0, 0, TimeNow},
    {u"year", 1, 1, Part<&DateParts::year>},
    {u"month", 1, 1, Part<&DateParts::month>},
    {u"day", 1, 1, Part<&DateParts::day>},
    {u"hour", 1, 1, Part<&DateParts::hour>},
    {u"minute", 1, 1, Part<&DateParts::minute>},
    {u"second", 1, 1, Part<&DateParts::second>},
    {u"weekday", 1, 2, Weekday},
    {u"dateadd", 3, 3, DateAdd},
    {u"datediff", 3, 5, DateDiff},
    {u"dateserial", 3, 3, DateSerial},
    {u"timeserial", 3, 3, TimeSerial},
};

}  // namespace

// The span views a static table, so the pointers the registry keeps into it stay valid.
std::span<const BuiltinEntry> DateBuiltins() {
  return kDateBuiltins;
}

}  // namespace platform::script
