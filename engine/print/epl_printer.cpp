#include "engine/print/epl_printer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "engine/barcode/code128.h"
#include "engine/barcode/symbology.h"
#include "engine/core/label_units.h"
#include "engine/objects/draw_barcode.h"
#include "engine/print/label_driver_settings.h"
#include "engine/print/prn_code128.h"
#include "engine/print/prn_command_text.h"
#include "engine/print/prn_geometry.h"
#include "engine/print/prn_image_encodings.h"
#include "engine/printers/queue_label_settings.h"
#include "platform/base/muldiv.h"

namespace {

using prn::InRange;
using prn::Printf;
using prn::Send;

// Darkness steps EPL2 takes.
constexpr int kMaxDarkness = 15;
// Speed selections "S" takes, 1 to 6 (model-dependent).
constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 6;
// Below this many inches per second the selections go in half-inch steps
// from 1.5 inches per second (S1); from it on they are whole inches.
constexpr double kWholeInchSpeeds = 3.0;
// The gap "Q" takes, in dots: 16 to 240 (0 is continuous media).
constexpr int kMinGapDots = 16;
constexpr int kMaxGapDots = 240;
// The last byte each driver layout keeps a setting in (layout 0 counts
// from its private part's start): a shorter block holds no layout.
constexpr std::size_t kLayout0End = label_settings::epl::layout0::kFlags + 4;
constexpr std::size_t kLayout1End = label_settings::epl::layout1::kPrintMode + 2;
constexpr std::size_t kLayout2End = label_settings::epl::layout2::kSpeed + 2;
constexpr std::size_t kZminDarknessEnd = label_settings::epl::kDarknessAfterSpeed + 1;
// Counters of a stored form: C0 to C9.
constexpr int kLastCounter = 9;
// Text magnifications the "A" command takes.
constexpr int kMaxMagnification = 9;
// What the commands accept: positions and sizes in dots.
constexpr int kMaxDots = 32000;

int Dots(long long v) {
  return InRange(v, 0, kMaxDots);
}

// Code 128 as the printer's automatic mode takes it: it chooses code sets
// itself, prints a caret as a data character and cannot take a function
// character in the data.
const prn::Code128Notation kEplCode128 = {
    {"", "", ""}, {nullptr, nullptr, nullptr}, {"", "", ""}, "", "^", '\0', nullptr, true};

// Speed table of the ZMIN and EasyBar layouts by (speed byte - 26).
int ZminSpeed(int code) {
  constexpr int kSpeeds[] = {10, 20, 25, 30, 35, 40, 50, 60, 70, 80, 80, 80};
  constexpr int kDefault = 40;
  return code >= 0 && code < static_cast<int>(std::size(kSpeeds)) ? kSpeeds[code] : kDefault;
}

// The media tracking a stored tracking value names: 1 (gap) or 2 (mark);
// 0 for any other value.
int StoredMediaTracking(int value) {
  return value == 1 || value == 2 ? value : 0;
}

}  // namespace

CEPLPrinter::CEPLPrinter(CMVDocument* document, const PrnDriverEntry* driver)
    : CPrnProcessor(document, driver) {}

int CEPLPrinter::QueryCapability(int type, int kind) {
  constexpr int kEanUpcModule = 4;
  constexpr int kOtherModule = 8;
  const Symbology symbology = static_cast<Symbology>(kind);
  if (type == kCapLargestPrinterModule) {
    const bool ean_upc = symbology == Symbology::kEan13 || symbology == Symbology::kUpcA ||
                         symbology == Symbology::kEan8 || symbology == Symbology::kUpcE;
    return ean_upc ? kEanUpcModule : kOtherModule;
  }
  if (type == kCapPrinterDrawsSymbology) {
    // Symbologies 10 to 13, 19 to 22, 25 and the EAN/UPC add-on kinds have
    // no EPL2 command here.
    constexpr int kAddOnKinds[] = {301, 302, 601, 602, 701, 702, 801, 802};
    const bool graphic =
        (kind >= 10 && kind <= 13) || (kind >= 19 && kind <= 22) || kind == 25 ||
        std::find(std::begin(kAddOnKinds), std::end(kAddOnKinds), kind) != std::end(kAddOnKinds);
    if (graphic) return 0;
  }
  return CPrnProcessor::QueryCapability(type, kind);
}

int CEPLPrinter::SelectLayout() const {
  using namespace label_settings;
  if (driver_entry != nullptr) return driver_entry->variant;
  int layout = 0;
  if (MatchesHeader(devmode, kSpecVersion, kDriverVersion701, epl::kDriverExtra1) ||
      MatchesHeader(devmode, kSpecVersion, kDriverVersion702, epl::kDriverExtra1)) {
    layout = 1;
  }
  if (MatchesHeader(devmode, kSpecVersion, kAnyVersion, epl::kDriverExtra2)) return 2;
  if (MatchesHeader(devmode, kSpecVersion, kAnyVersion, epl::kDriverExtra4)) return 4;
  if (MatchesHeader(devmode, kSpecVersion, kAnyVersion, epl::kDriverExtra3)) return 3;
  if (MatchesHeader(devmode, kSpecVersion, kAnyVersion, epl::kDriverExtra5)) return 5;
  const auto name = devmode.ReadText(platform::devmode::kDeviceName, platform::devmode::kDeviceNameUnits);
  if (name && name->size() >= 5) {
    std::string head;
    for (size_t i = 0; i < 5; ++i)
      head += static_cast<char>(std::tolower(static_cast<unsigned char>((*name)[i] & 0x7F)));
    if (head == "zmin ") return 2;
  }
  return layout;
}

void CEPLPrinter::ReadLayout0() {
  using namespace label_settings::epl;
  const auto format_version = devmode.SpecVersion();
  if (!format_version) return;
  std::size_t base = 0;
  if (*format_version == label_settings::kSpecVersion400) {
    base = kPrivate400;
  } else if (*format_version == label_settings::kSpecVersion) {
    base = kPrivate401;
  } else {
    ReadQueueSettings();
    return;
  }
  if (devmode.size() < base + kLayout0End) {
    ReadQueueSettings();
    return;
  }
  auto i32 = [this, base](std::size_t offset) { return devmode.ReadI32(base + offset).value_or(0); };
  settings_.print_speed = i32(layout0::kSpeed);
  settings_.cut_position = i32(layout0::kCutPosition);
  settings_.darkness = std::clamp(i32(layout0::kDarkness), 0, kMaxDarkness);
  settings_.media_tracking = i32(layout0::kTracking);
  settings_.gap_offset = i32(layout0::kGapOffset);
  settings_.mark_offset = i32(layout0::kMarkOffset);
  const int flags = i32(layout0::kFlags);
  if ((flags & layout0::kFlagCutter) != 0) {
    settings_.print_mode = 4;
  } else if ((flags & layout0::kFlagPeel) != 0) {
    settings_.print_mode = 2;
  } else if ((flags & layout0::kFlagTear) != 0) {
    settings_.print_mode = 1;
  }
  settings_.media_type = (flags & layout0::kFlagDirectThermal) != 0 ? 0 : 1;
  settings_.option_s = (flags & layout0::kFlagOptionS) != 0 ? 1 : 0;
}

void CEPLPrinter::ReadLayout1() {
  using namespace label_settings::epl::layout1;
  if (devmode.size() < kLayout1End) {
    ReadQueueSettings();
    return;
  }
  auto i32 = [this](std::size_t offset) { return devmode.ReadI32(offset).value_or(0); };
  auto i16 = [this](std::size_t offset) { return static_cast<int>(devmode.ReadI16(offset).value_or(0)); };
  const int flags = devmode.ReadU8(kFlags).value_or(0);
  settings_.option_s = (flags & kFlagOptionS) != 0 ? 1 : 0;
  settings_.keep_speed = (flags & kFlagSendSpeed) == 0 ? 1 : 0;
  settings_.keep_darkness = (flags & kFlagSendDarkness) == 0 ? 1 : 0;
  const int media = i16(kMediaType);
  settings_.media_type = media == 1 ? 1 : 0;
  // This layout also stores the gap as 3.
  const int tracking = i16(kTracking);
  settings_.media_tracking = StoredMediaTracking(tracking == 3 ? 1 : tracking);
  settings_.cut_position = i16(kCutPosition);
  settings_.gap_offset = i32(kGapOffset);
  settings_.mark_offset = i32(kMarkOffset);
  settings_.form_length = i16(kFormLength);
  settings_.backup_a = i32(kBackupA);
  settings_.backup_b = i32(kBackupB);
  settings_.print_speed = i32(kSpeed);
  settings_.darkness = std::clamp(i32(kDarkness), 0, kMaxDarkness);
  switch (i16(kPrintMode)) {
    case 1:
      settings_.print_mode = 1;
      break;
    case 2:
      settings_.print_mode = 2;
      break;
    case 3:
      settings_.print_mode = 5;
      break;
    case 5:
      settings_.print_mode = 4;
      break;
    default:
      settings_.print_mode = 0;
  }
}

void CEPLPrinter::ReadZminLayout(int layout) {
  using namespace label_settings::epl;
  // Layouts 2 to 5 always send speed and darkness and never the option
  // line.
  const std::size_t end = layout == 2   ? kLayout2End
                          : layout == 3 ? kSpeedByte3 + kZminDarknessEnd
                          : layout == 4 ? kSpeedByte4 + kZminDarknessEnd
                                        : kSpeedByte5 + kZminDarknessEnd;
  if (devmode.size() < end) {
    ReadQueueSettings();
    return;
  }
  settings_.keep_print_mode = 1;
  if (layout == 2) {
    settings_.print_speed = devmode.ReadI16(layout2::kSpeed).value_or(0);
    settings_.darkness = devmode.ReadI16(layout2::kDarkness).value_or(0);
    // Any other value leaves the printer's tracking as it is.
    const int tracking = StoredMediaTracking(devmode.ReadI32(layout2::kTracking).value_or(0));
    if (tracking != 0)
      settings_.media_tracking = tracking;
    else
      settings_.keep_media_tracking = 1;
    return;
  }
  table_speed_ = true;
  constexpr int kSpeedCodeBase = 26;
  constexpr int kDarknessBase = 3;
  const std::size_t speed_at = layout == 3 ? kSpeedByte3 : layout == 4 ? kSpeedByte4 : kSpeedByte5;
  settings_.print_speed = ZminSpeed(devmode.ReadU8(speed_at).value_or(0) - kSpeedCodeBase);
  settings_.darkness = devmode.ReadU8(speed_at + kDarknessAfterSpeed).value_or(0) - kDarknessBase;
  const int source = devmode.ReadI16(platform::devmode::kDefaultSource).value_or(0);
  if (source == kSourceBlackMark) {
    settings_.media_tracking = 2;
  } else if (source == kSourceKeep) {
    settings_.keep_media_tracking = 1;
  } else {
    settings_.media_tracking = 1;
  }
}

void CEPLPrinter::BeginJob(bool) {
  job = JobSettings{};
  settings_ = Settings{};
  counter_ = 0;
  table_speed_ = false;
  if (devmode.size() == 0 && driver_entry == nullptr) {
    ReadQueueSettings();
    return;
  }
  const int layout = SelectLayout();
  switch (layout) {
    case 0:
      ReadLayout0();
      break;
    case 1:
      ReadLayout1();
      break;
    case 2:
    case 3:
    case 4:
    case 5:
      ReadZminLayout(layout);
      break;
    default:
      ReadQueueSettings();
      break;
  }
}

int CEPLPrinter::QueueDarknessSteps() const {
  return kMaxDarkness;
}

// As CUPS's label driver selects it: 1.5, 2 and 2.5 inches per second are
// S1, S2 and S3, faster speeds their whole inches.
int CEPLPrinter::QueueSpeedSelection(int micrometres_per_second) const {
  const double inches =
      static_cast<double>(micrometres_per_second) / static_cast<double>(queue_settings::kMicrometresPerInch);
  return static_cast<int>(std::lround(inches < kWholeInchSpeeds ? inches * 2 - 2 : inches));
}

void CEPLPrinter::ReadQueueSettings() {
  using queue_settings::PrintMode;
  const queue_settings::LabelSettings queue = queue_settings::ReadLabelSettings(devmode);
  Settings& s = settings_;
  s.keep_speed = queue.speed ? 0 : 1;
  s.print_speed = queue.speed ? QueueSpeedSelection(*queue.speed) : 0;
  const std::optional<int> darkness = queue_settings::DarknessOnScale(queue, QueueDarknessSteps());
  s.keep_darkness = darkness ? 0 : 1;
  s.darkness = darkness.value_or(0);
  // The option line sets the media type and the print mode together. A
  // queue that names no print mode still has its direct-thermal media sent
  // ("OD", as CUPS's driver sends it); thermal-transfer media alone sends
  // no option line, which would also switch off the options the printer
  // keeps (cutter, reverse gap).
  s.media_type = queue.thermal_transfer.value_or(true) ? 1 : 0;
  s.keep_print_mode = queue.print_mode ? 0 : 1;
  s.direct_thermal_alone = !queue.print_mode && queue.thermal_transfer == false ? 1 : 0;
  // The print modes by the queue's: tear-off, peel-off, cutter, rewind
  // (and the applicator, refused below).
  constexpr int kModes[] = {1, 2, 4, 0, 0};
  s.print_mode = kModes[static_cast<std::size_t>(queue.print_mode.value_or(PrintMode::kRewind))];
  const prn::QueueMedia media = prn::MediaOfQueue(format, queue.tracking);
  s.media_tracking = media.tracking;
  s.queue_gap = media.gap;
  // The offsets move the reference point "R" (the label's own offset on
  // the page included); a point EPL2 cannot take is refused, naming the
  // offset. The tear-off position, the reprint after an error and the
  // applicator mode have no command in either language.
  using prn::QueueSetting;
  s.queue_left = queue.left_offset.value_or(0);
  s.queue_top = queue.top_offset.value_or(0);
  if (!ReferenceTakesNegative()) {
    const long long left =
        static_cast<long long>(units::HimetricToDots(format.page_left, format.dpix)) + s.queue_left;
    const long long top =
        static_cast<long long>(units::HimetricToDots(format.page_top, format.dpiy)) + s.queue_top;
    if (queue.left_offset && left < 0)
      RefuseQueueSetting(LanguageName(),
                         prn::QueueSettingText(QueueSetting::kLeftOffset, *queue.left_offset));
    if (queue.top_offset && top < 0)
      RefuseQueueSetting(LanguageName(), prn::QueueSettingText(QueueSetting::kTopOffset, *queue.top_offset));
  }
  if (queue.tear_off)
    RefuseQueueSetting(LanguageName(), prn::QueueSettingText(QueueSetting::kTearOff, *queue.tear_off));
  if (queue.error_reprint)
    RefuseQueueSetting(LanguageName(),
                       prn::QueueSettingText(QueueSetting::kErrorReprint, *queue.error_reprint));
  if (queue.print_mode == PrintMode::kApplicator)
    RefuseQueueSetting(LanguageName(), prn::QueueSettingText(QueueSetting::kApplicator));
}

std::string CEPLPrinter::SetupText() const {
  const Settings& s = settings_;
  std::string out = "I8,1,001\r\n";
  // A speed or darkness the printer does not have is left to the printer.
  // The ZMIN and EasyBar layouts' speeds come from their own table, which
  // their printers take.
  if (s.keep_speed == 0 && (table_speed_ || (s.print_speed >= kMinSpeed && s.print_speed <= kMaxSpeed)))
    out += Printf("S%d\r\n", s.print_speed);
  const long long width = prn::PrintWidth(format);
  out += Printf("q%d\r\n", Dots(units::HimetricToDots(width, format.dpix)));
  out += "WN\r\nZB\r\n";
  if (s.keep_darkness == 0 && s.darkness >= 0 && s.darkness <= kMaxDarkness)
    out += Printf("D%d\r\n", s.darkness);
  if (s.keep_print_mode == 0) {
    std::string options = s.option_s != 0 ? "S" : "";
    auto add = [&options](const char* option) {
      if (!options.empty()) options += ',';
      options += option;
    };
    if (s.media_type == 0) add("D");
    switch (s.print_mode) {
      case 0:
        out += "O" + options + "\r\nJB\r\n";
        break;
      case 1:
        add("N");
        out += "O" + options + "\r\nJF\r\n" + Printf("j%d\r\n", s.backup_a);
        break;
      case 5:
        out += "O" + options + "\r\nJF\r\n" + Printf("j%d\r\n", s.backup_a);
        break;
      case 2:
        out += "O" + options + "\r\nJF\r\n" + Printf("j%d\r\n", s.backup_b);
        break;
      case 4:
        add("N,C");
        out += "O" + options + "\r\n" + Printf("f%d\r\n", s.cut_position);
        break;
      default:
        break;
    }
  } else if (s.direct_thermal_alone != 0) {
    out += "OD\r\n";
  }
  if (s.keep_media_tracking == 0) {
    const int length = Dots(units::HimetricToDots(format.label_height, format.dpiy));
    // A queue's gap or mark is always sent, within what the printer
    // measures (its sensor finds the real edge; the number only has to be
    // one it takes).
    const int gap = s.queue_gap >= 0 ? std::clamp(s.queue_gap, kMinGapDots, kMaxGapDots)
                                     : Dots(units::HimetricToDots(format.row_gap, format.dpiy));
    // Continuous media's form length is the driver's, else the label's;
    // a driver's gap or mark is the label format's, and one the printer
    // cannot measure leaves the media setting to the printer.
    const bool measurable = gap >= kMinGapDots && gap <= kMaxGapDots && length > 0;
    switch (s.media_tracking) {
      case 0:
        out += Printf("Q%d,0\r\n", s.form_length > 0 ? s.form_length : std::max(1, length));
        break;
      case 1:
        if (measurable) {
          out += Printf("Q%d,%d%c%lld\r\n", length, gap, prn::SignOf(s.gap_offset),
                        prn::Magnitude(s.gap_offset));
        }
        break;
      case 2:
        if (measurable) {
          out += Printf("Q%d,B%d%c%lld\r\n", length, gap, prn::SignOf(s.mark_offset),
                        prn::Magnitude(s.mark_offset));
        }
        break;
      default:
        break;
    }
  }
  const int left = platform::SaturateToInt(
      static_cast<long long>(units::HimetricToDots(format.page_left, format.dpix)) + s.queue_left);
  const int top = platform::SaturateToInt(
      static_cast<long long>(units::HimetricToDots(format.page_top, format.dpiy)) + s.queue_top);
  if (left != 0 || top != 0) out += Printf("R%d,%d\r\n", std::max(0, left), std::max(0, top));
  return out;
}

void CEPLPrinter::WriteSetup(CPrinter& sink) {
  Send(sink, SetupText());
}

void CEPLPrinter::IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                             int mode) {
  pending_.clear();
  storing_form_ = false;
  if (mode == kPrintCounter) {
    // The counters belong to the form this row stores: they count from C0
    // again in every row.
    storing_form_ = true;
    counter_ = 0;
    Send(sink, "FK\"MV0000\"\r\nFS\"MV0000\"\r\n");
    for (int i = 0; i < labels_in_row; ++i) PrintLabelBody(sink, first_label + i, i, mode);
    Send(sink, "FE\r\nN\r\nFR\"MV0000\"\r\n?\r\n");
    if (!pending_.empty()) Send(sink, pending_);
    storing_form_ = false;
  } else {
    Send(sink, "N\r\n");
    for (int i = 0; i < labels_in_row; ++i) PrintLabelBody(sink, first_label + i, i, mode);
  }
  Send(sink, Printf("P%d,%d\r\n", std::max(0, quantity), std::max(0, copies)));
}

void CEPLPrinter::DownloadGraphic(CPrinter& sink, const std::string& name,
                                  const platform::MonoBitmap& bitmap) {
  const std::vector<std::uint8_t> pcx = prn::BitmapToRows(bitmap, prn::ImageLayout::kPcx);
  if (pcx.empty()) return;
  Send(sink, "GK\"" + name + "\"\r\n" + Printf("GM\"%s\"%zu\n", name.c_str(), pcx.size()));
  sink.Write(pcx.data(), static_cast<std::uint32_t>(pcx.size()));
  Send(sink, "\r\n");
}

void CEPLPrinter::OffsetToColumn(int& x, int& y, int column) {
  prn::MoveToColumn(format, x, y, column, prn::LeftMargin::kLeftOut);
  AdjustPoint(x, y);
}

void CEPLPrinter::HimetricToDots(int& x, int& y) {
  prn::ToDots(format, x, y);
}

LabelPoint CEPLPrinter::GetAnchorPoint(const LabelRect& rect, int rotation) {
  return prn::RotatedCorner(rect, rotation);
}

std::string CEPLPrinter::ConvertBarcodeData(const std::string& value, int set_type) {
  std::string out;
  prn::TranslateCode128(value, set_type, kEplCode128, out);
  return out;
}

int CEPLPrinter::RotationDigit(int rotation) {
  return rotation == 1 ? 3 : rotation == 3 ? 1 : rotation;
}

std::string CEPLPrinter::Quoted(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

void CEPLPrinter::Magnifications(const PrnTextField& field, int& horizontal, int& vertical) {
  auto ratio = [](int cell, int base) {
    return std::clamp(base > 0 ? cell / base : 1, 1, kMaxMagnification);
  };
  horizontal = ratio(field.cell_width, field.base_width);
  vertical = ratio(field.cell_height, field.base_height);
  if (field.rotation == 1 || field.rotation == 3) std::swap(horizontal, vertical);
}

std::string CEPLPrinter::FormatBarcodeCommand(int rotation, int x, int y, int kind, bool gs1, int narrow,
                                              int wide, int height, bool readable) const {
  // Selectors by symbology number; Code 128 as GS1-128 takes "1E".
  constexpr const char* kSelectors[] = {"", "3", "1", "E30", "2", "9", "UA0", "E80", "UE0", "K"};
  const char* selector = kind >= 0 && kind < static_cast<int>(std::size(kSelectors)) ? kSelectors[kind] : "";
  if (static_cast<Symbology>(kind) == Symbology::kCode128 && gs1) selector = "1E";
  long long fx = x;
  long long fy = y;
  long long h = height;
  prn::PlaceEanUpc(kind, rotation, narrow, readable, fx, fy, h);
  return Printf("B%d,%d,%d,%s,%d,%d,%d,%c,", Dots(fx), Dots(fy), RotationDigit(rotation), selector, narrow,
                wide, Dots(h), readable ? 'B' : 'N');
}

std::string CEPLPrinter::BarcodeHead(int x, int y, const PrnBarcodeField& field, int kind, int narrow,
                                     int wide, int height, const std::string&) const {
  return FormatBarcodeCommand(field.rotation, x, y, kind, field.gs1, narrow, wide, height,
                              field.readable == 0);
}

bool CEPLPrinter::BarcodeData(const PrnBarcodeField& field, int set_type, std::string& data) {
  data = field.value;
  switch (static_cast<Symbology>(field.btype)) {
    case Symbology::kCode39:
      std::transform(data.begin(), data.end(), data.begin(),
                     [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
      return true;
    case Symbology::kCode128:
      data = ConvertBarcodeData(field.value, set_type);
      return !data.empty();
    case Symbology::kUpcE:
      if (!data.empty()) data.pop_back();
      return true;
    default:
      return true;
  }
}

bool CEPLPrinter::CheckValue(CPrinter& sink, std::string_view value) const {
  if (prn::HoldsLineBreakOrNul(value)) {
    prn::RefuseValue(sink, LanguageName(), "holds a line break or NUL byte");
    return false;
  }
  // The backslash makes the next byte data, but the byte still reaches the
  // printer as it is.
  if (prn::HoldsControlByte(value)) {
    prn::RefuseValue(sink, LanguageName(), prn::kControlByteReason);
    return false;
  }
  return true;
}

void CEPLPrinter::Out(CPrinter& sink, const std::string& text) {
  Send(sink, text);
}

bool CEPLPrinter::WriteFormField(CPrinter&, const std::string&, size_t, const PrnStoredField&, bool, int,
                                 bool) {
  return false;
}

std::string CEPLPrinter::CounterField(CPrinter& sink, const std::string& head, size_t digits, int step,
                                      const std::string& start) {
  if (counter_ > kLastCounter) {
    sink.Abort(std::string(LanguageName()) + ": a row of labels needs more printer counters than C0 to C9");
    return {};
  }
  const int k = counter_++;
  pending_ += start + "\r\n";
  return Printf("C%d,%zu,N,%c%lld,\"\"\r\n", k, digits, prn::SignOf(step), prn::Magnitude(step)) + head +
         Printf("C%d\r\n", k);
}

void CEPLPrinter::EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int mode) {
  WriteBarcode(sink, x, y, field, mode, field.btype);
}

void CEPLPrinter::WriteBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int mode,
                               int kind) {
  if (!CheckValue(sink, field.value)) return;
  const int n = std::max(1, platform::SaturatingMulDiv(field.module_width, format.dpix, kModuleUnitsPerInch));
  const int wide = platform::SaturatingMulDiv(field.ratio, n, 100);
  const int height = units::HimetricToDots(field.bar_height, format.dpiy);
  const int set_type = Code128SetTypeOf(field.gs1, field.code_set);
  std::string data;
  if (!BarcodeData(field, set_type, data)) {
    prn::RefuseValue(sink, LanguageName(), "needs a Code 128 function character the printer cannot take");
    return;
  }
  const std::string head = BarcodeHead(x, y, field, kind, n, wide, height, data);
  if (WriteFormField(sink, head, data.size(), field.stored, field.variation == 1 && mode == kPrintCounter,
                     field.serial_increment, false)) {
    return;
  }
  if (field.variation == 1 && mode == kPrintCounter && storing_form_) {
    // The pending start value of a Code 128 counter is the value itself.
    const bool code128 = static_cast<Symbology>(field.btype) == Symbology::kCode128;
    Out(sink, CounterField(sink, head, data.size(), field.serial_increment, code128 ? field.value : data));
    return;
  }
  Out(sink, head + Quoted(data) + "\r\n");
}

void CEPLPrinter::EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field,
                                const std::string& value, int mode) {
  const std::string text = prn::BlankControlBytes(value);
  // A face that is not one of the printer's fonts has no command here.
  if (field.font_code.empty() || !CheckValue(sink, text)) return;
  int horizontal = 1;
  int vertical = 1;
  Magnifications(field, horizontal, vertical);
  const std::string head = Printf("A%d,%d,%d,%s,%d,%d,N,", Dots(x), Dots(y), RotationDigit(field.rotation),
                                  field.font_code.c_str(), horizontal, vertical);
  if (field.variation == 1 && mode == kPrintCounter && storing_form_) {
    Send(sink, CounterField(sink, head, text.size(), field.serial_increment, text));
    return;
  }
  Send(sink, head + Quoted(text) + "\r\n");
}

void CEPLPrinter::EmitLine(CPrinter& sink, int x, int y, int width, int height, int) {
  Out(sink, Printf("LO%d,%d,%d,%d\r\n", Dots(x), Dots(y), Dots(width), Dots(height)));
}

void CEPLPrinter::EmitBox(CPrinter& sink, int x, int y, int width, int height, int line_width) {
  int border = line_width;
  int unused = 0;
  HimetricToDots(border, unused);
  Out(sink, Printf("X%d,%d,%d,%d,%d\r\n", Dots(x), Dots(y), Dots(border),
                   Dots(static_cast<long long>(x) + width), Dots(static_cast<long long>(y) + height)));
}

void CEPLPrinter::EmitGraphic(CPrinter& sink, int x, int y, const std::string& name) {
  Out(sink, Printf("GG%d,%d,", Dots(x), Dots(y)) + Quoted(name) + "\r\n");
}
