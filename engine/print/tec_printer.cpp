#include "engine/print/tec_printer.h"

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
#include "engine/printers/queue_label_settings.h"
#include "platform/base/muldiv.h"

namespace {

using prn::InRange;
using prn::Printf;
using prn::Send;

// Four-digit positions and sizes in 0.1 mm.
constexpr int kMaxTenths = 9999;
// Fine adjustment limits (0.1 mm) and darkness steps.
constexpr int kMaxFeedAdjust = 500;
constexpr int kMaxBackfeedAdjust = 99;
constexpr int kMaxDarkness = 10;
// Issue speeds as one digit, in whole inches per second; one every model
// has stands in for an unknown speed.
constexpr int kMinIssueSpeed = 1;
constexpr int kMaxIssueSpeed = 9;
constexpr int kFallbackIssueSpeed = 3;
// Characters of the issue command: sensor none, reflective (marks),
// transmissive (gaps); issue in batch or strip (peel-off); no ribbon
// (direct thermal) or with ribbon.
constexpr char kSensorNone = '0';
constexpr char kSensorReflective = '1';
constexpr char kSensorTransmissive = '2';
constexpr char kIssueBatch = 'C';
constexpr char kIssueStrip = 'D';
constexpr char kRibbonNone = '0';
constexpr char kRibbonOn = '1';
// The last byte the driver layout keeps a setting in: a shorter block
// holds no layout.
constexpr std::size_t kLayoutEnd = label_settings::tpcl::kCutInterval + 4;
// The feed command's amount, 0.1 mm.
constexpr int kMinFeed = 30;
constexpr int kMaxFeed = 2000;
// Cut intervals the issue command takes.
constexpr int kMaxCutInterval = 100;
// Micrometres per 0.1 mm.
constexpr int kMicrometresPerTenth = 100;
constexpr int kMicrometresPerHimetric = 10;
// Strokes of a line are at most 9 tenths wide; box borders step by 8.
constexpr int kStroke = 9;
constexpr int kMaxLineTenths = 1000;
constexpr int kBoxStep = 8;
// Module widths and magnifications the commands take.
constexpr int kMaxModule = 99;
constexpr int kMaxMagnification = 9;
constexpr int kMaxBarHeight = 1000;
// The bar code format command's check-digit type that attaches the
// symbol's check character.
constexpr int kCheckDigitAttach = 3;
// The graphic modes of the mode byte.
constexpr int kModeNibble = 0;
constexpr int kModeBinary = 1;
constexpr int kModeCompressed = 3;
constexpr int kModeNibbleTopDown = 4;
constexpr int kModeBinaryTopDown = 5;
constexpr int kMaxCompressedLength = 0xFFFF;
// The graphic mode byte of the recognised driver ("0").
constexpr int kDriverGraphicModeByte = 48;
// The resolutions the compressed form names.
constexpr int kHighResolution = 600;
constexpr int kLowResolution = 300;

int Tenths(long long hundredths) {
  return InRange(hundredths / 10, 0, kMaxTenths);
}

// The printer's Code 128 codes: ">" and a digit for the start, code set,
// function and shift codes, ">0" for the data character ">" itself.
const prn::Code128Notation kTpclCode128 = {
    {">7", ">6", ">5"}, {">8", ">3", ">2"}, {">7", ">6", ">5"}, ">4", "^", '>', ">0", false};

// Code 128 control characters: ">" and the character 64 above (set A's
// NUL to US as ">@" to ">_"), DEL (set B's value 95) as ">1".
constexpr char kCodePrefix = '>';
constexpr char kControlOffset = 0x40;
constexpr char kDelete = 0x7F;
constexpr const char* kDeleteCode = ">1";

// The framings of a command: braces, or ESC to LF NUL.
constexpr char kEscape = 0x1B;
constexpr std::string_view kEscapeEnd("\n\0", 2);
constexpr std::string_view kFramingBytes = "{|}";

// A character of the issue command: a setting that is no printable
// character, or one of the command's own, takes its default instead.
char IssueChar(char c, char fallback) {
  const bool printable = c > ' ' && c < 0x7F && c != '{' && c != '|' && c != '}';
  return printable ? c : fallback;
}

// One row of the compressed form coded against the row above.
void CompressRow(const std::uint8_t* row, const std::uint8_t* above, int stride, std::string& out) {
  constexpr int kGroup = 8;
  constexpr int kBlock = 64;
  constexpr int kSection = 512;
  for (int section = 0; section < stride; section += kSection) {
    std::string section_body;
    int section_flags = 0;
    for (int block = 0; block < kSection / kBlock && section + block * kBlock < stride; ++block) {
      std::string block_body;
      int block_flags = 0;
      const int block_start = section + block * kBlock;
      for (int group = 0; group < kBlock / kGroup && block_start + group * kGroup < stride; ++group) {
        std::string group_body;
        int group_flags = 0;
        const int group_start = block_start + group * kGroup;
        for (int i = 0; i < kGroup && group_start + i < stride; ++i) {
          const int at = group_start + i;
          const std::uint8_t data = static_cast<std::uint8_t>(row[at] ^ (above != nullptr ? above[at] : 0));
          if (data == 0) continue;
          group_flags |= 0x80 >> i;
          group_body += static_cast<char>(data);
        }
        if (group_flags == 0) continue;
        block_flags |= 0x80 >> group;
        block_body += static_cast<char>(group_flags);
        block_body += group_body;
      }
      if (block_flags == 0) continue;
      section_flags |= 0x80 >> block;
      section_body += static_cast<char>(block_flags);
      section_body += block_body;
    }
    out += static_cast<char>(section_flags);
    out += section_body;
  }
}

}  // namespace

CTECPrinter::CTECPrinter(CMVDocument* document, const PrnDriverEntry* driver)
    : CPrnProcessor(document, driver) {}

int CTECPrinter::QueryCapability(int type, int kind) {
  constexpr int kLargestModule = 10;
  if (type == kCapLargestPrinterModule) return kLargestModule;
  if (type == kCapSeparateReadableText) return 1;
  if (type == kCapPrinterDrawsSymbology) {
    switch (static_cast<Symbology>(kind)) {
      case Symbology::kCode39:
      case Symbology::kCode128:
      case Symbology::kInterleaved25:
      case Symbology::kCode93:
      case Symbology::kCodabar:
        break;
      default:
        return 0;
    }
  }
  return CPrnProcessor::QueryCapability(type, kind);
}

void CTECPrinter::BeginJob(bool) {
  using namespace label_settings;
  job = JobSettings{};
  settings_ = Settings{};
  graphics_.Clear();
  int variant = 0;
  if (driver_entry != nullptr) {
    variant = driver_entry->variant;
  } else if (MatchesHeader(devmode, kSpecVersion, kDriverVersion701, tpcl::kDriverExtra701) ||
             MatchesHeader(devmode, kSpecVersion, kDriverVersion702, tpcl::kDriverExtra702) ||
             MatchesHeader(devmode, kSpecVersion, kDriverVersion702, tpcl::kDriverExtra702Long)) {
    variant = 1;
  }
  if (variant != 1 || devmode.size() < kLayoutEnd) {
    ReadQueueSettings();
    return;
  }
  auto i32 = [this](std::size_t offset) { return devmode.ReadI32(offset).value_or(0); };
  auto u8 = [this](std::size_t offset) { return static_cast<int>(devmode.ReadU8(offset).value_or(0)); };
  settings_.ribbon = static_cast<char>(u8(tpcl::kRibbonChar));
  settings_.sensor = static_cast<char>(u8(tpcl::kSensorChar));
  settings_.issue_mode = static_cast<char>(u8(tpcl::kIssueModeChar));
  settings_.issue_speed = u8(tpcl::kIssueSpeed);
  settings_.feed_adjust = i32(tpcl::kFeedAdjust);
  settings_.cut_adjust = i32(tpcl::kCutAdjust);
  settings_.backfeed_adjust = i32(tpcl::kBackfeedAdjust);
  settings_.darkness_direct = i32(tpcl::kDarknessDirect);
  settings_.darkness_transfer = i32(tpcl::kDarknessTransfer);
  const int flags = u8(tpcl::kFlags);
  settings_.no_darkness = (flags & tpcl::kFlagNoDarkness) != 0 ? 1 : 0;
  settings_.fine_adjust = (flags & tpcl::kFlagFineAdjust) != 0 ? 1 : 0;
  settings_.feed_on = u8(tpcl::kFeedOn) == 1 ? 1 : 0;
  settings_.feed_amount = i32(tpcl::kFeedAmount);
  settings_.cutter_on = i32(tpcl::kCutterOn) == 1 ? 1 : 0;
  settings_.cut_interval = i32(tpcl::kCutInterval);
  settings_.graphic_mode_byte = kDriverGraphicModeByte;
}

void CTECPrinter::ReadQueueSettings() {
  using queue_settings::MediaTracking;
  using queue_settings::PrintMode;
  const queue_settings::LabelSettings queue = queue_settings::ReadLabelSettings(devmode);
  Settings& s = settings_;
  if (queue.thermal_transfer) s.ribbon = *queue.thermal_transfer ? kRibbonOn : kRibbonNone;
  const MediaTracking tracking =
      queue.tracking.value_or(format.row_gap > 0 ? MediaTracking::kGap : MediaTracking::kContinuous);
  s.sensor = tracking == MediaTracking::kGap    ? kSensorTransmissive
             : tracking == MediaTracking::kMark ? kSensorReflective
                                                : kSensorNone;
  s.issue_mode = queue.print_mode == PrintMode::kPeelOff ? kIssueStrip : kIssueBatch;
  s.cutter_on = queue.print_mode == PrintMode::kCutter ? 1 : 0;
  if (queue.speed) s.issue_speed = queue_settings::InchesPerSecond(*queue.speed);
  // The fine adjustment is relative to the printer's own darkness; a queue
  // darkness outside it is left to the printer.
  if (queue.darkness && *queue.darkness >= -kMaxDarkness && *queue.darkness <= kMaxDarkness) {
    s.darkness_direct = s.darkness_transfer = *queue.darkness;
  } else {
    s.no_darkness = 1;
  }
  // The label top moves the print start by the feed fine adjustment
  // ("{AX;", 0.1 mm, at most 50 mm either way; "+" starts it further into
  // the label). TPCL has no command for a horizontal offset, a tear-off
  // position, a reprint after an error or an applicator: the print is
  // refused, naming the setting, as it is for a label top beyond the range.
  using prn::QueueSetting;
  if (queue.top_offset) {
    const long long micrometres =
        static_cast<long long>(units::DotsToHimetric(*queue.top_offset, format.dpiy)) *
        kMicrometresPerHimetric;
    if (prn::Magnitude(micrometres / kMicrometresPerTenth) <= kMaxFeedAdjust) {
      s.fine_adjust = 1;
      s.feed_adjust = static_cast<int>(micrometres);
    } else {
      RefuseQueueSetting("TPCL", prn::QueueSettingText(QueueSetting::kTopOffset, *queue.top_offset));
    }
  }
  if (queue.left_offset)
    RefuseQueueSetting("TPCL", prn::QueueSettingText(QueueSetting::kLeftOffset, *queue.left_offset));
  if (queue.tear_off)
    RefuseQueueSetting("TPCL", prn::QueueSettingText(QueueSetting::kTearOff, *queue.tear_off));
  if (queue.error_reprint)
    RefuseQueueSetting("TPCL", prn::QueueSettingText(QueueSetting::kErrorReprint, *queue.error_reprint));
  if (queue.print_mode == PrintMode::kApplicator)
    RefuseQueueSetting("TPCL", prn::QueueSettingText(QueueSetting::kApplicator));
}

std::string CTECPrinter::FeedText(bool after_issue) const {
  if (settings_.feed_on == 0) return {};
  const bool backward = settings_.feed_amount < 0;
  const int amount = InRange(prn::Magnitude(settings_.feed_amount), kMinFeed, kMaxFeed);
  return Printf("{%s;%04d|}\r\n", backward != after_issue ? "U1" : "U2", amount);
}

std::string CTECPrinter::SetupText() const {
  const Settings& s = settings_;
  const long long width = prn::PrintWidth(format);
  // The pitch is the label and its gap on gap and mark media; continuous
  // media (no sensor) feed the label's own length, as every other language
  // and the driver's pages do.
  const bool continuous = IssueChar(s.sensor, kSensorNone) == kSensorNone;
  const long long pitch = static_cast<long long>(format.label_height) + (continuous ? 0 : format.row_gap);
  std::string out =
      Printf("{D%04d,%04d,%04d|}\r\n", Tenths(pitch), Tenths(width), Tenths(format.label_height));
  if (s.fine_adjust == 1) {
    auto adjust = [](int micrometres, int limit) {
      return std::min<long long>(prn::Magnitude(micrometres / kMicrometresPerTenth), limit);
    };
    out += Printf("{AX;%c%03lld,%c%03lld,%c%02lld|}\r\n", prn::SignOf(s.feed_adjust / kMicrometresPerTenth),
                  adjust(s.feed_adjust, kMaxFeedAdjust), prn::SignOf(s.cut_adjust / kMicrometresPerTenth),
                  adjust(s.cut_adjust, kMaxFeedAdjust), prn::SignOf(s.backfeed_adjust / kMicrometresPerTenth),
                  adjust(s.backfeed_adjust, kMaxBackfeedAdjust));
  }
  if (s.no_darkness == 0) {
    const bool direct = s.ribbon == '0';
    const int darkness = direct ? s.darkness_direct : s.darkness_transfer;
    out += Printf("{AY;%c%02lld,%c|}\r\n", prn::SignOf(darkness),
                  std::min<long long>(prn::Magnitude(darkness), kMaxDarkness), direct ? '1' : '0');
  }
  out += FeedText(false);
  out += "{C|}\r\n";
  return out;
}

void CTECPrinter::WriteSetup(CPrinter& sink) {
  text_field_ = 0;
  barcode_field_ = 0;
  Send(sink, SetupText());
}

std::string CTECPrinter::IssueText(int quantity) const {
  const Settings& s = settings_;
  int cut = 0;
  if (s.cutter_on == 1) {
    cut = s.cut_interval == 0 ? 1 : s.cut_interval == -1 ? quantity : s.cut_interval;
    if (cut < 0 || cut > kMaxCutInterval) cut = 0;
  }
  // A printer whose driver was not recognised has no characters for the
  // sensor, issue mode and ribbon: it issues without sensor, in batch, for
  // direct thermal paper rather than sending bytes that end the command.
  // The issue speed has no "keep" value: a speed the printer does not
  // have (0 included) is sent as one every model has.
  const int speed = s.issue_speed >= kMinIssueSpeed && s.issue_speed <= kMaxIssueSpeed ? s.issue_speed
                                                                                       : kFallbackIssueSpeed;
  // IssueRow keeps the quantity within the command's four digits.
  return Printf("{XS;I,%04d,%03d%c%c%c%c%01d%01d|}\r\n", quantity, cut, IssueChar(s.sensor, kSensorNone),
                IssueChar(s.issue_mode, kIssueBatch), static_cast<char>('0' + speed),
                IssueChar(s.ribbon, kRibbonNone), 0, 1);
}

void CTECPrinter::IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                             int mode) {
  for (int i = 0; i < labels_in_row; ++i) PrintLabelBody(sink, first_label + i, i, mode);
  // The issue command has no copies of its own: each label's copies are in
  // the quantity, as every other language prints them.
  const long long labels = static_cast<long long>(std::max(0, quantity)) * std::max(1, copies);
  Send(sink, IssueText(platform::SaturateToInt(labels)) + FeedText(true) + "{C|}\r\n");
  text_field_ = 0;
  barcode_field_ = 0;
}

int CTECPrinter::GetGraphicMode(int mode_byte) {
  constexpr int kByteBinary = 16;
  constexpr int kByteNibbleTopDown = 64;
  constexpr int kByteBinaryTopDown = 80;
  switch (mode_byte) {
    case 0:
      return kModeNibble;
    case kByteBinary:
      return kModeBinary;
    case kByteNibbleTopDown:
      return kModeNibbleTopDown;
    case kByteBinaryTopDown:
      return kModeBinaryTopDown;
    default:
      return kModeCompressed;
  }
}

std::string CTECPrinter::EncodeGraphicCompressed(const platform::MonoBitmap& bitmap) {
  const std::vector<std::uint8_t> rows = prn::InkRows(bitmap);
  if (rows.empty()) return {};
  const int stride = bitmap.stride();
  std::string body;
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* above = y > 0 ? row - stride : nullptr;
    const bool same = above != nullptr && std::equal(row, row + stride, above);
    const bool blank_first =
        above == nullptr && std::all_of(row, row + stride, [](std::uint8_t b) { return b == 0; });
    if (same || blank_first) {
      body += '\0';
      continue;
    }
    CompressRow(row, above, stride, body);
  }
  if (body.size() > static_cast<std::size_t>(kMaxCompressedLength)) return {};
  std::string out;
  out += static_cast<char>((body.size() >> 8) & 0xFF);
  out += static_cast<char>(body.size() & 0xFF);
  return out + body;
}

std::string CTECPrinter::EncodeGraphic(const platform::MonoBitmap& bitmap, int mode) {
  if (mode == kModeCompressed) return EncodeGraphicCompressed(bitmap);
  const std::vector<std::uint8_t> rows = prn::InkRows(bitmap);
  std::string out;
  if (mode == kModeNibble || mode == kModeNibbleTopDown) {
    out.resize(rows.size() * 2);
    char* put = out.data();
    for (std::uint8_t byte : rows) {
      *put++ = static_cast<char>('0' + (byte >> 4));
      *put++ = static_cast<char>('0' + (byte & 15));
    }
  } else if (mode == kModeBinary || mode == kModeBinaryTopDown) {
    out.assign(rows.begin(), rows.end());
  }
  return out;
}

void CTECPrinter::DownloadGraphic(CPrinter&, const std::string& name, const platform::MonoBitmap& bitmap) {
  PrnStoredGraphic graphic;
  graphic.data = EncodeGraphic(bitmap, GetGraphicMode(settings_.graphic_mode_byte));
  graphic.width = bitmap.empty() ? 0 : bitmap.stride() * 8;
  graphic.height = bitmap.empty() ? 0 : bitmap.height();
  graphics_.Store(name, std::move(graphic));
}

void CTECPrinter::OffsetToColumn(int& x, int& y, int column) {
  prn::MoveToColumn(format, x, y, column, prn::LeftMargin::kCounted);
  AdjustPoint(x, y);
}

void CTECPrinter::HimetricToDots(int& x, int& y) {
  prn::ToDots(format, x, y);
}

void CTECPrinter::AdjustPoint(int& x, int& y) {
  x = units::DotsToHimetric(x, format.dpix);
  y = units::DotsToHimetric(y, format.dpiy);
}

LabelPoint CTECPrinter::GetAnchorPoint(const LabelRect& rect, int rotation) {
  return prn::RotatedCorner(rect, rotation);
}

std::string CTECPrinter::ConvertBarcodeData(const std::string& value, int set_type) {
  std::string coded;
  if (!prn::TranslateCode128(value, set_type, kTpclCode128, coded)) return {};
  std::string out;
  out.reserve(coded.size());
  for (char c : coded) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0 && byte < 0x20) {
      out += kCodePrefix;
      out += static_cast<char>(c + kControlOffset);
    } else if (c == kDelete) {
      out += kDeleteCode;
    } else {
      out += c;
    }
  }
  return out;
}

int CTECPrinter::RotationDigit(int rotation) {
  constexpr int kDigits[] = {0, 3, 2, 1};
  return rotation >= 0 && rotation <= 3 ? kDigits[rotation] : 0;
}

bool CTECPrinter::CheckValue(CPrinter& sink, std::string_view value, bool codes_controls) const {
  if (prn::HoldsLineBreakOrNul(value)) {
    prn::RefuseValue(sink, "TPCL", "holds a line break or a NUL byte, which end a command in either framing");
    return false;
  }
  if (!codes_controls && prn::HoldsControlByte(value)) {
    prn::RefuseValue(sink, "TPCL", prn::kControlByteReason);
    return false;
  }
  return true;
}

std::string CTECPrinter::FieldCommand(std::string_view head, std::string_view data) {
  std::string out;
  const bool braces = data.find_first_of(kFramingBytes) == std::string_view::npos;
  out += braces ? '{' : kEscape;
  out += head;
  out += '=';
  out += data;
  out += braces ? std::string_view("|}\r\n") : kEscapeEnd;
  return out;
}

void CTECPrinter::EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int mode) {
  const Symbology symbology = static_cast<Symbology>(field.btype);
  if (!CheckValue(sink, field.value, symbology == Symbology::kCode128)) return;
  const int m = InRange(platform::SaturatingMulDiv(field.module_width, format.dpix, kModuleUnitsPerInch), 1,
                        kMaxModule);
  const int w = InRange(platform::SaturatingMulDiv(field.ratio, m, 100), 1, kMaxModule);
  const int height = InRange(field.bar_height / 10, 0, kMaxBarHeight);
  const int rotation = RotationDigit(field.rotation);
  std::string data = field.value;
  std::string part;
  bool short_tail = false;
  switch (symbology) {
    case Symbology::kCode39:
    case Symbology::kInterleaved25:
    case Symbology::kCodabar: {
      const char type = symbology == Symbology::kCode39          ? '3'
                        : symbology == Symbology::kInterleaved25 ? '2'
                                                                 : '4';
      part = Printf("%c,%01d,%02d,%02d,%02d,%02d,%02d,%01d,%04d", type, 1, m, m, w, w, m, rotation, height);
      short_tail = true;
      if (symbology == Symbology::kCode39) {
        std::transform(data.begin(), data.end(), data.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
      }
      break;
    }
    case Symbology::kCode128:
      // Check-digit type 3 has the printer attach the modulo-103 character
      // every Code 128 symbol ends with; type 1 ("without attaching check
      // digit") would leave it out of code type A, and no scanner reads the
      // symbol then.
      part = Printf("%c,%01d,%02d,%01d,%04d", 'A', kCheckDigitAttach, m, rotation, height);
      data = ConvertBarcodeData(field.value, Code128SetTypeOf(field.gs1, field.code_set));
      if (data.empty()) {
        prn::RefuseValue(sink, "TPCL", "is no Code 128 data");
        return;
      }
      break;
    case Symbology::kCode93:
      part = Printf("%c,%01d,%02d,%01d,%04d", 'C', 1, m, rotation, height);
      break;
    default:
      break;
  }
  const bool counter = field.variation == 1 && mode == kPrintCounter;
  const long long step = counter ? field.serial_increment : 0;
  std::string head = Printf("XB%02d;%04d,%04d,", barcode_field_, Tenths(x), Tenths(y)) + part +
                     Printf(",%c%010lld", prn::SignOf(step), prn::Magnitude(step));
  head += short_tail ? Printf(",%01d,%02d", 0, 0) : Printf(",%03d,%01d,%02d", 0, 0, 0);
  Send(sink, FieldCommand(head, data));
  ++barcode_field_;
}

void CTECPrinter::EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field,
                                const std::string& value, int mode) {
  const std::string text = prn::BlankControlBytes(value);
  if (field.font_code.empty() || !CheckValue(sink, text, false)) return;
  auto ratio = [](int cell, int base) { return InRange(base > 0 ? cell / base : 1, 1, kMaxMagnification); };
  int horizontal = ratio(field.cell_width, field.base_width);
  int vertical = ratio(field.cell_height, field.base_height);
  if (field.rotation == 1 || field.rotation == 3) std::swap(horizontal, vertical);
  // The origin moves from the cell's corner to the text's base line.
  int h = field.cell_height;
  int unused = 0;
  AdjustPoint(unused, h);
  long long fx = x;
  long long fy = y;
  switch (field.rotation) {
    case 1:
      fx += h - h / 5;
      break;
    case 2:
      fy += h / 5 - h;
      break;
    case 3:
      fx += h / 5 - h;
      break;
    default:
      fy += h - h / 5;
      break;
  }
  const int rotation = RotationDigit(field.rotation);
  std::string head = Printf("PC%03d;%04d,%04d,%01d,%01d,%s,%01d%01d,%c", text_field_, Tenths(fx), Tenths(fy),
                            horizontal, vertical, field.font_code.c_str(), rotation, rotation, 'B');
  if (field.variation == 1 && mode == kPrintCounter) {
    head += Printf(",%c%010lld", prn::SignOf(field.serial_increment), prn::Magnitude(field.serial_increment));
  }
  Send(sink, FieldCommand(head, text));
  ++text_field_;
}

void CTECPrinter::EmitLine(CPrinter& sink, int x, int y, int width, int height, int way) {
  const bool horizontal = way != 0;
  // Held to 100 mm: a thicker line is wider than any label, and each 0.9 mm
  // of it is a command of its own.
  const int thickness = std::clamp((horizontal ? height : width) / 10, 1, kMaxLineTenths);
  std::string out;
  auto stroke = [&](int offset, int stroke_width) {
    if (horizontal) {
      const int ly = InRange(Tenths(y) + static_cast<long long>(offset), 0, kMaxTenths);
      out += Printf("{LC;%04d,%04d,%04d,%04d,%01d,%01d|}\r\n", Tenths(x), ly,
                    Tenths(static_cast<long long>(x) + width), ly, 0, stroke_width);
    } else {
      const int lx = InRange(Tenths(x) + static_cast<long long>(offset), 0, kMaxTenths);
      out += Printf("{LC;%04d,%04d,%04d,%04d,%01d,%01d|}\r\n", lx, Tenths(y), lx,
                    Tenths(static_cast<long long>(y) + height), 0, stroke_width);
    }
  };
  const int strokes = thickness / kStroke;
  for (int k = 0; k < strokes; ++k) stroke(kStroke * k, kStroke);
  if (thickness % kStroke != 0) stroke(kStroke * strokes, thickness % kStroke);
  Send(sink, out);
}

void CTECPrinter::EmitBox(CPrinter& sink, int x, int y, int width, int height, int line_width) {
  int g = std::max(1, std::min({line_width, width, height}) / 10);
  const int x1 = Tenths(x);
  const int y1 = Tenths(y);
  const int x2 = Tenths(static_cast<long long>(x) + width);
  const int y2 = Tenths(static_cast<long long>(y) + height);
  std::string out;
  auto rectangle = [&](long long inset, int border) {
    out += Printf("{LC;%04d,%04d,%04d,%04d,%01d,%01d|}\r\n", InRange(x1 + inset, 0, kMaxTenths),
                  InRange(y1 + inset, 0, kMaxTenths), InRange(x2 - inset, 0, kMaxTenths),
                  InRange(y2 - inset, 0, kMaxTenths), 1, border);
  };
  int passes = 0;
  if (g > kBoxStep) {
    g = std::min(g, kMaxLineTenths);
    passes = g / kBoxStep;
    for (int k = 0; k < passes; ++k) rectangle(kBoxStep * k + kBoxStep, kStroke);
    g %= kBoxStep;
  }
  if (g != 0) rectangle(static_cast<long long>(kBoxStep) * passes + g / 2, g);
  Send(sink, out);
}

void CTECPrinter::EmitGraphic(CPrinter& sink, int x, int y, const std::string& name) {
  const PrnStoredGraphic* graphic = graphics_.Find(name);
  if (graphic == nullptr || graphic->data.empty()) return;
  const int mode = GetGraphicMode(settings_.graphic_mode_byte);
  const int height = mode == kModeCompressed
                         ? (format.dpix == kHighResolution ? kHighResolution : kLowResolution)
                         : InRange(graphic->height, 0, kMaxTenths);
  Send(sink, Printf("{SG;%04d,%04d,%04d,%04d,%01d,", Tenths(x), Tenths(y),
                    InRange(graphic->width, 0, kMaxTenths), height, mode));
  Send(sink, graphic->data);
  Send(sink, "|}\r\n");
}
