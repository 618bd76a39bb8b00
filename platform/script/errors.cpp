/*
 * Maps interpreter error numbers to their standard message text and builds the exception the
 * interpreter throws for them. ErrorText looks a number up in a fixed table. ThrowError uses that
 * text, appends an optional quoted detail, and marks only the abort number as fatal, so that On
 * Error Resume Next cannot absorb a stopped script.
 */
#include "platform/script/errors.h"

namespace platform::script {

// Scans a small static table and returns the first match. Any number not in the table, including
// 0, yields the generic unknown-error text, which the header documents.
UString ErrorText(int32_t number) {
  struct Entry {
    int32_t number;
    const char* text;
  };
  // The table is constexpr, so it is built at compile time and shared by every call. The texts are
  // ASCII and are converted to the wide string type only on a hit.
  static constexpr Entry kTexts[] = {
      {kErrInvalidCall, "Invalid procedure call or argument"},
      {kErrOverflow, "Overflow"},
      {kErrOutOfMemory, "Out of memory"},
      {kErrSubscript, "Subscript out of range"},
      {kErrArrayFixed, "This array is fixed or temporarily locked"},
      {kErrDivisionByZero, "Division by zero"},
      {kErrTypeMismatch, "Type mismatch"},
      {kErrOutOfStack, "Out of stack space"},
      {kErrInvalidNull, "Invalid use of Null"},
      {kErrObjectRequired, "Object required"},
      {kErrNoSuchMember, "Object doesn't support this property or method"},
      {kErrWrongArguments, "Wrong number of arguments or invalid property assignment"},
      {kErrNotCollection, "Object not a collection"},
      {kErrUndefinedVariable, "Variable is undefined"},
      {kErrIllegalAssignment, "Illegal assignment"},
      {kErrAborted, "The script ran too long and was stopped"},
      {kSynSyntax, "Syntax error"},
      {kSynExpectedLParen, "Expected '('"},
      {kSynExpectedRParen, "Expected ')'"},
      {kSynExpectedIdentifier, "Expected identifier"},
      {kSynExpectedEquals, "Expected '='"},
      {kSynExpectedIf, "Expected 'If'"},
      {kSynExpectedTo, "Expected 'To'"},
      {kSynExpectedEnd, "Expected 'End'"},
      {kSynExpectedFunction, "Expected 'Function'"},
      {kSynExpectedSub, "Expected 'Sub'"},
      {kSynExpectedThen, "Expected 'Then'"},
      {kSynExpectedWend, "Expected 'Wend'"},
      {kSynExpectedLoop, "Expected 'Loop'"},
      {kSynExpectedNext, "Expected 'Next'"},
      {kSynExpectedCase, "Expected 'Case'"},
      {kSynExpectedSelect, "Expected 'Select'"},
      {kSynExpectedExpression, "Expected expression"},
      {kSynExpectedStatement, "Expected statement"},
      {kSynExpectedEndOfStatement, "Expected end of statement"},
      {kSynExpectedInteger, "Expected integer constant"},
      {kSynExpectedWhileUntil, "Expected 'While', 'Until' or end of statement"},
      {kSynInvalidCharacter, "Invalid character"},
      {kSynUnterminatedString, "Unterminated string constant"},
      {kSynInvalidExit, "Invalid 'exit' statement"},
      {kSynNameRedefined, "Name redefined"},
      {kSynFirstStatement, "Must be first statement on the line"},
      {kSynParenthesesOnSub, "Cannot use parentheses when calling a Sub"},
      {kSynExpectedLiteral, "Expected literal constant"},
      {kSynExpectedIn, "Expected 'In'"},
      {kSynTooComplex, "Statement too deeply nested"},
  };
  for (const Entry& e : kTexts) {
    if (e.number == number) return FromAscii(e.text);
  }
  return u"Unknown runtime error";
}

// Example: ThrowError(kErrUndefinedVariable, u"x") throws number 500 with the description
// "Variable is undefined: 'x'". With an empty detail the plain text is used. Line and column stay
// 0 here; ExecStatement fills them in later.
void ThrowError(int32_t number, UStringView detail) {
  ScriptException e;
  e.number = number;
  e.description = ErrorText(number);
  if (!detail.empty()) {
    e.description += u": '";
    e.description += detail;
    e.description += u"'";
  }
  // Only the abort error is fatal. ExecStatement, ExecIf and LoopCondition rethrow fatal errors
  // even under On Error Resume Next, so a script cannot ignore its step or time limit.
  e.fatal = number == kErrAborted;
  throw e;
}

}  // namespace platform::script
