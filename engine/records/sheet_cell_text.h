// The texts of workbook cells: numbers as the record sets carry them and
// date serials of the two date systems as dates and times.
#pragma once

#include <string_view>

#include "platform/text/ustring.h"

// What a cell's number format makes of its number.
enum class NumberKind { kNumber, kDate, kTime, kDateTime };

// The kind of a built-in number format id (14 to 22, 27 to 36, 45 to 47 and
// 50 to 58 are dates and times; everything else plain numbers).
NumberKind BuiltInNumberKind(int formatId);
// The kind of a format code: parts in quotes or brackets (colours,
// conditions, locales) and escaped characters aside, a "y" or "d" makes it
// a date, an "h" or "s" a time, both a date with time. "General" and
// number codes are numbers.
NumberKind FormatCodeKind(std::string_view code);

// A number as a record value: "%f" with trailing zeros and then a trailing
// point removed (12.5 gives "12.5", 3 gives "3").
platform::UString NumberText(double value);

// A date serial as text: "YYYY-MM-DD", "HH:MM:SS" or both separated by a
// space, as the kind says. With the 1900 system day 1 is 1900-01-01 and day
// 60 the 29 February 1900 the system counts; with the 1904 system day 0 is
// 1904-01-01. Seconds are rounded. A serial outside the years 1 to 9999
// (or not finite) comes back as NumberText.
platform::UString DateSerialText(double serial, NumberKind kind, bool system1904);
