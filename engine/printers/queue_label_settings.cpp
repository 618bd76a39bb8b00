#include "engine/printers/queue_label_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string_view>

namespace queue_settings {
namespace {

// The option names of each setting, the first one a queue carries wins:
// the common label-printer driver descriptions' names, then IPP's.
constexpr std::string_view kDarknessNames[] = {"Darkness"};
// The darkness percentages of a queue's driver description, kept beside
// its options as "choice:percent,choice:percent" (choices are keywords
// without either separator).
constexpr std::string_view kDarknessPercentName = "mirovad-darkness-percent";
constexpr char kPercentSeparator = ':';
constexpr char kChoiceSeparator = ',';
// The percentages CUPS's label driver turns into a darkness; others send
// none.
constexpr int kMinPercent = 1;
constexpr int kMaxPercent = 100;
// Inches per second, as a decimal number ("1.5").
constexpr std::string_view kInchSpeedNames[] = {"PrintSpeed", "zePrintRate"};
// Hundredths of a millimetre per second; 0 lets the printer choose.
constexpr std::string_view kIppSpeedName = "print-speed";
constexpr std::string_view kTrackingNames[] = {"MediaTracking", "zeMediaTracking", "media-tracking"};
constexpr std::string_view kMediaTypeNames[] = {"MediaType"};
constexpr std::string_view kPrintModeNames[] = {"zePrintMode", "PrintMode"};
// Offsets of the label image in dots, down and right.
constexpr std::string_view kTopOffsetNames[] = {"zeLabelTop", "VerticalOffset", "LabelTop", "Shift"};
constexpr std::string_view kLeftOffsetNames[] = {"zeHorizontalOffset", "HorizontalOffset", "LabelShift"};
// The choice Zebra's driver descriptions give "the printer's own label
// top" (outside every printer's range).
constexpr std::string_view kZebraLabelTopName = "zeLabelTop";
constexpr int kZebraPrinterDefaultTop = 200;
// The tear-off position in dots; Zebra's driver descriptions give "the
// printer's own" as 1000.
constexpr std::string_view kTearOffNames[] = {"zeTearOffPosition"};
constexpr int kZebraPrinterDefaultTearOff = 1000;
constexpr std::string_view kErrorReprintNames[] = {"zeErrorReprint"};
// Bound of what an offset option can sensibly carry, in dots.
constexpr int kMaxOffsetDots = 10000;

// The choice label-printer driver descriptions give "the printer's own
// darkness" (their other choices count from 0 or 1).
constexpr int kPrinterDefaultDarkness = -1;
// Bounds of what a speed or darkness option can sensibly carry; anything
// beyond is no setting at all.
constexpr double kMaxInchesPerSecond = 100;
constexpr int kMaxDarknessValue = 1000;

bool IsNamed(const std::string& name, std::span<const std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The value of the first option of these names, in the names' order.
const std::string* FindValue(const JobOptionList& options, std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    for (const auto& [option, value] : options) {
      if (option == name) return &value;
    }
  }
  return nullptr;
}

std::string Lower(const std::string& text) {
  std::string out = text;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A whole decimal number (optionally signed) and nothing else.
std::optional<int> WholeNumber(const std::string& text, int limit) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || value < -limit || value > limit) return std::nullopt;
  return static_cast<int>(value);
}

// The percentage the kept table gives a darkness choice; none when the
// table does not list it.
std::optional<int> PercentOfChoice(std::string_view table, const std::string& choice) {
  while (!table.empty()) {
    const std::size_t comma = table.find(kChoiceSeparator);
    const std::string_view entry = table.substr(0, comma);
    table = comma == std::string_view::npos ? std::string_view() : table.substr(comma + 1);
    const std::size_t colon = entry.find(kPercentSeparator);
    if (colon == std::string_view::npos || entry.substr(0, colon) != choice) continue;
    return WholeNumber(std::string(entry.substr(colon + 1)), kMaxPercent);
  }
  return std::nullopt;
}

// The queue's darkness, on the scale its driver description gives it.
void ReadDarkness(const JobOptionList& options, LabelSettings& settings) {
  const std::string* value = FindValue(options, kDarknessNames);
  if (value == nullptr) return;
  if (const std::string* table = FindValue(options, std::span(&kDarknessPercentName, 1))) {
    // A choice the description does not list, or one of its own that
    // sets no percentage (its "printer default"), sends no darkness, as
    // CUPS's driver sends none.
    const std::optional<int> percent = PercentOfChoice(*table, *value);
    if (percent && *percent >= kMinPercent) settings.darkness_percent = percent;
    return;
  }
  const std::optional<int> darkness = WholeNumber(*value, kMaxDarknessValue);
  if (darkness && *darkness != kPrinterDefaultDarkness) settings.darkness = darkness;
}

std::optional<int> ReadSpeed(const JobOptionList& options) {
  if (const std::string* value = FindValue(options, kInchSpeedNames)) {
    char* end = nullptr;
    const double inches = std::strtod(value->c_str(), &end);
    if (end == value->c_str() || *end != '\0' || !(inches > 0) || inches > kMaxInchesPerSecond)
      return std::nullopt;
    return static_cast<int>(std::lround(inches * kMicrometresPerInch));
  }
  for (const auto& [name, value] : options) {
    if (name != kIppSpeedName) continue;
    const std::optional<int> hundredths =
        WholeNumber(value, static_cast<int>(kMaxInchesPerSecond * kMicrometresPerInch));
    if (!hundredths || *hundredths <= 0) return std::nullopt;
    return *hundredths * kMicrometresPerIppSpeedUnit;
  }
  return std::nullopt;
}

std::optional<MediaTracking> ReadTracking(const JobOptionList& options) {
  const std::string* value = FindValue(options, kTrackingNames);
  if (value == nullptr) return std::nullopt;
  const std::string v = Lower(*value);
  if (v == "continuous") return MediaTracking::kContinuous;
  if (v == "web" || v == "gap" || v == "noncontinuous") return MediaTracking::kGap;
  if (v == "mark" || v == "blackmark") return MediaTracking::kMark;
  return std::nullopt;
}

std::optional<bool> ReadMediaType(const JobOptionList& options) {
  const std::string* value = FindValue(options, kMediaTypeNames);
  if (value == nullptr) return std::nullopt;
  const std::string v = Lower(*value);
  if (v == "thermal" || v == "thermaltransfer") return true;
  if (v == "direct" || v == "directthermal") return false;
  return std::nullopt;
}

std::optional<PrintMode> ReadPrintMode(const JobOptionList& options) {
  const std::string* value = FindValue(options, kPrintModeNames);
  if (value == nullptr) return std::nullopt;
  const std::string v = Lower(*value);
  if (v == "tear" || v == "tearoff") return PrintMode::kTearOff;
  if (v == "peel" || v == "peeloff") return PrintMode::kPeelOff;
  if (v == "cutter" || v == "cut") return PrintMode::kCutter;
  if (v == "rewind") return PrintMode::kRewind;
  if (v == "applicator") return PrintMode::kApplicator;
  return std::nullopt;
}

std::optional<int> ReadTearOff(const JobOptionList& options) {
  const std::string* value = FindValue(options, kTearOffNames);
  if (value == nullptr) return std::nullopt;
  const std::optional<int> dots = WholeNumber(*value, kMaxOffsetDots);
  if (dots == kZebraPrinterDefaultTearOff) return std::nullopt;
  return dots;
}

std::optional<bool> ReadErrorReprint(const JobOptionList& options) {
  const std::string* value = FindValue(options, kErrorReprintNames);
  if (value == nullptr) return std::nullopt;
  const std::string v = Lower(*value);
  if (v == "always" || v == "on" || v == "true") return true;
  if (v == "never" || v == "off" || v == "false") return false;
  return std::nullopt;
}

std::optional<int> ReadOffset(const JobOptionList& options, std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    for (const auto& [option, value] : options) {
      if (option != name) continue;
      const std::optional<int> dots = WholeNumber(value, kMaxOffsetDots);
      if (dots && name == kZebraLabelTopName && *dots == kZebraPrinterDefaultTop) return std::nullopt;
      return dots;
    }
  }
  return std::nullopt;
}

}  // namespace

JobOptionList LabelOptionsOfQueue(const std::vector<std::pair<std::string, std::string>>& options,
                                  const std::vector<std::pair<std::string, int>>& darkness_percent) {
  JobOptionList out;
  std::string table;
  for (const auto& [choice, percent] : darkness_percent) {
    if (choice.empty() || choice.find_first_of(",:") != std::string::npos) continue;
    if (!table.empty()) table += kChoiceSeparator;
    table += choice + kPercentSeparator + std::to_string(percent);
  }
  if (!table.empty()) SetJobOption(out, std::string(kDarknessPercentName), table);
  for (const auto& [name, value] : options) {
    if (IsNamed(name, kDarknessNames) || IsNamed(name, kInchSpeedNames) || name == kIppSpeedName ||
        IsNamed(name, kTrackingNames) || IsNamed(name, kMediaTypeNames) || IsNamed(name, kPrintModeNames) ||
        IsNamed(name, kTopOffsetNames) || IsNamed(name, kLeftOffsetNames) || IsNamed(name, kTearOffNames) ||
        IsNamed(name, kErrorReprintNames))
      SetJobOption(out, name, value);
  }
  return out;
}

LabelSettings ReadLabelSettings(const JobOptionList& options) {
  LabelSettings settings;
  ReadDarkness(options, settings);
  settings.speed = ReadSpeed(options);
  settings.tracking = ReadTracking(options);
  settings.thermal_transfer = ReadMediaType(options);
  settings.print_mode = ReadPrintMode(options);
  settings.top_offset = ReadOffset(options, kTopOffsetNames);
  settings.left_offset = ReadOffset(options, kLeftOffsetNames);
  settings.tear_off = ReadTearOff(options);
  settings.error_reprint = ReadErrorReprint(options);
  return settings;
}

LabelSettings ReadLabelSettings(const platform::DevModeBlock& block) {
  return ReadLabelSettings(KeptJobOptions(block));
}

std::optional<int> DarknessOnScale(const LabelSettings& settings, int steps) {
  if (settings.darkness_percent) return steps * *settings.darkness_percent / kMaxPercent;
  return settings.darkness;
}

int InchesPerSecond(int micrometres_per_second) {
  return static_cast<int>(
      std::lround(static_cast<double>(micrometres_per_second) / static_cast<double>(kMicrometresPerInch)));
}

}  // namespace queue_settings
