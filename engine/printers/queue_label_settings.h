// What a print queue tells of a label printer's settings. On this system no
// driver fills a settings block: a queue's darkness, speed, media tracking,
// media type and print mode come from its options (the defaults of its
// driver description, overridden by the queue's own options and the
// user's), under the names label-printer driver descriptions and IPP label
// printers use; so do the offsets of the label image, the tear-off
// position (in dots) and the reprint after an error. The printer record keeps those options in its
// settings block as kept job options, so that they go with the document as a driver's block would, and every
// label language reads them back here.
//
// A setting the queue does not carry, or carries as "printer default",
// has no value: the languages then send no command for it, and the printer
// keeps its own.
//
// The darkness comes on one of two scales. A driver description of CUPS's
// own label driver sets, with each darkness choice, a percentage of the
// printer's range, which that driver scales to each language's (its
// darkness 10 of 30 is 34 %, EPL2's D5 and ZPL's ~SD10); any other queue's
// darkness is the printer's own number.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/printers/kept_job_options.h"
#include "platform/print/devmode.h"

namespace queue_settings {

// How the printer finds the start of a label.
enum class MediaTracking { kContinuous, kGap, kMark };
// What the printer does with a printed label.
enum class PrintMode { kTearOff, kPeelOff, kCutter, kRewind, kApplicator };

// Micrometres per inch, the unit the driver descriptions' speeds come in.
inline constexpr int kMicrometresPerInch = 25400;
// IPP's print-speed counts hundredths of a millimetre per second.
inline constexpr int kMicrometresPerIppSpeedUnit = 10;

struct LabelSettings {
  std::optional<int> darkness;  // the printer's own darkness number
  // CUPS's label driver's darkness, 1 to 100 % of the printer's range.
  std::optional<int> darkness_percent;
  std::optional<int> speed;  // micrometres per second
  std::optional<MediaTracking> tracking;
  std::optional<bool> thermal_transfer;  // false: direct thermal
  std::optional<PrintMode> print_mode;
  // Where the printer places the label image: moved down (top) and right
  // (left) by so many dots, either way.
  std::optional<int> top_offset;
  std::optional<int> left_offset;
  // Where a printed label stops for tearing off, moved out (positive) or
  // back by so many dots.
  std::optional<int> tear_off;
  // Whether a label printed during an error (ribbon or media out, head
  // open) is printed again.
  std::optional<bool> error_reprint;

  bool empty() const {
    return !darkness && !darkness_percent && !speed && !tracking && !thermal_transfer && !print_mode &&
           !top_offset && !left_offset && !tear_off && !error_reprint;
  }
};

// The label options of a queue's options, by the names read below; the
// others are left out. The darkness percentages of its driver description
// (platform::PrintDestination::darkness_percent) are kept with them, so
// that its darkness choice is read on its own scale wherever the options
// go.
JobOptionList LabelOptionsOfQueue(const std::vector<std::pair<std::string, std::string>>& options,
                                  const std::vector<std::pair<std::string, int>>& darkness_percent = {});

// The settings kept in a block's options (none when it keeps none).
LabelSettings ReadLabelSettings(const platform::DevModeBlock& block);
// The same from a list of options.
LabelSettings ReadLabelSettings(const JobOptionList& options);

// The darkness on a language's scale of 0 to `steps`: the printer's own
// number as it is, or the percentage scaled as CUPS's label driver scales
// it (rounded down: 34 % of 15 is 5); none when the queue has none.
std::optional<int> DarknessOnScale(const LabelSettings& settings, int steps);

// A speed in micrometres per second in whole inches per second, rounded.
int InchesPerSecond(int micrometres_per_second);

}  // namespace queue_settings
