#include "engine/data/date_time_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/variable.h"
#include "tests/engine/data/variable_test_support.h"
#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

std::tm Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  std::time_t t = timegm(&tm);
  gmtime_r(&t, &tm);
  return tm;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, '\t')) parts.push_back(part);
  if (!line.empty() && line.back() == '\t') parts.push_back("");
  return parts;
}

// The reference table from the C library's strftime, through Python.
std::vector<std::string> ReferenceLines() {
  std::istringstream output(kvztest::ShellOutput(
      "LC_ALL=C python3 '" + kvztest::SourcePath("tests/engine/data/date_time_reference.py") +
      "' 1999 2000 2017 2018 2019 2020 2024 2026 2100"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(output, line);) lines.push_back(line);
  return lines;
}

// Every date and time format, through the variable's own value path, for
// every day of nine years (leap years, a century that is not one, every
// weekday as New Year's day) and for times across a whole day.
TEST(DateTimeFormat, MatchesCLibraryForEveryDayOfSeveralYears) {
  const kvztest::ScopedTimeZone utc("UTC");
  const std::vector<std::string> lines = ReferenceLines();
  ASSERT_GT(lines.size(), 9u * 365u * 2u) << "python3 reference did not run";
  kvztest::FakeVariableServices services;
  CVariable date;
  date.m_kind = CVariable::kDate;
  CVariable time;
  time.m_kind = CVariable::kTime;
  int checked = 0;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = SplitTabs(line);
    ASSERT_GE(f.size(), 3u) << line;
    services.now = static_cast<std::time_t>(std::stoll(f[1]));
    const bool isDate = f[0] == "D";
    CVariable& var = isDate ? date : time;
    const std::size_t count = isDate ? kDateFormatCount : kTimeFormatCount;
    ASSERT_EQ(f.size(), count + 2) << line;
    for (std::size_t i = 0; i < count; ++i) {
      var.m_datatimetype = static_cast<int>(i);
      const UString got = isDate ? var.GetDateValue(nullptr) : var.GetTimeValue(nullptr);
      ASSERT_EQ(platform::ToUtf8(got), f[i + 2])
          << (isDate ? "date" : "time") << " format " << i << " at " << f[1];
      ++checked;
    }
  }
  EXPECT_GT(checked, 100000);
}

struct FormatCase {
  const char16_t* format;
  std::tm time;
  const char* expected;
};

// The run-time dialect beyond what the label formats use: names ignore "#",
// the composite conversions, and formats the run-time refuses.
TEST(DateTimeFormat, RunTimeDialect) {
  const FormatCase cases[] = {
      {u"%#A %#a %#B %#b %#p", Utc(2026, 3, 8, 7, 5, 9), "Sunday Sun March Mar AM"},
      {u"%c", Utc(2026, 3, 8, 7, 5, 9), "03/08/26 07:05:09"},
      {u"%#c", Utc(2026, 3, 8, 7, 5, 9), "Sunday, March 8, 2026 07:05:09"},
      {u"%x|%#x|%X", Utc(2026, 3, 8, 17, 5, 9), "03/08/26|Sunday, March 8, 2026|17:05:09"},
      {u"%#j %j %#U %U %#W %W %#w", Utc(2026, 1, 4), "4 004 1 01 0 00 0"},
      {u"%#Y %#y", Utc(2005, 6, 1), "2005 5"},
      {u"%I %p %#I", Utc(2026, 1, 1, 0, 0, 0), "12 AM 12"},
      {u"%I %p", Utc(2026, 1, 1, 12, 0, 0), "12 PM"},
      {u"100%% %d", Utc(2026, 1, 9), "100% 09"},
      {u"%Q", Utc(2026, 1, 9), ""},
      {u"%d %", Utc(2026, 1, 9), ""},
      {u"%#", Utc(2026, 1, 9), ""},
      {u"plain", Utc(2026, 1, 9), "plain"},
      {u"", Utc(2026, 1, 9), ""},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(platform::ToUtf8(FormatDateTime(c.format, c.time)), c.expected) << platform::ToUtf8(c.format);
  }
  std::tm bad = Utc(2026, 1, 9);
  bad.tm_mon = 12;
  EXPECT_EQ(FormatDateTime(u"%B", bad), u"");
  EXPECT_EQ(FormatDateTime(u"%H", bad), u"00");  // only the fields a conversion reads are checked
}

// The weekday and week-number formats at their edges, the day offset
// counting whole days only, and the time offset.
TEST(DateTimeFormat, WeekdaysAndOffsets) {
  const kvztest::ScopedTimeZone utc("UTC");
  kvztest::FakeVariableServices services;
  CVariable v;
  v.m_kind = CVariable::kDate;
  std::tm sunday = Utc(2026, 3, 8, 10);
  services.now = timegm(&sunday);
  v.m_datatimetype = 35;
  EXPECT_EQ(v.GetDateValue(nullptr), u"7");
  v.m_datatimetype = 24;
  EXPECT_EQ(v.GetDateValue(nullptr), u"0");
  v.m_datatimeoffect = 86400;
  v.m_datatimetype = 35;
  EXPECT_EQ(v.GetDateValue(nullptr), u"1");
  v.m_datatimeoffect = 129600;  // a day and a half: one whole day
  v.m_datatimetype = 1;
  EXPECT_EQ(v.GetDateValue(nullptr), u"2026-03-09");
  v.m_datatimeoffect = -129600;
  EXPECT_EQ(v.GetDateValue(nullptr), u"2026-03-07");
  v.m_datatimetype = 36;  // no such format
  EXPECT_EQ(v.GetDateValue(nullptr), u"");
  v.m_datatimetype = -1;
  EXPECT_EQ(v.GetDateValue(nullptr), u"");

  CVariable t;
  t.m_kind = CVariable::kTime;
  t.m_datatimeoffect = 3600;
  EXPECT_EQ(t.GetTimeValue(nullptr), u"11:00:00");
  t.m_datatimetype = 17;
  EXPECT_EQ(t.GetTimeValue(nullptr), u"");
}

// A computed text is stored as the data; the description behind the line
// feed never shows.
TEST(DateTimeFormat, StoresTextAndCutsDescription) {
  const kvztest::ScopedTimeZone utc("UTC");
  kvztest::FakeVariableServices services;
  std::tm day = Utc(2026, 12, 31, 23, 59, 58);
  services.now = timegm(&day);
  CVariable v;
  v.m_kind = CVariable::kDate;
  v.m_datatimetype = 10;
  EXPECT_EQ(v.GetCurrentValue(nullptr), u"365");
  EXPECT_EQ(v.m_data, u"365");
  v.m_datatimetype = 0;
  EXPECT_EQ(v.GetCurrentValue(nullptr), u"2026年12月31日");
  CVariable t;
  t.m_kind = CVariable::kTime;
  t.m_datatimetype = 3;
  EXPECT_EQ(t.GetCurrentValue(nullptr), u"11:59:58 PM");
  EXPECT_EQ(t.m_data, u"11:59:58 PM");
}

}  // namespace
