#!/usr/bin/env python3
"""Reference texts of the label date and time formats, made with the C
library's strftime (glibc, C locale) through Python, as an independent check
of the engine's own formatter.

Usage: date_time_reference.py YEAR...

Prints one line per day of each year, "D", the epoch seconds of noon UTC and
the 36 date texts (the years of one and three digits are the year's last
digits; the week numbers count the week holding New Year's day as week
1); then lines "T", epoch seconds and the 17 time texts for the times of
day 00:00:00 to 23:59:59 in steps of 59 seconds plus one time per day of
the years. Fields are separated by tabs. glibc's "-" flag stands
for the "#" flag of the formats (no leading zeros).
"""
import datetime
import sys
import time

DATE_FORMATS = [
    "%Y年%m月%d日", "%Y-%m-%d", "%m-%d-%y", "%d-%m-%y", "%B %d, %Y",
    "%A, %d %B, %Y", "%d %B, %Y", "%d-%b-%y", "%B, %y", "%b, %y", "%j",
    "%y%m%d", "%y%m00", "%m", "%-m", "%B", "%b", "%d", "%-d", "%Y", "%y",
    "%-y", "%Y", "%Y", "%w", None, None, "%A", "%d.%m.%y", "%y-%m-%d",
    "%y/%m/%d", "%d.%m.%Y", "%m/%d/%y", "%d/%m/%y", None, None,
]

TIME_FORMATS = [
    "%H:%M:%S", "%-I:%M", "%-I:%M:%S", "%-I:%M:%S %p", "%-H:%M %p", "%-H:%M",
    "%-I:%M %p", "%-H:%M:%S %p", "%I", "%-I", "%H", "%-H", "%M", "%-M", "%S",
    "%-S", "%p",
]


def week_number(day, first_weekday):
    """The week of the year counted from 1, the week holding New Year's day
    being week 1; first_weekday is the weekday a week starts on (Monday 0,
    Sunday 6, as date.weekday() counts)."""
    new_year = datetime.date(day.year, 1, 1)
    week_start = new_year - datetime.timedelta(days=(new_year.weekday() - first_weekday) % 7)
    return (day - week_start).days // 7 + 1


def date_texts(epoch):
    tm = time.gmtime(epoch)
    day = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).date()
    out = []
    for index, fmt in enumerate(DATE_FORMATS):
        if index == 19:
            out.append(str(day.year)[-1:])
        elif index == 22:
            out.append(str(day.year)[-3:])
        elif index == 25:
            out.append("%02d" % week_number(day, 6))
        elif index == 26:
            out.append("%d" % week_number(day, 6))
        elif index == 34:
            out.append("%d" % week_number(day, 0))
        elif index == 35:
            out.append("%d" % day.isocalendar()[2])
        else:
            out.append(time.strftime(fmt, tm))
    return out


def time_texts(epoch):
    tm = time.gmtime(epoch)
    return [time.strftime(fmt, tm) for fmt in TIME_FORMATS]


def main():
    lines = []
    for year in (int(a) for a in sys.argv[1:]):
        day = datetime.date(year, 1, 1)
        while day.year == year:
            noon = int(datetime.datetime(day.year, day.month, day.day, 12,
                                         tzinfo=datetime.timezone.utc).timestamp())
            lines.append("\t".join(["D", str(noon)] + date_texts(noon)))
            # A time of day that moves through the hours, minutes and seconds.
            some = noon - 12 * 3600 + (day.toordinal() * 3607 + 11) % 86400
            lines.append("\t".join(["T", str(some)] + time_texts(some)))
            day += datetime.timedelta(days=1)
    base = int(datetime.datetime(2026, 3, 1, tzinfo=datetime.timezone.utc).timestamp())
    for second in list(range(0, 86400, 59)) + [43199, 43200, 86399]:
        lines.append("\t".join(["T", str(base + second)] + time_texts(base + second)))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
