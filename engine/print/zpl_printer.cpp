#include "engine/print/zpl_printer.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/barcode/code128.h"
#include "engine/core/label_units.h"
#include "engine/core/text_codecs.h"
#include "engine/objects/draw_barcode.h"
#include "engine/print/prn_command_text.h"
#include "engine/print/prn_geometry.h"
#include "engine/print/zpl_driver_settings.h"
#include "engine/printers/queue_label_settings.h"
#include "platform/base/muldiv.h"

namespace {

// Field prefix byte written before every field origin.
constexpr char kFieldPrefix = '\x0F';

// Upper-case hex digits of field data escapes and graphic data.
constexpr char kHex[] = "0123456789ABCDEF";
// The two hex digits of every byte value, one after the other.
constexpr std::array<char, 512> kHexPairs = [] {
  std::array<char, 512> pairs{};
  for (int v = 0; v < 256; ++v) {
    pairs[static_cast<std::size_t>(2 * v)] = kHex[v >> 4];
    pairs[static_cast<std::size_t>(2 * v + 1)] = kHex[v & 15];
  }
  return pairs;
}();
// Compressed graphic data counts a run of one digit in letters: "z" for
// each 400, "g" to "y" for 20 to 380, "G" to "Y" for 1 to 19.
constexpr int kRunHundreds = 400;
constexpr int kRunTwenties = 20;

using prn::Append;
using prn::Compose;
using prn::InRange;
using prn::Printf;
using prn::Send;

// What the commands accept (ZPL II manual). Field origins, box sides and
// borders, bar heights, font cells, the print width and the label length
// all end at 32000 dots; a number past a range is a damaged template's
// (a resolution or size no label has), and sending it would have the
// printer place the field somewhere else or refuse the command.
constexpr int kMaxDots = 32000;
// ^PW takes at least 2 dots, ^LL and a ^GB border or bar height at least 1.
constexpr int kMinPrintWidth = 2;
constexpr int kMinLength = 1;
// ^BY module width in dots and wide-to-narrow ratio in tenths (2.0 to 3.0).
constexpr int kMinModule = 1;
constexpr int kMaxModule = 10;
constexpr int kMinRatioTenths = 20;
constexpr int kMaxRatioTenths = 30;
// ^LT label top and ~TA tear-off adjustment, dots either way.
constexpr int kMaxShift = 120;
// ^LS label shift, dots either way.
constexpr int kMaxLabelShift = 9999;
// ~SD darkness 0 to 30; ^PR speeds 1 to 14 inches per second (the fastest
// models'; a slower one takes its own top speed).
constexpr int kMaxDarkness = 30;
constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 14;
// The job's print mode of ^MMA (applicator), after the drivers' 1 to 4.
constexpr int kApplicatorMode = 5;
// The job settings' values that send no ~JS and no ^JZ.
constexpr int kNoBackfeedCommand = -1;
constexpr int kNoErrorReprintCommand = 2;

// A position or size in dots as the commands take it: 0 to 32000.
int Dots(long long v) {
  return InRange(v, 0, kMaxDots);
}

// A ^GB border: 1 to 32000 dots.
int Border(long long v) {
  return InRange(v, kMinLength, kMaxDots);
}

// Appends the field origin command of a point in dots.
void AppendFieldOrigin(std::string& out, long long x, long long y) {
  prn::Append(out, "^FO", Dots(x), ',', Dots(y));
}

// Appends the field prefix byte and the field origin: how every field
// starts.
void AppendFieldStart(std::string& out, long long x, long long y) {
  out += kFieldPrefix;
  AppendFieldOrigin(out, x, y);
}

// The bytes field data carries as ^FH escapes: the command prefixes, and
// every control byte (line breaks included), which a printer would take
// as a command or drop rather than print; the field prefix byte is one.
bool NeedsFieldHex(char c) {
  constexpr unsigned char kFirstPrintable = 0x20;
  constexpr unsigned char kDelete = 0x7F;
  const auto byte = static_cast<unsigned char>(c);
  return c == '^' || c == '~' || byte < kFirstPrintable || byte == kDelete;
}

// Speed in micrometres per second to inches per second.
int SpeedIps(int micrometres) {
  return platform::MulDiv(micrometres, 1, 25400);
}

// Print mode values -1..3 of layouts 1 and 2 to the job's 0..4.
int PrintModeFrom(int v) {
  return v >= 0 && v <= 3 ? v + 1 : 0;
}

constexpr char kActionLetters[] = {'F', 'N', 'L', 'C'};

char ActionLetter(int action) {
  return action >= 0 && action <= 3 ? kActionLetters[action] : 'F';
}

}  // namespace

CZPLPrinter::CZPLPrinter(CMVDocument* document, const PrnDriverEntry* driver)
    : CPrnProcessor(document, driver) {}

int CZPLPrinter::QueryCapability(int type, int kind) {
  // The printer draws modules up to 10 dots wide in every symbology.
  constexpr int kLargestModule = 10;
  if (type == kCapLargestPrinterModule) return kLargestModule;
  return CPrnProcessor::QueryCapability(type, kind);
}

char CZPLPrinter::GetRotationLetter(int rotation) {
  switch (rotation) {
    case 1:
      return 'B';
    case 2:
      return 'I';
    case 3:
      return 'R';
    default:
      return 'N';
  }
}

int CZPLPrinter::SelectLayout() const {
  using namespace zpl_settings;
  // A row of the Zebra drivers names their layout. Another maker's ZPL row
  // (Gprinter's, whose variant numbers that maker's own layouts) says
  // nothing of where a Zebra layout's fields are: its block is read only
  // when its header is one of the Zebra layouts, below.
  if (driver_entry != nullptr && driver_entry->language == printer_language::kZpl) {
    return driver_entry->variant >= 1 && driver_entry->variant <= 3 ? driver_entry->variant : 0;
  }
  auto spec_version = devmode.SpecVersion();
  auto version = devmode.DriverVersion();
  auto extra = devmode.DriverExtra();
  if (!spec_version || !version || !extra || *spec_version != kSpecVersion) return 0;
  if (*version == kDriverVersion400 && *extra == layout1::kDriverExtra) return 1;
  if (((*version == kDriverVersion400 || *version == kDriverVersion701) && *extra == layout2::kDriverExtra) ||
      (*version == kDriverVersion702 &&
       (*extra == layout2::kDriverExtra702 || *extra == layout2::kDriverExtra702Long))) {
    return 2;
  }
  if (*version == kDriverVersion400 &&
      (*extra == layout3::kDriverExtra || *extra == layout3::kDriverExtraLong)) {
    return 3;
  }
  return 0;
}

void CZPLPrinter::ReadLayout1() {
  using namespace zpl_settings::layout1;
  auto i32 = [this](std::size_t offset) { return devmode.ReadI32(offset).value_or(0); };
  int media = i32(kMediaType);
  job.keep_media_type = media == zpl_settings::kKeepPrinterSetting;
  job.media_type = media == 1 ? 1 : 0;
  int tracking = i32(kMediaTracking);
  job.keep_media_tracking = tracking == zpl_settings::kKeepPrinterSetting;
  job.media_tracking = tracking == 2 ? 1 : tracking == 3 ? 2 : 0;
  job.print_speed = SpeedIps(i32(kPrintSpeed));
  job.slew_speed = SpeedIps(i32(kSlewSpeed));
  job.backfeed_speed = SpeedIps(i32(kBackfeedSpeed));
  job.tear_off = i32(kTearOff);
  job.backfeed_kind = i32(kBackfeedKind);
  job.backfeed_percent = i32(kBackfeedPercent);
  job.relative_darkness_flag = 1;
  job.relative_darkness = i32(kDarkness);
  job.label_top = i32(kLabelTop);
  job.print_mode = PrintModeFrom(i32(kPrintMode));
  job.power_up_action = i32(kPowerUpAction);
  job.head_close_action = i32(kHeadCloseAction);
  job.cut_interval = job.pause_interval = i32(kInterval);
  int cut = i32(kCutMode);
  job.cut_mode = cut == 1 ? 2 : cut == 2 ? 3 : 0;
  int quantity = i32(kQuantityMode);
  job.quantity_mode = quantity >= 0 && quantity <= 3 ? quantity : 0;
  job.graphics_compressed = i32(kCompressGraphics) != 0;
  int flags = i32(kFlags);
  job.error_reprint = (flags & kFlagErrorReprint) != 0 ? 0 : 1;
  job.quantity_override = (flags & kFlagQuantityOverride) != 0;
  job.keep_label_top = (flags & kFlagKeepLabelTop) != 0;
  job.keep_tear_off = (flags & kFlagKeepTearOff) != 0;
}

void CZPLPrinter::ReadLayout2() {
  using namespace zpl_settings::layout2;
  auto i32 = [this](std::size_t offset) { return devmode.ReadI32(offset).value_or(0); };
  auto i16 = [this](std::size_t offset) { return static_cast<int>(devmode.ReadI16(offset).value_or(0)); };
  int media = i16(kMediaType);
  job.keep_media_type = media == zpl_settings::kKeepPrinterSetting;
  job.media_type = media == 1 ? 1 : 0;
  int tracking = i16(kMediaTracking);
  job.keep_media_tracking = tracking == zpl_settings::kKeepPrinterSetting;
  job.media_tracking = tracking == 2 ? 1 : tracking == 3 ? 2 : 0;
  job.backfeed_kind = i32(kBackfeedKind);
  job.backfeed_percent = i32(kBackfeedPercent);
  job.print_speed = SpeedIps(i32(kPrintSpeed));
  job.slew_speed = SpeedIps(i32(kSlewSpeed));
  job.backfeed_speed = SpeedIps(i32(kBackfeedSpeed));
  job.label_top = units::MicrometresToDots(i32(kLabelTop), format.dpix);
  job.tear_off = units::MicrometresToDots(i32(kTearOff), format.dpix);
  job.relative_darkness = i32(kRelativeDarkness);
  job.absolute_darkness = i32(kAbsoluteDarkness);
  job.print_mode = PrintModeFrom(i16(kPrintMode));
  switch (i16(kCutMode)) {
    case 2:
      job.cut_mode = 3;
      break;
    case 3:
      job.cut_mode = 1;
      break;
    case 4:
      job.cut_mode = 2;
      break;
    default:
      job.cut_mode = 0;
  }
  switch (i16(kQuantityMode)) {
    case 1:
      job.quantity_mode = 1;
      break;
    case 2:
      job.quantity_mode = 3;
      break;
    case 3:
      job.quantity_mode = 4;
      break;
    default:
      job.quantity_mode = 0;
  }
  job.cut_interval = job.pause_interval = i16(kInterval);
  int flags = i32(kFlags);
  job.quantity_override = (flags & kFlagQuantityOverride) != 0;
  job.keep_label_top = (flags & kFlagSendLabelTop) == 0;
  job.keep_tear_off = (flags & kFlagSendTearOff) == 0;
  job.keep_speed = (flags & kFlagSendSpeed) == 0;
  job.keep_darkness = (flags & kFlagSendDarkness) == 0;
  job.relative_darkness_flag = (flags & kFlagAbsoluteDarkness) == 0;
  job.skip_media_feed = 1;
  job.error_reprint = 2;
  job.graphics_compressed = 1;
}

void CZPLPrinter::ReadLayout3() {
  using namespace zpl_settings::layout3;
  auto i32 = [this](std::size_t offset) { return devmode.ReadI32(offset).value_or(0); };
  job.cut_interval = i32(kCutInterval);
  job.cut_mode = 3;
  job.quantity_override = 0;
  job.relative_darkness_flag = 0;
  job.absolute_darkness = i32(kDarkness);
  job.print_speed = job.slew_speed = job.backfeed_speed = i32(kSpeed);
  int tracking = i32(kMediaTracking);
  job.media_tracking = tracking == 1 ? 0 : tracking == 2 ? 2 : 1;
  job.label_top =
      units::MicrometresToDots(static_cast<long long>(i32(kLabelTop)) * kMicrometresPerUnit, format.dpix);
  job.tear_off =
      units::MicrometresToDots(static_cast<long long>(i32(kTearOff)) * kMicrometresPerUnit, format.dpix);
  job.pause_interval = i32(kPauseInterval);
  switch (i32(kPrintMode)) {
    case 0:
      job.print_mode = 1;
      break;
    case 1:
      job.print_mode = 3;
      break;
    case 2:
      job.print_mode = 2;
      break;
    case 3:
      job.print_mode = 4;
      break;
    default:
      job.print_mode = 0;
  }
  job.media_type = i32(kMediaType) == 0 ? 1 : 0;
  int quantity = i32(kQuantityMode);
  job.quantity_mode = quantity == 2 ? 1 : quantity == 3 ? 3 : 0;
  switch (i32(kBackfeed)) {
    case 0:
      job.backfeed_kind = 3;
      break;
    case 1:
      job.backfeed_kind = 0;
      break;
    case 2:
      job.backfeed_kind = 1;
      break;
    case 3:
      job.backfeed_kind = 2;
      break;
    default:
      job.backfeed_kind = -1;  // no backfeed command
  }
  if (i32(kKeepPrinter) == 1) {
    job.keep_media_type = job.keep_tear_off = job.keep_darkness = job.keep_label_top =
        job.keep_media_tracking = job.keep_speed = 1;
  }
  job.skip_media_feed = 1;
  job.error_reprint = 2;
  job.graphics_compressed = 1;
}

void CZPLPrinter::BeginJob(bool) {
  job = JobSettings{};
  layout_ = SelectLayout();
  // Each layout reads up to its last field; a block too short for it is no
  // layout at all.
  constexpr std::size_t kLayoutEnd[] = {0, zpl_settings::layout1::kEnd, zpl_settings::layout2::kEnd,
                                        zpl_settings::layout3::kEnd};
  if (layout_ != 0 && devmode.size() < kLayoutEnd[layout_]) layout_ = 0;
  switch (layout_) {
    case 1:
      ReadLayout1();
      break;
    case 2:
      ReadLayout2();
      break;
    case 3:
      ReadLayout3();
      break;
    default:
      ReadQueueSettings();
      break;
  }
}

void CZPLPrinter::ReadQueueSettings() {
  using queue_settings::MediaTracking;
  using queue_settings::PrintMode;
  const queue_settings::LabelSettings queue = queue_settings::ReadLabelSettings(devmode);
  // Backfeed, power-up and head-close actions are the shop's own
  // adjustments on the printer: no queue option carries them, so the job
  // leaves them as they are. Tear-off, error reprint and label top go out
  // when the queue sets them (zebra.ppd's options, as CUPS's own filter
  // sends them).
  job.keep_tear_off = 1;
  job.backfeed_kind = kNoBackfeedCommand;
  job.skip_media_feed = 1;
  job.error_reprint = kNoErrorReprintCommand;
  job.keep_label_top = 1;
  job.keep_darkness = 1;
  const std::optional<int> darkness = queue_settings::DarknessOnScale(queue, kMaxDarkness);
  if (darkness && *darkness >= 0 && *darkness <= kMaxDarkness) {
    job.keep_darkness = 0;
    job.relative_darkness_flag = 0;
    job.absolute_darkness = *darkness;
  }
  job.keep_speed = 1;
  if (queue.speed) {
    const int inches = queue_settings::InchesPerSecond(*queue.speed);
    if (inches >= kMinSpeed && inches <= kMaxSpeed) {
      job.keep_speed = 0;
      job.print_speed = job.slew_speed = job.backfeed_speed = inches;
    }
  }
  // A label format with a row gap is printed on gap media when the queue
  // names no media, as every other language tells its printer; without a
  // gap the printer keeps its own media setting.
  const std::optional<MediaTracking> tracking = queue.tracking ? queue.tracking
                                                : format.row_gap > 0
                                                    ? std::optional<MediaTracking>(MediaTracking::kGap)
                                                    : std::nullopt;
  job.keep_media_tracking = tracking ? 0 : 1;
  if (tracking) {
    job.media_tracking = *tracking == MediaTracking::kContinuous ? 0
                         : *tracking == MediaTracking::kGap      ? 1
                                                                 : 2;
  }
  job.keep_media_type = queue.thermal_transfer ? 0 : 1;
  job.media_type = queue.thermal_transfer.value_or(false) ? 1 : 0;
  if (queue.print_mode) {
    // ^MM's tear-off, peel-off, cutter, rewind and applicator as the job
    // numbers them.
    constexpr int kModes[] = {1, 2, 4, 3, kApplicatorMode};
    job.print_mode = kModes[static_cast<std::size_t>(*queue.print_mode)];
  }
  using prn::QueueSetting;
  // An offset or tear-off position beyond the printer's range is refused,
  // not left out: the labels would print where the queue does not want
  // them. ^LT and ~TA take kMaxShift dots either way; ^LS moves the image
  // left for a positive value (the queue's offset counts to the right),
  // and a shift of the whole print width or more leaves a blank label.
  const long long width = units::HimetricToDots(prn::PrintWidth(format), format.dpix);
  const struct {
    const std::optional<int>& value;
    long long bound;  // the value's magnitude stays below it
    QueueSetting setting;
    int& keep;
    int keep_value;
    int& sent;
    int sign;
  } settings[] = {
      {queue.top_offset, kMaxShift + 1, QueueSetting::kTopOffset, job.keep_label_top, 0, job.label_top, 1},
      {queue.tear_off, kMaxShift + 1, QueueSetting::kTearOff, job.keep_tear_off, 0, job.tear_off, 1},
      {queue.left_offset, std::min<long long>(width, kMaxLabelShift + 1), QueueSetting::kLeftOffset,
       job.send_label_shift, 1, job.label_shift, -1},
  };
  for (const auto& s : settings) {
    if (!s.value) continue;
    if (std::abs(static_cast<long long>(*s.value)) < s.bound) {
      s.keep = s.keep_value;
      s.sent = s.sign * *s.value;
    } else {
      RefuseQueueSetting("ZPL II", prn::QueueSettingText(s.setting, *s.value));
    }
  }
  if (queue.error_reprint) job.error_reprint = *queue.error_reprint ? 0 : 1;
}

std::string CZPLPrinter::SetupText() const {
  std::string out = "^XA^SZ2^MCY";
  if (job.keep_media_type == 0) out += job.media_type == 1 ? "^MTT" : "^MTD";
  // ~TA takes three digits, after a minus sign for a move back.
  if (job.keep_tear_off == 0) {
    const int tear_off = InRange(job.tear_off, -kMaxShift, kMaxShift);
    out += tear_off < 0 ? Printf("~TA-%03d", -tear_off) : Printf("~TA%03d", tear_off);
  }
  switch (job.backfeed_kind) {
    case 0:
      out += "~JSN";
      break;
    case 1:
      out += "~JSB";
      break;
    case 2:
      out += "~JSA";
      break;
    case 3:
      out += "~JSO";
      break;
    case 4:
      out += Printf("~JS%d", job.backfeed_percent);
      break;
    default:
      break;
  }
  if (job.keep_darkness == 0) {
    out += job.relative_darkness_flag == 1 ? Printf("^MD%d", job.relative_darkness)
                                           : Printf("~SD%02d^MD0", job.absolute_darkness);
  }
  if (job.keep_label_top == 0) out += Printf("^LT%d", InRange(job.label_top, -kMaxShift, kMaxShift));
  if (job.send_label_shift == 1)
    out += Printf("^LS%d", InRange(job.label_shift, -kMaxLabelShift, kMaxLabelShift));
  constexpr const char* kModes[] = {"", "^MMT", "^MMP", "^MMR", "^MMC", "^MMA"};
  if (job.print_mode >= 1 && job.print_mode <= kApplicatorMode) out += kModes[job.print_mode];
  if (job.skip_media_feed == 0) {
    out += "^MF";
    out += ActionLetter(job.power_up_action);
    out += ',';
    out += ActionLetter(job.head_close_action);
  }
  if (job.error_reprint == 0) out += "^JZY";
  if (job.error_reprint == 1) out += "^JZN";
  const long long width = prn::PrintWidth(format);
  out += Printf("^PW%d", InRange(units::HimetricToDots(width, format.dpix), kMinPrintWidth, kMaxDots));
  // The label's length goes out with every job: a printer keeps the last
  // ^LL it was sent, and one shorter than this label would cut its image
  // off whatever the media. Every media feeds the label's own length, as
  // every other language, the driver's pages and CUPS's own filter feed
  // it: gap and mark media find the gap themselves, and continuous media
  // have none to feed.
  const long long length = format.label_height;
  if (job.keep_media_tracking == 0) {
    out += job.media_tracking == 1 ? "^MNW" : job.media_tracking == 2 ? "^MNM" : "^MNN";
  }
  out += Printf("^LL%d", InRange(units::HimetricToDots(length, format.dpix), kMinLength, kMaxDots));
  if (job.keep_speed == 0) out += Printf("^PR%d,%d,%d", job.print_speed, job.slew_speed, job.backfeed_speed);
  out += "^PMN^PON^JMA^LH0,0^LRN^XZ\n";
  return out;
}

void CZPLPrinter::WriteSetup(CPrinter& sink) {
  Send(sink, SetupText());
}

void CZPLPrinter::FinishJob(CPrinter& sink) {
  if (job.print_mode == 4 && job.cut_mode == 2) Send(sink, "^XA^MMC^PH^XZ");
}

std::string CZPLPrinter::QuantityText(int quantity, int copies) const {
  std::string out;
  AppendQuantity(out, quantity, copies);
  return out;
}

void CZPLPrinter::AppendQuantity(std::string& out, int quantity, int copies) const {
  const long long product = static_cast<long long>(quantity) * copies;
  const int total = platform::SaturateToInt(product);
  const int columns = format.Columns();
  const int per_record = format.copies;
  // "^PQ" total, pause and cut count, copies, override (Y or N); then the
  // format's end.
  int every = 0;
  bool override_pause = true;
  if (job.print_mode == 4) {
    override_pause = job.quantity_override == 0;
    switch (job.cut_mode) {
      case 0:
        every = 1;
        break;
      case 3:
        every = std::max(1, job.cut_interval / columns);
        break;
      case 1:
        every = std::max(1, per_record / columns);
        break;
      default:
        break;
    }
  } else {
    switch (job.quantity_mode) {
      case 1:
        every = 1;
        override_pause = false;
        break;
      case 3:
        every = std::max(1, job.pause_interval / columns);
        override_pause = false;
        break;
      case 4:
        every = std::max(1, per_record / columns);
        override_pause = false;
        break;
      default:
        break;
    }
  }
  Append(out, "^PQ", total, ',', every, ',', copies, ',', override_pause ? 'Y' : 'N', "\n^XZ");
}

void CZPLPrinter::IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                             int mode) {
  Send(sink, "^XA");
  for (int i = 0; i < labels_in_row; ++i) PrintLabelBody(sink, first_label + i, i, mode);
  Compose(sink, [&](std::string& out) { AppendQuantity(out, quantity, copies); });
}

void CZPLPrinter::DownloadGraphic(CPrinter& sink, const std::string& name,
                                  const platform::MonoBitmap& bitmap) {
  Send(sink, "~DG" + name + "," + EncodeGraphicData(bitmap, job.graphics_compressed != 0));
}

void CZPLPrinter::OffsetToColumn(int& x, int& y, int column) {
  prn::MoveToColumn(format, x, y, column, prn::LeftMargin::kCounted);
}

void CZPLPrinter::HimetricToDots(int& x, int& y) {
  prn::ToDots(format, x, y);
}

LabelPoint CZPLPrinter::GetAnchorPoint(const LabelRect& rect, int) {
  return {rect.left, rect.top};
}

std::string CZPLPrinter::ConvertBarcodeData(const std::string& value, int set_type) {
  std::string prepared;
  if (!PrepareCode128Text(value, set_type, prepared) || prepared.size() < 2) return {};
  std::string out;
  AppendMarkedData(out, prepared, nullptr);
  return out;
}

bool CZPLPrinter::AppendMarkedData(std::string& out, std::string_view prepared,
                                   const std::string_view* chars) {
  switch (prepared[1]) {
    case 'A':
      out += ">9";
      break;
    case 'B':
      out += ">:";
      break;
    case 'C':
      out += ">;";
      break;
    default:
      break;
  }
  // The data characters in order: the text's own, or the caller's.
  std::size_t next = 0;
  bool short_of_chars = false;
  const auto data_char = [&](char own) {
    if (chars == nullptr) return own;
    if (next < chars->size()) return (*chars)[next++];
    short_of_chars = true;
    return own;
  };
  for (size_t i = 2; i < prepared.size(); ++i) {
    char c = prepared[i];
    if (c == '^') {
      if (++i >= prepared.size()) break;
      switch (prepared[i]) {
        case '1':
          out += ">8";
          break;
        case '2':
          out += ">3";
          break;
        case '3':
          out += ">2";
          break;
        case 'A':
          out += ">7";
          break;
        case 'B':
          out += ">6";
          break;
        case 'C':
          out += ">5";
          break;
        case 'S':
          out += ">4";
          break;
        case '^':
          // A caret of the text, doubled.
          data_char('^');
          out += "><";
          break;
        default:
          break;
      }
    } else {
      c = data_char(c);
      // "_" is an ordinary character of the code sets; ">1" would be DEL.
      if (c == '>') {
        out += ">0";
      } else {
        out += c;
      }
    }
  }
  return chars == nullptr || (!short_of_chars && next == chars->size());
}

const std::string& CZPLPrinter::SplicedCode128Data(const std::string& value, int set_type) {
  Code128Coding& kept = code128_coding_;
  std::string& data = code128_data_;
  data.clear();
  // The automatic and the fixed sets code a text without carets as its
  // bytes in order with set markers between them, placed by which bytes are
  // digits, never by which digits (Code128SizeShape): a text with other
  // digits in the kept text's digit places is coded as the kept one with
  // its own bytes.
  if (kept.valid && kept.set_type == set_type && CPrnObjectReplay::SameDigitPlaces(kept.value, value)) {
    const std::string_view chars(value);
    if (AppendMarkedData(data, kept.prepared, &chars)) return data;
    data.clear();
  }
  kept.valid = false;
  if (!PrepareCode128Text(value, set_type, kept.prepared) || kept.prepared.size() < 2) return data;
  AppendMarkedData(data, kept.prepared, nullptr);
  kept.valid = set_type >= kCode128Auto && set_type <= kCode128FixedC && value.find('^') == std::string::npos;
  kept.set_type = set_type;
  kept.value = value;
  return data;
}

std::string CZPLPrinter::DataCommand(const std::string& data, bool serial, int increment) {
  std::string out;
  AppendDataCommand(out, data, serial, increment);
  return out;
}

void CZPLPrinter::AppendDataCommand(std::string& out, std::string_view data, bool serial, int increment) {
  // A lambda, so that the test is made inline for every byte.
  const bool hex = std::any_of(data.begin(), data.end(), [](char c) { return NeedsFieldHex(c); });
  if (hex) out += "^FH_";
  out += serial ? "^SN" : "^FD";
  if (!hex) {
    out += data;
  } else {
    for (char c : data) {
      if (NeedsFieldHex(c) || c == '_') {
        const auto byte = static_cast<unsigned char>(c);
        Append(out, '_', kHex[byte >> 4], kHex[byte & 15]);
      } else {
        out += c;
      }
    }
  }
  if (serial) {
    Append(out, ',', increment, ",Y^FS");
  } else {
    out += "^FS";
  }
}

void CZPLPrinter::AppendLinearBarcode(std::string& out, int rotation, int x, int y,
                                      const ZplBarcodeCommand& command, int module, int ratio, int height,
                                      char interpretation) {
  if (command.command.empty()) return;
  AppendFieldOrigin(out, x, y);
  Append(out, "^BY", InRange(module, kMinModule, kMaxModule));
  if (command.ratio) {
    // The ratio in tenths, written as a number with one decimal.
    const int tenths = InRange(platform::MulDiv(ratio, 1, 10), kMinRatioTenths, kMaxRatioTenths);
    Append(out, ',', tenths / 10, '.', tenths % 10);
  }
  Append(out, '^', command.command, GetRotationLetter(rotation), ',', command.before_height,
         InRange(height, kMinLength, kMaxDots), ',', interpretation, command.after_line);
}

void CZPLPrinter::EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int mode) {
  const int h = units::HimetricToDots(field.bar_height, format.dpiy);
  // The module as ^BY takes it; the text allowance below is counted in it.
  const int m = InRange(platform::SaturatingMulDiv(field.module_width, format.dpix, kModuleUnitsPerInch),
                        kMinModule, kMaxModule);
  const char interpretation = field.readable == 0 ? 'Y' : 'N';
  std::string data = field.value;
  // Wide arithmetic: the origin and height are moved by the text allowance
  // from wherever the template put them.
  long long fx = x;
  long long fy = y;
  long long height = h;
  const SymbologyInfo* symbology = FindSymbology(field.btype);
  // No printer command draws this symbology here.
  if (symbology == nullptr || symbology->zpl.command.empty()) return;
  if (symbology->symbology == Symbology::kCode128) {
    data = Code128Data(field.value, field.gs1, field.code_set);
  } else if (symbology->ean_upc_digits != 0) {
    // The printer computes the check digit itself.
    const size_t keep = static_cast<size_t>(symbology->ean_upc_digits);
    if (data.size() > keep) data.resize(keep);
    int t = 0;
    if (interpretation == 'Y') t = m == 1 ? 14 : m <= 3 ? 9 * m : 27;
    height -= t;
    switch (field.rotation) {
      case 1:
        fy += 9 * m;
        break;
      case 2:
        fx += 9 * m;
        fy += t;
        break;
      case 3:
        fx += t;
        fy += 9 * m;
        break;
      default:
        fx += 9 * m;
        break;
    }
  }
  const bool serial = field.variation == 1 && mode == kPrintCounter;
  Compose(sink, [&](std::string& out) {
    out += kFieldPrefix;
    AppendLinearBarcode(out, field.rotation, Dots(fx), Dots(fy), symbology->zpl, m, field.ratio,
                        InRange(height, kMinLength, kMaxDots), interpretation);
    const std::size_t at = out.size();
    AppendDataCommand(out, data, serial, field.serial_increment);
    NoteValueField(at, out.size(), CPrnObjectReplay::ValueField::kBarcode);
  });
}

void CZPLPrinter::EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field,
                                const std::string& text, int mode) {
  // A face that is not one of the printer's fonts has no command here.
  if (field.font_code.empty()) return;
  // A cell of 0 takes the font's own size.
  const int h = Dots(field.cell_height);
  long long fx = x;
  long long fy = y;
  if (field.font_code == "0") {
    switch (field.rotation) {
      case 1:
        fx += h / 6;
        break;
      case 2:
        fy -= h / 15;
        break;
      case 3:
        fx -= h / 15;
        break;
      default:
        fy += h / 6;
        break;
    }
  }
  const bool serial = field.variation == 1 && mode == kPrintCounter;
  Compose(sink, [&](std::string& out) {
    AppendFieldStart(out, fx, fy);
    // The font code as the C string it is (up to a NUL byte).
    Append(out, "^A", field.font_code.c_str(), GetRotationLetter(field.rotation), ',', h, ',',
           Dots(field.cell_width));
    const std::size_t at = out.size();
    AppendDataCommand(out, text, serial, field.serial_increment);
    NoteValueField(at, out.size(), CPrnObjectReplay::ValueField::kText);
  });
}

int CZPLPrinter::Code128SetType(bool gs1, int code_set) {
  return Code128SetTypeOf(gs1, code_set);
}

std::string CZPLPrinter::Code128Data(const std::string& value, bool gs1, int code_set) {
  return ConvertBarcodeData(value, Code128SetType(gs1, code_set));
}

void CZPLPrinter::AppendValueField(std::string& out, CDrawObj& object, const platform::UString& value,
                                   const std::string& ansi, CPrnObjectReplay::ValueField field) {
  // As the emit operations write the fields of a label without a printer
  // counter: a text's value, a barcode's human-readable line and a Code 128's
  // data (the only barcode whose commands are kept with their spans).
  if (object.m_kind != CDrawObj::kBarcode) {
    AppendDataCommand(out, ansi, false, 1);
    return;
  }
  const CDrawBarcode& barcode = static_cast<const CDrawBarcode&>(object);
  if (field == CPrnObjectReplay::ValueField::kText) {
    AppendDataCommand(out, barcode.HumanReadableAnsiOf(value), false, 1);
    return;
  }
  AppendDataCommand(
      out, SplicedCode128Data(ansi, Code128SetType(barcode.m_c128ean != 0, barcode.m_c128codeset)), false, 1);
}

void CZPLPrinter::EmitLine(CPrinter& sink, int x, int y, int width, int height, int way) {
  // A line is a box with one side 0 and the line's thickness as border.
  Compose(sink, [&](std::string& out) {
    AppendFieldStart(out, x, y);
    if (way != 0) {
      Append(out, "^GB", Dots(width), ",0,", Border(height));
    } else {
      Append(out, "^GB0,", Dots(height), ',', Border(width));
    }
  });
}

void CZPLPrinter::EmitBox(CPrinter& sink, int x, int y, int width, int height, int line_width) {
  int border = line_width;
  int unused = 0;
  HimetricToDots(border, unused);
  Compose(sink, [&](std::string& out) {
    AppendFieldStart(out, x, y);
    Append(out, "^GB", Dots(width), ',', Dots(height), ',', Border(border));
  });
}

void CZPLPrinter::EmitGraphic(CPrinter& sink, int x, int y, const std::string& name) {
  Compose(sink, [&](std::string& out) {
    AppendFieldStart(out, x, y);
    Append(out, "^XG", name);
  });
}

std::string CZPLPrinter::EncodeGraphicData(const platform::MonoBitmap& bitmap, bool compressed) {
  const int width = bitmap.empty() ? 0 : bitmap.width();
  const int height = bitmap.empty() ? 0 : bitmap.height();
  const int b = (width + 7) / 8;
  std::string out = Printf("%lld,%d,", static_cast<long long>(b) * height, b);
  const std::size_t rowDigits = static_cast<std::size_t>(b) * 2;
  // Uncompressed, every row is its bytes in hex: sized once.
  if (!compressed) out.reserve(out.size() + rowDigits * static_cast<size_t>(height));
  // Ink is a set bit; the bits past the width in the last byte are clear.
  const std::uint8_t lastMask =
      width % 8 != 0 ? static_cast<std::uint8_t>(0xFF << (8 - width % 8)) : static_cast<std::uint8_t>(0xFF);
  std::string digits(rowDigits, '\0'), previous(rowDigits, '\0');
  // A compressed row takes at most a count letter and a digit per digit.
  std::string packed(rowDigits * 2, '\0');
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bitmap.row(y);
    char* d = digits.data();
    for (int i = 0; i < b; ++i) {
      std::uint8_t byte = static_cast<std::uint8_t>(~row[i]);
      if (i == b - 1) byte &= lastMask;
      d[2 * i] = kHexPairs[2 * byte];
      d[2 * i + 1] = kHexPairs[2 * byte + 1];
    }
    if (!compressed) {
      out.append(d, rowDigits);
      continue;
    }
    if (y > 0 && digits == previous) {
      out += ':';
      continue;
    }
    char* p = packed.data();
    const char* end = d + rowDigits;
    for (const char* i = d; i < end;) {
      const char digit = *i;
      const char* j = i + 1;
      while (j < end && *j == digit) ++j;
      if (j == end && (digit == '0' || digit == 'F')) {
        *p++ = digit == '0' ? ',' : '!';
      } else {
        int n = static_cast<int>(j - i);
        while (n >= kRunHundreds) {
          *p++ = 'z';
          n -= kRunHundreds;
        }
        if (n >= kRunTwenties) {
          *p++ = static_cast<char>('f' + n / kRunTwenties);
          n %= kRunTwenties;
        }
        if (n > 0) *p++ = static_cast<char>('F' + n);
        *p++ = digit;
      }
      i = j;
    }
    out.append(packed.data(), static_cast<std::size_t>(p - packed.data()));
    previous.swap(digits);
  }
  return out;
}
