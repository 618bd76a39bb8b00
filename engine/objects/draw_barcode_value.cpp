// The barcode object's value: normalisation for each symbology (length,
// characters, check characters, Code 128 set C pairs), the human-readable
// text, and the encoder calls that draw or measure the symbol. Every path
// that prints or shows the object goes through these, so the value, the
// text under it and the symbol always agree.
#include <algorithm>
#include <cstdint>

#include "engine/barcode/barcode_encoder.h"
#include "engine/barcode/barcode_error.h"
#include "engine/barcode/code128.h"
#include "engine/barcode/module_image.h"
#include "engine/core/label_units.h"
#include "engine/core/text_codecs.h"
#include "engine/format/page_format.h"
#include "engine/objects/draw_barcode.h"
#include "platform/base/muldiv.h"

using platform::UString;
using platform::UStringView;

namespace {

// Longest value the linear symbologies keep.
constexpr std::size_t kLinearMaxLength = 80;
// The character check types of GS1 DataBar: this plus the sub-type.
constexpr int kDataBarCheckTypes = 120;

// n zeros in front, then the rightmost n characters.
UString LeftPad(const UString& value, std::size_t n) {
  UString padded(n, u'0');
  padded += value;
  return padded.substr(padded.size() - n);
}

// The check character of a routine as a text; empty when the routine
// cannot weigh the value (it answered 0).
UString CheckText(char (*routine)(const char16_t*), const UString& value) {
  const char c = routine(value.c_str());
  return c == 0 ? UString() : UString(1, static_cast<char16_t>(static_cast<unsigned char>(c)));
}

// Appends a check character after cutting an 80-character value to 79;
// leaves the value as it was when the routine cannot weigh it.
void AppendLinearCheck(UString& value, char (*routine)(const char16_t*)) {
  UString base = value.size() == kLinearMaxLength ? value.substr(0, kLinearMaxLength - 1) : value;
  UString check = CheckText(routine, base);
  if (!check.empty()) value = base + check;
}

// Replaces the check digit at `pos` by that of the characters before it.
void SetCheckAt(UString& value, std::size_t pos) {
  UString check = CheckText(CalcMod10CheckDigitW, value.substr(0, pos));
  if (!check.empty()) value[pos] = check[0];
}

char16_t StartStopLetter(int code) {
  return static_cast<char16_t>(u'A' + (code - 1));
}

// The four-stage EAN/UPC length rule for a number of `digits` before its
// check digit; nothing for an unknown add-on kind.
void FitEanUpcLength(UString& value, int digits, int addon) {
  if (addon < kAddOnNone || addon > kAddOnFiveDigits) return;
  const std::size_t n = static_cast<std::size_t>(digits);
  const std::size_t a = addon == kAddOnNone ? 0 : addon == kAddOnTwoDigits ? 2 : 5;
  if (value.size() > n + a) {
    // The main symbol's own check digit (position n) is dropped: the
    // encoder computes it.
    value = value.substr(0, n) + value.substr(n + 1, a);
  } else {
    value = LeftPad(value, n + a);
  }
}

// GS1 DataBar's fourteen digits: an application identifier "01" taken off,
// the thirteen data digits left-padded and their check digit appended.
void CompleteDataBar(UString& value) {
  UString base;
  UString prefix;
  switch (value.size()) {
    case 14:
      base = value.substr(0, 13);
      break;
    case 15:
      prefix = u"01";
      base = value.substr(value.size() - 13);
      break;
    case 16:
      prefix = u"01";
      base = value.substr(2, 13);
      break;
    default:
      base = LeftPad(value, 13);
      break;
  }
  UString check = CheckText(CalcMod10CheckDigitW, base);
  if (!check.empty()) value = prefix + base + check;
}

}  // namespace

int BarcodeMulDiv(long long a, long long b, long long c) {
  if (c == 0) return -1;
  const long double q =
      static_cast<long double>(a) * static_cast<long double>(b) / static_cast<long double>(c);
  const long double r = q < 0 ? q - 0.5L : q + 0.5L;
  if (r >= static_cast<long double>(INT32_MAX)) return INT32_MAX;
  if (r <= static_cast<long double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int>(r);
}

UString CDrawBarcode::GetDisplayText(int flag) {
  return NormalizeValue(CDrawObj::GetDisplayText(flag));
}

UString CDrawBarcode::GetLabelValue(const CLabelNo* label, int /*flag*/) {
  return LabelValueRef(label);
}

void CDrawBarcode::ReadLabelValue(const CLabelNo* label, UString& out) {
  out.assign(LabelValueRef(label));
}

const UString& CDrawBarcode::LabelValueRef(const CLabelNo* label) {
  if (!m_labelMemo) m_labelMemo = std::make_unique<LabelValueMemo>();
  LabelValueMemo& memo = *m_labelMemo;
  memo.scratch.clear();
  AppendVariableValues(label, memo.scratch);
  const NormalizeRules rules = CurrentNormalizeRules();
  if (memo.valid && memo.scratch == memo.raw && memo.rules == rules)
    return memo.rawIsValue ? memo.raw : memo.value;
  if (!memo.valid || !(memo.rules == rules)) LearnPlainValues(memo);
  memo.valid = false;
  memo.raw.swap(memo.scratch);
  // A serial's value changes on every label; most need no normalising, and
  // are then handed out as they were read.
  memo.rawIsValue = memo.plain && memo.raw.size() <= kLinearMaxLength &&
                    std::all_of(memo.raw.begin(), memo.raw.end(),
                                [&memo](char16_t c) { return c < memo.carried.size() && memo.carried[c]; });
  if (!memo.rawIsValue) NormalizeInto(memo.raw, memo.value);
  memo.rules = rules;
  memo.valid = true;
  return memo.rawIsValue ? memo.raw : memo.value;
}

void CDrawBarcode::LearnPlainValues(LabelValueMemo& memo) const {
  // NormalizeInto changes a Code 128 value of at most kLinearMaxLength
  // characters only by replacing the characters its set cannot carry, and
  // in the two paired-digit sets by completing the pairs.
  const int setType = Code128SetType();
  memo.plain = GetSymbology() == Symbology::kCode128 && setType != kCode128FixedC && setType != kGs1128FixedC;
  const SymbologyInfo* info = GetSymbologyInfo();
  const bool checked = info != nullptr && info->entry != nullptr;
  for (std::size_t c = 0; c < memo.carried.size(); ++c) {
    memo.carried[c] = !checked || IsValidBarcodeCharW(setType, static_cast<char16_t>(c)) != 0;
  }
}

CDrawBarcode::NormalizeRules CDrawBarcode::CurrentNormalizeRules() const {
  return {.btype = m_btype,
          .rsstype = m_rsstype,
          .eanaddon = m_eanaddon,
          .codabarschar = m_codabarschar,
          .codabarechar = m_codabarechar,
          .check = m_check,
          .itf14check = m_itf14check,
          .c128codeset = m_c128codeset,
          .c128ean = m_c128ean};
}

UString CDrawBarcode::NormalizeValue(UStringView input) const {
  UString v;
  NormalizeInto(input, v);
  return v;
}

// Reads no setting outside NormalizeRules (CurrentNormalizeRules), which
// keys the label value kept by LabelValueRef.
void CDrawBarcode::NormalizeInto(UStringView input, UString& v) const {
  v.assign(input);
  if (v.empty()) return;
  const Symbology bt = GetSymbology();
  const SymbologyInfo* info = GetSymbologyInfo();
  using enum Symbology;

  // Stage 1: length.
  switch (bt) {
    case kCode39:
    case kCode128:
    case kInterleaved25:
    case kCode93:
    case kCode25:
    case kMatrix25:
    case kChinaPost:
      if (v.size() > kLinearMaxLength) v.resize(kLinearMaxLength);
      break;
    case kCodabar:
      if (!IsCodabarStartStopCharW(v.front())) v.insert(v.begin(), u'A');
      if (!IsCodabarStartStopCharW(v.back())) v.push_back(u'A');
      if (v.size() > kLinearMaxLength) {
        v[kLinearMaxLength - 1] = v.back();
        v.resize(kLinearMaxLength);
      }
      break;
    case kItf14:
      if (v.size() > 13) v.resize(13);
      break;
    case kDataBar:
      if (m_rsstype != 5 && m_rsstype != 6 && v.size() > 16) v.resize(16);
      break;
    case kEan13:
    case kUpcA:
    case kEan8:
    case kUpcE:
      FitEanUpcLength(v, info->ean_upc_digits, m_eanaddon);
      break;
    default:
      break;
  }

  // Stage 2: characters the symbology cannot carry become "0"; numbers that
  // draw no symbol keep every character.
  if (info != nullptr && info->entry != nullptr) {
    if (bt == kCodabar) {
      if (m_codabarschar >= 1 && m_codabarschar <= 4) v.front() = StartStopLetter(m_codabarschar);
      if (m_codabarechar >= 1 && m_codabarechar <= 4) v.back() = StartStopLetter(m_codabarechar);
      for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        if (!IsValidBarcodeCharW(SymbologyNumber(kCodabar), v[i])) v[i] = u'0';
      }
    } else {
      int checkType = m_btype;
      if (bt == kCode128) checkType = Code128SetType();
      if (bt == kDataBar) checkType = kDataBarCheckTypes + m_rsstype;
      for (char16_t& c : v) {
        if (!IsValidBarcodeCharW(checkType, c)) c = u'0';
      }
    }
  }

  // Stage 3: check characters.
  switch (bt) {
    case kCode39:
      if (m_check == 1) AppendLinearCheck(v, CalcMod10CheckDigitW);
      if (m_check == 2) AppendLinearCheck(v, CalcCode39CheckCharW);
      if (m_check == 3) AppendLinearCheck(v, CalcMod10Weight21CheckDigitW);
      break;
    case kInterleaved25:
      if (m_check == 1) AppendLinearCheck(v, CalcMod10CheckDigitW);
      if (v.size() % 2 != 0) v.insert(v.begin(), u'0');
      break;
    case kCode25:
    case kMatrix25:
    case kChinaPost:
      if (m_check == 1) AppendLinearCheck(v, CalcMod10CheckDigitW);
      break;
    case kCodabar:
      if ((m_check == 1 || m_check == 3) && v.size() >= 2) {
        auto routine = m_check == 1 ? CalcMod10CheckDigitW : CalcMod10Weight21CheckDigitW;
        if (v.size() == kLinearMaxLength) {
          // No room for another character: the one before the stop letter
          // gives way to the check of the data before it.
          UString check = CheckText(routine, v.substr(1, v.size() - 3));
          if (!check.empty()) v[v.size() - 2] = check[0];
        } else {
          UString check = CheckText(routine, v.substr(1, v.size() - 2));
          if (!check.empty()) v.insert(v.size() - 1, check);
        }
      }
      break;
    case kItf14:
      if (m_itf14check == 1) v += CheckText(CalcMod10CheckDigitW, v);
      if (v.size() < 14) v = LeftPad(v, 14);
      break;
    case kDataBar:
      if (m_rsstype != 5 && m_rsstype != 6) CompleteDataBar(v);
      break;
    case kEan13:
      if (v.size() == 13 || v.size() == 15 || v.size() == 18) SetCheckAt(v, 12);
      break;
    case kUpcA:
      if (v.size() == 12 || v.size() == 14 || v.size() == 17) SetCheckAt(v, 11);
      break;
    case kUpcE:
    case kEan8:
      if (bt == kUpcE) v.front() = u'0';
      if (v.size() == 8 || v.size() == 10 || v.size() == 15) SetCheckAt(v, 7);
      break;
    default:
      break;
  }

  // Stage 4: Code 128 set C takes digits in pairs.
  if (bt == kCode128) {
    const int setType = Code128SetType();
    if (setType == kCode128FixedC) {
      if (v.size() % 2 != 0) v.insert(v.begin(), u'0');
    } else if (setType == kGs1128FixedC) {
      if (v.find(u"^1") != UString::npos) {
        UString joined;
        std::size_t start = 0;
        for (;;) {
          const std::size_t at = v.find(u"^1", start);
          UString piece = v.substr(start, at == UString::npos ? UString::npos : at - start);
          if (piece.size() % 2 != 0) piece.push_back(u'0');
          joined += piece;
          if (at == UString::npos) break;
          joined += u"^1";
          start = at + 2;
        }
        v = joined;
      } else if (v.size() % 2 != 0) {
        v.insert(v.begin(), u'0');
      }
    }
  }
}

UString CDrawBarcode::FormatHumanReadable(UStringView value) const {
  UString text;
  FormatHumanReadableInto(value, text);
  return text;
}

void CDrawBarcode::FormatHumanReadableInto(UStringView value, UString& text) const {
  const Symbology symbology = GetSymbology();
  if (symbology == Symbology::kCode39 && m_stchar != 0) {
    text.assign(u"*");
    text.append(value);
    text.push_back(u'*');
  } else if (symbology == Symbology::kCode128 &&
             (m_c128ean != 0 || m_c128codeset == kCode128Marked - kCode128Auto)) {
    text.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] != u'^' || i + 1 == value.size()) {
        text.push_back(value[i]);
      } else if (value[i + 1] == u'^') {
        text.push_back(u'^');
        ++i;
      } else {
        ++i;  // a marker and the character it marks
      }
    }
  } else if (symbology == Symbology::kCodabar && m_stchar == 0) {
    if (value.size() >= 2) {
      text.assign(value.substr(1, value.size() - 2));
    } else {
      text.clear();
    }
  } else {
    text.assign(value);
  }
  if (m_templet != 0) text = ApplyTemplate(m_templtestr, text);
}

UString CDrawBarcode::GetHumanReadableText(const CLabelNo* label, int /*flag*/) {
  return FormatHumanReadable(LabelValueRef(label));
}

UString CDrawBarcode::GetDisplayHumanReadableText() {
  return FormatHumanReadable(GetDisplayText(1));
}

std::string CDrawBarcode::GetHumanReadableAnsi(const CLabelNo* label, int /*flag*/) {
  return HumanReadableAnsiOf(LabelValueRef(label));
}

std::string CDrawBarcode::HumanReadableAnsiOf(UStringView value) const {
  std::string bytes;
  WideToCodePageString(FormatHumanReadable(value), bytes, kCodePageAnsi);
  return bytes;
}

bool CDrawBarcode::PrintsThroughDriver() const {
  const CPageFormat* page = PageFormat();
  if (page == nullptr) return true;  // a new page format has language 0
  return page->m_lang == 0 || (page->m_set & CPageFormat::kSetDriverPrint) != 0;
}

CDrawBarcode::EncodeArgs CDrawBarcode::ResolveEncodeArgs(int dpi, int reduction, int turns, int barHeight,
                                                         int moduleWidth) const {
  EncodeArgs a;
  if (dpi == 0) {
    PageDpi(a.dpiX, a.dpiY);
  } else {
    a.dpiX = a.dpiY = dpi;
  }
  const int barwidth = moduleWidth == -1 ? m_barwidth : moduleWidth;
  const int high = barHeight == -1 ? m_high : barHeight;
  const int reductionValue = reduction == -1 ? m_reduction : reduction;
  const int quarter = turns == -1 ? m_rotation : turns;
  // A module wider than the largest symbol image is held there: the
  // encoders refuse such a symbol by its size, and their sums of modules
  // stay far inside the int range.
  a.module = std::min(platform::SaturatingMulDiv(barwidth, a.dpiX, kModuleUnitsPerInch), kMaxSymbolPixels);
  a.wide = platform::MulDiv(a.module, m_wide, 100);
  a.barHeight = units::HimetricToDots(high, a.dpiY);
  a.reduction = PrintsThroughDriver() ? platform::MulDiv(reductionValue, a.dpiX, 100000) : 0;
  a.rotation = 90 * (((quarter % 4) + 4) % 4);
  a.mirror = MirrorMode();
  return a;
}

SymbolOptions CDrawBarcode::EncoderOptions(const EncodeArgs& a) const {
  // The cloud code's 0.01 mm sizes in whole modules. Only its entry reads
  // them, and their long double arithmetic is not spent on the symbols of
  // every other kind (a printer-drawn symbol is sized on every label).
  int cloudWidth = 0;
  int cloudHeight = 0;
  if (GetSymbology() == Symbology::kCloudCode) {
    const long long unit = static_cast<long long>(a.module) * 25402;
    cloudWidth =
        BarcodeMulDiv(BarcodeMulDiv(static_cast<long long>(m_width2d) * a.dpiX, 10, unit), a.module, 1);
    cloudHeight =
        BarcodeMulDiv(BarcodeMulDiv(static_cast<long long>(m_height2d) * a.dpiY, 10, unit), a.module, 1);
  }
  return {.module_width = a.module,
          .wide_width = a.wide,
          .bar_height = a.barHeight,
          .reduction = a.reduction,
          .rotation = a.rotation,
          .mirror_mode = a.mirror,
          // Only EAN/UPC symbols carry their own digits; every other line is
          // the object's own text.
          .text_mode = IsEanUpc() && m_readable != 1 ? kTextCentred : kTextNone,
          .code128_set = Code128SetType(),
          .ean_addon = m_eanaddon,
          .itf14 = {m_itf14bar, m_itf14barwidth, m_itf14barspace},
          .databar_option_word = DataBarOptionWord(),
          .pdf417 = {m_p4172rows, m_p417cols, Pdf417Level(), a.wide, m_p417t},
          .qr_level = m_qrecc,
          .hanxin = {HanXinLevel(), 0, m_hsver},
          .cloud = {m_stdisx, m_stdisy, m_stdot, cloudWidth, cloudHeight}};
}

namespace {

// A value in the form a symbology's entry takes it: the text, or its bytes in
// the object's code page (or the ANSI one). Holds what the entry reads; a
// string's own zero-terminated text is read in place, without a copy.
class EntryValue {
 public:
  EntryValue(const SymbolEntry& entry, UStringView value, int codePage) : m_text(value) {
    Take(entry, m_text, codePage);
  }
  EntryValue(const SymbolEntry& entry, const UString& value, int codePage) { Take(entry, value, codePage); }
  EntryValue(const EntryValue&) = delete;
  EntryValue& operator=(const EntryValue&) = delete;

  const SymbolValue& get() const { return m_value; }

 private:
  // Points the entry's value at `text`, which outlives this object.
  void Take(const SymbolEntry& entry, const UString& text, int codePage) {
    m_value.text = text.c_str();
    m_value.text_length = static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX));
    if (entry.input == SymbolInput::kText) return;
    const unsigned page =
        entry.input == SymbolInput::kBytes ? static_cast<unsigned>(codePage) : kCodePageAnsi;
    WideToCodePageString(text, m_bytes, page);
    m_value.bytes = reinterpret_cast<const unsigned char*>(m_bytes.data());
    m_value.byte_length = static_cast<int>(std::min<std::size_t>(m_bytes.size(), INT32_MAX));
  }

  UString m_text;
  std::string m_bytes;
  SymbolValue m_value;
};

}  // namespace

HSYMBOLBITMAP CDrawBarcode::EncodeSymbol(UStringView value, int dpi, int reduction, int turns, int barHeight,
                                         int moduleWidth) const {
  const SymbologyInfo* info = GetSymbologyInfo();
  if (info == nullptr || info->entry == nullptr) return nullptr;
  const EntryValue input(*info->entry, value, m_codepage);
  const SymbolOptions options =
      EncoderOptions(ResolveEncodeArgs(dpi, reduction, turns, barHeight, moduleWidth));
  return info->entry->encode(info->symbology, input.get(), options, nullptr);
}

void CDrawBarcode::GetSymbolSize(SymbolSize& size, const UString& value, int dpi, int reduction, int turns,
                                 int barHeight, int moduleWidth) const {
  size = {0, 0};
  const SymbologyInfo* info = GetSymbologyInfo();
  if (info == nullptr || info->entry == nullptr) return;
  const EntryValue input(*info->entry, value, m_codepage);
  const SymbolOptions options =
      EncoderOptions(ResolveEncodeArgs(dpi, reduction, turns, barHeight, moduleWidth));
  info->entry->measure(&size, info->symbology, input.get(), options, nullptr);
  if (size.cx <= 0 || size.cy <= 0) size = {0, 0};
}

std::int32_t CDrawBarcode::SymbolErrorOf(const UString& value) const {
  const SymbologyInfo* info = GetSymbologyInfo();
  if (info == nullptr || info->entry == nullptr) return kBarcodeErrUnsupported;
  const EntryValue input(*info->entry, value, m_codepage);
  const SymbolOptions options = EncoderOptions(ResolveEncodeArgs(0, -1, -1, -1, -1));
  // No option bits: the code comes back, no message box shows.
  std::int32_t error = 0;
  SymbolSize size{0, 0};
  info->entry->measure(&size, info->symbology, input.get(), options, &error);
  return error;
}

void CDrawBarcode::SizeDesignSymbol() {
  const SymbologyInfo* info = GetSymbologyInfo();
  if (info == nullptr || info->entry == nullptr) {
    m_symbolSize = {0, 0};
    return;
  }
  SymbolOptions options = EncoderOptions(ResolveEncodeArgs(0, -1, -1, -1, -1));
  if (m_sized && m_sized->entry == info->entry && m_sized->symbology == info->symbology &&
      m_sized->codepage == m_codepage && m_sized->options == options && m_sized->value == m_symbolValue) {
    m_symbolSize = m_sized->size;
    return;
  }
  GetSymbolSize(m_symbolSize, m_symbolValue);
  m_sized =
      SizedSymbol{info->entry, info->symbology, m_codepage, std::move(options), m_symbolValue, m_symbolSize};
}

void CDrawBarcode::Code128EncoderText(const UString& value, const std::string* ansi, std::string& text) {
  // The caller's bytes are that text whenever the entry would not cut the
  // value.
  if (ansi != nullptr && EncoderTextIsWhole(value.size(), ansi->size(), kWideTwinBuffer)) {
    text.assign(*ansi);
  } else {
    text = EncoderTextFromWide(value.c_str(), kWideTwinBuffer);
  }
}

void CDrawBarcode::LabelSymbolSize(SymbolSize& size, const UString& value, const std::string* ansi) {
  const SymbologyInfo* info = GetSymbologyInfo();
  if (info == nullptr || info->symbology != Symbology::kCode128 || !m_labelMemo) {
    GetSymbolSize(size, value);
    return;
  }
  LabelValueMemo& memo = *m_labelMemo;
  const SymbolOptions options = EncoderOptions(ResolveEncodeArgs(0, -1, -1, -1, -1));
  Code128EncoderText(value, ansi, memo.shape);
  const bool shaped = Code128SizeShape(memo.shape);
  if (shaped && memo.sizeValid && memo.sizeType == m_btype && memo.sizeOptions == options &&
      memo.sizeShape == memo.shape) {
    size = memo.size;
    return;
  }
  GetSymbolSize(size, value);
  memo.sizeValid = shaped;
  memo.sizeType = m_btype;
  memo.sizeOptions = options;
  memo.sizeShape.swap(memo.shape);
  memo.size = size;
}

int CDrawBarcode::Pdf417Level() const {
  return static_cast<int>(std::max<long long>(INT32_MIN, static_cast<long long>(m_p417ecc) - 1));
}

int CDrawBarcode::HanXinLevel() const {
  return static_cast<int>(std::min<long long>(INT32_MAX, static_cast<long long>(m_hsecc) + 1));
}

int CDrawBarcode::DataBarOptionWord() const {
  // Four-bit fields as the encoder reads them; out-of-range settings wrap
  // as 32-bit arithmetic does.
  const std::uint32_t word =
      static_cast<std::uint32_t>(m_rsstype) + 16u * static_cast<std::uint32_t>(m_rssseph) +
      256u * static_cast<std::uint32_t>(m_rsssegr) + 4096u * static_cast<std::uint32_t>(m_rsshold);
  return static_cast<int>(word);
}

int CDrawBarcode::Code128SetType() const {
  return Code128SetTypeOf(m_c128ean != 0, m_c128codeset);
}

bool CDrawBarcode::IsMatrixKind() const {
  const SymbologyInfo* info = GetSymbologyInfo();
  return info != nullptr && info->form == SymbolForm::kTwoDimensional;
}

bool CDrawBarcode::IsEanUpc() const {
  const SymbologyInfo* info = GetSymbologyInfo();
  return info != nullptr && info->ean_upc_digits != 0;
}

int CDrawBarcode::Is2DSymbology() const {
  if (IsMatrixKind()) return 1;
  const SymbologyInfo* info = GetSymbologyInfo();
  if (info == nullptr || info->form != SymbolForm::kLinearOrStacked) return 0;
  if (m_rsstype == 2) return 1;
  return (m_rsstype >= 0 && m_rsstype <= 6 && m_rsshold == 1) ? 1 : 0;
}

int CDrawBarcode::GetEffectiveType() const {
  return IsEanUpc() && m_eanaddon != kAddOnNone ? SymbologyNumber(Symbology::kEanUpcWithAddOn) : m_btype;
}
