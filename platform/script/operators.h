// VBScript's operators on Variants: the result subtypes (Integer widening to
// Long and then Double on overflow), Null propagation, and the comparison
// rules between text and numbers.
#pragma once

#include "platform/script/ast.h"
#include "platform/script/variant.h"

namespace platform::script {

// Applies a binary operator other than the comparisons and Is.
Variant ApplyBinary(BinaryOp op, const Variant& a, const Variant& b);

// A comparison operator (= <> < > <= >=); Null when either side is Null.
// `a_literal`/`b_literal` tell which side was written as a literal in the
// script: a literal number compared with a text variable is compared as text
// and a literal text with a number variable as a number, as VBScript does.
Variant ApplyComparison(BinaryOp op, const Variant& a, const Variant& b, bool a_literal, bool b_literal);

// -1, 0 or 1 comparing two non-Null values by the rules above; text in
// binary order, or ignoring case when `text_compare`.
int CompareValues(const Variant& a, const Variant& b, bool a_literal, bool b_literal,
                  bool text_compare = false);

// "a Is b": both must be objects (there is only Nothing).
Variant ApplyIs(const Variant& a, const Variant& b);

Variant Negate(const Variant& a);
Variant LogicalNot(const Variant& a);

// The truth of an If or loop condition: Null and Empty are false; text must
// read as a number or True/False.
bool IsTrue(const Variant& condition);

}  // namespace platform::script
