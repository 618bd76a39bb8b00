/*
 * Converts between OLE date values and calendar dates, formats them, and parses the fixed text
 * forms. Day numbers come from a days-from-civil algorithm offset so that day 0 is 1899-12-30, and
 * CivilFromDays inverts it. DaySeconds splits a value into a day and rounded seconds, which
 * SplitDate and FormatDate build on. ParseDate tokenizes the text, then reads either a time alone
 * or three numbers joined by one repeated separator, optionally followed by a time through
 * ParseTimeTokens. ComposeDate lets out-of-range parts carry before checking the Date range.
 */
#include "platform/script/date_time.h"

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace platform::script {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 (H. Hinnant's algorithm), shifted to 1899-12-30.
int64_t DaysFromCivilUnix(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the previous year and the leap
  // day falls at the year's end.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01 as a day number

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  // Shifts the day number back to the 1970 base before decoding, undoing DaysFromCivil.
  z -= kUnixEpochDay;
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  *year = static_cast<int>(y + (m <= 2));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Splits text into runs of digits and the single separators between them;
// letters form words (AM/PM). Returns false on anything else.
struct DateToken {
  enum Kind { kNumber, kSeparator, kWord } kind = kNumber;
  int64_t number = 0;
  // digits counts every digit written, even past the nine kept in number, so width tests see the
  // text as typed.
  size_t digits = 0;
  char16_t separator = 0;
  UString word;
};

bool Tokenize(UStringView text, std::vector<DateToken>* out) {
  size_t i = 0;
  while (i < text.size()) {
    char16_t c = text[i];
    // A run of spaces and tabs becomes one ' ' separator token.
    if (c == u' ' || c == u'\t') {
      DateToken t;
      t.kind = DateToken::kSeparator;
      t.separator = u' ';
      while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
      out->push_back(t);
    } else if (IsDigit(c)) {
      DateToken t;
      t.kind = DateToken::kNumber;
      while (i < text.size() && IsDigit(text[i])) {
        if (t.digits < 9) t.number = t.number * 10 + (text[i] - u'0');
        ++t.digits;
        ++i;
      }
      // A digit run longer than four rejects the whole text.
      if (t.digits > 4) return false;
      out->push_back(t);
    } else if (c == u'/' || c == u'-' || c == u'.' || c == u':') {
      DateToken t;
      t.kind = DateToken::kSeparator;
      t.separator = c;
      out->push_back(t);
      ++i;
    } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
      DateToken t;
      t.kind = DateToken::kWord;
      while (i < text.size() &&
             ((text[i] >= u'a' && text[i] <= u'z') || (text[i] >= u'A' && text[i] <= u'Z')))
        t.word.push_back(FoldCase(text[i++]));
      out->push_back(t);
    } else {
      return false;
    }
  }
  return true;
}

// Parses "h:mm[:ss] [AM|PM]" from tokens[pos..]; sets seconds of day.
bool ParseTimeTokens(const std::vector<DateToken>& t, size_t pos, int64_t* seconds) {
  // Reads up to three numbers of at most two digits joined by ':'; hour and minute are required
  // and seconds default to 0.
  int64_t parts[3] = {0, 0, 0};
  int count = 0;
  while (pos < t.size() && count < 3) {
    if (t[pos].kind != DateToken::kNumber || t[pos].digits > 2) return false;
    parts[count++] = t[pos].number;
    ++pos;
    if (pos < t.size() && t[pos].kind == DateToken::kSeparator && t[pos].separator == u':') {
      ++pos;
      continue;
    }
    break;
  }
  if (count < 2) return false;
  // One space may come before AM or PM.
  if (pos < t.size() && t[pos].kind == DateToken::kSeparator && t[pos].separator == u' ') ++pos;
  if (pos < t.size() && t[pos].kind == DateToken::kWord) {
    bool pm = t[pos].word == u"pm";
    if (!pm && t[pos].word != u"am") return false;
    if (parts[0] < 1 || parts[0] > 12) return false;
    // 12 AM becomes 0 and 12 PM stays 12 (12 % 12 + 12); 3 PM gives 15.
    parts[0] = parts[0] % 12 + (pm ? 12 : 0);
    ++pos;
  }
  if (pos != t.size()) return false;
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  *seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
  return true;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap rule: 1900 has 28 days in February, 2000 has 29.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

}  // namespace

int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  return DaysFromCivilUnix(year, month, day) + kUnixEpochDay;
}

double DateFromDaySeconds(int64_t day, int64_t seconds) {
  double fraction = static_cast<double>(seconds) / kSecondsPerDay;
  // For negative days the fraction is subtracted, so the time still counts forward from midnight:
  // day -1 at 06:00 is -1.25.
  return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

void DaySeconds(double date, int64_t* day, int64_t* seconds) {
  if (!std::isfinite(date) || date < kMinDate - 1 || date > kMaxDate + 1) {
    // Only Dates in range reach here; anything else reads as day 0.
    *day = 0;
    *seconds = 0;
    return;
  }
  double whole = std::trunc(date);
  // Truncating toward zero and taking the absolute fraction reads -1.25 as day -1 and 21600
  // seconds.
  double fraction = std::fabs(date - whole);
  int64_t d = static_cast<int64_t>(whole);
  int64_t s = std::llround(fraction * kSecondsPerDay);
  // Rounding can reach a whole day; it then carries into the next day, away from zero.
  if (s >= kSecondsPerDay) {
    s -= kSecondsPerDay;
    d += date >= 0 ? 1 : -1;
  }
  *day = d;
  *seconds = s;
}

DateParts SplitDate(double date) {
  DateParts p;
  if (!std::isfinite(date) || date < kMinDate - 1 || date > kMaxDate + 1) return p;
  int64_t day, seconds;
  DaySeconds(date, &day, &seconds);
  CivilFromDays(day, &p.year, &p.month, &p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  // 1899-12-30 was a Saturday.
  int64_t w = ((day % 7) + 7 + 6) % 7;  // 0 Sunday
  p.weekday = static_cast<int>(w) + 1;
  return p;
}

bool ComposeDate(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                 double* out) {
  // These limits keep the products and sums below within int64.
  constexpr int64_t kLimit = int64_t{1} << 40;
  if (std::llabs(year) > 100000 || std::llabs(month) > 1200000 || std::llabs(day) > 4000000 ||
      std::llabs(hour) > kLimit || std::llabs(minute) > kLimit || std::llabs(second) > kLimit)
    return false;
  int64_t m0 = month - 1;
  // Months carry into years by floor division: month 0 of 2020 is December 2019 and month 13 is
  // January 2021.
  int64_t y = year + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
  int64_t m = ((m0 % 12) + 12) % 12 + 1;
  // The day is added to the first of the month, so day 0 is the last day of the month before.
  int64_t days = DaysFromCivil(y, m, 1) + day - 1;
  int64_t seconds = hour * 3600 + minute * 60 + second;
  // Floor division, so -1 second moves back one day and leaves 86399 seconds.
  int64_t carry =
      seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
  days += carry;
  seconds -= carry * kSecondsPerDay;
  double value = DateFromDaySeconds(days, seconds);
  // The range is checked only after all carrying.
  if (value < kMinDate || value > kMaxDate) return false;
  *out = value;
  return true;
}

UString FormatDate(double date) {
  DateParts p = SplitDate(date);
  int64_t day, seconds;
  DaySeconds(date, &day, &seconds);
  UString out;
  // The date is shown unless day 0 has a time, and the time only when it isn't midnight: 0 gives
  // "1899/12/30", 0.5 gives "12:00:00".
  if (day != 0 || seconds == 0) out = Format(u"%d/%d/%d", p.year, p.month, p.day);
  if (seconds != 0) {
    if (!out.empty()) out += u' ';
    out += Format(u"%d:%02d:%02d", p.hour, p.minute, p.second);
  }
  return out;
}

bool ParseDate(UStringView text, double* out) {
  std::vector<DateToken> t;
  if (!Tokenize(Trim(text), &t) || t.empty()) return false;
  // A time alone: "h:mm[:ss]".
  if (t.size() >= 3 && t[1].kind == DateToken::kSeparator && t[1].separator == u':') {
    int64_t seconds;
    if (!ParseTimeTokens(t, 0, &seconds)) return false;
    *out = DateFromDaySeconds(0, seconds);
    return true;
  }
  // A date needs at least number, separator, number, separator, number.
  if (t.size() < 5) return false;
  if (t[0].kind != DateToken::kNumber || t[2].kind != DateToken::kNumber || t[4].kind != DateToken::kNumber)
    return false;
  if (t[1].kind != DateToken::kSeparator || t[3].kind != DateToken::kSeparator) return false;
  char16_t sep = t[1].separator;
  if ((sep != u'/' && sep != u'-' && sep != u'.') || t[3].separator != sep) return false;
  int64_t year, month, day;
  // A first number of three or more digits means year first; otherwise the order is month, day,
  // year.
  if (t[0].digits >= 3) {
    year = t[0].number, month = t[2].number, day = t[4].number;
  } else {
    month = t[0].number, day = t[2].number, year = t[4].number;
    // A year written with one or two digits becomes 20xx below 30 and 19xx otherwise: "1/2/29" is
    // 2029, "1/2/30" is 1930.
    if (t[4].digits <= 2) year += year < 30 ? 2000 : 1900;
  }
  // Rejects years outside 100..9999 and days the month does not have, such as 2/30.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(static_cast<int>(year), static_cast<int>(month)))
    return false;
  int64_t seconds = 0;
  if (t.size() > 5) {
    // A time must follow the date after a single space token.
    if (t[5].kind != DateToken::kSeparator || t[5].separator != u' ') return false;
    if (!ParseTimeTokens(t, 6, &seconds)) return false;
  }
  *out = DateFromDaySeconds(DaysFromCivil(year, month, day), seconds);
  return true;
}

double NowAsDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  double value = 0;
  // The current local fields go through ComposeDate; if it fails, value stays 0.
  ComposeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
              local.tm_sec, &value);
  return value;
}

}  // namespace platform::script
