// Date and time texts as label templates store their formats: the wide time
// formatting of the Microsoft C run-time ("%#d" drops leading zeros, "%p" is
// AM or PM), always in the C locale with fixed English month and day names,
// whatever locale the process runs in. glibc's strftime speaks a different
// dialect ("%-d", locale names), so the engine carries its own formatter.
#pragma once

#include <ctime>

#include "platform/text/ustring.h"

// Formats a broken-down time with a format text of that dialect. The
// conversions are a A b B c d H I j m M p S U w W x X y Y z Z and %%, each
// optionally with the "#" flag. An unknown conversion, a lone "%" at the end
// or a field outside its range makes the whole result empty, as the C
// run-time refuses such a format; text between conversions is copied.
platform::UString FormatDateTime(platform::UStringView format, const std::tm& time);

// The week of the year with Sunday (or Monday) as the first day of a week, as
// "%U" (or "%W") give it: 0 for the days before the first such weekday.
int WeekOfYearSundayFirst(const std::tm& time);
int WeekOfYearMondayFirst(const std::tm& time);
// The week number a label prints: the week that holds New Year's day is
// week 1 and a new week starts on each Sunday (or Monday).
int LabelWeekOfYear(const std::tm& time, bool mondayFirst);

// String-table ids of the date and time formats: the format text, a line
// feed and a description the formatting result is cut at.
constexpr int kDateFormatBase = 20100;
constexpr int kDateFormatCount = 36;
constexpr int kTimeFormatBase = 20200;
constexpr int kTimeFormatCount = 17;

// Makes sure the engine's string table holds the date and time format texts.
// Cheap after the first call.
void EnsureDateTimeFormatTexts();
