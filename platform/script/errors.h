// Script errors: the numbers and texts VBScript reports, the exception the
// interpreter throws internally, and the record handed to the host.
#pragma once

#include <cstdint>

#include "platform/text/ustring.h"

namespace platform::script {

// Run-time error numbers (the Err.Number values VBScript uses).
enum RuntimeErrorNumber : int32_t {
  kErrInvalidCall = 5,
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrSubscript = 9,
  kErrArrayFixed = 10,
  kErrDivisionByZero = 11,
  kErrTypeMismatch = 13,
  kErrOutOfStack = 28,
  kErrInvalidNull = 94,
  kErrObjectRequired = 424,
  kErrNoSuchMember = 438,
  kErrWrongArguments = 450,
  kErrNotCollection = 451,
  kErrUndefinedVariable = 500,
  kErrIllegalAssignment = 501,
  // What a host sees when it stops a script that runs too long (E_ABORT).
  kErrAborted = static_cast<int32_t>(0x80004004u),
};

// Syntax error numbers.
enum SyntaxErrorNumber : int32_t {
  kSynSyntax = 1002,
  kSynExpectedLParen = 1005,
  kSynExpectedRParen = 1006,
  kSynExpectedIdentifier = 1010,
  kSynExpectedEquals = 1011,
  kSynExpectedIf = 1012,
  kSynExpectedTo = 1013,
  kSynExpectedEnd = 1014,
  kSynExpectedFunction = 1015,
  kSynExpectedSub = 1016,
  kSynExpectedThen = 1017,
  kSynExpectedWend = 1018,
  kSynExpectedLoop = 1019,
  kSynExpectedNext = 1020,
  kSynExpectedCase = 1021,
  kSynExpectedSelect = 1022,
  kSynExpectedExpression = 1023,
  kSynExpectedStatement = 1024,
  kSynExpectedEndOfStatement = 1025,
  kSynExpectedInteger = 1026,
  kSynExpectedWhileUntil = 1027,
  kSynInvalidCharacter = 1032,
  kSynUnterminatedString = 1033,
  kSynInvalidExit = 1039,
  kSynNameRedefined = 1041,
  kSynFirstStatement = 1042,
  kSynParenthesesOnSub = 1044,
  kSynExpectedLiteral = 1045,
  kSynExpectedIn = 1046,
  kSynTooComplex = 1047,
};

// The standard text of an error number ("Type mismatch", "Syntax error"...);
// "Unknown runtime error" for numbers it does not know.
UString ErrorText(int32_t number);

// Thrown inside the interpreter. A fatal error (the script was stopped) is
// not caught by On Error Resume Next.
struct ScriptException {
  int32_t number = 0;
  UString description;
  bool fatal = false;
  int line = 0;  // filled in by the statement that was running
  int column = 0;
  UString source_line;
  UString source;  // Err.Source; empty for the interpreter's own errors
};

// Throws the run-time error with its standard text; `detail` (a name) is
// appended as VBScript does: "Variable is undefined: 'x'".
[[noreturn]] void ThrowError(int32_t number, UStringView detail = {});

// What the host gets back for a failed parse or run.
struct ScriptError {
  int32_t number = 0;
  UString description;
  int line = 0;    // 1-based line in the text given to the call that failed
  int column = 0;  // 1-based position in that line, 0 when unknown
  UString source_line;
  bool syntax = false;  // the text did not parse; nothing of it was added
};

}  // namespace platform::script
