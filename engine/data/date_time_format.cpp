#include "engine/data/date_time_format.h"

#include <mutex>

#include "engine/core/engine_resources.h"

using platform::UString;
using platform::UStringView;

namespace {

constexpr const char16_t* kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kDayAbbrevs[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
constexpr const char16_t* kMonthNames[] = {u"January",   u"February", u"March",    u"April",
                                           u"May",       u"June",     u"July",     u"August",
                                           u"September", u"October",  u"November", u"December"};
constexpr const char16_t* kMonthAbbrevs[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Appends a non-negative number, zero-padded to `width` digits unless the
// "#" flag asks for no leading zeros.
void AppendNumber(UString& out, int value, int width, bool noPad) {
  char16_t digits[16];
  int n = 0;
  unsigned v = static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v != 0 && n < 16);
  if (!noPad) {
    for (int i = n; i < width; ++i) out += u'0';
  }
  while (n > 0) out += digits[--n];
}

bool InRange(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

// The run-time checks each field a conversion reads; so do we.
bool ValidDay(const std::tm& t) {
  return InRange(t.tm_mday, 1, 31);
}
bool ValidMonth(const std::tm& t) {
  return InRange(t.tm_mon, 0, 11);
}
bool ValidYear(const std::tm& t) {
  return t.tm_year >= -1900 && t.tm_year <= 8099;
}
bool ValidWeekday(const std::tm& t) {
  return InRange(t.tm_wday, 0, 6);
}
bool ValidYearDay(const std::tm& t) {
  return InRange(t.tm_yday, 0, 365);
}
bool ValidTime(const std::tm& t) {
  return InRange(t.tm_hour, 0, 23) && InRange(t.tm_min, 0, 59) && InRange(t.tm_sec, 0, 60);
}

bool FormatInto(UString& out, UStringView format, const std::tm& t, int depth);

// One conversion; false when the run-time would refuse it.
bool Convert(UString& out, char16_t c, bool alt, const std::tm& t, int depth) {
  switch (c) {
    case u'a':
      if (!ValidWeekday(t)) return false;
      out += kDayAbbrevs[t.tm_wday];
      return true;
    case u'A':
      if (!ValidWeekday(t)) return false;
      out += kDayNames[t.tm_wday];
      return true;
    case u'b':
      if (!ValidMonth(t)) return false;
      out += kMonthAbbrevs[t.tm_mon];
      return true;
    case u'B':
      if (!ValidMonth(t)) return false;
      out += kMonthNames[t.tm_mon];
      return true;
    case u'c':
      return FormatInto(out, alt ? u"%A, %B %#d, %Y %H:%M:%S" : u"%m/%d/%y %H:%M:%S", t, depth + 1);
    case u'x':
      return FormatInto(out, alt ? u"%A, %B %#d, %Y" : u"%m/%d/%y", t, depth + 1);
    case u'X':
      return FormatInto(out, u"%H:%M:%S", t, depth + 1);
    case u'd':
      if (!ValidDay(t)) return false;
      AppendNumber(out, t.tm_mday, 2, alt);
      return true;
    case u'H':
      if (!ValidTime(t)) return false;
      AppendNumber(out, t.tm_hour, 2, alt);
      return true;
    case u'I':
      if (!ValidTime(t)) return false;
      AppendNumber(out, t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, 2, alt);
      return true;
    case u'j':
      if (!ValidYearDay(t)) return false;
      AppendNumber(out, t.tm_yday + 1, 3, alt);
      return true;
    case u'm':
      if (!ValidMonth(t)) return false;
      AppendNumber(out, t.tm_mon + 1, 2, alt);
      return true;
    case u'M':
      if (!ValidTime(t)) return false;
      AppendNumber(out, t.tm_min, 2, alt);
      return true;
    case u'p':
      if (!ValidTime(t)) return false;
      out += t.tm_hour < 12 ? u"AM" : u"PM";
      return true;
    case u'S':
      if (!ValidTime(t)) return false;
      AppendNumber(out, t.tm_sec, 2, alt);
      return true;
    case u'U':
      if (!ValidWeekday(t) || !ValidYearDay(t)) return false;
      AppendNumber(out, WeekOfYearSundayFirst(t), 2, alt);
      return true;
    case u'W':
      if (!ValidWeekday(t) || !ValidYearDay(t)) return false;
      AppendNumber(out, WeekOfYearMondayFirst(t), 2, alt);
      return true;
    case u'w':
      if (!ValidWeekday(t)) return false;
      AppendNumber(out, t.tm_wday, 1, alt);
      return true;
    case u'y':
      if (!ValidYear(t)) return false;
      AppendNumber(out, (t.tm_year + 1900) % 100, 2, alt);
      return true;
    case u'Y':
      if (!ValidYear(t)) return false;
      AppendNumber(out, t.tm_year + 1900, 4, alt);
      return true;
    case u'z':
    case u'Z':
      // The time zone's name; ASCII in every zone database entry.
      if (t.tm_zone != nullptr) {
        for (const char* p = t.tm_zone; *p != '\0'; ++p)
          out += static_cast<char16_t>(static_cast<unsigned char>(*p));
      }
      return true;
    case u'%':
      out += u'%';
      return true;
    default:
      return false;
  }
}

bool FormatInto(UString& out, UStringView format, const std::tm& t, int depth) {
  if (depth > 2) return false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') {
      out += format[i];
      continue;
    }
    if (++i == format.size()) return false;
    bool alt = false;
    if (format[i] == u'#') {
      alt = true;
      if (++i == format.size()) return false;
    }
    if (!Convert(out, format[i], alt, t, depth)) return false;
  }
  return true;
}

// The format texts: the format, a line feed and the description shown in
// the designer's list.
struct FormatText {
  int id;
  const char16_t* text;
};

constexpr FormatText kFormatTexts[] = {
    {20100, u"%Y年%m月%d日"},
    {20101, u"%Y-%m-%d\n(年月日)"},
    {20102, u"%m-%d-%y\n(月-日-年)"},
    {20103, u"%d-%m-%y\n(日-月-年)"},
    {20104, u"%B %d, %Y"},
    {20105, u"%A, %d %B, %Y"},
    {20106, u"%d %B, %Y"},
    {20107, u"%d-%b-%y"},
    {20108, u"%B, %y"},
    {20109, u"%b, %y"},
    {20110, u"%j\n(一年中的第几天)"},
    {20111, u"%y%m%d\n(年 月 日)"},
    {20112, u"%y%m00\n(年 月 00)"},
    {20113, u"%m\n(月: 2 位数字)"},
    {20114, u"%#m\n(月: 1-2 位数字)"},
    {20115, u"%B\n(月)"},
    {20116, u"%b\n(月:缩写)"},
    {20117, u"%d\n(天: 2 位数字)"},
    {20118, u"%#d\n(天: 1-2 位数字)"},
    {20119, u"%Y\n(年: 1 位数字)"},
    {20120, u"%y\n(年: 2 位数字)"},
    {20121, u"%#y\n(年: 1-2 位数字)"},
    {20122, u"%Y\n(年:3 位数字)"},
    {20123, u"%Y\n(年:4 位数字)"},
    {20124, u"%w\n(周中第几天:周日是 0)"},
    {20125, u"%02d\n(年中周数:2位数字)"},
    {20126, u"%d\n(年中周数:1-2位数字)"},
    {20127, u"%A"},
    {20128, u"%d.%m.%y\n(日.月.两位年)"},
    {20129, u"%y-%m-%d\n(年-月-日)"},
    {20130, u"%y/%m/%d\n(年/月/日)"},
    {20131, u"%d.%m.%Y\n(日月四位年)"},
    {20132, u"%m/%d/%y\n(月/日/年)"},
    {20133, u"%d/%m/%y\n(日/月/年)"},
    {20134, u"%d\n(周数:一周始于周一)"},
    {20135, u"%d\n(周中第几天:周日是7)"},
    {20200, u"%H:%M:%S\n(24 小时制)"},
    {20201, u"%#I:%M\n(12 小时制)"},
    {20202, u"%#I:%M:%S\n(12 小时制)"},
    {20203, u"%#I:%M:%S %p\n(12 小时制)"},
    {20204, u"%#H:%M %p\n(24 小时制)"},
    {20205, u"%#H:%M\n(24 小时制)"},
    {20206, u"%#I:%M %p\n(12 小时制)"},
    {20207, u"%#H:%M:%S %p\n(24 小时制)"},
    {20208, u"%I\n(12 小时制:2 位数字)"},
    {20209, u"%#I\n(12 小时制: 1-2 位数字)"},
    {20210, u"%H\n(24 小时制:2 位数字)"},
    {20211, u"%#H\n(24 小时制: 1-2 位数字)"},
    {20212, u"%M\n(分钟:2 位数字)"},
    {20213, u"%#M\n(分钟: 1-2 位数字)"},
    {20214, u"%S\n(秒:2 位数字)"},
    {20215, u"%#S\n(秒: 1-2 位数字)"},
    {20216, u"%p\n(上午 / 下午)"},
};

void RegisterFormatTexts() {
  for (const FormatText& f : kFormatTexts) RegisterResString(static_cast<std::uint16_t>(f.id), f.text);
}

// Registered when the engine loads, so any reader of the string table finds
// them; EnsureDateTimeFormatTexts covers readers that run before that.
[[maybe_unused]] const bool kRegisteredAtLoad = (EnsureDateTimeFormatTexts(), true);

}  // namespace

UString FormatDateTime(UStringView format, const std::tm& time) {
  UString out;
  if (!FormatInto(out, format, time, 0)) return UString();
  return out;
}

int WeekOfYearSundayFirst(const std::tm& t) {
  return (t.tm_yday + 7 - t.tm_wday) / 7;
}

int WeekOfYearMondayFirst(const std::tm& t) {
  return (t.tm_yday + 7 - (t.tm_wday + 6) % 7) / 7;
}

int LabelWeekOfYear(const std::tm& t, bool mondayFirst) {
  constexpr int kWeekDays = 7;
  const int weekday = mondayFirst ? (t.tm_wday + kWeekDays - 1) % kWeekDays : t.tm_wday;
  // The days of New Year's week before New Year's day.
  const int before = ((weekday - t.tm_yday) % kWeekDays + kWeekDays) % kWeekDays;
  return (t.tm_yday + before) / kWeekDays + 1;
}

void EnsureDateTimeFormatTexts() {
  static std::once_flag once;
  std::call_once(once, RegisterFormatTexts);
}
