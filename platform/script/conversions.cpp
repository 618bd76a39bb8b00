#include "platform/script/conversions.h"

#include <cmath>
#include <limits>

#include "platform/script/date_time.h"
#include "platform/script/errors.h"

namespace platform::script {
namespace {

bool IsBlank(char16_t c) {
  // The characters ParseNumber trims from both ends.
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Parses &H / &O digits after the prefix; the value wraps to a signed 16 or
// 32-bit number as VBScript's hex literals do ("&HFFFF" is -1).
bool ParseRadix(UStringView digits, int radix, double* out) {
  // "&H" with no digits is not a number.
  if (digits.empty()) return false;
  uint64_t value = 0;
  for (char16_t c : digits) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    // Rejects 8 and 9 in octal and any letter beyond the radix.
    if (d >= radix) return false;
    value = value * radix + d;
    // Stops as soon as the value passes 32 bits, so long digit runs cannot overflow the
    // accumulator.
    if (value > 0xFFFFFFFFull) return false;
  }
  // Up to 0xFFFF the value wraps as 16-bit, above it as 32-bit: &H8000 is -32768, &H10000 is 65536
  // and &HFFFFFFFF is -1.
  if (value <= 0xFFFF)
    *out = static_cast<int16_t>(static_cast<uint16_t>(value));
  else
    *out = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

}  // namespace

bool ParseNumber(UStringView text, double* out) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  UStringView t = text.substr(b, e - b);
  if (t.empty()) return false;
  // A leading "&" must be followed by H or O; anything else fails.
  if (t.size() >= 2 && t[0] == u'&') {
    if (t[1] == u'H' || t[1] == u'h') return ParseRadix(t.substr(2), 16, out);
    if (t[1] == u'O' || t[1] == u'o') return ParseRadix(t.substr(2), 8, out);
    return false;
  }
  // The decimal form is copied to an ASCII buffer as it is checked, then converted with Wtof.
  std::string narrow;
  size_t i = 0;
  if (t[i] == u'+' || t[i] == u'-') narrow.push_back(static_cast<char>(t[i++]));
  size_t digits = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') narrow.push_back(static_cast<char>(t[i++])), ++digits;
  if (i < t.size() && t[i] == u'.') {
    narrow.push_back('.');
    ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
      narrow.push_back(static_cast<char>(t[i++])), ++digits;
  }
  // The mantissa needs at least one digit, so "." and "-" fail while ".5" and "5." pass.
  if (digits == 0) return false;
  // A D exponent is accepted and written as e: "1D3" becomes "1e3". The exponent needs digits.
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E' || t[i] == u'd' || t[i] == u'D')) {
    narrow.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) narrow.push_back(static_cast<char>(t[i++]));
    size_t exp_digits = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
      narrow.push_back(static_cast<char>(t[i++])), ++exp_digits;
    if (exp_digits == 0) return false;
  }
  // Any trailing character fails, such as "12abc".
  if (i != t.size()) return false;
  double v = Wtof(FromAscii(narrow));
  // Results that overflow to infinity are rejected: "1e400" is not a number.
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

UString FormatDouble(double value) {
  if (value == 0) return u"0";
  // %.15G keeps at most 15 significant digits, drops trailing zeros and uses exponent form for
  // very large or small magnitudes.
  UString s = Format(u"%.15G", value);
  // "%G" writes at least two exponent digits as VBScript does ("1E+20").
  return s;
}

double RoundHalfEven(double value) {
  double floor_value = std::floor(value);
  double diff = value - floor_value;
  // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 (floor -3 is
  // odd, so it steps up).
  if (diff > 0.5) return floor_value + 1;
  if (diff < 0.5) return floor_value;
  return std::fmod(floor_value, 2.0) == 0 ? floor_value : floor_value + 1;
}

double ToDouble(const Variant& value) {
  switch (value.kind()) {
    case VarKind::kEmpty:
      return 0;
    case VarKind::kNull:
      ThrowError(kErrInvalidNull);
    case VarKind::kInteger:
    case VarKind::kLong:
    case VarKind::kBoolean:
      // Booleans are held as integers, True as -1.
      return value.integer();
    case VarKind::kDouble:
    case VarKind::kDate:
      return value.real();
    case VarKind::kString: {
      double d;
      if (ParseNumber(value.string(), &d)) return d;
      ThrowError(kErrTypeMismatch);
    }
    default:
      ThrowError(kErrTypeMismatch);
  }
}

int32_t ToLong(const Variant& value) {
  if (value.kind() == VarKind::kLong || value.kind() == VarKind::kInteger ||
      value.kind() == VarKind::kBoolean)
    return value.integer();
  double d = RoundHalfEven(ToDouble(value));
  // The range test is negated, so a NaN fails it too and raises Overflow.
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) ThrowError(kErrOverflow);
  return static_cast<int32_t>(d);
}

int16_t ToInteger(const Variant& value) {
  double d = RoundHalfEven(ToDouble(value));
  if (!(d >= -32768.0 && d <= 32767.0)) ThrowError(kErrOverflow);
  return static_cast<int16_t>(d);
}

bool ToBoolean(const Variant& value) {
  // Text "True" or "False" is matched after trimming, in any case; other text must parse as a
  // number, so "yes" raises Type mismatch.
  if (value.IsString()) {
    UString t = Trim(value.string());
    if (EqualsNoCase(t, u"true")) return true;
    if (EqualsNoCase(t, u"false")) return false;
  }
  return ToDouble(value) != 0;
}

UString ToText(const Variant& value) {
  switch (value.kind()) {
    case VarKind::kEmpty:
      return UString();
    case VarKind::kNull:
      ThrowError(kErrInvalidNull);
    case VarKind::kInteger:
    case VarKind::kLong:
      return Format(u"%d", value.integer());
    case VarKind::kBoolean:
      return value.boolean() ? u"True" : u"False";
    case VarKind::kDouble:
      return FormatDouble(value.real());
    case VarKind::kDate:
      return FormatDate(value.real());
    case VarKind::kString:
      return value.string();
    default:
      ThrowError(kErrTypeMismatch);
  }
}

Variant NarrowestInteger(double whole) {
  // 75000 becomes Long and 3e10 stays Double.
  if (whole >= -32768.0 && whole <= 32767.0) return Variant::Integer(static_cast<int16_t>(whole));
  if (whole >= -2147483648.0 && whole <= 2147483647.0) return Variant::Long(static_cast<int32_t>(whole));
  return Variant::Double(whole);
}

Variant ToNumeric(const Variant& value) {
  switch (value.kind()) {
    case VarKind::kEmpty:
      return Variant::Integer(0);
    case VarKind::kBoolean:
      // True becomes Integer -1.
      return Variant::Integer(static_cast<int16_t>(value.integer()));
    case VarKind::kInteger:
    case VarKind::kLong:
    case VarKind::kDouble:
    case VarKind::kDate:
      return value;
    case VarKind::kNull:
      // Null is returned as it is, so arithmetic can carry it through.
      return value;
    case VarKind::kString:
      // Numeric text always becomes Double, even when whole: "12" gives Double 12.
      return Variant::Double(ToDouble(value));
    default:
      ThrowError(kErrTypeMismatch);
  }
}

}  // namespace platform::script
