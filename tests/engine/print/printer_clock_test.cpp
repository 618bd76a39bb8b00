// The printer clock's date and time formats of TSPL, GPR and PPLB, and
// PPLB's clock commands; the TSPL stored-program commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/print/prn_clock_codes.h"
#include "engine/print/tspl_printer.h"

namespace {

// Returns 4 March 2026 at hour:05:09 with every other field zero; tm_year counts from 1900 and
// tm_mon from 0.
std::tm At(int hour) {
  std::tm time{};
  time.tm_year = 2026 - 1900;
  time.tm_mon = 2;  // March
  time.tm_mday = 4;
  time.tm_hour = hour;
  time.tm_min = 5;
  time.tm_sec = 9;
  return time;
}

}  // namespace

// Index 99 for dates and -1 for times fall back to format 0. Hour 13 shows the 12-hour formats:
// 13:05:09 prints as 1:05:09PM.
TEST(PrinterClock, DateAndTimeFormats) {
  const struct {
    bool date;
    int index;
    int hour;
    const char* expected;
  } cases[] = {
      {true, 0, 13, "2026-03-04\n(y4-mn-dd)"},
      {true, 5, 13, "04-03-26\n(dd-mn-y2)"},
      {true, 7, 13, "03/04/2026\n(mn/dd/y4)"},
      {true, 11, 13, "04/03/26\n(dd/mn/y2)"},
      {true, 99, 13, "2026-03-04\n(y4-mn-dd)"},
      {false, 0, 13, "13:05:09"},
      {false, 1, 9, "9:05"},
      {false, 2, 13, "1:05:09PM"},
      {false, 3, 9, "9:05AM"},
      {false, -1, 13, "13:05:09"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.date ? prn::FormatDateCode(c.index, At(c.hour)) : prn::FormatTimeCode(c.index, At(c.hour)),
              c.expected);
  }
  // The list starts with a stale entry. Kind 0 fills it with 12 date formats and kind 1 with 4
  // time formats, and each call returns that count.
  std::vector<std::string> list = {"stale"};
  EXPECT_EQ(prn::ListDateTimeFormats(0, list, At(13)), 12);
  EXPECT_EQ(list[6], "2026/03/04\n(y4/mn/dd)");
  EXPECT_EQ(prn::ListDateTimeFormats(1, list, At(13)), 4);
  EXPECT_EQ(list[3], "1:05PM");
}

TEST(PrinterClock, PplbClockCommands) {
  // Date index 12 gives the same y4-mn-dd pattern that FormatDateCode uses for index 0.
  EXPECT_EQ(prn::ClockFormatCommand(true, 7), "TDmn/dd/y4\r\n");
  EXPECT_EQ(prn::ClockFormatCommand(true, 12), "TDy4-mn-dd\r\n");
  EXPECT_EQ(prn::ClockFormatCommand(false, 2), "TTh:m:s+\r\n");
  // The offset is in seconds and counts in whole days for dates or whole minutes for times.
  // 2*86400+5 gives +2 and 90 gives +1; zero or a negative offset gives the bare code.
  EXPECT_EQ(prn::ClockOffsetCode(true, 0), "TD");
  EXPECT_EQ(prn::ClockOffsetCode(true, 2 * 86400 + 5), "TD+2");
  EXPECT_EQ(prn::ClockOffsetCode(false, 90), "TT+1");
  EXPECT_EQ(prn::ClockOffsetCode(false, -5), "TT");
}

TEST(PrinterClock, TsplProgramCommands) {
  CTSPLPrinter tspl(nullptr, nullptr);
  EXPECT_EQ(tspl.GetProgramCommand(18), "RUN \"%s.BAS\"\r\n");
  EXPECT_EQ(tspl.GetProgramCommand(19), "KILL F,\"*\"\r\n");
  EXPECT_EQ(tspl.GetProgramCommand(20), "AUTO");
  // Index 17 has no program command and returns an empty string.
  EXPECT_EQ(tspl.GetProgramCommand(17), "");
}
