#include "engine/print/ppl_printer.h"

#include <algorithm>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/code128.h"
#include "engine/barcode/symbology.h"
#include "engine/core/label_units.h"
#include "engine/print/label_driver_settings.h"
#include "engine/print/prn_clock_codes.h"
#include "engine/print/prn_command_text.h"
#include "engine/print/prn_geometry.h"
#include "engine/printers/queue_label_settings.h"
#include "platform/base/muldiv.h"

namespace {

using prn::Printf;
using prn::Send;

// "H" darkness: at most 20; 0 or less takes the printer's middle, 10.
constexpr int kMaxDarkness = 20;
// The scale kind of the Postek outline font ("Postek Font 6(Turetype)").
constexpr int kOutlineFontKind = 7;
constexpr int kDefaultDarkness = 10;
// Speeds "S" takes: the models' whole inches per second.
constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 12;
// The gap or mark "Q" takes, in dots.
constexpr int kMinGapDots = 16;
constexpr int kMaxGapDots = 240;
// The last byte each driver layout keeps a setting in: a shorter block
// holds no layout.
constexpr std::size_t kLayout1End = label_settings::pplb::kDarkness + 4;
constexpr std::size_t kEuroplusEnd = label_settings::pplb::kEuroplusSensing + 4;
// "Q" gap lengths PPLB's media sensors take: a gap and a black mark.
constexpr int kGapLength = 24;
constexpr int kMarkLength = 20;
// Longest graphic and form names.
constexpr int kNameLength = 16;
constexpr int kMaxDots = 32000;

int Dots(long long v) {
  return prn::InRange(v, -kMaxDots, kMaxDots);
}

// The largest module the printer draws of its two-dimensional symbols.
constexpr int kMatrixModule = 200;
// The other question the objects ask about the printer's clock fields.
constexpr int kCapClockFields = 11;
// PDF417's layout limits: rows, data columns, error correction levels.
constexpr int kPdf417MaxRows = 90;
constexpr int kPdf417MaxColumns = 30;
constexpr int kPdf417MaxLevel = 8;
// A PDF417 row is 17 modules a data column and 69 for its start, stop and
// row indicators.
constexpr int kPdf417ModulesPerColumn = 17;
constexpr int kPdf417FixedModules = 69;
// Tag data fields, block numbers and byte counts the "RF" command takes.
constexpr int kMaxRfidNumber = 9999;

// The tag's lock actions ("RZ" first argument): the Gen2 memory lock
// actions the printer takes.
constexpr int kNoAction = -1;
constexpr int kUnlock = 0;
constexpr int kLock = 1;
constexpr int kPermanentUnlock = 2;
constexpr int kPermanentLock = 3;
// What each lock setting of an RFID object asks for: an action before the
// write (with the old access password) and one after it (with the new).
struct LockActions {
  int before;
  int after;
};
constexpr LockActions kLockActions[] = {
    {kNoAction, kNoAction},         // 0: left as it is
    {kNoAction, kLock},             // 1: locked
    {kNoAction, kPermanentLock},    // 2: locked for good
    {kUnlock, kNoAction},           // 3: unlocked
    {kPermanentUnlock, kNoAction},  // 4: unlocked for good
    {kUnlock, kLock},               // 5: unlocked for the write, locked again
    {kUnlock, kPermanentLock},      // 6: unlocked for the write, locked for good
};

bool IsMatrixSymbol(int btype) {
  const Symbology s = static_cast<Symbology>(btype);
  return s == Symbology::kPdf417 || s == Symbology::kQrCode || s == Symbology::kDataMatrix;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// True when the value is whole bytes of hexadecimal text.
bool IsHexBytes(std::string_view value) {
  return value.size() % 2 == 0 && std::all_of(value.begin(), value.end(), IsHexDigit);
}

}  // namespace

CPPLPrinter::CPPLPrinter(CMVDocument* document, const PrnDriverEntry* driver)
    : CEPLPrinter(document, driver) {}

int CPPLPrinter::QueryCapability(int type, int kind) {
  if (type == kCapGraphicNameLength || type == kCapLanguageNameLength) return kNameLength;
  if (type == kCapPrinterClock || type == kCapClockFields) return 1;
  if (IsMatrixSymbol(kind)) {
    if (type == kCapLargestPrinterModule) return kMatrixModule;
    if (type == kCapPrinterDrawsSymbology) return 1;
  }
  return CEPLPrinter::QueryCapability(type, kind);
}

void CPPLPrinter::BeginJob(bool) {
  using namespace label_settings;
  job = JobSettings{};
  settings_ = Settings{};
  counter_ = 0;
  from_queue_ = false;
  int layout = 0;
  if (driver_entry != nullptr) {
    layout = driver_entry->variant;
  } else if (MatchesHeader(devmode, kSpecVersion, kDriverVersion701, pplb::kDriverExtra1) ||
             MatchesHeader(devmode, kSpecVersion, kDriverVersion702, pplb::kDriverExtra1)) {
    layout = 1;
  }
  auto i32 = [this](std::size_t offset) { return devmode.ReadI32(offset).value_or(0); };
  if (layout == 1 && devmode.size() >= kLayout1End) {
    const int flags = i32(pplb::kFlags);
    settings_.keep_speed = (flags & pplb::kFlagSendSpeed) == 0 ? 1 : 0;
    settings_.print_speed = i32(pplb::kSpeed);
    settings_.keep_darkness = (flags & pplb::kFlagSendDarkness) == 0 ? 1 : 0;
    settings_.darkness = i32(pplb::kDarkness);
    const int tracking = devmode.ReadI16(pplb::kTracking).value_or(0);
    settings_.media_tracking = tracking == 0 ? 0 : tracking <= 3 && tracking > 0 ? 1 : 2;
  } else if (layout == 3 && devmode.size() >= kEuroplusEnd) {
    settings_.print_speed =
        platform::MulDiv(i32(pplb::kEuroplusSpeed), 10000, units::kHimetricPerInchTimes10);
    settings_.darkness = i32(pplb::kEuroplusDarkness);
    const int sensing = i32(pplb::kEuroplusSensing);
    settings_.media_tracking = sensing == 0 ? 0 : sensing == 1 || sensing == 2 ? 1 : 2;
  } else {
    ReadQueueSettings();
    from_queue_ = true;
  }
}

int CPPLPrinter::QueueDarknessSteps() const {
  return kMaxDarkness;
}

int CPPLPrinter::QueueSpeedSelection(int micrometres_per_second) const {
  return queue_settings::InchesPerSecond(micrometres_per_second);
}

std::string CPPLPrinter::SetupText() const {
  const Settings& s = settings_;
  std::string out = "I8,1,001\r\n";
  const int length = Dots(units::HimetricToDots(format.label_height, format.dpiy));
  if (s.keep_media_tracking == 0 && length > 0) {
    // A driver's media is sent with the gap or mark the models measure; a
    // queue's with its own (prn::MediaOfQueue), within what the printer
    // measures.
    const int gap = s.media_tracking == 0   ? 0
                    : from_queue_           ? std::clamp(s.queue_gap, kMinGapDots, kMaxGapDots)
                    : s.media_tracking == 1 ? kGapLength
                                            : kMarkLength;
    out += Printf(s.media_tracking == 2 && from_queue_ ? "Q%d,B%d\r\n" : "Q%d,%d\r\n", length, gap);
  }
  const long long width = prn::PrintWidth(format);
  out += Printf("q%d\r\n", std::max(0, Dots(units::HimetricToDots(width, format.dpix))));
  // A speed the printer does not have is left to the printer; a driver's
  // darkness of 0 or less stands for the printer's default heat, and a
  // queue's outside the heat range is left to the printer.
  if (s.keep_speed == 0 && s.print_speed >= kMinSpeed && s.print_speed <= kMaxSpeed)
    out += Printf("S%d\r\n", s.print_speed);
  if (s.keep_darkness == 0 && !from_queue_) {
    out += Printf("H%d\r\n", s.darkness <= 0 ? kDefaultDarkness : std::min(s.darkness, kMaxDarkness));
  } else if (s.keep_darkness == 0 && s.darkness >= 0 && s.darkness <= kMaxDarkness) {
    out += Printf("H%d\r\n", s.darkness);
  }
  out += format.form_prefix ? "ZT\r\n" : "ZB\r\n";
  // The reference point keeps the page offset's sign: a label moved left
  // or up is moved that way, not mirrored to the other side.
  // The queue's offsets move it too.
  out += Printf(
      "R%d,%d\r\n",
      Dots(static_cast<long long>(units::HimetricToDots(format.page_left, format.dpix)) + s.queue_left),
      Dots(static_cast<long long>(units::HimetricToDots(format.page_top, format.dpiy)) + s.queue_top));
  return out;
}

void CPPLPrinter::WriteSetup(CPrinter& sink) {
  if (!format.form_prefix) {
    Send(sink, SetupText());
    return;
  }
  Send(sink, "ZS\r\n");
  // The form is deleted and stored anew; the header goes into it.
  const std::string name = Quoted(GetFormName());
  form_lines_ = "FK" + name + "\r\nFS" + name + "\r\n" + SetupText();
}

void CPPLPrinter::Out(CPrinter& sink, const std::string& text) {
  if (format.form_prefix) {
    form_lines_ += text;
  } else {
    Send(sink, text);
  }
}

bool CPPLPrinter::WriteFormField(CPrinter& sink, const std::string& head, size_t digits,
                                 const PrnStoredField& stored, bool counter, int step, bool body) {
  if (!format.form_prefix || stored.number < 0 || (!counter && !stored.keyboard_variable)) return false;
  // Counters C0 to C9 and variables V0 to V99.
  constexpr int kLastCounter = 9;
  constexpr int kLastVariable = 99;
  const int f = stored.number;
  if (f > (counter ? kLastCounter : kLastVariable)) {
    sink.Abort("PPLB: the form needs more printer counters or variables than the printer has");
    return true;
  }
  std::string line;
  if (counter) {
    if (stored.first) {
      line = Printf("C%d,%zu,N,%c%lld,", f, digits, prn::SignOf(step), prn::Magnitude(step)) +
             Quoted(stored.prompt) + "\r\n";
    }
    line += head + Printf("C%d\r\n", f);
  } else {
    if (stored.first) line = Printf("V%d,99,N,", f) + Quoted(stored.prompt) + "\r\n";
    line += head + Printf("V%d\r\n", f);
  }
  if (body) {
    body_lines_.push_back(line);
  } else {
    Out(sink, line);
  }
  return true;
}

void CPPLPrinter::IssueLabel(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                             int mode) {
  pending_.clear();
  body_lines_.clear();
  storing_form_ = false;
  auto flush_body = [this, &sink]() {
    for (const std::string& line : body_lines_) Send(sink, line);
    body_lines_.clear();
  };
  if (format.form_prefix) {
    for (int i = 0; i < labels_in_row; ++i) PrintLabelBody(sink, first_label + i, i, mode);
    Send(sink, form_lines_);
    form_lines_.clear();
    flush_body();
    if (format.power_up_program)
      Send(sink, Printf("WA%d,%d\r\n", std::max(0, quantity), std::max(0, copies)));
    Send(sink, "FE\r\n");
    return;
  }
  if (mode == kPrintCounter) {
    storing_form_ = true;
    counter_ = 0;
    Send(sink, "FK\"MVFORM\"\r\nFS\"MVFORM\"\r\n");
    for (int i = 0; i < labels_in_row; ++i) PrintLabelBody(sink, first_label + i, i, mode);
    flush_body();
    Send(sink, "FE\r\nN\r\nFR\"MVFORM\"\r\n?\r\n");
    if (!pending_.empty()) Send(sink, pending_);
    storing_form_ = false;
  } else {
    Send(sink, "N\r\n");
    for (int i = 0; i < labels_in_row; ++i) PrintLabelBody(sink, first_label + i, i, mode);
    flush_body();
  }
  Send(sink, Printf("W%d,%d\r\n", std::max(0, quantity), std::max(0, copies)));
}

void CPPLPrinter::OffsetToColumn(int& x, int& y, int column) {
  prn::MoveToColumn(format, x, y, column, prn::LeftMargin::kCounted);
  AdjustPoint(x, y);
}

void CPPLPrinter::EmitTextField(CPrinter& sink, int x, int y, const PrnTextField& field,
                                const std::string& value, int mode) {
  const std::string text = prn::BlankControlBytes(value);
  if (field.font_code.empty() || !CheckValue(sink, text)) return;
  int horizontal = 1;
  int vertical = 1;
  Magnifications(field, horizontal, vertical);
  if (field.scale_kind == kOutlineFontKind) {
    // The outline font takes its character size in dots: twice the width,
    // and the height, across and along its rotated line.
    const bool turned = field.rotation == 1 || field.rotation == 3;
    horizontal = 2 * (turned ? field.cell_height : field.cell_width);
    vertical = turned ? field.cell_width : field.cell_height;
  }
  const std::string head =
      Printf("A%d,%d,%d,%s,%d,%d,N,", prn::InRange(x, 0, kMaxDots), prn::InRange(y, 0, kMaxDots),
             RotationDigit(field.rotation), field.font_code.c_str(), horizontal, vertical);
  if (WriteFormField(sink, head, text.size(), field.stored, field.variation == 1 && mode == kPrintCounter,
                     field.serial_increment, true)) {
    return;
  }
  if (field.variation == 1 && mode == kPrintCounter && storing_form_) {
    body_lines_.push_back(CounterField(sink, head, text.size(), field.serial_increment, text));
    return;
  }
  if (field.clock.used) {
    // The printer prints its own clock in the format the command before
    // the field names.
    body_lines_.push_back(prn::ClockFormatCommand(field.clock.date, field.clock.format) + head +
                          prn::ClockOffsetCode(field.clock.date, field.clock.offset_seconds) + "\r\n");
    return;
  }
  body_lines_.push_back(head + Quoted(text) + "\r\n");
}

std::string CPPLPrinter::FormatBarcodeCommand(int rotation, int x, int y, int kind, bool gs1, int narrow,
                                              int wide, int height, bool readable) const {
  const char* selector = nullptr;
  switch (kind) {
    case kCode128Auto:
    case kCode128Marked:
      selector = "1";
      break;
    case kCode128FixedA:
      selector = "1A";
      break;
    case kCode128FixedB:
      selector = "1B";
      break;
    case kCode128FixedC:
      selector = "1C";
      break;
    default:
      if (kind >= kGs1128Auto && kind <= kGs1128Marked) selector = "0";
      break;
  }
  if (selector == nullptr)
    return CEPLPrinter::FormatBarcodeCommand(rotation, x, y, kind, gs1, narrow, wide, height, readable);
  return Printf("B%d,%d,%d,%s,%d,%d,%d,%c,", prn::InRange(x, 0, kMaxDots), prn::InRange(y, 0, kMaxDots),
                RotationDigit(rotation), selector, narrow, wide, prn::InRange(height, 0, kMaxDots),
                readable ? 'B' : 'N');
}

void CPPLPrinter::EmitBarcode(CPrinter& sink, int x, int y, const PrnBarcodeField& field, int mode) {
  // A Code 128 command names its code set: its kind is the code-set type.
  const bool code128 = static_cast<Symbology>(field.btype) == Symbology::kCode128;
  WriteBarcode(sink, x, y, field, mode, code128 ? Code128SetTypeOf(field.gs1, field.code_set) : field.btype);
}

LabelPoint CPPLPrinter::GetBarcodeAnchor(const LabelRect& rect, int rotation, int btype) {
  const Symbology s = static_cast<Symbology>(btype);
  if (s == Symbology::kQrCode || s == Symbology::kDataMatrix) return {rect.left, rect.top};
  return GetAnchorPoint(rect, rotation);
}

std::string CPPLPrinter::BarcodeHead(int x, int y, const PrnBarcodeField& field, int kind, int narrow,
                                     int wide, int height, const std::string& data) const {
  const int px = prn::InRange(x, 0, kMaxDots);
  const int py = prn::InRange(y, 0, kMaxDots);
  switch (static_cast<Symbology>(field.btype)) {
    case Symbology::kPdf417: {
      // The rows, columns and level the symbol settles in for this data, so
      // the printer draws the symbol the label was laid out with.
      SymbolOptions options;
      options.module_width = narrow;
      options.rotation = field.rotation * 90;
      options.pdf417.rows = field.matrix.pdf417_rows;
      options.pdf417.columns = field.matrix.pdf417_columns;
      options.pdf417.level = field.matrix.pdf417_level - 1;
      options.pdf417.row_height = wide;
      Pdf417Layout layout;
      std::int32_t error = 0;
      CalcPdf417Layout(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
                       options, &layout, &error);
      const int rows = prn::InRange(layout.rows, 0, kPdf417MaxRows);
      const int columns = prn::InRange(layout.columns, 0, kPdf417MaxColumns);
      const int level = prn::InRange(layout.level, 0, kPdf417MaxLevel);
      const long long width =
          static_cast<long long>(kPdf417ModulesPerColumn * columns + kPdf417FixedModules) * narrow;
      const long long high = static_cast<long long>(rows + 1) * wide;
      return Printf("b%d,%d,P,%d,%d,s%d,c0,x%d,y%d,r%d,l%d,t%d,o%d,", px, py, Dots(width), Dots(high), level,
                    narrow, wide, rows, columns, field.matrix.pdf417_truncated ? 1 : 0,
                    RotationDigit(field.rotation));
    }
    case Symbology::kQrCode:
      // QR Code and Data Matrix take the rotation as it is.
      return Printf("b%d,%d,QR,0,0,o%d,r%d,m4,g%d,s8,", px, py, field.rotation, narrow,
                    prn::InRange(field.matrix.qr_level, 0, 3));
    case Symbology::kDataMatrix:
      return Printf("b%d,%d,DX,0,0,o%d,m%d,", px, py, field.rotation, narrow);
    default:
      return CEPLPrinter::BarcodeHead(x, y, field, kind, narrow, wide, height, data);
  }
}

std::string CPPLPrinter::RfidLocks(CPrinter& sink, const PrnRfidField& field, bool before) const {
  // A password goes between quotes like any field; one that would end the
  // command line refuses the job (the reason never quotes it).
  auto password = [&sink](const std::string& text) -> std::string {
    if (prn::HoldsLineBreakOrNul(text)) {
      prn::RefuseValue(sink, "PPLB", "(an RFID password) holds a line break or NUL byte");
      return {};
    }
    return Quoted(text);
  };
  constexpr int kKillPasswordCommand = 4;
  constexpr int kFirstBankLock = 2;
  constexpr int kBankLocks = 3;
  std::string out;
  if (!before && field.kill_lock) {
    const std::string kill = password(field.kill_password);
    if (sink.failed()) return {};
    out += Printf("RZ%d,0,", kKillPasswordCommand) + kill + "\r\n";
  }
  // The lock setting of the data field written: none leaves every lock.
  const bool bank = field.data_field >= 0 && field.data_field < kBankLocks;
  if (!bank || field.locks[kFirstBankLock + field.data_field] == 0) return out;
  for (int i = 0; i < PrnRfidField::kLocks; ++i) {
    const int setting = field.locks[i];
    if (setting < 0 || setting >= static_cast<int>(std::size(kLockActions))) continue;
    const int command = before ? kLockActions[setting].before : kLockActions[setting].after;
    if (command == kNoAction) continue;
    const std::string quoted = password(before ? field.access_old : field.access_new);
    if (sink.failed()) return {};
    out += Printf("RZ%d,%d,", command, i) + quoted + "\r\n";
  }
  return out;
}

void CPPLPrinter::EmitRfid(CPrinter& sink, const PrnRfidField& field, int mode) {
  const std::string& data = field.value;
  const bool hex = field.data_type == 0;
  if (!field.clock.used && !CheckValue(sink, data)) return;
  // Hexadecimal data is written as whole bytes: a value with another
  // character or half a byte would make the printer write other bytes
  // than the tag's count says.
  const bool counter = field.variation == 1 && mode == kPrintCounter;
  const bool printer_value = field.clock.used || counter || field.stored.number >= 0;
  if (hex && !printer_value && !IsHexBytes(data)) {
    prn::RefuseValue(sink, "PPLB", "for a hexadecimal RFID tag is not whole bytes of hexadecimal digits");
    return;
  }
  const size_t bytes = hex ? data.size() / 2 : data.size();
  const std::string head =
      Printf("RF1,%d,%d,%d,%d,", prn::InRange(field.data_type, 0, kMaxRfidNumber),
             prn::InRange(field.start_block, 0, kMaxRfidNumber),
             prn::InRange(static_cast<long long>(bytes), 0, kMaxRfidNumber),
             prn::InRange(static_cast<long long>(field.data_field) + 1, 0, kMaxRfidNumber));
  const std::string unlock = RfidLocks(sink, field, true);
  const std::string lock = RfidLocks(sink, field, false);
  if (sink.failed()) return;
  body_lines_.push_back(unlock);
  if (WriteFormField(sink, head, data.size(), field.stored, counter, field.serial_increment, true)) {
    // Declared and referred to in the form.
  } else if (counter && storing_form_) {
    body_lines_.push_back(CounterField(sink, head, data.size(), field.serial_increment, data));
  } else if (field.clock.used) {
    body_lines_.push_back(head + prn::ClockOffsetCode(field.clock.date, field.clock.offset_seconds) + "\r\n");
  } else {
    body_lines_.push_back(head + Quoted(data) + "\r\n");
  }
  body_lines_.push_back(lock);
}
