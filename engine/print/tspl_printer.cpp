#include "engine/print/tspl_printer.h"

#include <algorithm>
#include <cctype>

#include "engine/barcode/code128.h"
#include "engine/barcode/symbology.h"
#include "engine/core/label_units.h"
#include "engine/objects/draw_barcode.h"
#include "engine/print/label_driver_settings.h"
#include "engine/print/prn_code128.h"
#include "engine/print/prn_command_text.h"
#include "engine/print/prn_geometry.h"
#include "engine/print/prn_image_encodings.h"
#include "engine/printers/kept_job_options.h"
#include "engine/printers/queue_label_settings.h"
#include "platform/base/muldiv.h"

namespace {

using prn::InRange;
using prn::Printf;
using prn::Send;

constexpr int kMaxDots = 32000;
// Counters @0 to @50 of one label image.
constexpr int kLastCounter = 50;
// Micrometres per inch, the driver speed's unit per inch.
constexpr int kMicrometresPerInch = 25400;
// Micrometres per 0.01 mm, per 0.1 mm, per millimetre.
constexpr int kMicrometresPerHimetric = 10;
constexpr int kMicrometresPerTenth = 100;
constexpr int kMicrometresPerMm = 1000;
// Post-print actions.
constexpr int kPostNone = 99;
constexpr int kPostTear = 1;
constexpr int kPostPeel = 2;
constexpr int kPostCutter = 4;
constexpr int kPostPartialCutter = 8;
constexpr int kCutPerBatch = 2;
// Scalable fonts take their size in points: dots x 25402 / 72000 at the
// printer's 254 dots to the inch scale of the font command.
constexpr int kPointsNumerator = 25402;
constexpr int kPointsDenominator = 72000;
// What "SPEED" and "DENSITY" take: whole inches per second of the models'
// speeds (1.5 to 12), and densities 0 to 15.
constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 12;
constexpr int kMinDensity = 0;
constexpr int kMaxDensity = 15;
// The last byte each driver layout keeps a setting in: a shorter block
// holds no layout, whatever its header says.
constexpr std::size_t kSeagullEnd1 = label_settings::tspl::kSpeed + 4;
constexpr std::size_t kSeagullEnd2 = label_settings::tspl::kFlags + 4;
constexpr std::size_t kEuroplusEnd = label_settings::gpr::kPartialCutter + 4;

int Dots(long long v) {
  return InRange(v, 0, kMaxDots);
}

const prn::Code128Notation kTsplCode128 = {{"!103", "!104", "!105"},
                                           {"!102", "!097", "!096"},
                                           {"!101", "!100", "!099"},
                                           "!098",
                                           "^",
                                           '!',
                                           "!001",
                                           false};

// Micrometres shown as millimetres with two decimals, as single precision
// makes them.
float Millimetres(long long micrometres) {
  return static_cast<float>(micrometres) / static_cast<float>(kMicrometresPerMm);
}

}  // namespace

CTSPLPrinter::CTSPLPrinter(CMVDocument* document, const PrnDriverEntry* driver)
    : CPrnProcessor(document, driver) {}

int CTSPLPrinter::QueryCapability(int type, int kind) {
  constexpr int kEanUpcModule = 8;
  constexpr int kOtherModule = 10;
  const Symbology symbology = static_cast<Symbology>(kind);
  switch (type) {
    case kCapLargestPrinterModule:
      return symbology == Symbology::kEan13 || symbology == Symbology::kUpcA ||
                     symbology == Symbology::kEan8 || symbology == Symbology::kUpcE
                 ? kEanUpcModule
                 : kOtherModule;
    case kCapPrinterDrawsSymbology:
      switch (symbology) {
        case Symbology::kPdf417:
        case Symbology::kQrCode:
        case Symbology::kCode25:
        case Symbology::kMatrix25:
        case Symbology::kChinaPost:
        case Symbology::kDataMatrix:
        case Symbology::kMaxiCode:
        case Symbology::kHanXin:
        case Symbology::kCloudCode:
          return 0;
        default:
          break;
      }
      // Symbologies without a TSPL name print as graphics too.
      if (kind > SymbologyNumber(Symbology::kCodabar)) return 0;
      break;
    case kCapRoundShapes:
      return 1;
    case kCapPrinterClock:
      return 0;
    default:
      break;
  }
  return CPrnProcessor::QueryCapability(type, kind);
}

std::string CTSPLPrinter::GetProgramCommand(int kind) const {
  constexpr int kRunProgram = 18;
  constexpr int kDeleteFiles = 19;
  constexpr int kPowerUpProgram = 20;
  switch (kind) {
    case kRunProgram:
      return "RUN \"%s.BAS\"\r\n";
    case kDeleteFiles:
      return "KILL F,\"*\"\r\n";
    case kPowerUpProgram:
      return "AUTO";
    default:
      return {};
  }
}

void CTSPLPrinter::ReadSeagullLayout(int variant) {
  using namespace label_settings::tspl;
  auto i32 = [this](std::size_t offset) { return devmode.ReadI32(offset).value_or(0); };
  auto i16 = [this](std::size_t offset) { return static_cast<int>(devmode.ReadI16(offset).value_or(0)); };
  const int ribbon = i32(kRibbon);
  settings_.keep_ribbon = ribbon == 2 ? 1 : 0;
  settings_.ribbon = ribbon == 1 ? 1 : 0;
  settings_.density = i32(kDensity);
  switch (i32(kSensing)) {
    case 0:
      settings_.sensing = 1;
      break;
    case 1:
      settings_.sensing = 2;
      break;
    case 3:
      settings_.keep_sensing = 1;
      break;
    default:
      settings_.sensing = 0;
  }
  settings_.cut_interval = std::max(1, i32(kCutInterval));
  settings_.offset = i32(kOffset);
  settings_.gap_offset = i32(kGapOffset);
  settings_.mark_height = i32(kMarkHeight);
  settings_.mark_offset = i32(kMarkOffset);
  constexpr int kActions[] = {kPostNone, 0, kPostTear, kPostPeel, kPostCutter, kPostPartialCutter};
  const int action = i16(kPostPrint);
  settings_.post_print = action >= 0 && action < static_cast<int>(std::size(kActions)) ? kActions[action] : 0;
  settings_.cut_mode = i16(kCutMode) == kCutPerBatch ? kCutPerBatch : 0;
  settings_.shift = i32(kShift);
  settings_.speed = i32(kSpeed);
  if (variant == 2) {
    const int flags = i32(kFlags);
    settings_.keep_shift = (flags & kFlagKeepShift) != 0 ? 1 : 0;
    settings_.keep_speed = settings_.keep_density = (flags & kFlagKeepSpeedDensity) != 0 ? 1 : 0;
  }
}

void CTSPLPrinter::ReadEuroplusLayout() {
  using namespace label_settings::gpr;
  auto i32 = [this](std::size_t offset) { return devmode.ReadI32(offset).value_or(0); };
  settings_.cut_interval = std::max(1, i32(kCutInterval));
  settings_.density = i32(kDensity);
  settings_.speed = platform::SaturateToInt(static_cast<long long>(i32(kSpeed)) * kMicrometresPerMm);
  const int sensing = i32(kSensing);
  settings_.sensing = sensing == 0 ? 1 : sensing == 1 ? 2 : 0;
  settings_.shift = platform::SaturateToInt(static_cast<long long>(i32(kShift)) * kMicrometresPerTenth);
  settings_.offset = platform::SaturateToInt(static_cast<long long>(i32(kOffset)) * kMicrometresPerTenth);
  const int cutter = i32(kPartialCutter) == 1 ? kPostPartialCutter : kPostCutter;
  switch (i32(kPostPrint)) {
    case 1:
      settings_.post_print = kPostPeel;
      break;
    case 2:
      settings_.post_print = cutter;
      break;
    case 3:
      settings_.post_print = cutter;
      settings_.cut_mode = kCutPerBatch;
      break;
    case 4:
      settings_.post_print = kPostTear;
      break;
    default:
      settings_.post_print = 0;
  }
  const int ribbon = i32(kRibbon);
  settings_.keep_ribbon = ribbon == 0 ? 1 : 0;
  settings_.ribbon = ribbon == 2 ? 1 : 0;
  // The gap and the mark are the label format's row gap high.
  settings_.mark_height =
      platform::SaturateToInt(static_cast<long long>(format.row_gap) * kMicrometresPerHimetric);
}

int CTSPLPrinter::SettingsVariant(const platform::DevModeBlock& block, const PrnDriverEntry* driver) {
  using namespace label_settings;
  if (driver != nullptr) return driver->variant;
  if (MatchesHeader(block, kSpecVersion, kDriverVersion701, tspl::kDriverExtra1)) return 1;
  if (MatchesHeader(block, kSpecVersion, kDriverVersion702, tspl::kDriverExtra2)) return 2;
  return 0;
}

int CTSPLPrinter::ResetDriverOption(platform::DevModeBlock* block, const PrnDriverEntry* driver) {
  using namespace label_settings;
  if (block == nullptr) return 0;
  const int variant = SettingsVariant(*block, driver);
  if ((variant == 1 || variant == 2) && KeptJobOptions(*block).empty())
    block->WriteI32(tspl::kDriverOption, 0);  // a block too short to hold it is left as it is
  return 1;
}

void CTSPLPrinter::BeginJob(bool) {
  using namespace label_settings;
  job = JobSettings{};
  settings_ = Settings{};
  counter_ = 0;
  loop_ = true;
  const int variant = SettingsVariant(devmode, driver_entry);
  if (variant == 1 && devmode.size() >= kSeagullEnd1) {
    ReadSeagullLayout(variant);
  } else if (variant == 2 && devmode.size() >= kSeagullEnd2) {
    ReadSeagullLayout(variant);
  } else if (variant == 3 && devmode.size() >= kEuroplusEnd) {
    ReadEuroplusLayout();
  } else {
    ReadQueueSettings();
  }
}

void CTSPLPrinter::ReadQueueSettings() {
  using queue_settings::PrintMode;
  const queue_settings::LabelSettings queue = queue_settings::ReadLabelSettings(devmode);
  Settings& s = settings_;
  s.keep_speed = queue.speed ? 0 : 1;
  s.speed = queue.speed.value_or(0);
  const std::optional<int> density = queue_settings::DarknessOnScale(queue, kMaxDensity);
  s.keep_density = density ? 0 : 1;
  s.density = density.value_or(0);
  s.keep_ribbon = queue.thermal_transfer ? 0 : 1;
  s.ribbon = queue.thermal_transfer.value_or(false) ? 1 : 0;
  // The gap or mark is always sent, the media's own (prn::MediaOfQueue).
  const prn::QueueMedia media = prn::MediaOfQueue(format, queue.tracking);
  s.sensing = media.tracking;
  // The format's gap as it is; the media's own only when it has none.
  const long long gap = format.row_gap > 0 || media.gap == 0 ? std::max(0, format.row_gap)
                                                             : units::DotsToHimetric(media.gap, format.dpiy);
  s.queue_gap = media.tracking == prn::QueueMedia::kContinuous
                    ? 0
                    : platform::SaturateToInt(gap * kMicrometresPerHimetric);
  s.mark_height = s.queue_gap;
  // The label image moved down and right by the queue's offsets (SHIFT
  // y, or SHIFT x,y, in dots) and the stop position by its tear-off
  // position (OFFSET), each at most an inch either way; beyond that the
  // print is refused, naming the setting.
  using prn::QueueSetting;
  const auto within_inch = [](int dots, int dpi) { return dots >= -dpi && dots <= dpi; };
  const auto micrometres = [](int dots, int dpi) {
    return platform::SaturateToInt(static_cast<long long>(units::DotsToHimetric(dots, dpi)) *
                                   kMicrometresPerHimetric);
  };
  s.keep_offset = 1;
  if (queue.tear_off) {
    if (within_inch(*queue.tear_off, format.dpiy)) {
      s.keep_offset = 0;
      s.offset = micrometres(*queue.tear_off, format.dpiy);
    } else {
      RefuseQueueSetting(LanguageName(), prn::QueueSettingText(QueueSetting::kTearOff, *queue.tear_off));
    }
  }
  s.keep_shift = queue.top_offset || queue.left_offset ? 0 : 1;
  s.shift = micrometres(queue.top_offset.value_or(0), format.dpiy);
  if (queue.top_offset && !within_inch(*queue.top_offset, format.dpiy))
    RefuseQueueSetting(LanguageName(), prn::QueueSettingText(QueueSetting::kTopOffset, *queue.top_offset));
  if (queue.left_offset) {
    s.send_left_shift = true;
    s.left_shift = *queue.left_offset;
    if (!within_inch(*queue.left_offset, format.dpix))
      RefuseQueueSetting(LanguageName(),
                         prn::QueueSettingText(QueueSetting::kLeftOffset, *queue.left_offset));
  }
  if (queue.error_reprint) s.reprint = *queue.error_reprint ? 1 : 0;
  s.cut_interval = 1;
  if (!queue.print_mode) {
    s.post_print = kPostNone;
    return;
  }
  if (*queue.print_mode == PrintMode::kApplicator) {
    RefuseQueueSetting(LanguageName(), prn::QueueSettingText(QueueSetting::kApplicator));
    return;
  }
  // The post-print actions by the queue's print mode: tear-off, peel-off,
  // cutter, rewind (all off).
  constexpr int kActions[] = {kPostTear, kPostPeel, kPostCutter, 0};
  s.post_print = kActions[static_cast<std::size_t>(*queue.print_mode)];
}

std::string CTSPLPrinter::SetupText() const {
  const Settings& s = settings_;
  std::string out;
  // A speed or density the printer does not have is left to the printer.
  const int inches = platform::MulDiv(s.speed, 1, kMicrometresPerInch);
  if (s.keep_speed == 0 && inches >= kMinSpeed && inches <= kMaxSpeed) out += Printf("SPEED %d\r\n", inches);
  if (s.keep_density == 0 && s.density >= kMinDensity && s.density <= kMaxDensity)
    out += Printf("DENSITY %d\r\n", s.density);
  const bool batch = s.cut_mode == kCutPerBatch;
  switch (s.post_print) {
    case 0:
      out += "SET CUTTER OFF\r\nSET PEEL OFF\r\nSET PARTIAL_CUTTER OFF\r\nSET TEAR OFF\r\n";
      break;
    case kPostTear:
      out += "SET PEEL OFF\r\nSET CUTTER OFF\r\nSET PARTIAL_CUTTER OFF\r\nSET TEAR ON\r\n";
      break;
    case kPostPeel:
      out += "SET PEEL ON\r\nSET CUTTER OFF\r\nSET PARTIAL_CUTTER OFF\r\nSET TEAR OFF\r\n";
      break;
    case kPostCutter:
      out += "SET PEEL OFF\r\nSET TEAR OFF\r\nSET PARTIAL_CUTTER OFF\r\n";
      out += batch ? "SET CUTTER BATCH\r\n" : Printf("SET CUTTER %d\r\n", s.cut_interval);
      break;
    case kPostPartialCutter:
      out += "SET PEEL OFF\r\nSET TEAR OFF\r\n";
      out += batch ? "SET PARTIAL_CUTTER BATCH\r\n" : Printf("SET PARTIAL_CUTTER %d\r\n", s.cut_interval);
      break;
    default:
      break;
  }
  if (s.keep_ribbon == 0) out += s.ribbon == 1 ? "SET RIBBON ON\r\n" : "SET RIBBON OFF\r\n";
  out += "DIRECTION 1\r\n";
  // A label has no negative size: a damaged format's is sent as 0.
  const long long width = std::max(0LL, prn::PrintWidth(format));
  const long long height = std::max(0, format.label_height);
  out += Printf("SIZE %.2f mm,%.2f mm\r\n", static_cast<double>(Millimetres(width * kMicrometresPerHimetric)),
                static_cast<double>(Millimetres(height * kMicrometresPerHimetric)));
  if (s.keep_sensing == 0) {
    // A gap of 0 would tell the printer the media is continuous, and a
    // mark of no height is none: gap and mark media without a size of
    // theirs keep the printer's own.
    if (s.sensing == 1) {
      const long long gap =
          s.queue_gap >= 0 ? s.queue_gap : static_cast<long long>(format.row_gap) * kMicrometresPerHimetric;
      if (gap > 0) {
        out += Printf("GAP %.2f mm,%.2f mm\r\n", static_cast<double>(Millimetres(gap)),
                      static_cast<double>(Millimetres(s.gap_offset)));
      }
    } else if (s.sensing == 2) {
      if (s.mark_height > 0)
        out += Printf("BLINE %.2f mm,%.2f mm\r\n", static_cast<double>(Millimetres(s.mark_height)),
                      static_cast<double>(Millimetres(s.mark_offset)));
    } else {
      out += "GAP 0,0\r\n";
    }
  }
  if (s.keep_offset == 0) out += Printf("OFFSET %.2f mm\r\n", static_cast<double>(Millimetres(s.offset)));
  // SHIFT moves the image at most an inch either way.
  const int shift = units::HimetricToDots(s.shift / kMicrometresPerHimetric, format.dpiy);
  if (s.keep_shift == 0 && shift >= -format.dpiy && shift <= format.dpiy) {
    if (s.send_left_shift)
      out += Printf("SHIFT %d,%d\r\n", s.left_shift, shift);
    else
      out += Printf("SHIFT %d\r\n", shift);
  }
  if (s.reprint >= 0) out += s.reprint == 1 ? "SET REPRINT ON\r\n" : "SET REPRINT OFF\r\n";
  out += "REFERENCE 0,0\r\n";
  return out;
}

void CTSPLPrinter::WriteSetup(CPrinter& sink) {
  if (!format.form_prefix) {
    Send(sink, SetupText());
    return;
  }
  setup_ = format.power_up_program ? std::string("DOWNLOAD F,\"AUTO.BAS\"\r\n")
                                   : Printf("DOWNLOAD F,\"%s.BAS\"\r\n", GetFormName().c_str());
  setup_ += SetupText();
  definitions_.clear();
  inputs_.clear();
  fields_.clear();
}

void CTSPLPrinter::Out(CPrinter& sink, const std::string& text) {
  if (format.form_prefix) {
    fields_ += text;
  } else {
    Send(sink, text);
  }
}

void CTSPLPrinter::IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                              int mode) {
  const std::string print = Printf("PRINT %d,%d\r\n", std::max(0, quantity), std::max(0, copies));
  if (!format.form_prefix) {
    // Each label image declares its own counters from @0.
    counter_ = 0;
    Send(sink, "CLS\r\n");
    for (int i = 0; i < labels_in_row; ++i) PrintLabelBody(sink, first_label + i, i, mode);
    Send(sink, print);
    return;
  }
  for (int i = 0; i < labels_in_row; ++i) PrintLabelBody(sink, first_label + i, i, mode);
  std::string program = setup_ + definitions_;
  if (loop_) program += "START:\r\n";
  program += "CLS\r\n" + inputs_;
  // Without typed values the looping program waits for a key per run.
  if (loop_ && inputs_.empty()) program += "A=GETKEY()\r\n";
  program += fields_ + print;
  if (loop_) program += "GOTO START\r\n";
  program += "EOP\r\n";
  if (format.power_up_program) program += "RUN \"AUTO.BAS\"\r\n";
  Send(sink, program);
  setup_.clear();
  definitions_.clear();
  inputs_.clear();
  fields_.clear();
}

void CTSPLPrinter::DownloadGraphic(CPrinter& sink, const std::string& name,
                                   const platform::MonoBitmap& bitmap) {
  const std::vector<std::uint8_t> pcx = prn::BitmapToRows(bitmap, prn::ImageLayout::kPcx);
  if (pcx.empty()) return;
  // A stored program's graphics go into the printer's flash beside it.
  Send(sink, Printf(format.form_prefix ? "DOWNLOAD F,\"%s.PCX\",%zu," : "DOWNLOAD \"%s.PCX\",%zu,",
                    name.c_str(), pcx.size()));
  sink.Write(pcx.data(), static_cast<std::uint32_t>(pcx.size()));
}

void CTSPLPrinter::OffsetToColumn(int& x, int& y, int column) {
  prn::MoveToColumn(format, x, y, column, prn::LeftMargin::kCounted);
  AdjustPoint(x, y);
}

void CTSPLPrinter::HimetricToDots(int& x, int& y) {
  prn::ToDots(format, x, y);
}

LabelPoint CTSPLPrinter::GetAnchorPoint(const LabelRect& rect, int rotation) {
  return prn::RotatedCorner(rect, rotation);
}

std::string CTSPLPrinter::ConvertBarcodeData(const std::string& value, int set_type) {
  std::string out;
  prn::TranslateCode128(value, set_type, kTsplCode128, out);
  return out;
}

int CTSPLPrinter::GetRotationDegrees(int rotation) {
  constexpr int kDegrees[] = {0, 270, 180, 90};
  return rotation >= 0 && rotation <= 3 ? kDegrees[rotation] : 0;
}

std::string CTSPLPrinter::FormatBarcodeCommand(int rotation, int x, int y, int btype, int narrow, int wide,
                                               int height, bool readable, bool plain128) {
  constexpr const char* kNames[] = {"", "39", "128M", "EAN13", "25", "93", "UPCA", "EAN8", "UPCE", "CODA"};
  const char* name = btype >= 0 && btype < static_cast<int>(std::size(kNames)) ? kNames[btype] : "";
  if (plain128 && static_cast<Symbology>(btype) == Symbology::kCode128) name = "128";
  long long fx = x;
  long long fy = y;
  long long h = height;
  prn::PlaceEanUpc(btype, rotation, narrow, readable, fx, fy, h);
  return Printf("BARCODE %d,%d,\"%s\",%d,%c,%d,%d,%d,", Dots(fx), Dots(fy), name, Dots(h),
                readable ? '1' : '0', GetRotationDegrees(rotation), narrow, wide);
}

std::string CTSPLPrinter::EscapeCode128Controls(std::string_view data) {
  // Control characters are Code 128 set A's values 64 to 95 (NUL to US),
  // DEL set B's 95: "128M" writes them as "!" and the value.
  constexpr int kSetAControls = 64;
  constexpr int kSetBDelete = 95;
  std::string out;
  for (char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0 && byte < 0x20) {
      out += Printf("!%03d", kSetAControls + byte);
    } else if (byte == 0x7F) {
      out += Printf("!%03d", kSetBDelete);
    } else {
      out += c;
    }
  }
  return out;
}

std::string CTSPLPrinter::Quoted(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') {
      out += "\\[\"]";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

void CTSPLPrinter::WriteField(CPrinter& sink, const std::string& command, const std::string& value,
                              bool counter, int increment, const PrnStoredField& stored) {
  if (prn::HoldsLineBreakOrNul(value)) {
    prn::RefuseValue(sink, LanguageName(), "holds a line break or NUL byte");
    return;
  }
  if (prn::HoldsControlByte(value)) {
    prn::RefuseValue(sink, LanguageName(), prn::kControlByteReason);
    return;
  }
  if (format.form_prefix && stored.number >= 0) {
    // A printer variable of the stored program: declared by its first
    // field, read from the keyboard when typed there.
    const int f = stored.number;
    if (counter) {
      if (stored.first) {
        definitions_ += Printf("SET COUNTER @%d %d\r\n@%d= ", f, increment, f) + Quoted(value) + "\r\n";
        if (stored.keyboard_variable) inputs_ += Printf("INPUT @%d\r\n", f);
      }
      fields_ += command + Printf("@%d\r\n", f);
      return;
    }
    if (stored.keyboard_variable) {
      if (stored.first) {
        definitions_ += Printf("E%d$= ", f) + Quoted(value) + "\r\n";
        inputs_ += Printf("INPUT E%d$\r\n", f);
      }
      fields_ += command + Printf("E%d$\r\n", f);
      return;
    }
  }
  if (!counter) {
    Out(sink, command + Quoted(value) + "\r\n");
    return;
  }
  if (counter_ > kLastCounter) {
    sink.Abort("TSPL: a label needs more printer counters than @0 to @50");
    return;
  }
  const int k = counter_++;
  Out(sink, Printf("SET COUNTER @%d %d\r\n@%d= ", k, increment, k) + Quoted(value) + "\r\n" + command +
                Printf("@%d\r\n", k));
}

void CTSPLPrinter::EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int mode) {
  const int n = std::max(1, platform::SaturatingMulDiv(field.module_width, format.dpix, kModuleUnitsPerInch));
  const int wide = platform::SaturatingMulDiv(field.ratio, n, 100);
  const int height = units::HimetricToDots(field.bar_height, format.dpiy);
  std::string data = field.value;
  const bool plain128 = format.form_prefix && field.stored.keyboard_variable;
  switch (static_cast<Symbology>(field.btype)) {
    case Symbology::kCode39:
      std::transform(data.begin(), data.end(), data.begin(),
                     [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
      break;
    case Symbology::kUpcE:
      if (!data.empty()) data.pop_back();
      break;
    case Symbology::kCode128:
      // A value typed on the printer is raw Code 128 data.
      if (plain128) break;
      data = ConvertBarcodeData(field.value, Code128SetTypeOf(field.gs1, field.code_set));
      if (data.empty()) {
        prn::RefuseValue(sink, LanguageName(), "is no Code 128 data");
        return;
      }
      data = EscapeCode128Controls(data);
      break;
    default:
      break;
  }
  const std::string command =
      FormatBarcodeCommand(field.rotation, x, y, field.btype, n, wide, height, field.readable == 0, plain128);
  WriteField(sink, command, data, field.variation == 1 && mode == kPrintCounter, field.serial_increment,
             field.stored);
}

void CTSPLPrinter::EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field,
                                 const std::string& text, int mode) {
  if (field.font_code.empty()) return;
  // Scalable fonts take their size in points (at least 1); bitmap fonts a
  // magnification of their own cell, 1 to 10.
  constexpr int kMaxMultiplier = 10;
  int horizontal = 1;
  int vertical = 1;
  if (field.font_code == "0" || field.font_code == "ROMAN.TTF") {
    horizontal =
        std::max(1, platform::SaturatingMulDiv(field.cell_width, kPointsNumerator, kPointsDenominator));
    vertical =
        std::max(1, platform::SaturatingMulDiv(field.cell_height, kPointsNumerator, kPointsDenominator));
  } else {
    horizontal =
        std::clamp(field.base_width > 0 ? field.cell_width / field.base_width : 1, 1, kMaxMultiplier);
    vertical =
        std::clamp(field.base_height > 0 ? field.cell_height / field.base_height : 1, 1, kMaxMultiplier);
  }
  if (field.rotation == 1 || field.rotation == 3) std::swap(horizontal, vertical);
  const std::string command = Printf("TEXT %d,%d,\"%s\",%d,%d,%d,", Dots(x), Dots(y), field.font_code.c_str(),
                                     GetRotationDegrees(field.rotation), horizontal, vertical);
  WriteField(sink, command, prn::BlankControlBytes(text), field.variation == 1 && mode == kPrintCounter,
             field.serial_increment, field.stored);
}

void CTSPLPrinter::EmitLine(CPrinter& sink, int x, int y, int width, int height, int) {
  Out(sink, Printf("BAR %d,%d,%d,%d\r\n", Dots(x), Dots(y), Dots(width), Dots(height)));
}

void CTSPLPrinter::EmitBox(CPrinter& sink, int x, int y, int width, int height, int line_width) {
  int border = line_width;
  int unused = 0;
  HimetricToDots(border, unused);
  Out(sink, Printf("BOX %d,%d,%d,%d,%d\r\n", Dots(x), Dots(y), Dots(static_cast<long long>(x) + width),
                   Dots(static_cast<long long>(y) + height), Dots(border)));
}

void CTSPLPrinter::EmitGraphic(CPrinter& sink, int x, int y, const std::string& name) {
  Out(sink, Printf("PUTPCX %d,%d,\"%s.PCX\"\r\n", Dots(x), Dots(y), name.c_str()));
}

CGPRPrinter::CGPRPrinter(CMVDocument* document, const PrnDriverEntry* driver)
    : CTSPLPrinter(document, driver) {}

void CGPRPrinter::BeginJob(bool) {
  using namespace label_settings;
  job = JobSettings{};
  settings_ = Settings{};
  int variant = 0;
  if (driver_entry != nullptr) {
    variant = driver_entry->variant;
  } else if (MatchesHeader(devmode, kSpecVersion, kDriverVersion400, gpr::kDriverExtra) ||
             MatchesHeader(devmode, kSpecVersion, kDriverVersion400, gpr::kDriverExtraLong)) {
    variant = 1;
  }
  if (variant == 1 && devmode.size() >= kEuroplusEnd) {
    ReadEuroplusLayout();
  } else {
    ReadQueueSettings();
  }
}
