// How a variable computes its text: serial counters, record fields, dates
// and times, typed and constant texts, the named-variable table, and the
// output formatting every value goes through. Script values are in
// variable_script.cpp.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/core/engine_resources.h"
#include "engine/data/date_time_format.h"
#include "engine/data/label_no.h"
#include "engine/data/variable.h"
#include "engine/data/variable_context.h"
#include "engine/data/variable_dependent.h"
#include "engine/data/variable_services.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "platform/base/muldiv.h"

using platform::UString;
using platform::UStringView;

namespace {

// A fill rule from a template can ask for any length; past this many
// characters no label could show the text, and filling further would only
// exhaust memory.
constexpr int kMaxFillLength = 65535;

// Splits a field reference "column|name" into its column number and name.
void SplitFieldReference(UStringView text, int& column, UString& name) {
  std::size_t bar = text.find(u'|');
  column = platform::Wtoi(text.substr(0, bar));
  name = bar == UStringView::npos ? UString() : UString(text.substr(bar + 1));
}

// The place of `c` in `alphabet` (its first place, as find gives it);
// npos when absent. In an alphabet of distinct characters a character
// found at its distance from the first character is at its only place:
// the decimal digits always are, and a serial counts on every label.
std::size_t PlaceOf(UStringView alphabet, char16_t c, bool distinct) {
  const std::size_t guess = static_cast<char16_t>(c - alphabet.front());
  if (distinct && guess < alphabet.size() && alphabet[guess] == c) return guess;
  return alphabet.find(c);
}

// Adds `d` (> 0) in base n to the tail of `s`: its last characters that are
// in the alphabet (`distinct` when no character repeats in it). A tail behind a prefix wraps around; a text
// that is all tail grows by one digit per remaining place. The prefix is found only when the count reaches
// it: a small step touches only the last digits.
void AddToTail(UString& s, UStringView alphabet, bool distinct, long long d) {
  const long long n = static_cast<long long>(alphabet.size());
  long long carry = 0;
  std::size_t i = s.size();
  while (i > 0 && (d != 0 || carry != 0)) {
    const std::size_t digit = PlaceOf(alphabet, s[i - 1], distinct);
    if (digit == UStringView::npos) return;  // a prefix stays; the tail wraps around
    --i;
    // Digit, carry and this place of `d` add up to less than 2n: the carry
    // is 0 or 1. A serial counts on by a small step on every label: a step
    // below the base needs no division.
    long long t = carry + (d < n ? d : d % n) + static_cast<long long>(digit);
    d = d < n ? 0 : d / n;
    carry = t >= n ? 1 : 0;
    if (carry != 0) t -= n;
    s[i] = alphabet[static_cast<std::size_t>(t)];
  }
  if (d == 0 && carry == 0) return;
  // The whole text counts: it grows by one digit per remaining place.
  UString front;
  while (d != 0 || carry != 0) {
    long long t = carry + d % n;
    front += alphabet[static_cast<std::size_t>(t % n)];
    carry = t / n;
    d /= n;
  }
  std::reverse(front.begin(), front.end());
  s.insert(0, front);
}

// Subtracts `d` (> 0) in base n from the tail of `s`; the width stays and
// a borrow past the tail's first digit is dropped.
void SubtractFromTail(UString& s, UStringView alphabet, bool distinct, long long d) {
  const long long n = static_cast<long long>(alphabet.size());
  long long borrow = 0;
  std::size_t i = s.size();
  while (i > 0 && (d != 0 || borrow != 0)) {
    const std::size_t digit = PlaceOf(alphabet, s[i - 1], distinct);
    if (digit == UStringView::npos) return;
    --i;
    long long t = static_cast<long long>(digit) - (borrow + d % n);
    if (t < 0) {
      t += n;
      borrow = 1;
    } else {
      borrow = 0;
    }
    s[i] = alphabet[static_cast<std::size_t>(t)];
    d /= n;
  }
}

// Rounds a text of digits and "." to `k` decimals, half up (keep rule 2).
UString KeepDecimals(UString text, int k) {
  if (text.empty()) text = u"0";
  if (text.find_first_not_of(u"0123456789.") != UString::npos) return text;
  // Like a fill, a count of decimals from a template is held where a label
  // could still show them.
  k = std::clamp(k, 0, kMaxFillLength);
  std::size_t dot = text.find(u'.');
  if (dot == UString::npos) {
    if (k < 1) return text;
    text += u'.';
    dot = text.size() - 1;
  }
  const std::size_t m = text.size() - dot - 1;
  const std::size_t kk = static_cast<std::size_t>(k);
  if (m > kk) {
    const char16_t removed = text[dot + 1 + kk];
    text.erase(dot + 1 + kk);
    if (removed >= u'5' && removed <= u'9') {
      bool carry = true;
      for (std::size_t i = text.size(); i-- > 0 && carry;) {
        if (text[i] == u'.') continue;
        if (text[i] == u'9') {
          text[i] = u'0';
        } else {
          ++text[i];
          carry = false;
        }
      }
      // Also covers a text without a digit before its "." (".5" gives "1").
      if (carry) text.insert(0, 1, u'1');
    }
  } else if (m < kk) {
    text.append(kk - m, u'0');
  }
  if (k == 0 && !text.empty() && text.back() == u'.') text.pop_back();
  return text;
}

// Cuts the decimals off a text of digits and "." (keep rule 3).
UString KeepInteger(UString text) {
  if (text.empty()) return u"0";
  if (text.find_first_not_of(u"0123456789.") != UString::npos) return text;
  text.erase(std::min(text.find(u'.'), text.size()));
  if (text.empty()) text = u"0";
  return text;
}

// The formatted text cut before its first line feed (unless that is the
// first character): the format texts carry a description behind it.
UString CutAtLineFeed(UString text) {
  std::size_t lf = text.find(u'\n');
  if (lf != UString::npos && lf != 0) text.erase(lf);
  return text;
}

// True when two records agree on every setting a print value is worked out
// from once its outside text is read: the kind, the data, the serial's
// counting and the output rules. The settings that choose the outside text
// (record fields, date formats, scripts) show in that text itself; names
// and prompts change no value.
bool SameValueRules(const VariableFields& a, const VariableFields& b) {
  const bool serial = a.m_kind == CVariable::kSerial;
  return a.m_kind == b.m_kind && a.m_data == b.m_data &&
         (!serial || (a.m_serialtype == b.m_serialtype && a.m_serialstep == b.m_serialstep &&
                      a.m_serialrepeat == b.m_serialrepeat && a.m_serealreptype == b.m_serealreptype &&
                      a.m_serealreset == b.m_serealreset && a.m_serealsrc == b.m_serealsrc &&
                      a.m_serealchars == b.m_serealchars)) &&
         a.m_minLengthSet == b.m_minLengthSet && a.m_minlength == b.m_minlength && a.m_filled == b.m_filled &&
         a.m_fillchar == b.m_fillchar && a.m_maxLengthSet == b.m_maxLengthSet &&
         a.m_maxlength == b.m_maxlength && a.m_cutout == b.m_cutout && a.m_trimLeft == b.m_trimLeft &&
         a.m_trimRight == b.m_trimRight && a.m_discardLeftSet == b.m_discardLeftSet &&
         a.m_discardleft == b.m_discardleft && a.m_discardRightSet == b.m_discardRightSet &&
         a.m_discardright == b.m_discardright && a.m_keepSet == b.m_keepSet &&
         a.m_keepchars == b.m_keepchars && a.m_keeptype == b.m_keeptype;
}

// Stores a newly computed date or time text and lets the objects that show
// it reload when it changed. While the document lays out all its objects,
// each of them is laid out with the text it asks for: the one asking now
// (a template's stored date is the day it was saved) and the rest when
// their turn comes.
void StoreClockText(CVariable& var, const UString& value) {
  if (value == var.m_data) return;
  var.m_data = value;
  if (var.Document() != nullptr && var.Document()->LayingOutEveryObject()) return;
  for (CVariableDependent* obj : var.Dependents()) obj->ReloadContent();
}

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) tm = std::tm{};
  return tm;
}

// The same local time of day `days` calendar days later (earlier when
// negative). A day across a change to or from daylight-saving time is 23 or
// 25 hours long: counting days in seconds would move a time near midnight
// into the next or the previous day.
std::time_t AddCalendarDays(std::time_t t, int days) {
  constexpr std::time_t kSecondsPerDay = 86400;
  if (days == 0) return t;
  std::tm tm{};
  if (localtime_r(&t, &tm) != nullptr) {
    tm.tm_mday += days;
    tm.tm_isdst = -1;  // whichever holds on the new day
    const std::time_t moved = std::mktime(&tm);
    if (moved != static_cast<std::time_t>(-1)) return moved;
  }
  return t + static_cast<std::time_t>(days) * kSecondsPerDay;
}

}  // namespace

UStringView CVariable::SerialAlphabetView() const {
  switch (m_serialtype) {
    case 0:
      return u"0123456789";
    case 1:
      return u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    case 2:
      return u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    case 3:
      return u"0123456789ABCDEF";
    case 4:
      return m_serealchars;
    default:
      return UStringView();
  }
}

UString CVariable::GetSerialAlphabet() const {
  return UString(SerialAlphabetView());
}

UString CVariable::SerialStart(const CLabelNo& position) const {
  if (m_serealsrc == 2 && m_document != nullptr) {
    const long long r = static_cast<long long>(m_document->PageFormat().m_startrecord) + position.m_record;
    if (r >= 1 && r <= m_document->RecordCount()) {
      int column = 0;
      UString name;
      SplitFieldReference(m_serealfield, column, name);
      return GetVariableServices().GetRecordFieldValue(*m_document, static_cast<int>(r), name, column);
    }
  }
  return m_data;
}

long long CVariable::SerialSteps(const CLabelNo& position) const {
  // A repeat below 1 would divide by zero or count backwards; it counts as 1.
  const long long repeat = m_serialrepeat < 1 ? 1 : m_serialrepeat;
  // Nearly every serial steps on every label or record: no division then.
  if (m_serealreptype == 0) {
    if (m_serealsrc == 2) return 0;
    const long long r = position.m_record;
    return (repeat == 1 ? r : r / repeat) * m_serialstep;
  }
  if (m_serealreptype == 1) {
    const long long c = m_serealreset == 1 ? position.m_copy : position.m_label;
    return (repeat == 1 ? c : c / repeat) * m_serialstep;
  }
  return 0;
}

void CVariable::StepSerialBy(UString& s, long long d) const {
  if (d == 0) return;
  const UStringView alphabet = SerialAlphabetView();
  // A one-character alphabet has no base to count in (its carry would never
  // end); such a serial, like one with no alphabet, keeps its start text.
  // An empty text has no digits to count with.
  if (alphabet.size() < 2 || s.empty()) return;
  // The built-in alphabets repeat no character; one of the user's may.
  const bool distinct = HasBuiltInAlphabet();
  if (d > 0) {
    AddToTail(s, alphabet, distinct, d);
  } else {
    SubtractFromTail(s, alphabet, distinct, -d);
  }
}

void CVariable::StepSerial(UString& s, const CLabelNo& position) const {
  StepSerialBy(s, SerialSteps(position));
}

bool CVariable::StepsOnFromKept(long long kept, long long wanted) const {
  // A counted text reads its digits back by their place in the alphabet:
  // the built-in alphabets give every character one place, so counting on
  // from a counted text gives the text counted from the start. A custom
  // alphabet may repeat a character and is counted from the start. Adding
  // grows the text and subtracting wraps it around within its width, so
  // the kept text goes on only in the direction it was counted.
  if (!HasBuiltInAlphabet()) return false;
  return (kept >= 0 && wanted >= kept) || (kept <= 0 && wanted <= kept);
}

UString CVariable::GetSerialValue(const CLabelNo* label) const {
  const CLabelNo position = label != nullptr ? *label : CLabelNo();
  UString s = SerialStart(position);
  StepSerial(s, position);
  return s;
}

UString CVariable::GetDatabaseValue(const CLabelNo* label) const {
  if (m_document == nullptr) return UString();
  const long long r = static_cast<long long>(m_document->PageFormat().m_startrecord) +
                      (label != nullptr ? label->m_record : 0);
  if (r > m_document->RecordCount() || r < INT_MIN) return UString();
  int column = 0;
  UString name;
  SplitFieldReference(m_databasefield, column, name);
  return GetVariableServices().GetRecordFieldValue(*m_document, static_cast<int>(r), name, column);
}

UString CVariable::BoundFieldName() const {
  int column = 0;
  UString name;
  if (m_kind == kDatabase)
    SplitFieldReference(m_databasefield, column, name);
  else if (m_kind == kSerial && m_serealsrc == 2)
    SplitFieldReference(m_serealfield, column, name);
  return name;
}

UString CVariable::GetTimeValue(const CVariableDependent* obj) {
  const CVariableServices& services = GetVariableServices();
  const std::time_t t = services.Now() + m_datatimeoffect;
  UString value;
  if (obj == nullptr || m_document == nullptr || !obj->IsTextObject() ||
      !services.FormatPrinterClock(*m_document, obj, false, m_rtctype, t, value)) {
    EnsureDateTimeFormatTexts();
    UString format;
    if (m_datatimetype >= 0 && m_datatimetype < kTimeFormatCount) {
      format = LoadResString(static_cast<std::uint16_t>(kTimeFormatBase + m_datatimetype));
    }
    value = FormatDateTime(format, LocalTime(t));
  }
  value = CutAtLineFeed(std::move(value));
  StoreClockText(*this, value);
  return value;
}

UString CVariable::GetDateValue(const CVariableDependent* obj) {
  const CVariableServices& services = GetVariableServices();
  // The offset counts whole days; a part of a day is dropped.
  constexpr int kSecondsPerDay = 86400;
  const std::time_t t = AddCalendarDays(services.Now(), m_datatimeoffect / kSecondsPerDay);
  UString value;
  if (obj == nullptr || m_document == nullptr || !obj->IsTextObject() ||
      !services.FormatPrinterClock(*m_document, obj, true, m_rtctype, t, value)) {
    EnsureDateTimeFormatTexts();
    UString format;
    if (m_datatimetype >= 0 && m_datatimetype < kDateFormatCount) {
      format = LoadResString(static_cast<std::uint16_t>(kDateFormatBase + m_datatimetype));
    }
    const std::tm tm = LocalTime(t);
    // These formats take one number: the week of the year counted from 1
    // (Sunday or Monday first) or the weekday from Monday 1 to Sunday 7.
    // The format text is our own, with one integer conversion. The year in
    // one or three digits is the year's last digits, as their names say.
    constexpr int kOneDigitYear = 19;
    constexpr int kThreeDigitYear = 22;
    const int year = tm.tm_year + 1900;
    // Beyond the years "%Y" prints (0 to 9999) the format gives no text.
    constexpr int kLastYear = 9999;
    const bool yearShown = !format.empty() && year >= 0 && year <= kLastYear;
    switch (m_datatimetype) {
      case 25:
      case 26:
        value = platform::Format(format.c_str(), LabelWeekOfYear(tm, false));
        break;
      case 34:
        value = platform::Format(format.c_str(), LabelWeekOfYear(tm, true));
        break;
      case kOneDigitYear:
        value = yearShown ? platform::Format(u"%d", year % 10) : UString();
        break;
      case kThreeDigitYear:
        value = yearShown ? platform::Format(u"%03d", year % 1000) : UString();
        break;
      case 35:
        value = platform::Format(format.c_str(), tm.tm_wday == 0 ? 7 : tm.tm_wday);
        break;
      default:
        value = FormatDateTime(format, tm);
        break;
    }
  }
  value = CutAtLineFeed(std::move(value));
  StoreClockText(*this, value);
  return value;
}

UString CVariable::FormatValue(UStringView input) const {
  UString text(input);
  // Most variables have no output rules: their value is the input as it is.
  if (HasOutputRules()) FormatInPlace(text);
  return text;
}

bool CVariable::HasOutputRules() const {
  return m_trimLeft || m_trimRight || m_discardLeftSet || m_discardRightSet || m_keepSet || m_minLengthSet ||
         m_maxLengthSet;
}

void CVariable::FormatInPlace(UString& text) const {
  auto trim = [&] {
    if (m_trimLeft) text = platform::TrimLeft(text);
    if (m_trimRight) text = platform::TrimRight(text);
  };
  trim();
  if (m_discardLeftSet) {
    const std::size_t n = static_cast<std::size_t>(std::max(m_discardleft, 0));
    text = n >= text.size() ? UString() : text.substr(n);
  }
  if (m_discardRightSet) {
    const std::size_t n = static_cast<std::size_t>(std::max(m_discardright, 0));
    text = n < text.size() ? text.substr(0, text.size() - n) : UString();
  }
  if (m_keepSet) {
    const std::size_t k = static_cast<std::size_t>(std::max(m_keepchars, 0));
    switch (m_keeptype) {
      case 0:
        if (text.size() > k) text.erase(k);
        break;
      case 1:
        if (text.size() > k) text.erase(0, text.size() - k);
        break;
      case 2:
        text = KeepDecimals(std::move(text), m_keepchars);
        break;
      case 3:
        text = KeepInteger(std::move(text));
        break;
      default:
        break;
    }
  }
  trim();
  if (m_minLengthSet) {
    const std::size_t want = static_cast<std::size_t>(std::clamp(m_minlength, 0, kMaxFillLength));
    if (text.size() < want) {
      if (m_filled == 0) {
        text.insert(0, want - text.size(), m_fillchar);
      } else if (m_filled == 1) {
        text.append(want - text.size(), m_fillchar);
      }
    }
  }
  if (m_maxLengthSet) {
    const std::size_t most = static_cast<std::size_t>(std::max(m_maxlength, 0));
    if (text.size() > most) {
      if (m_cutout == 0) {
        text.erase(most);
      } else if (m_cutout == 1) {
        text.erase(0, text.size() - most);
      }
    }
  }
}

UString CVariable::GetCurrentValue(const CVariableDependent* obj) {
  switch (m_kind) {
    case kDate:
      return FormatValue(GetDateValue(obj));
    case kTime:
      return FormatValue(GetTimeValue(obj));
    default:
      return FormatValue(m_data);
  }
}

const UString* CVariable::CurrentValueAsStored() const {
  if (m_kind == kDate || m_kind == kTime || HasOutputRules()) return nullptr;
  return &m_data;
}

bool CVariable::IsBoundToRecordColumn() const {
  return m_document != nullptr && GetVariableServices().FindNamedVarColumn(*m_document, AddressName()) >= 0;
}

UStringView CVariable::AddressNameView(PrintValueMemo& memo) const {
  if (!m_shareid.empty()) return m_shareid;
  if (memo.address.empty() || memo.addressId != m_id) {
    memo.address = AddressName();
    memo.addressId = m_id;
  }
  return memo.address;
}

bool CVariable::HasOutsideSource() const {
  switch (m_kind) {
    case kSerial:
      return m_serealsrc == 2;
    case kDatabase:
    case kDate:
    case kTime:
    case kScript:
      return true;
    default:
      return false;
  }
}

void CVariable::ReadOutsideSource(const CLabelNo& position, const CVariableDependent* obj, UString& source) {
  switch (m_kind) {
    case kSerial:
      source = SerialStart(position);
      break;
    case kDatabase:
      source = GetDatabaseValue(&position);
      break;
    case kDate:
      source = GetDateValue(obj);
      break;
    case kTime:
      source = GetTimeValue(obj);
      break;
    case kScript:
      source = GetScriptValue();
      break;
    default:
      source.clear();
      break;
  }
}

UString CVariable::GetPrintValue(const CLabelNo* label, const CVariableDependent* obj) {
  return PrintValueRef(label, obj);
}

const UString& CVariable::PrintValueRef(const CLabelNo* label, const CVariableDependent* obj) {
  if (!m_printMemo) m_printMemo = std::make_unique<PrintValueMemo>();
  PrintValueMemo& memo = *m_printMemo;
  const CLabelNo position = label != nullptr ? *label : CLabelNo();
  const bool samePosition =
      memo.label == position.m_label && memo.record == position.m_record && memo.copy == position.m_copy;
  // Within a pass of its document nothing the kept value came from changes
  // (it is kept in a pass only when it reads no outside text and comes from
  // no bound table): it is worked out again only for a serial's new label
  // position, counted on from the kept text. Every other kind's value is
  // its data or outside text, formatted, on any label.
  const std::uint64_t* slot = m_document != nullptr ? m_document->ValuePassSlot() : nullptr;
  const std::uint64_t pass = slot != nullptr ? *slot : 0;
  const bool kept = memo.pass != 0 && memo.pass == pass;
  bool sourced = false;
  bool sameRules = kept;
  if (!kept) {
    memo.pass = 0;
    if (m_document != nullptr) {
      // A bound named-variable table gives its text as it is, unformatted.
      // It can change under the variable at any time, so it is never kept.
      const CVariableServices& services = GetVariableServices();
      const int column = services.FindNamedVarColumn(*m_document, AddressNameView(memo));
      if (column >= 0 && services.GetNamedVarFieldText(*m_document, position.m_record, column, memo.named)) {
        return memo.named;
      }
    }
    // The outside text is read on every call (reading a date also stores
    // it as the data, as it always has); the value is worked out again only
    // when it, a setting or, for a serial, the label position changed.
    sourced = HasOutsideSource();
    if (sourced) ReadOutsideSource(position, obj, memo.scratch);
    sameRules = memo.valid && SameValueRules(memo.settings, *this);
  }
  const bool sameStart = sameRules && (!sourced || memo.scratch == memo.source);
  if (sameStart && (samePosition || m_kind != kSerial)) {
    memo.label = position.m_label;
    memo.record = position.m_record;
    memo.copy = position.m_copy;
    if (!sourced) memo.pass = pass;
    return memo.value;
  }
  memo.valid = false;
  memo.pass = 0;
  if (sourced) memo.source.swap(memo.scratch);
  const bool formats = HasOutputRules();
  if (m_kind == kSerial) {
    // Each label of a run counts the serial on from the last one's text
    // rather than from its start, when that gives the same text. Without
    // output rules the counted text is the value itself (the rules are
    // among the settings, so the last label's counted text is where this
    // one's is).
    UString& counted = formats ? memo.stepped : memo.value;
    const long long steps = SerialSteps(position);
    if (sameStart && StepsOnFromKept(memo.steps, steps)) {
      StepSerialBy(counted, steps - memo.steps);
    } else {
      counted = sourced ? memo.source : m_data;
      StepSerialBy(counted, steps);
    }
    memo.steps = steps;
    if (formats) memo.value = memo.stepped;
  } else {
    memo.value = sourced ? memo.source : m_data;
  }
  if (!sourced) memo.source.clear();
  if (formats) FormatInPlace(memo.value);
  memo.label = position.m_label;
  memo.record = position.m_record;
  memo.copy = position.m_copy;
  if (!sameRules) memo.settings = *this;
  memo.valid = true;
  if (!sourced) memo.pass = pass;
  return memo.value;
}

int CVariable::GetPrinterSerialIncrement(const CLabelFormat& format, int count) const {
  if (m_serealreptype == 1 && m_document != nullptr && m_document->PageFormat().m_total == 1) {
    return m_serialstep;
  }
  // A copies or repeat value below 1 from a template counts as 1.
  const long long copies = m_document != nullptr ? std::max(m_document->PageFormat().m_copy, 1) : 1;
  const long long repeat = std::max(m_serialrepeat, 1);
  const long long columns = std::max(format.m_cols, 1);
  // The counter steps once per issued row, and the printer repeats each
  // value itself by the row's copies (the quantity command's copies or
  // replicates, which carry the serial's copies and repeat): a row that
  // holds one value steps once; a row of several values, fewer labels per
  // value than columns, steps past all of them.
  const long long labels_per_value = copies * repeat;  // both in 1..INT_MAX: no overflow
  const long long values_per_row = labels_per_value < columns ? columns / labels_per_value : 1;
  // Template values can be anything; the products saturate instead of
  // overflowing.
  long long steps = 0;
  if (__builtin_mul_overflow(static_cast<long long>(m_serialstep), values_per_row, &steps) ||
      __builtin_mul_overflow(steps, static_cast<long long>(count), &steps)) {
    steps = ((m_serialstep < 0) != (count < 0)) ? LLONG_MIN : LLONG_MAX;
  }
  return platform::SaturateToInt(steps);
}
