// A queue's label settings as the languages read them from its options:
// the common driver descriptions' names and IPP's, "printer default"
// choices and values that are no setting read as none.
#include "engine/printers/queue_label_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using queue_settings::LabelSettings;
using queue_settings::MediaTracking;
using queue_settings::PrintMode;
using queue_settings::ReadLabelSettings;

}  // namespace

TEST(QueueLabelSettings, OptionsReadByTheirNamesAndPrinterDefaultsAreNone) {
  const struct {
    JobOptionList options;
    std::optional<int> darkness;
    std::optional<int> speed;  // micrometres per second
    std::optional<MediaTracking> tracking;
    std::optional<bool> transfer;
    std::optional<PrintMode> mode;
  } cases[] = {
      {{}, {}, {}, {}, {}, {}},
      // The choices a driver description offers for "the printer's own".
      {{{"Darkness", "-1"},
        {"PrintSpeed", "Default"},
        {"MediaTracking", "Default"},
        {"MediaType", "Saved"},
        {"zePrintMode", "Saved"}},
       {},
       {},
       {},
       {},
       {}},
      {{{"Darkness", "8"},
        {"PrintSpeed", "4"},
        {"MediaTracking", "Continuous"},
        {"MediaType", "Direct"},
        {"zePrintMode", "Cutter"}},
       8,
       101600,
       MediaTracking::kContinuous,
       false,
       PrintMode::kCutter},
      // CUPS's sample label drivers: "Web" sensing is gap media.
      {{{"zePrintRate", "1.5"},
        {"zeMediaTracking", "Web"},
        {"MediaType", "Thermal"},
        {"zePrintMode", "Peel"}},
       {},
       38100,
       MediaTracking::kGap,
       true,
       PrintMode::kPeelOff},
      // IPP's names: hundredths of a millimetre per second, 0 the printer's
      // own choice.
      {{{"print-speed", "5080"}, {"media-tracking", "mark"}}, {}, 50800, MediaTracking::kMark, {}, {}},
      {{{"print-speed", "0"}}, {}, {}, {}, {}, {}},
      // Anything that is no number or no known word is no setting.
      {{{"Darkness", "8x"}, {"PrintSpeed", "-2"}, {"MediaTracking", "sideways"}}, {}, {}, {}, {}, {}},
      // A driver description's name outranks IPP's.
      {{{"print-speed", "5080"}, {"PrintSpeed", "2"}}, {}, 50800, {}, {}, {}},
  };
  for (const auto& c : cases) {
    const LabelSettings s = ReadLabelSettings(c.options);
    SCOPED_TRACE(c.options.empty() ? std::string("none")
                                   : c.options.front().first + "=" + c.options.front().second);
    EXPECT_EQ(s.darkness, c.darkness);
    EXPECT_EQ(s.speed, c.speed);
    EXPECT_EQ(s.tracking, c.tracking);
    EXPECT_EQ(s.thermal_transfer, c.transfer);
    EXPECT_EQ(s.print_mode, c.mode);
  }
}

TEST(QueueLabelSettings, OnlyLabelOptionsAreKeptAndTheyRoundTripThroughTheBlock) {
  const JobOptionList kept = queue_settings::LabelOptionsOfQueue({{"printer-make-and-model", "TSC TE210"},
                                                                  {"Darkness", "8"},
                                                                  {"PageSize", "w283h198"},
                                                                  {"PrintSpeed", "4"}});
  EXPECT_EQ(kept, (JobOptionList{{"Darkness", "8"}, {"PrintSpeed", "4"}}));
  const platform::DevModeBlock block = WithKeptJobOptions(platform::DevModeBlock::NewHeader(), kept);
  EXPECT_TRUE(HoldsKeptJobOptions(block));
  EXPECT_FALSE(HoldsKeptJobOptions(platform::DevModeBlock::NewHeader()));
  const LabelSettings s = ReadLabelSettings(block);
  EXPECT_EQ(s.darkness, 8);
  EXPECT_EQ(s.speed, 101600);
}

TEST(QueueLabelSettings, OffsetsInDotsAndThePrinterDefaultIsNone) {
  const struct {
    JobOptionList options;
    std::optional<int> top;
    std::optional<int> left;
  } cases[] = {
      {{}, {}, {}},
      // Zebra's drivers: "200" is the printer's own label top.
      {{{"zeLabelTop", "-20"}, {"zeHorizontalOffset", "16"}}, -20, 16},
      {{{"zeLabelTop", "200"}}, {}, {}},
      {{{"VerticalOffset", "12"}, {"HorizontalOffset", "-8"}}, 12, -8},
      {{{"Shift", "-30"}}, -30, {}},
      // The Zebra name outranks the others; "Default" and numbers past any
      // label are no setting.
      {{{"VerticalOffset", "12"}, {"zeLabelTop", "5"}}, 5, {}},
      {{{"VerticalOffset", "Default"}, {"HorizontalOffset", "99999"}}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.empty() ? std::string("none")
                                   : c.options.front().first + "=" + c.options.front().second);
    const LabelSettings s = ReadLabelSettings(c.options);
    EXPECT_EQ(s.top_offset, c.top);
    EXPECT_EQ(s.left_offset, c.left);
  }
  EXPECT_EQ(queue_settings::LabelOptionsOfQueue({{"zeLabelTop", "-20"}, {"HorizontalOffset", "4"}}),
            (JobOptionList{{"zeLabelTop", "-20"}, {"HorizontalOffset", "4"}}));
}

TEST(QueueLabelSettings, ZebraTearOffReprintAndApplicatorAndTheirPrinterDefaults) {
  // zebra.ppd's "Printer Default" choices (1000, Saved) are no setting.
  const struct {
    JobOptionList options;
    std::optional<int> tear_off;
    std::optional<bool> reprint;
    std::optional<PrintMode> mode;
  } cases[] = {
      {{{"zeTearOffPosition", "1000"}, {"zeErrorReprint", "Saved"}, {"zePrintMode", "Saved"}}, {}, {}, {}},
      {{{"zeTearOffPosition", "50"}, {"zeErrorReprint", "Always"}, {"zePrintMode", "Applicator"}},
       50,
       true,
       PrintMode::kApplicator},
      {{{"zeTearOffPosition", "-5"}, {"zeErrorReprint", "Never"}}, -5, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.front().first + "=" + c.options.front().second);
    const LabelSettings s = ReadLabelSettings(c.options);
    EXPECT_EQ(s.tear_off, c.tear_off);
    EXPECT_EQ(s.error_reprint, c.reprint);
    EXPECT_EQ(s.print_mode, c.mode);
    // They go with the queue's other label options.
    EXPECT_EQ(queue_settings::LabelOptionsOfQueue(c.options).size(), c.options.size());
  }
}

TEST(QueueLabelSettings, DarknessOfCupsLabelDriversIsReadOnItsOwnScale) {
  // CUPS's sample EPL2 and ZPL descriptions: darkness 1 to 30 set 4 to 100
  // % of the printer's range ("-1" sets none); its driver scales the
  // percentage to each language's range, rounding down.
  const std::vector<std::pair<std::string, int>> percent = {{"-1", -1}, {"1", 4},   {"10", 34},
                                                            {"16", 54}, {"25", 84}, {"30", 100}};
  const struct {
    const char* darkness;
    std::optional<int> epl2;  // D 0 to 15
    std::optional<int> zpl;   // ~SD 0 to 30
  } cases[] = {
      {"1", 0, 1},
      {"10", 5, 10},
      {"16", 8, 16},
      {"25", 12, 25},
      {"30", 15, 30},
      // The printer's own darkness, and a choice the description does not
      // list: none, as the driver sends none.
      {"-1", {}, {}},
      {"12", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.darkness);
    const JobOptionList kept = queue_settings::LabelOptionsOfQueue({{"Darkness", c.darkness}}, percent);
    const LabelSettings s = ReadLabelSettings(WithKeptJobOptions(platform::DevModeBlock::NewHeader(), kept));
    EXPECT_EQ(s.darkness, std::nullopt);
    EXPECT_EQ(queue_settings::DarknessOnScale(s, 15), c.epl2);
    EXPECT_EQ(queue_settings::DarknessOnScale(s, 30), c.zpl);
  }
  // A queue whose description carries no percentages: its own numbers.
  const LabelSettings own = ReadLabelSettings(queue_settings::LabelOptionsOfQueue({{"Darkness", "12"}}));
  EXPECT_EQ(queue_settings::DarknessOnScale(own, 15), 12);
  // The table is the engine's own, never a job option.
  const JobOptionList kept = queue_settings::LabelOptionsOfQueue({{"Darkness", "10"}}, percent);
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(IsEngineOption(kept.front().first));
}
