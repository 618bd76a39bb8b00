// Conversions (CStr, CInt, CLng, CDbl, CBool, CDate), arithmetic (Int, Fix,
// Round, Abs, Sgn, Sqr, Hex, Oct, FormatNumber), type tests (IsNumeric,
// IsEmpty, IsNull, IsArray, IsDate, IsObject, VarType, TypeName) and arrays
// (Array, UBound, LBound).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/date_time.h"
#include "platform/script/errors.h"

namespace platform::script {
namespace {

Variant CStr(const BuiltinArgs& args) {
  // Goes through TextArg, so Null is an error rather than empty text.
  return Variant::String(TextArg(args, 0));
}
Variant CInt(const BuiltinArgs& args) {
  return Variant::Integer(ToInteger(args[0]));
}
Variant CLng(const BuiltinArgs& args) {
  return Variant::Long(ToLong(args[0]));
}
Variant CDbl(const BuiltinArgs& args) {
  return Variant::Double(ToDouble(args[0]));
}
Variant CBool(const BuiltinArgs& args) {
  return Variant::Boolean(ToBoolean(args[0]));
}

Variant CDate(const BuiltinArgs& args) {
  const Variant& v = args[0];
  double d;
  if (v.IsString()) {
    // Unlike DateArg, text must read as a date here; numeric text is a type mismatch.
    if (!ParseDate(v.string(), &d)) ThrowError(kErrTypeMismatch);
  } else {
    d = ToDouble(v);
  }
  // A value out of range raises Overflow here, where DateArg raises an invalid call.
  if (!(d >= kMinDate && d <= kMaxDate)) ThrowError(kErrOverflow);
  return Variant::Date(d);
}

// Int and Fix keep the subtype of whole numbers and give Double (or Date)
// for the others.
Variant WholePart(const BuiltinArgs& args, double (*round)(double)) {
  const Variant& v = args[0];
  switch (v.kind()) {
    case VarKind::kNull:
      return Variant::Null();
    case VarKind::kInteger:
    case VarKind::kLong:
      // Integer and Long values are already whole, so they keep their subtype.
      return v;
    case VarKind::kEmpty:
    case VarKind::kBoolean:
      // Empty and Boolean become an Integer built from their integer value.
      return Variant::Integer(static_cast<int16_t>(v.integer()));
    case VarKind::kDate:
      // A Date keeps the Date subtype, so Int and Fix on a date with a time drop the time.
      return Variant::Date(round(v.real()));
    default:
      // Everything else, text included, is converted to Double first; Int(-1.5) is -2 and
      // Fix(-1.5) is -1.
      return Variant::Double(round(ToDouble(v)));
  }
}
Variant Int(const BuiltinArgs& args) {
  return WholePart(args, std::floor);
}
Variant Fix(const BuiltinArgs& args) {
  return WholePart(args, std::trunc);
}

Variant Round(const BuiltinArgs& args) {
  const Variant& v = args[0];
  // Null gives Null before the digit count is read.
  if (v.IsNull()) return Variant::Null();
  int32_t digits = LongArg(args, 1, 0);
  // A negative digit count is an invalid call.
  if (digits < 0) ThrowError(kErrInvalidCall);
  if (v.kind() == VarKind::kInteger || v.kind() == VarKind::kLong) return v;
  if (v.kind() == VarKind::kBoolean || v.IsEmpty())
    return Variant::Integer(static_cast<int16_t>(v.integer()));
  double x = ToDouble(v);
  double result = x;
  // Beyond 22 digits, or when the scaled value is not finite or reaches 4.5e15, the value is
  // returned unrounded. Otherwise halves go to even: Round(2.5) is 2, Round(3.5) is 4, and
  // Round(1.25, 1) scales to 12.5, which rounds to 12 and gives 1.2.
  if (digits <= 22) {
    double scale = std::pow(10.0, digits);
    double scaled = x * scale;
    if (std::isfinite(scaled) && std::fabs(scaled) < 4.5e15) result = RoundHalfEven(scaled) / scale;
  }
  // A Date stays a Date; every other input comes back as a Double.
  return v.kind() == VarKind::kDate ? Variant::Date(result) : Variant::Double(result);
}

Variant Abs(const BuiltinArgs& args) {
  const Variant& v = args[0];
  switch (v.kind()) {
    case VarKind::kNull:
      return Variant::Null();
    case VarKind::kEmpty:
      return Variant::Integer(0);
    case VarKind::kBoolean:
    case VarKind::kInteger:
      // The magnitude goes to NarrowestInteger because the magnitude of -32768 does not fit in an
      // Integer.
      return NarrowestInteger(std::fabs(static_cast<double>(v.integer())));
    case VarKind::kLong: {
      double d = std::fabs(static_cast<double>(v.integer()));
      // Only -2147483648 has a magnitude too large for a Long, so only that value becomes a
      // Double.
      return d > 2147483647.0 ? Variant::Double(d) : Variant::Long(static_cast<int32_t>(d));
    }
    case VarKind::kDate:
      return Variant::Date(std::fabs(v.real()));
    default:
      return Variant::Double(std::fabs(ToDouble(v)));
  }
}

Variant Sgn(const BuiltinArgs& args) {
  if (args[0].IsNull()) return Variant::Null();
  double d = ToDouble(args[0]);
  // The sign comes back as an Integer -1, 0 or 1, taken from the value read as a Double.
  return Variant::Integer(d > 0 ? 1 : d < 0 ? -1 : 0);
}

Variant Sqr(const BuiltinArgs& args) {
  double d = ToDouble(args[0]);
  // A negative number is an invalid call.
  if (d < 0) ThrowError(kErrInvalidCall);
  return Variant::Double(std::sqrt(d));
}

// Hex and Oct write the two's complement of negative numbers in 16 bits for
// Integer values and in 32 bits otherwise.
Variant Radix(const BuiltinArgs& args, bool hex) {
  const Variant& v = args[0];
  if (v.IsNull()) return Variant::Null();
  int32_t n = ToLong(v);
  uint32_t bits = static_cast<uint32_t>(n);
  // Example: Hex(-1) gives "FFFF" for an Integer and "FFFFFFFF" for a Long.
  if (n < 0 && (v.kind() == VarKind::kInteger || v.kind() == VarKind::kBoolean)) bits &= 0xFFFF;
  return Variant::String(Format(hex ? u"%X" : u"%o", bits));
}
Variant Hex(const BuiltinArgs& args) {
  return Radix(args, true);
}
Variant Oct(const BuiltinArgs& args) {
  return Radix(args, false);
}

// Groups the digits of a whole number by thousands.
UString Grouped(const UString& digits) {
  UString out;
  // lead is the size of a short first group. Example: "1234567" has lead 1, so commas go before
  // indexes 1 and 4, which gives "1,234,567".
  size_t lead = digits.size() % 3;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (i - lead) % 3 == 0) out.push_back(u',');
    out.push_back(digits[i]);
  }
  return out;
}

// A tristate argument (-1 true, 0 false, -2 the default).
bool TristateArg(const BuiltinArgs& args, size_t i, bool fallback) {
  int32_t v = LongArg(args, i, -2);
  // An omitted argument or -2 gives the fallback; any other nonzero value is true.
  if (v == -2) return fallback;
  return v != 0;
}

Variant FormatNumber(const BuiltinArgs& args) {
  double value = ToDouble(args[0]);
  int32_t digits = LongArg(args, 1, -1);
  // -1 asks for the default of two decimals; any other value outside 0 to 255 is an invalid call.
  if (digits == -1) digits = 2;
  if (digits < 0 || digits > 255) ThrowError(kErrInvalidCall);
  bool leading_zero = TristateArg(args, 2, true);
  bool parentheses = TristateArg(args, 3, false);
  bool group = TristateArg(args, 4, true);
  bool negative = value < 0;
  double magnitude = std::fabs(value);
  // The value is read as the 15 significant digits VBScript keeps, then
  // rounded in decimal with halves away from zero, as the formatting
  // functions do (1.005 gives "1.01", not the "1.00" of its binary value).
  std::string int_part = "0", frac_part;
  if (magnitude > 0 && std::isfinite(magnitude)) {
    char buffer[64];
    // %.14e prints one digit, the point and 14 more, so the mantissa collects 15 significant
    // digits and the exponent follows the "e". Example: 1.005 prints as 1.00500000000000e+00,
    // which gives the mantissa "100500000000000" and exponent 0.
    std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
    std::string mantissa;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
      if (*p != '.') mantissa.push_back(*p);
    int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    int point = exponent + 1;  // digits before the decimal point
    // point places the decimal point in the mantissa. When it falls at or before the start, the
    // fraction gets leading zeros: 0.05 has point -1 and fraction "0500...". When it falls past
    // the end, the whole part gets trailing zeros; otherwise the mantissa is split at that point.
    if (point <= 0) {
      frac_part = std::string(static_cast<size_t>(-point), '0') + mantissa;
    } else if (static_cast<size_t>(point) >= mantissa.size()) {
      int_part = mantissa + std::string(point - mantissa.size(), '0');
    } else {
      int_part = mantissa.substr(0, point);
      frac_part = mantissa.substr(point);
    }
  }
  // The first dropped digit decides the rounding, and a carry runs through the fraction and then
  // the whole part. Example: 1.005 at two decimals keeps "00", and the carry turns it into "01".
  if (frac_part.size() > static_cast<size_t>(digits)) {
    bool up = frac_part[digits] >= '5';
    frac_part.resize(digits);
    for (size_t i = frac_part.size(); up && i > 0; --i) {
      if (frac_part[i - 1] == '9')
        frac_part[i - 1] = '0';
      else
        ++frac_part[i - 1], up = false;
    }
    for (size_t i = int_part.size(); up && i > 0; --i) {
      if (int_part[i - 1] == '9')
        int_part[i - 1] = '0';
      else
        ++int_part[i - 1], up = false;
    }
    // A carry out of every digit adds a leading 1, so 9.995 at two decimals gives "10.00".
    if (up) int_part.insert(int_part.begin(), '1');
  }
  // Pads the fraction with zeros to exactly `digits` places.
  frac_part.resize(digits, '0');
  std::string text = digits > 0 ? int_part + "." + frac_part : int_part;
  size_t dot = text.find('.');
  std::string whole_part = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot);
  // True when every printed digit is 0, so a negative value that rounds to zero, such as -0.001,
  // shows no sign and no parentheses.
  bool zero = text.find_first_of("123456789") == std::string::npos;
  UString out = FromAscii(whole_part);
  if (group) out = Grouped(out);
  // Without the leading zero, 0.5 prints as ".50".
  if (!leading_zero && whole_part == "0") out.clear();
  out += FromAscii(fraction);
  if (negative && !zero) out = parentheses ? u"(" + out + u")" : u"-" + out;
  return Variant::String(std::move(out));
}

Variant IsNumeric(const BuiltinArgs& args) {
  const Variant& v = args[0];
  switch (v.kind()) {
    // Empty counts as numeric; Date and Null are not listed, so they give False.
    case VarKind::kEmpty:
    case VarKind::kInteger:
    case VarKind::kLong:
    case VarKind::kDouble:
    case VarKind::kBoolean:
      return Variant::Boolean(true);
    case VarKind::kString: {
      double d;
      // Text is numeric when ParseNumber reads it.
      return Variant::Boolean(ParseNumber(v.string(), &d));
    }
    default:
      return Variant::Boolean(false);
  }
}

Variant IsEmpty(const BuiltinArgs& args) {
  return Variant::Boolean(args[0].IsEmpty());
}
Variant IsNull(const BuiltinArgs& args) {
  return Variant::Boolean(args[0].IsNull());
}
Variant IsArray(const BuiltinArgs& args) {
  return Variant::Boolean(args[0].IsArray());
}
Variant IsObject(const BuiltinArgs& args) {
  return Variant::Boolean(args[0].kind() == VarKind::kObject);
}

Variant IsDate(const BuiltinArgs& args) {
  const Variant& v = args[0];
  // Only a Date, or text that ParseDate reads, counts as a date; numbers give False.
  if (v.kind() == VarKind::kDate) return Variant::Boolean(true);
  double d;
  return Variant::Boolean(v.IsString() && ParseDate(v.string(), &d));
}

Variant VarType(const BuiltinArgs& args) {
  // The result is the numeric value of the VarKind enumerator, so those values are what scripts
  // compare with vbInteger and the other type constants.
  return Variant::Integer(static_cast<int16_t>(static_cast<int32_t>(args[0].kind())));
}

Variant TypeName(const BuiltinArgs& args) {
  switch (args[0].kind()) {
    case VarKind::kEmpty:
      return Variant::String(u"Empty");
    case VarKind::kNull:
      return Variant::String(u"Null");
    case VarKind::kInteger:
      return Variant::String(u"Integer");
    case VarKind::kLong:
      return Variant::String(u"Long");
    case VarKind::kDouble:
      return Variant::String(u"Double");
    case VarKind::kDate:
      return Variant::String(u"Date");
    case VarKind::kString:
      return Variant::String(u"String");
    case VarKind::kObject:
      // Every object value is reported as "Nothing".
      return Variant::String(u"Nothing");
    case VarKind::kBoolean:
      return Variant::String(u"Boolean");
    case VarKind::kArray:
      return Variant::String(u"Variant()");
    // Any kind not listed above is reported as "Error".
    default:
      return Variant::String(u"Error");
  }
}

Variant ArrayFunction(const BuiltinArgs& args) {
  // Check the size before copying anything.
  size_t weight = 0;
  // Each argument weighs 1, an array adds its own weight, and text adds one for each 16 units of
  // its length. The total is checked against kMaxArrayWeight, so an oversized result fails with
  // out of memory before anything is copied.
  for (size_t i = 0; i < args.count(); ++i)
    weight += args[i].IsArray() ? 1 + args[i].array()->weight() : 1 + args[i].string().size() / 16;
  if (weight > kMaxArrayWeight) ThrowError(kErrOutOfMemory);
  // One dimension with upper bound -1 is an empty array, which Append then grows.
  auto array = std::make_unique<ScriptArray>(std::vector<int32_t>{-1});
  for (size_t i = 0; i < args.count(); ++i) {
    // An omitted argument, as in Array(1, , 2), is an invalid call, and unique_ptr frees the
    // partly filled array.
    if (!args.has(i)) ThrowError(kErrInvalidCall);
    array->Append(args[i]);
  }
  return Variant::Array(std::move(array));
}

Variant Bound(const BuiltinArgs& args, bool upper) {
  if (!args[0].IsArray()) ThrowError(kErrTypeMismatch);
  const ScriptArray& a = *args[0].array();
  // Dimensions count from 1, and an omitted dimension means the first; 0 or any number past the
  // array's dimension count is a subscript error.
  int32_t dimension = LongArg(args, 1, 1);
  if (dimension < 1 || static_cast<size_t>(dimension) > a.dimensions()) ThrowError(kErrSubscript);
  // Arrays here always start at 0, so LBound is always 0.
  return Variant::Long(upper ? a.upper_bound(dimension - 1) : 0);
}
Variant UBound(const BuiltinArgs& args) {
  return Bound(args, true);
}
Variant LBound(const BuiltinArgs& args) {
  return Bound(args, false);
}

// The two numbers in each entry are the fewest and the most arguments; Array takes up to 256.
constexpr BuiltinEntry kNumberBuiltins[] = {
    {u"cstr", 1, 1, CStr},
    {u"cint", 1, 1, CInt},
    {u"clng", 1, 1, CLng},
    {u"cdbl", 1, 1, CDbl},
    {u"cbool", 1, 1, CBool},
    {u"cdate", 1, 1, CDate},
    {u"int", 1, 1, Int},
    {u"fix", 1, 1, Fix},
    {u"round", 1, 2, Round},
    {u"abs", 1, 1, Abs},
    {u"sgn", 1, 1, Sgn},
    {u"sqr", 1, 1, Sqr},
    {u"hex", 1, 1, Hex},
    {u"oct", 1, 1, Oct},
    {u"formatnumber", 1, 5, FormatNumber},
    {u"isnumeric", 1, 1, IsNumeric},
    {u"isempty", 1, 1, IsEmpty},
    {u"isnull", 1, 1, IsNull},
    {u"isarray", 1, 1, IsArray},
    {u"isdate", 1, 1, IsDate},
    {u"isobject", 1, 1, IsObject},
    {u"vartype", 1, 1, VarType},
    {u"typename", 1, 1, TypeName},
    {u"array", 0, 256, ArrayFunction},
    {u"ubound", 1, 2, UBound},
    {u"lbound", 1, 2, LBound},
};

}  // namespace

// Returns the static table as a span, and its static storage keeps the registry's pointers valid.
std::span<const BuiltinEntry> NumberBuiltins() {
  return kNumberBuiltins;
}

}  // namespace platform::script
