/*
 * Checks the table of known Windows label-printer drivers and how a printer record is matched
 * against it. Each test builds a CMVPrn from a driver name, a data file and a settings block,
 * calls MatchKnownDriver, and compares the language it returns, the language and family it stores,
 * and the row driver_entry points at, found by its offset from the table's start. The order of
 * rows matters because an earlier row can claim a driver that was built to a later row's measure.
 * The last test reads a resolution out of a driver name.
 */
#include <gtest/gtest.h>

#include "engine/printers/known_drivers.h"
#include "engine/printers/mv_prn.h"

namespace {

namespace dm = platform::devmode;

// The settings block of a Windows driver: public header plus a private part
// of the given size.
platform::DevModeBlock DriverBlock(std::uint16_t format_version, std::uint16_t version, std::uint16_t extra) {
  // The block is zero-filled at header size plus extra, and only four header fields are written
  // afterwards, so every other field reads as 0.
  platform::DevModeBlock block(std::vector<std::uint8_t>(dm::kHeaderSize + extra, 0));
  block.WriteU16(dm::kSpecVersion, format_version);
  block.WriteU16(dm::kDriverVersion, version);
  // The size field holds the public header alone; the private part's length goes in the
  // driver-extra field, which is what each row's min and max sizes are compared with.
  block.WriteU16(dm::kSize, static_cast<std::uint16_t>(dm::kHeaderSize));
  block.WriteU16(dm::kDriverExtra, extra);
  return block;
}

// Sets only the fields these tests vary; everything else keeps the record's defaults. The block is
// moved in, so the caller's copy is left moved-from.
CMVPrn Record(const char16_t* driver, const char16_t* data_file, platform::DevModeBlock block) {
  CMVPrn record;
  record.driver_name = driver;
  record.data_file = data_file;
  record.devmode = std::move(block);
  return record;
}

// Turns a row pointer back into its index so it can be compared with the int expectations, with a
// null pointer (no match) becoming -1. The pointer must point into the storage KnownDriverTable
// returns.
int RowIndex(const PrnDriverEntry* row) {
  return row == nullptr ? -1 : static_cast<int>(row - KnownDriverTable().data());
}

TEST(KnownDriverTable, HoldsEveryRowAsGiven) {
  struct Row {
    const char16_t* prefix;
    const char* files;
    int version, min_extra, max_extra, language;
    const char16_t* family;
    const char16_t* maker;
    int variant;
  };
  // Rows in table order, each with every field except the spec version, which every row expects to
  // be 0x401. The order is checked as strictly as the values, since the first fitting row takes a
  // driver.
  const Row expected[] = {
      {u"Zebra ", "", 0x400, 1308, 1308, 1, u"Zebra", u"Seagull", 1},
      {u"Zebra ", "", 0x400, 1288, 1288, 1, u"Zebra", u"Seagull", 2},
      {u"Zebra ", "", 0x701, 1288, 1288, 1, u"Zebra", u"Seagull", 2},
      {u"Zebra ", "", 0x702, 1288, 1356, 1, u"Zebra", u"Seagull", 2},
      {u"ZDesigner ", "", 0x400, 1497, 1497, 1, u"Zebra", u"ZDesigner", 3},
      {u"ZEBRA ", "", 0x400, 1533, 1533, 1, u"Zebra", u"Europlus", 3},
      {u"TSC ", "", 0x701, 1292, 1292, 3, u"Tsc", u"Seagull", 1},
      {u"TSC ", "", 0x702, 1296, 1296, 3, u"Tsc", u"Seagull", 2},
      {u"Vudivod ", "", 0x702, 1296, 1296, 24, u"vudivod", u"Seagull", 2},
      {u"TSC ", "", 0x400, 1533, 1533, 3, u"Tsc", u"Europlus", 3},
      {u"Gprinter ", "TTP,TDP,GP", 0x400, 1497, 2533, 20, u"GP", u"Europlus", 1},
      {u"Gprinter ", "ZEGX", 0x400, 1533, 2533, 23, u"GZ", u"Europlus", 1},
      {u"Xprinter ", "", 0x702, 1296, 1296, 21, u"XPrinter", u"Seagull", 2},
      {u"POSTEK ", "", 0x701, 1320, 1320, 15, u"Postek", u"Seagull", 1},
      {u"POSTEK ", "", 0x702, 1320, 1320, 15, u"Postek", u"Seagull", 1},
      {u"POSTEK ", "", 0x400, 1453, 1533, 15, u"Postek", u"Europlus", 2},
      {u"TEC B-", "", 0x701, 1320, 1320, 10, u"TEC", u"Seagull", 1},
      {u"TEC B-", "", 0x702, 1332, 1336, 10, u"TEC", u"Seagull", 1},
      {u"TOSHIBA B-", "", 0x702, 1332, 1336, 10, u"TEC", u"Seagull", 1},
      {u"Zebra ", "", 0x701, 1320, 1320, 11, u"Zebra", u"Seagull", 1},
      {u"Zebra ", "", 0x702, 1320, 1320, 11, u"Zebra", u"Seagull", 1},
      {u"Honeywell ", "", 0x702, 1320, 1320, 11, u"Honeywell", u"Seagull", 1},
      {u"SNBC BTP-", "", 0x702, 1320, 1320, 11, u"SNBC", u"Seagull", 1},
      {u"ZMIN ", "", 0x600, 788, 788, 22, u"ZMIN", u"ZMIN", 2},
      {u"ZMIN ", "", 0x600, 808, 808, 22, u"ZMIN", u"ZMIN", 4},
      {u"EasyBar ", "", 0x600, 808, 808, 22, u"ZMIN", u"ZMIN", 4},
      {u"CODE SOFT EasyBar ", "", 0x600, 832, 832, 22, u"ZMIN", u"CODESOFT", 3},
      {u"EasyBar ", "", 0x603, 840, 840, 22, u"ZMIN", u"CODESOFT", 5},
      {u"ZMIN ", "", 0x603, 840, 840, 22, u"ZMIN", u"CODESOFT", 5},
      {u"LG828", "", 0x500, 588, 688, 101, u"Leden", u"Leden", 1},
      {u"LG828", "", 0x600, 904, 904, 101, u"Leden", u"Leden", 1},
      {u"Leden LG", "", 0x400, 1497, 1533, 101, u"Leden", u"Europlus", 1},
      {u"LG6", "", 0x600, 1024, 1024, 101, u"Leden", u"Leden", 1},
      {u"LG660", "", 0x603, 1056, 1056, 101, u"Leden", u"Leden", 1},
  };
  auto table = KnownDriverTable();
  ASSERT_EQ(table.size(), std::size(expected));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::u16string(table[i].prefix), expected[i].prefix);
    EXPECT_STREQ(table[i].data_files, expected[i].files);
    EXPECT_EQ(table[i].spec_version, 0x401);
    EXPECT_EQ(table[i].driver_version, expected[i].version);
    EXPECT_EQ(table[i].min_driver_extra, expected[i].min_extra);
    EXPECT_EQ(table[i].max_driver_extra, expected[i].max_extra);
    EXPECT_EQ(table[i].language, expected[i].language);
    EXPECT_EQ(std::u16string(table[i].family), expected[i].family);
    EXPECT_EQ(std::u16string(table[i].maker), expected[i].maker);
    EXPECT_EQ(table[i].variant, expected[i].variant);
  }
}

// A Windows driver made to each row's measure is recognised by that row,
// except where an earlier row takes it first.
TEST(KnownDriverTable, EveryRowRecognisesItsDriver) {
  auto table = KnownDriverTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const PrnDriverEntry& row = table[i];
    SCOPED_TRACE(i);
    std::u16string name = std::u16string(row.prefix) + u"Model 1";
    std::string files = row.data_files;
    // The data file is the first name in the row's list with "X.DLL" appended, so "TTP,TDP,GP"
    // gives "TTPX.DLL" and a list without a comma, such as "ZEGX", gives "ZEGXX.DLL"; rows that
    // list no files get "ANY.DLL".
    std::u16string data_file =
        files.empty() ? u"ANY.DLL" : platform::FromUtf8(files.substr(0, files.find(','))) + u"X.DLL";
    // Both ends of each row's private-size range are tried, so the range must be inclusive at each
    // end.
    for (int extra : {static_cast<int>(row.min_driver_extra), static_cast<int>(row.max_driver_extra)}) {
      CMVPrn record = Record(name.c_str(), data_file.c_str(),
                             DriverBlock(0x401, row.driver_version, static_cast<std::uint16_t>(extra)));
      // Row 3 has the same prefix and version as row 20, and its range of 1288 to 1356 contains
      // row 20's 1320, so it claims the driver first.
      int expected_row = static_cast<int>(i);
      if (i == 20) expected_row = 3;  // 0x702 with 1320 bytes is taken by the ZPL row first
      EXPECT_EQ(record.MatchKnownDriver(), table[expected_row].language);
      EXPECT_EQ(RowIndex(record.driver_entry), expected_row);
      EXPECT_EQ(record.family, table[expected_row].family);
    }
  }
}

TEST(KnownDriverTable, MatchesOnIdentityNameAndDataFile) {
  struct Case {
    const char16_t* driver;
    const char16_t* data_file;
    std::uint16_t format_version, version, extra;
    int language;
    int row;
    int variant;
  };
  // Each case gives the expected row and variant, or -1 and 0 when nothing fits. Row 10's
  // data-file list acts as case-sensitive prefixes: "GP3120.DLL" and "TDP245.DLL" match, while
  // "XY3120.DLL" and "gp3120.dll" do not, even though 1600 lies inside the row's 1497 to 2533.
  // Sizes must fall in range exactly: 1500 misses row 11's minimum of 1533, and 1309 misses row
  // 0's single value of 1308.
  const Case cases[] = {
      {u"ZDesigner GK420t", u"ZDNT.DLL", 0x401, 0x400, 1497, 1, 4, 3},
      {u"Zebra TLP2844", u"", 0x401, 0x701, 1320, 11, 19, 1},
      {u"Zebra TLP2844", u"", 0x401, 0x702, 1320, 1, 3, 2},
      {u"ZEBRA ZT410 (203 dpi)", u"", 0x401, 0x400, 1308, 1, 0, 1},  // prefix in any case
      {u"zebra zt410", u"", 0x401, 0x400, 1533, 1, 5, 3},
      {u"Gprinter GP-3120TU", u"GP3120.DLL", 0x401, 0x400, 1497, 20, 10, 1},
      {u"Gprinter GP-3120TU", u"TDP245.DLL", 0x401, 0x400, 2533, 20, 10, 1},
      {u"Gprinter GP-3120TU", u"XY3120.DLL", 0x401, 0x400, 1600, 0, -1, 0},
      {u"Gprinter GP-3120TU", u"gp3120.dll", 0x401, 0x400, 1600, 0, -1, 0},  // data files keep their case
      {u"Gprinter GZ-1834", u"ZEGX.DLL", 0x401, 0x400, 1533, 23, 11, 1},
      {u"Gprinter GZ-1834", u"ZEGX.DLL", 0x401, 0x400, 1500, 0, -1, 0},
      {u"Zebra ZT410", u"", 0x400, 0x400, 1308, 0, -1, 0},  // other dmSpecVersion
      {u"Zebra ZT410", u"", 0x401, 0x400, 1309, 0, -1, 0},
      {u"Zebra", u"", 0x401, 0x400, 1308, 0, -1, 0},  // the prefix includes its blank
      {u"TOSHIBA B-EX4T1", u"", 0x401, 0x702, 1336, 10, 18, 1},
      {u"LG660 Plus", u"", 0x401, 0x603, 1056, 101, 33, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.driver) + " " + std::to_string(c.version) + " " +
                 std::to_string(c.extra));
    CMVPrn record = Record(c.driver, c.data_file, DriverBlock(c.format_version, c.version, c.extra));
    EXPECT_EQ(record.MatchKnownDriver(), c.language);
    EXPECT_EQ(record.language, c.language);
    EXPECT_EQ(RowIndex(record.driver_entry), c.row);
    if (c.row >= 0) {
      EXPECT_EQ(record.driver_entry->variant, c.variant);
    } else {
      EXPECT_TRUE(record.family.empty());
    }
  }
}

TEST(KnownDriverTable, WithoutSettingsNothingMatches) {
  CMVPrn record = Record(u"Zebra ZT410", u"", platform::DevModeBlock());
  // Setting a language beforehand shows that a failed match overwrites it with 0 rather than
  // leaving it as it was.
  record.language = 7;
  EXPECT_EQ(record.MatchKnownDriver(), 0);
  EXPECT_EQ(record.language, 0);
  EXPECT_EQ(record.driver_entry, nullptr);
}

// Spooler queues have no private driver part: name and data file decide.
TEST(KnownDriverTable, QueuesWithoutPrivateSettingsMatchByNameAndDataFile) {
  struct Case {
    const char16_t* driver;
    const char16_t* data_file;
    int language;
    int row;
  };
  // With no private size to compare, each expected row is the earliest row for its name whose data
  // files fit, such as row 6 ahead of rows 7 and 9, which share its prefix. "GX500.PPD" begins
  // with none of the files that rows 10 and 11 list, so it matches nothing.
  const Case cases[] = {
      {u"Zebra ZT410-203dpi ZPL, 1.0", u"ZT410.PPD", 1, 0},
      {u"ZDESIGNER GK420t, 1.0", u"GK420T.PPD", 1, 4},
      {u"Gprinter GP-1324D, 1.0", u"GP1324D.PPD", 20, 10},
      {u"Gprinter GZ-1834, 1.0", u"ZEGX1834.PPD", 23, 11},
      {u"Gprinter GX-500, 1.0", u"GX500.PPD", 0, -1},
      {u"TSC TTP-344M Pro, 1.0", u"TTP344M.PPD", 3, 6},
      {u"Local Raw Printer", u"", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.driver));
    // NewHeader gives a settings block with a header but no private part, the shape a spooler
    // queue's settings take.
    CMVPrn record = Record(c.driver, c.data_file, platform::DevModeBlock::NewHeader());
    EXPECT_EQ(record.MatchKnownDriver(), c.language);
    EXPECT_EQ(RowIndex(record.driver_entry), c.row);
  }
}

TEST(KnownDriverTable, ResolutionFromDriverName) {
  struct Case {
    const char16_t* name;
    int dpi;
  };
  // A number counts only when its digits sit directly before "dpi" (in any case) or one blank
  // before it. The first such number wins, so "600dpi first, 300dpi" gives 600. Two blanks, no
  // digits, or an eleven-digit number all give 0.
  const Case cases[] = {
      {u"Label Printer 300dpi", 300},
      {u"Label Printer 300 dpi", 300},
      {u"Label Printer 300  dpi", 0},
      {u"ZT410-203DPI ZPL", 203},
      {u"Generic dpi", 0},
      {u"No resolution", 0},
      {u"600dpi first, 300dpi", 600},
      {u"dpi", 0},
      {u"99999999999dpi", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolutionFromDriverName(c.name), c.dpi) << platform::ToUtf8(c.name);
  }
}

}  // namespace
