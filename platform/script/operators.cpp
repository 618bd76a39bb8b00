/*
 * Implements VBScript's value rules for operators on Variant. ApplyBinary routes concatenation,
 * the logical operators and arithmetic to their helpers; ApplyComparison and CompareValues order
 * two values; Negate, LogicalNot and IsTrue handle single operands. Whole results go through
 * WholeOfRank, which picks Integer, Long or Double from the wider operand and the size of the
 * result. Date results are range-checked, non-finite doubles raise overflow, and every error
 * leaves through ThrowError.
 */
#include "platform/script/operators.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/script/conversions.h"
#include "platform/script/date_time.h"
#include "platform/script/errors.h"

namespace platform::script {
namespace {

// Width rank of a numeric subtype: Integer 1, Long 2, Double 3.
int Rank(const Variant& v) {
  // Every kind but Integer and Long, Date included, ranks as Double.
  switch (v.kind()) {
    case VarKind::kInteger:
      return 1;
    case VarKind::kLong:
      return 2;
    default:
      return 3;
  }
}

// A whole result in the narrowest type of at least `rank`.
Variant WholeOfRank(int64_t value, int rank) {
  // Example: Integer 32767 + Integer 1 has rank 1, but 32768 does not fit int16, so it returns as
  // Long; a Long result past 32 bits returns as Double.
  if (rank <= 1 && value >= INT16_MIN && value <= INT16_MAX)
    return Variant::Integer(static_cast<int16_t>(value));
  if (rank <= 2 && value >= INT32_MIN && value <= INT32_MAX)
    return Variant::Long(static_cast<int32_t>(value));
  return Variant::Double(static_cast<double>(value));
}

double CheckFinite(double d) {
  if (!std::isfinite(d)) ThrowError(kErrOverflow);
  return d;
}

// A Date result: outside the years 100 to 9999 it is an overflow.
Variant CheckedDate(double d) {
  if (!(d >= kMinDate && d <= kMaxDate)) ThrowError(kErrOverflow);
  return Variant::Date(d);
}

Variant Arithmetic(BinaryOp op, const Variant& a_in, const Variant& b_in) {
  Variant a = ToNumeric(a_in);
  Variant b = ToNumeric(b_in);
  bool date_a = a.kind() == VarKind::kDate, date_b = b.kind() == VarKind::kDate;
  double x = ToDouble(a), y = ToDouble(b);
  // Date plus or minus a number gives a range-checked Date, and Date minus Date gives the plain
  // difference as a Double; multiplying a Date falls through to rank 3 and gives a Double.
  if (date_a || date_b) {
    if (op == BinaryOp::kAdd) return CheckedDate(x + y);
    if (op == BinaryOp::kSubtract) return date_a && date_b ? Variant::Double(x - y) : CheckedDate(x - y);
  }
  int rank = std::max(Rank(a), Rank(b));
  // int64_t holds any sum or product of two 32-bit values, so Integer 200 * 200 widens to Long
  // 40000 without wrapping.
  if (rank <= 2) {
    int64_t p = a.integer(), q = b.integer();
    int64_t r = op == BinaryOp::kAdd ? p + q : op == BinaryOp::kSubtract ? p - q : p * q;
    return WholeOfRank(r, rank);
  }
  double r = op == BinaryOp::kAdd ? x + y : op == BinaryOp::kSubtract ? x - y : x * y;
  return Variant::Double(CheckFinite(r));
}

// Operands of \ and Mod: rounded to Long; the result is Integer when both
// were Integer-sized.
Variant IntegerDivision(BinaryOp op, const Variant& a_in, const Variant& b_in) {
  Variant a = ToNumeric(a_in);
  Variant b = ToNumeric(b_in);
  int64_t p = ToLong(a), q = ToLong(b);
  if (q == 0) ThrowError(kErrDivisionByZero);
  int64_t r = op == BinaryOp::kIntDivide ? p / q : p % q;
  int rank = (Rank(a) == 1 && Rank(b) == 1) ? 1 : 2;
  if (r > INT32_MAX) ThrowError(kErrOverflow);
  return WholeOfRank(r, rank);
}

Variant Concatenate(const Variant& a, const Variant& b) {
  // One Null side counts as empty text, so "a" & Null is "a".
  if (a.IsNull() && b.IsNull()) return Variant::Null();
  UString left = a.IsNull() ? UString() : ToText(a);
  const UString right = b.IsNull() ? UString() : ToText(b);
  if (left.size() + right.size() > kMaxStringLength) ThrowError(kErrOutOfMemory);
  left += right;
  return Variant::String(std::move(left));
}

bool IsBooleanLike(const Variant& v) {
  return v.kind() == VarKind::kBoolean;
}

// The bit pattern of a logical operand.
int32_t LogicalBits(const Variant& v) {
  // Text that reads as a number gives that number rounded to Long; other text goes through
  // ToBoolean and gives -1 or 0.
  if (v.IsString()) {
    double d;
    if (ParseNumber(v.string(), &d)) return ToLong(Variant::Double(d));
    return ToBoolean(v) ? -1 : 0;
  }
  return ToLong(v);
}

bool IntegerSized(const Variant& v) {
  return v.kind() == VarKind::kBoolean || v.kind() == VarKind::kInteger || v.kind() == VarKind::kEmpty;
}

// Two Booleans give a Boolean; operands all Boolean, Integer or Empty give an Integer; anything
// else gives a Long. Null counts with either side, and True And 5 gives Integer 5.
Variant LogicalResult(int32_t bits, const Variant& a, const Variant& b) {
  if ((IsBooleanLike(a) || a.IsNull()) && (IsBooleanLike(b) || b.IsNull()))
    return Variant::Boolean(bits != 0);
  if ((IntegerSized(a) || a.IsNull()) && (IntegerSized(b) || b.IsNull()))
    return Variant::Integer(static_cast<int16_t>(bits));
  return Variant::Long(bits);
}

Variant Logical(BinaryOp op, const Variant& a, const Variant& b) {
  // With one Null side, a result exists only when the other side decides it: x And Null is 0 when
  // x is 0, x Or Null is -1 when x is -1, Null Imp x needs x = -1 and x Imp Null needs x = 0. All
  // else, Xor and Eqv included, is Null, typed by the non-Null side.
  if (a.IsNull() || b.IsNull()) {
    if (a.IsNull() && b.IsNull()) return Variant::Null();
    const Variant& other = a.IsNull() ? b : a;
    int32_t bits = LogicalBits(other);
    switch (op) {
      case BinaryOp::kAnd:
        return bits == 0 ? LogicalResult(0, other, other) : Variant::Null();
      case BinaryOp::kOr:
        return bits == -1 ? LogicalResult(-1, other, other) : Variant::Null();
      case BinaryOp::kImp:
        if (a.IsNull()) return bits == -1 ? LogicalResult(-1, other, other) : Variant::Null();
        return bits == 0 ? LogicalResult(-1, other, other) : Variant::Null();
      default:
        return Variant::Null();
    }
  }
  int32_t x = LogicalBits(a), y = LogicalBits(b);
  int32_t r = 0;
  switch (op) {
    case BinaryOp::kAnd:
      r = x & y;
      break;
    case BinaryOp::kOr:
      r = x | y;
      break;
    case BinaryOp::kXor:
      r = x ^ y;
      break;
    case BinaryOp::kEqv:
      r = ~(x ^ y);
      break;
    case BinaryOp::kImp:
      r = ~x | y;
      break;
    default:
      break;
  }
  return LogicalResult(r, a, b);
}

// Boolean and Date count as numbers here; any other kind is kOther and raises type mismatch in
// CompareValues.
enum class Class { kEmpty, kNumber, kText, kOther };

Class Classify(const Variant& v) {
  switch (v.kind()) {
    case VarKind::kEmpty:
      return Class::kEmpty;
    case VarKind::kString:
      return Class::kText;
    case VarKind::kInteger:
    case VarKind::kLong:
    case VarKind::kDouble:
    case VarKind::kDate:
    case VarKind::kBoolean:
      return Class::kNumber;
    default:
      return Class::kOther;
  }
}

int Sign(double d) {
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int CompareText(const UString& a, const UString& b, bool text_compare) {
  int c = text_compare ? CompareNoCase(a, b) : a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

Variant ApplyBinary(BinaryOp op, const Variant& a, const Variant& b) {
  if (op == BinaryOp::kConcat) return Concatenate(a, b);
  switch (op) {
    case BinaryOp::kAnd:
    case BinaryOp::kOr:
    case BinaryOp::kXor:
    case BinaryOp::kEqv:
    case BinaryOp::kImp:
      return Logical(op, a, b);
    default:
      break;
  }
  if (a.IsNull() || b.IsNull()) {
    ToNumeric(a.IsNull() ? b : a);  // an array or object is still a type mismatch
    return Variant::Null();
  }
  switch (op) {
    case BinaryOp::kAdd:
      if (a.IsString() && b.IsString()) return Concatenate(a, b);
      // Text plus Empty returns the text unchanged; text plus a number is added numerically
      // through Arithmetic.
      if (a.IsString() && b.IsEmpty()) return a;
      if (b.IsString() && a.IsEmpty()) return b;
      return Arithmetic(op, a, b);
    case BinaryOp::kSubtract:
    case BinaryOp::kMultiply:
      return Arithmetic(op, a, b);
    case BinaryOp::kDivide: {
      double x = ToDouble(ToNumeric(a)), y = ToDouble(ToNumeric(b));
      // 0 / 0 raises overflow, any other value divided by zero raises division by zero.
      if (y == 0) ThrowError(x == 0 ? kErrOverflow : kErrDivisionByZero);
      return Variant::Double(CheckFinite(x / y));
    }
    case BinaryOp::kIntDivide:
    case BinaryOp::kMod:
      return IntegerDivision(op, a, b);
    case BinaryOp::kPower: {
      double x = ToDouble(ToNumeric(a)), y = ToDouble(ToNumeric(b));
      // These checks come before std::pow: a negative base with a fractional exponent is an
      // invalid call, and zero to a negative power is division by zero.
      if (x < 0 && y != std::floor(y)) ThrowError(kErrInvalidCall);
      if (x == 0 && y < 0) ThrowError(kErrDivisionByZero);
      return Variant::Double(CheckFinite(std::pow(x, y)));
    }
    default:
      ThrowError(kErrTypeMismatch);
  }
}

int CompareValues(const Variant& a, const Variant& b, bool a_literal, bool b_literal, bool text_compare) {
  Class ca = Classify(a), cb = Classify(b);
  if (ca == Class::kOther || cb == Class::kOther) ThrowError(kErrTypeMismatch);
  // With Empty on the left, the operands and literal flags swap and the result is negated, so
  // below only the right side can be Empty.
  if (ca == Class::kEmpty && cb == Class::kEmpty) return 0;
  if (ca == Class::kEmpty) return -CompareValues(b, a, b_literal, a_literal, text_compare);
  // Empty equals "" against text, where any other text is greater, and 0 against a number, giving
  // that number's sign.
  if (cb == Class::kEmpty) {
    if (ca == Class::kText) return a.string().empty() ? 0 : 1;
    return Sign(ToDouble(a));
  }
  if (ca == Class::kNumber && cb == Class::kNumber)
    return Sign(ToDouble(a) - ToDouble(b)) == 0 ? 0 : (ToDouble(a) < ToDouble(b) ? -1 : 1);
  if (ca == Class::kText && cb == Class::kText) return CompareText(a.string(), b.string(), text_compare);
  // One number, one text.
  const bool a_is_number = ca == Class::kNumber;
  const Variant& number = a_is_number ? a : b;
  const Variant& text = a_is_number ? b : a;
  bool number_literal = a_is_number ? a_literal : b_literal;
  bool text_literal = a_is_number ? b_literal : a_literal;
  int result;  // number compared with text
  double parsed;
  // Example: with x holding "10", comparing literal 9 to x compares the texts "9" and "10", so 9 >
  // x is True. Literal text that reads as a number compares numerically; otherwise the number is
  // the lesser.
  if (number_literal && !text_literal) {
    result = CompareText(ToText(number), text.string(), text_compare);
  } else if (text_literal && ParseNumber(text.string(), &parsed)) {
    double n = ToDouble(number);
    result = n < parsed ? -1 : n > parsed ? 1 : 0;
  } else {
    result = -1;  // a number is less than any text
  }
  // result is number-versus-text, so it flips when the number was the right operand.
  return a_is_number ? result : -result;
}

Variant ApplyComparison(BinaryOp op, const Variant& a, const Variant& b, bool a_literal, bool b_literal) {
  // Null is caught here, before Classify would reject it; text always compares in binary order on
  // this path.
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  int c = CompareValues(a, b, a_literal, b_literal);
  switch (op) {
    case BinaryOp::kEqual:
      return Variant::Boolean(c == 0);
    case BinaryOp::kNotEqual:
      return Variant::Boolean(c != 0);
    case BinaryOp::kLess:
      return Variant::Boolean(c < 0);
    case BinaryOp::kGreater:
      return Variant::Boolean(c > 0);
    case BinaryOp::kLessEqual:
      return Variant::Boolean(c <= 0);
    case BinaryOp::kGreaterEqual:
      return Variant::Boolean(c >= 0);
    default:
      ThrowError(kErrTypeMismatch);
  }
}

Variant ApplyIs(const Variant& a, const Variant& b) {
  if (a.kind() != VarKind::kObject || b.kind() != VarKind::kObject) ThrowError(kErrObjectRequired);
  return Variant::Boolean(true);
}

Variant Negate(const Variant& a) {
  switch (a.kind()) {
    // Null stays Null and Empty becomes Integer 0; Integer -32768 widens to Long and Long
    // -2147483648 to Double through WholeOfRank; text negates as a Double.
    case VarKind::kNull:
      return a;
    case VarKind::kEmpty:
      return Variant::Integer(0);
    case VarKind::kBoolean:
    case VarKind::kInteger:
      return WholeOfRank(-static_cast<int64_t>(a.integer()), 1);
    case VarKind::kLong:
      return WholeOfRank(-static_cast<int64_t>(a.integer()), 2);
    case VarKind::kDouble:
      return Variant::Double(-a.real());
    case VarKind::kDate:
      return CheckedDate(-a.real());
    case VarKind::kString:
      return Variant::Double(-ToDouble(a));
    default:
      ThrowError(kErrTypeMismatch);
  }
}

Variant LogicalNot(const Variant& a) {
  switch (a.kind()) {
    // Not Empty is Integer -1 because Empty counts as 0; numeric text is complemented as a Long,
    // other text gets the opposite of ToBoolean, and all remaining kinds are complemented as a
    // Long.
    case VarKind::kNull:
      return a;
    case VarKind::kBoolean:
      return Variant::Boolean(!a.boolean());
    case VarKind::kEmpty:
      return Variant::Integer(-1);
    case VarKind::kInteger:
      return Variant::Integer(static_cast<int16_t>(~a.integer()));
    case VarKind::kString: {
      double d;
      if (!ParseNumber(a.string(), &d)) return Variant::Boolean(!ToBoolean(a));
      return Variant::Long(~ToLong(Variant::Double(d)));
    }
    default:
      return Variant::Long(~ToLong(a));
  }
}

bool IsTrue(const Variant& condition) {
  if (condition.IsNull() || condition.IsEmpty()) return false;
  return ToBoolean(condition);
}

}  // namespace platform::script
