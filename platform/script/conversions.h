// Conversions between Variant subtypes, following VBScript's rules: numbers
// to text with up to 15 significant digits, text to numbers in the "C"
// locale (plus &H and &O forms), banker's rounding to whole numbers.
#pragma once

#include <cstdint>

#include "platform/script/variant.h"
#include "platform/text/ustring.h"

namespace platform::script {

// Parses a number as CDbl and IsNumeric accept it: surrounding blanks, a
// sign, digits with an optional fraction and exponent, or &H / &O forms.
// False when the text is not a number.
bool ParseNumber(UStringView text, double* out);

// The text of a Double as CStr writes it: "0.1", "1E+20", "-2.5E-07".
UString FormatDouble(double value);

// Rounds half to even, as VBScript does when a value becomes a whole number.
double RoundHalfEven(double value);

// The numeric value of a Variant (Empty 0, True -1). Throws Type mismatch
// for text that is not a number and arrays, Invalid use of Null for Null.
double ToDouble(const Variant& value);
// As ToDouble, rounded half to even and range-checked (Overflow).
int32_t ToLong(const Variant& value);
int16_t ToInteger(const Variant& value);
// CBool: numbers are true when non-zero; "True"/"False" in any case.
bool ToBoolean(const Variant& value);
// CStr: Empty gives "", Null throws Invalid use of Null.
UString ToText(const Variant& value);
// The value as an arithmetic operand: text becomes Double, Boolean and Empty
// become Integer, the numeric subtypes and Date stay as they are.
Variant ToNumeric(const Variant& value);
// A whole number as the narrowest of Integer, Long or Double that holds it.
Variant NarrowestInteger(double whole);

}  // namespace platform::script
