/*
 * Tests the printer record and the catalogue on hand-built PrintDestination values, with no
 * scheduler. ReadCapabilities turns one destination into a CMVPrn, settling resolution, driver
 * identity, language and known-driver row, and returns 1 to keep it or 0 to leave it out.
 * EnsureUserPaper then fills the paper list, the sheet choice and the size limits on demand, and
 * ReadPapers fills the list and limits. EnumPrinterSet keeps the accepted records in the given
 * order for FindPrinter and GetDefaultPrinter, and AddPortPrinters builds records from port models
 * instead of queues.
 */
#include <gtest/gtest.h>

#include "engine/printers/mv_prn.h"
#include "engine/printers/printer_enum.h"

namespace {

using platform::PrintDestination;
using platform::PrintMedia;

// capabilities_read is set because ReadCapabilities refuses a destination without it; media,
// device resolutions and the rest stay empty unless a test sets them.
PrintDestination Destination(const std::string& name, const std::string& model, int xres, int yres) {
  PrintDestination d;
  d.name = name;
  d.make_and_model = model;
  d.default_xres = xres;
  d.default_yres = yres;
  d.capabilities_read = true;
  return d;
}

TEST(PrinterRecord, ResolutionComesFromSettingsThenDeviceThenDriverName) {
  struct Case {
    const char* label;
    int default_x, default_y, device_x, device_y;
    const char* model;
    int result, x, y;
  };
  // Sources in order: the queue's default resolution, then the device's, then a number in the
  // model name, else 203. A missing vertical value takes the horizontal one. When the default's
  // two values differ, a device reporting equal values wins (300 x 600 with a 600 x 600 device
  // gives 600); otherwise the horizontal value is used for both (300). Unequal device values
  // likewise give their horizontal value to both.
  const Case cases[] = {
      {"queue default", 203, 203, 0, 0, "Label", 1, 203, 203},
      {"no vertical", 203, 0, 0, 0, "Label", 1, 203, 203},
      {"device", 0, 0, 300, 300, "Label", 1, 300, 300},
      {"device vertical differs", 0, 0, 300, 600, "Label", 1, 300, 300},
      {"unequal default, device agrees", 300, 600, 600, 600, "Label", 1, 600, 600},
      {"unequal default, no device", 300, 600, 0, 0, "Label", 1, 300, 300},
      {"driver name", 0, 0, 0, 0, "Label Printer 300 dpi", 1, 300, 300},
      // A queue that names no resolution is a common 203-dpi label
      // printer, never left out of the catalogue.
      {"driver name, two blanks", 0, 0, 0, 0, "Label Printer 300  dpi", 1, 203, 203},
      {"nothing", 0, 0, 0, 0, "Local Raw Printer", 1, 203, 203},
      {"screen resolution", 96, 96, 0, 0, "Label", 0, 96, 96},
      {"screen resolution from device", 0, 0, 96, 96, "Label", 0, 96, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PrintDestination d = Destination("q", c.model, c.default_x, c.default_y);
    d.device_xres = c.device_x;
    d.device_yres = c.device_y;
    CMVPrn record;
    // 96 is the screen resolution: a destination whose resolution equals it is refused with 0,
    // whether the value came from the queue default or from the device.
    EXPECT_EQ(record.ReadCapabilities(&d, 96), c.result);
    if (c.result == 1) {
      EXPECT_EQ(record.xres, c.x);
      EXPECT_EQ(record.yres, c.y);
    }
  }
  CMVPrn record;
  // A null destination and one whose capabilities were not read are both refused.
  EXPECT_EQ(record.ReadCapabilities(nullptr, 96), 0);
  PrintDestination unreadable = Destination("q", "Label", 203, 203);
  unreadable.capabilities_read = false;
  EXPECT_EQ(record.ReadCapabilities(&unreadable, 96), 0);
}

TEST(PrinterRecord, DriverDetailsAndIdentificationAreKept) {
  PrintDestination d = Destination("zebra", "Zebra ZT410-203dpi ZPL, 1.0", 203, 203);
  d.has_ppd = true;
  d.ppd_file_name = "ZT410.PPD";
  d.ppd_manufacturer = "Zebra";
  CMVPrn record;
  ASSERT_EQ(record.ReadCapabilities(&d, 96), 1);
  EXPECT_EQ(record.driver_name, u"Zebra ZT410-203dpi ZPL, 1.0");
  EXPECT_EQ(record.detail_driver_name, record.driver_name);
  EXPECT_EQ(record.data_file, u"ZT410.PPD");
  EXPECT_EQ(record.detail_data_file, u"ZT410.PPD");
  EXPECT_EQ(record.detail_maker, u"Zebra");
  // The settings block is made up for the queue: spec version 0x401 as every known-driver row
  // expects, no private part, and a print quality equal to the resolution.
  EXPECT_EQ(record.dm_spec_version, 0x401);
  EXPECT_EQ(record.dm_driver_extra, 0);
  EXPECT_EQ(record.dm_print_quality, 203);
  ASSERT_TRUE(record.devmode.IsUsable());
  EXPECT_EQ(record.language, 1);
  EXPECT_EQ(record.family, u"Zebra");
  // A queue's record has fallback_language 255, custom_form_id -1 and port_mode 0; port printers
  // differ in some of these.
  EXPECT_EQ(record.fallback_language, 255);
  EXPECT_EQ(record.custom_form_id, -1);
  EXPECT_EQ(record.port_mode, 0);
}

TEST(PrinterRecord, QueueLanguageOptionNamesTheLanguage) {
  struct Case {
    const char* model;
    std::optional<int> option;
    int language;
    bool has_row;
    const char16_t* family;
  };
  const Case cases[] = {
      {"Local Raw Printer", 1, 1, false, u""},
      {"Local Raw Printer", std::nullopt, 0, false, u""},
      // A Zebra name without its language fits ZPL and EPL rows alike: no
      // language is guessed for it, unless the queue names one.
      {"Zebra ZT410, 1.0", std::nullopt, 0, false, u""},
      {"Zebra ZT410, 1.0", 1, 1, true, u"Zebra"},
      {"Zebra ZT410, 1.0", 11, 11, true, u"Zebra"},
      // The model's own word for its language decides.
      {"Zebra LP2844 EPL, 1.0", std::nullopt, 11, true, u"Zebra"},
      {"Zebra EPL2 Label Printer", std::nullopt, 11, true, u"Zebra"},
      {"Zebra ZPL Label Printer", std::nullopt, 1, true, u"Zebra"},
      {"Zebra ZT410-203dpi ZPL", std::nullopt, 1, true, u"Zebra"},
      {"Zebra CPCL Label Printer", std::nullopt, 0, false, u""},
      {"Zebra EPL1 Label Printer", std::nullopt, 0, false, u""},
      // A model of no maker in the table is taken at its word.
      {"Acme LX-2 ZPL", std::nullopt, 1, false, u""},
      {"Acme LX-2", std::nullopt, 0, false, u""},
      // A maker whose rows all speak one language needs no word for it.
      {"TSC TTP-244 Pro", std::nullopt, 3, true, u"Tsc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    PrintDestination d = Destination("q", c.model, 203, 203);
    // language carries the queue's language option, with std::nullopt meaning the queue names
    // none. A named option is kept even where no row fits, as for the raw printer.
    d.language = c.option;
    CMVPrn record;
    ASSERT_EQ(record.ReadCapabilities(&d, 96), 1);
    EXPECT_EQ(record.language, c.language);
    EXPECT_EQ(record.driver_entry != nullptr, c.has_row);
    EXPECT_EQ(record.family, c.family);
  }
}

// Media sizes are in hundredths of a millimetre and the record's papers in tenths, so A4's 21000 x
// 29700 becomes 2100 x 2970. Media with code 0 get their own numbers from 256 up.
PrintMedia Media(const char* name, int width, int length, int code) {
  PrintMedia m;
  m.key = name;
  m.name = name;
  m.width = width;
  m.length = length;
  m.paper_code = code;
  return m;
}

// An office printer lays its sheets out on its default paper when that is
// an office sheet, else on the first it lists of A4, Letter and Legal; a
// queue without one prints no sheets.
TEST(PrinterRecord, SheetsAreTheQueuesOwnDefaultSheet) {
  const PrintMedia a4 = Media("A4", 21000, 29700, 9), letter = Media("Letter", 21590, 27940, 1),
                   legal = Media("Legal", 21590, 35560, 5), label = Media("4x6", 10160, 15240, 0);
  // When the default is not an office sheet, the choice follows A4, then Letter, then Legal,
  // whatever the list order: {label, letter, a4} gives A4 and {legal, letter} gives Letter. With
  // only labels, sheet stays 0 and the sheet paper is empty, with id 0.
  const struct {
    const char* name;
    std::vector<PrintMedia> media;
    std::string default_media;
    int sheet;
    const char16_t* paper;
    int paper_id;
  } cases[] = {
      {"Letter default beside A4", {a4, letter, legal}, "Letter", 1, u"Letter", 1},
      {"A4 default", {letter, a4}, "A4", 1, u"A4", 9},
      {"Legal default", {a4, legal}, "Legal", 1, u"Legal", 5},
      {"Letter only", {letter}, "Letter", 1, u"Letter", 1},
      {"a label default beside sheets", {label, letter, a4}, "4x6", 1, u"A4", 9},
      {"no default", {legal, letter}, "", 1, u"Letter", 1},
      {"labels only", {label}, "4x6", 0, u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrintDestination d = Destination("q", "Office", 300, 300);
    d.has_ppd = true;
    d.media = c.media;
    d.default_media = c.default_media;
    CMVPrn record;
    ASSERT_EQ(record.ReadCapabilities(&d, 96), 1);
    record.EnsureUserPaper();
    EXPECT_EQ(record.sheet, c.sheet);
    EXPECT_EQ(record.sheet_paper.name, c.paper);
    EXPECT_EQ(record.sheet_paper.paper_id, c.paper_id);
  }
}

TEST(PrinterRecord, PapersSkipTheEngineFormAndMarkSheets) {
  PrintDestination d = Destination("q", "POSTEK G3000", 300, 300);
  d.has_ppd = true;
  d.media = {Media("A4", 21000, 29700, 9), Media("Mirovad user paper", 10000, 3000, 0),
             Media("4x6", 10160, 15240, 0)};
  CMVPrn record;
  ASSERT_EQ(record.ReadCapabilities(&d, 96), 1);
  // ReadCapabilities leaves the list empty; EnsureUserPaper fills it.
  EXPECT_TRUE(record.papers.empty());  // read when a document selects the printer
  record.EnsureUserPaper();
  ASSERT_EQ(record.papers.size(), 2u);
  EXPECT_EQ(record.papers[0].GetName(), u"A4");
  EXPECT_EQ(record.papers[0].width, 2100);
  EXPECT_EQ(record.papers[0].height, 2970);
  EXPECT_EQ(record.papers[0].paper_id, 9);
  // Media without a code are numbered 256 plus their one-based place in the destination's list:
  // 4x6, in third place, becomes 259, and the skipped engine form, in second place, is remembered
  // as custom_form_id 258.
  EXPECT_EQ(record.papers[1].paper_id, 256 + 3);
  EXPECT_EQ(record.custom_form_id, 256 + 2);
  EXPECT_EQ(record.sheet, 1);
  EXPECT_EQ(record.FindPaper(u"Mirovad user paper"), nullptr);
  EXPECT_EQ(record.FindPaper(u"4x6"), &record.papers[1]);
  // FindPaper compares names exactly, case included.
  EXPECT_EQ(record.FindPaper(u"4X6"), nullptr);
  // No free size and the form cannot be added to a queue: nothing changes.
  EXPECT_EQ(record.user_size, 0);
  EXPECT_EQ(record.form_added, 0);
  EXPECT_EQ(record.FindPaper(u"自定义大小"), nullptr);
  // Limits come from the kept papers only: the narrowest is 4x6 at 1016 and the longest is A4 at
  // 2970; the skipped form's 1000 x 300 does not count.
  EXPECT_EQ(record.min_width, 1016);
  EXPECT_EQ(record.max_length, 2970);
  // Reading again does not duplicate the list.
  record.EnsureUserPaper();
  EXPECT_EQ(record.papers.size(), 2u);
}

TEST(PrinterRecord, FreeSizeIsOfferedWhereTheQueueTakesIt) {
  PrintDestination label = Destination("q", "Zebra ZT410", 203, 203);
  label.has_ppd = true;
  label.media = {Media("100x30mm", 10000, 3000, 0)};
  label.custom_size = true;
  label.custom_min_width = 635;
  label.custom_min_length = 635;
  label.custom_max_width = 10389;
  label.custom_max_length = 99060;
  PrintDestination raw = Destination("r", "Local Raw Printer", 203, 203);
  for (const PrintDestination* d : {&label, &raw}) {
    CMVPrn record;
    ASSERT_EQ(record.ReadCapabilities(d, 96), 1);
    // AcceptsUserSize is 1 both for a queue that declares a custom range and for the raw printer,
    // which declares none.
    EXPECT_EQ(record.AcceptsUserSize(), 1);
    record.EnsureUserPaper();
    const CMVPaper* user = record.FindPaper(u"自定义大小");
    ASSERT_NE(user, nullptr);
    // The free size gets id 256 and a 10000 x 10000 size in both cases.
    EXPECT_EQ(user->paper_id, 256);
    EXPECT_EQ(user->width, 10000);
    EXPECT_EQ(user->height, 10000);
    EXPECT_EQ(record.user_size, 1);
    EXPECT_EQ(record.form_added, 0);
    EXPECT_EQ(record.sheet, 0);
  }
  CMVPrn record;
  record.ReadCapabilities(&label, 96);
  record.ReadPapers();
  // The custom range is scaled from hundredths to tenths with the remainder dropped: 635 becomes
  // 63, 10389 becomes 1038 and 99060 becomes 9906.
  EXPECT_EQ(record.min_width, 63);
  EXPECT_EQ(record.max_width, 1038);
  EXPECT_EQ(record.max_length, 9906);
}

TEST(PrinterRecord, FreeSizePaperShowsUnderItsOwnName) {
  // Only id 256 shows the free-size name, whatever name is stored; id 257 shows its own.
  EXPECT_EQ(CMVPaper(u"Custom", 500, 300, 256).GetName(), u"自定义大小");
  EXPECT_EQ(CMVPaper(u"Custom", 500, 300, 257).GetName(), u"Custom");
}

TEST(PrinterRecord, CopiesAreDeep) {
  PrintDestination d = Destination("q", "Zebra ZT410", 203, 203);
  d.media = {Media("A4", 21000, 29700, 9)};
  CMVPrn original;
  ASSERT_EQ(original.ReadCapabilities(&d, 96), 1);
  original.ReadPapers();
  CMVPrn copy;
  copy = original;
  // Changes to the original after assignment reach neither the copy's settings block nor its
  // papers.
  original.devmode.WriteI16(platform::devmode::kPrintQuality, 600);
  original.papers[0].name = u"changed";
  EXPECT_EQ(copy.devmode.PrintQuality(), 203);
  EXPECT_EQ(copy.papers[0].name, u"A4");
  // driver_entry points into the known-driver table, so both records point at the same row.
  EXPECT_EQ(copy.driver_entry, original.driver_entry);
}

TEST(PrinterCatalogue, KeepsUsableQueuesInOrderAndFindsThem) {
  std::vector<PrintDestination> list = {
      Destination("Label", "Zebra ZT410", 203, 203), Destination("noresolution", "Local Raw Printer", 0, 0),
      Destination("screen", "Label", 96, 96), Destination("label", "TSC TTP-344M Pro", 300, 300)};
  CPrinterEnum catalogue(96);
  // An empty list returns 0 and adds nothing; a non-empty one returns 1 and drops the destination
  // at the screen resolution.
  EXPECT_EQ(catalogue.EnumPrinterSet({}), 0);
  EXPECT_EQ(catalogue.EnumPrinterSet(list), 1);
  ASSERT_EQ(catalogue.printers.size(), 3u);
  EXPECT_EQ(catalogue.printers[0].GetName(), u"Label");
  EXPECT_EQ(catalogue.printers[1].GetName(), u"noresolution");
  EXPECT_EQ(catalogue.printers[2].GetName(), u"label");
  EXPECT_EQ(catalogue.FindPrinter(u"label"), &catalogue.printers[2]);  // exact match first
  EXPECT_EQ(catalogue.FindPrinter(u"LABEL"), &catalogue.printers[0]);  // then without regard to case
  EXPECT_EQ(catalogue.FindPrinter(u"screen"), nullptr);
  // An empty name never matches.
  EXPECT_EQ(catalogue.FindPrinter(u""), nullptr);
  // No default queue: the first record.
  EXPECT_EQ(catalogue.GetDefaultPrinter(), &catalogue.printers[0]);
}

TEST(PrinterCatalogue, DefaultPrinter) {
  CPrinterEnum empty;
  EXPECT_EQ(empty.GetDefaultPrinter(), nullptr);
  EXPECT_EQ(empty.FindPrinter(u"x"), nullptr);

  std::vector<PrintDestination> list = {Destination("a", "Label", 203, 203),
                                        Destination("b", "Label", 300, 300)};
  list[1].is_default = true;
  CPrinterEnum catalogue;
  catalogue.EnumPrinterSet(list);
  CMVPrn* first = &catalogue.printers[0];
  EXPECT_EQ(catalogue.GetDefaultPrinter(), &catalogue.printers[1]);
  // Records stay where they are as the catalogue grows.
  catalogue.EnumPrinterSet({Destination("c", "Label", 203, 203)});
  EXPECT_EQ(&catalogue.printers[0], first);

  // A default queue that was left out gives the first record.
  std::vector<PrintDestination> skipped = {Destination("a", "Label", 203, 203),
                                           Destination("b", "Label", 96, 96)};
  skipped[1].is_default = true;
  CPrinterEnum other;
  other.EnumPrinterSet(skipped);
  EXPECT_EQ(other.GetDefaultPrinter(), &other.printers[0]);
}

TEST(PrinterCatalogue, PortPrinters) {
  // One port printer of each command language, at 203 dpi, without
  // ranges.
  CPrinterEnum builtin;
  builtin.AddPortPrinters();
  // With no argument, AddPortPrinters adds the built-in models, six of them.
  ASSERT_EQ(builtin.printers.size(), 6u);
  for (const CMVPrn& port : builtin.printers) {
    EXPECT_NE(port.language, 0) << platform::ToUtf8(port.GetName());
    EXPECT_EQ(port.xres, 203);
    EXPECT_EQ(port.port_mode, 2);
  }
  EXPECT_EQ(builtin.FindPrinter(u"Port TSPL printer")->language, 3);

  const PrnPortModel models[] = {
      {7, 200, u"Port A", 203, u"-1,4-6,2", u"-1,1,30", u"", u"", u"", u"100,100,1040,9990", u"1000,300",
       u"Fam", u"", 0},
      {8, 1, u"Port B", 300, u"-1,2,4,6,8", u"1,15", u"", u"", u"", u"1,2,3,4", u"500,250", u"Fam", u"", 2},
      {9, 1, u"Port C", 300, u"2-8,1", u"1", u"", u"", u"", u"", u"", u"", u"", 0},
      {0, 0, u"empty", 0, u"", u"", u"", u"", u"", u"", u"", u"", u"", 0},
  };
  CPrinterEnum catalogue;
  catalogue.AddPortPrinters(models);
  // Four models give three records: the last one, numbered 0 with empty strings, adds none.
  ASSERT_EQ(catalogue.printers.size(), 3u);
  const CMVPrn& a = catalogue.printers[0];
  EXPECT_EQ(a.GetName(), u"Port A");
  EXPECT_EQ(a.port_model, 7);
  // A's second field, 200, shows up as fallback_language with language 0, while B's second field,
  // 1, shows up as its language with fallback 255.
  EXPECT_EQ(a.language, 0);
  EXPECT_EQ(a.fallback_language, 200);
  EXPECT_EQ(a.xres, 203);
  EXPECT_EQ(a.yres, 203);
  EXPECT_EQ(a.port_mode, 1);
  EXPECT_EQ(a.port_entry, &models[0]);
  EXPECT_EQ(a.family, u"Fam");
  EXPECT_TRUE(a.devmode.empty());
  // The limits come from "100,100,1040,9990": its first item is min_width and its fourth is
  // max_length.
  EXPECT_EQ(a.min_width, 100);
  EXPECT_EQ(a.max_length, 9990);
  ASSERT_EQ(a.papers.size(), 1u);
  // The one paper comes from "1000,300" with id 256. Its stored name is "User Define", although
  // GetName for id 256 gives the free-size name.
  EXPECT_EQ(a.papers[0].name, u"User Define");
  EXPECT_EQ(a.papers[0].width, 1000);
  EXPECT_EQ(a.papers[0].height, 300);
  EXPECT_EQ(a.papers[0].paper_id, 256);
  // 4-6 step 2: 4 and 6 lie equally near 5, so the default is 4 + 2.
  EXPECT_EQ(a.first_range[0], 102);
  EXPECT_EQ(a.first_range[1], 152);
  EXPECT_EQ(a.first_range[2], 6);
  EXPECT_EQ(a.second_range[0], 1);
  EXPECT_EQ(a.second_range[1], 30);
  EXPECT_EQ(a.second_range[2], 16);

  const CMVPrn& b = catalogue.printers[1];
  EXPECT_EQ(b.port_mode, 2);
  EXPECT_EQ(b.language, 1);
  EXPECT_EQ(b.fallback_language, 255);
  // B, with port_mode 2, keeps its ranges at 0 even though its strings start with "-1".
  EXPECT_EQ(b.first_range[0], 0);
  EXPECT_EQ(b.second_range[2], 0);

  // Single values after "-1" on a record that reads its ranges.
  const PrnPortModel single[] = {
      {1, 1, u"Port D", 203, u"-1,2,4,6,8", u"-1,5", u"", u"", u"", u"", u"", u"", u"", 0}};
  CPrinterEnum more;
  more.AddPortPrinters(single);
  ASSERT_EQ(more.printers.size(), 1u);
  EXPECT_EQ(more.printers[0].first_range[0], 51);
  EXPECT_EQ(more.printers[0].first_range[1], 203);
  EXPECT_EQ(more.printers[0].first_range[2], 6);
  EXPECT_EQ(more.printers[0].second_range[0], 0);  // too few items: left at 0

  // 2-8 step 1: 3 lies below the middle 5.
  EXPECT_EQ(catalogue.printers[2].first_range[2], 0);
  EXPECT_EQ(catalogue.printers[2].first_range[1], 203);
}

}  // namespace
