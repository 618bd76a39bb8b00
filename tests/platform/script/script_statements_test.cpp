// Statements of the interpreter, one table of scripts with the value each
// leaves in the global r (shown as "Subtype:text").
#include <gtest/gtest.h>

#include "tests/platform/script/script_test_util.h"

namespace {

struct Case {
  const char* name;
  const char* script;
  const char* expected;
};

const Case kStatementCases[] = {
    // Assignment, Dim, case-insensitivity, separators, continuation, comments.
    {"Assign", "r = 5", "Integer:5"},
    {"DimThenAssign", "Dim a, b\na = 2 : b = 3\nr = a * b", "Integer:6"},
    {"CaseInsensitive", "DIM Total\ntotal = 4\nR = TOTAL + 1", "Integer:5"},
    {"LineContinuation", "r = 1 + _\n    2 + _\n    3", "Integer:6"},
    {"Comments", "' first\nr = 1 ' trailing\nRem whole line\nr = r + 1 : Rem after colon", "Integer:2"},
    {"CrLfLines", "a = 1\r\nb = 2\r\nr = a + b\r\n", "Integer:3"},
    {"UndeclaredIsEmpty", "r = IsEmpty(never_set)", "Boolean:True"},
    {"Const", "Const Pi = 3.5, Name = \"x\"\nr = Pi & Name", "String:3.5x"},
    {"NegativeConst", "Const Low = -7\nr = Low", "Integer:-7"},
    {"OptionExplicitDeclared", "Option Explicit\nDim x, r\nx = 1\nr = x", "Integer:1"},
    // If in its block and single-line forms.
    {"IfElseIfElse",
     "x = 5\nIf x < 3 Then\n r = \"low\"\nElseIf x < 10 Then\n r = \"mid\"\nElse\n r = \"high\"\nEnd If",
     "String:mid"},
    {"IfElse", "x = 50\nIf x < 3 Then\n r = 1\nElse\n r = 2\nEnd If", "Integer:2"},
    {"SingleLineIf", "If 1 < 2 Then r = \"yes\" Else r = \"no\"", "String:yes"},
    {"SingleLineIfElse", "If 1 > 2 Then r = \"yes\" Else r = \"no\"", "String:no"},
    {"SingleLineIfMany", "If True Then a = 1 : b = 2 : r = a + b", "Integer:3"},
    {"SingleLineIfNoElse", "r = 1\nIf False Then r = 2\nr = r + 10", "Integer:11"},
    {"NullConditionIsFalse", "If Null Then r = 1 Else r = 2", "Integer:2"},
    {"StringCondition", "If \"True\" Then r = 1", "Integer:1"},
    // For loops.
    {"ForSum", "For i = 1 To 10\n r = r + i\nNext", "Integer:55"},
    {"ForStep", "For i = 10 To 1 Step -3\n r = r & i & \",\"\nNext", "String:10,7,4,1,"},
    {"ForFractionStep", "For x = 0 To 1 Step 0.25\n n = n + 1\nNext\nr = n", "Integer:5"},
    {"ForNoTurns", "r = 0\nFor i = 5 To 1\n r = r + 1\nNext", "Integer:0"},
    {"ForCounterAfter", "For i = 1 To 3\nNext\nr = i", "Integer:4"},
    {"ForNextNamed", "For i = 1 To 2\n For j = 1 To 3\n  r = r + 1\n Next j\nNext i", "Integer:6"},
    {"ExitFor", "For i = 1 To 100\n If i = 7 Then Exit For\nNext\nr = i", "Integer:7"},
    {"ForEach", "a = Array(1, 2, 3)\nFor Each v In a\n r = r + v\nNext", "Integer:6"},
    {"ForEachIsCopy", "a = Array(1, 2)\nFor Each v In a\n a(1) = 100\n r = r + v\nNext", "Integer:3"},
    {"ForEachTwoDimensions",
     "Dim m(1, 1)\nm(0,0)=1:m(1,0)=2:m(0,1)=3:m(1,1)=4\nFor Each v In m\n r = r & v\nNext", "String:1234"},
    // Do, While.
    {"DoWhileTop", "i = 0\nDo While i < 5\n i = i + 1\nLoop\nr = i", "Integer:5"},
    {"DoUntilTop", "i = 0\nDo Until i >= 4\n i = i + 1\nLoop\nr = i", "Integer:4"},
    {"DoLoopWhileBottom", "i = 10\nDo\n i = i + 1\nLoop While i < 5\nr = i", "Integer:11"},
    {"DoLoopUntilBottom", "i = 0\nDo\n i = i + 2\nLoop Until i > 5\nr = i", "Integer:6"},
    {"DoExitDo", "Do\n n = n + 1\n If n = 3 Then Exit Do\nLoop\nr = n", "Integer:3"},
    {"WhileWend", "i = 1\nWhile i < 100\n i = i * 2\nWend\nr = i", "Integer:128"},
    {"ExitDoFromNestedFor",
     "Do\n For i = 1 To 5\n  If i = 2 Then Exit Do\n Next\n r = \"no\"\nLoop\nr = r & i", "String:2"},
    // Select Case.
    {"SelectValue", "x = 2\nSelect Case x\n Case 1\n  r = \"one\"\n Case 2\n  r = \"two\"\nEnd Select",
     "String:two"},
    {"SelectList",
     "x = 7\nSelect Case x\n Case 1, 3, 7 : r = \"odd\"\n Case Else : r = \"other\"\nEnd Select",
     "String:odd"},
    {"SelectRange", "x = 15\nSelect Case x\n Case 1 To 9\n  r = 1\n Case 10 To 19\n  r = 2\nEnd Select",
     "Integer:2"},
    {"SelectIs", "x = 100\nSelect Case x\n Case Is < 10\n  r = 1\n Case Is >= 50\n  r = 2\nEnd Select",
     "Integer:2"},
    {"SelectElse", "Select Case \"b\"\n Case \"a\"\n  r = 1\n Case Else\n  r = 9\nEnd Select", "Integer:9"},
    {"SelectText", "Select Case \"abc\"\n Case \"ABC\"\n  r = 1\n Case \"abc\"\n  r = 2\nEnd Select",
     "Integer:2"},
    {"SelectStringVarLiteralNumber", "v = \"3\"\nSelect Case v\n Case 3\n  r = \"hit\"\nEnd Select",
     "String:hit"},
    {"SelectNoMatch", "r = 0\nSelect Case 5\n Case 1\n  r = 1\nEnd Select", "Integer:0"},
    // Functions and Subs.
    {"Function", "Function Add(a, b)\n Add = a + b\nEnd Function\nr = Add(2, 3)", "Integer:5"},
    {"FunctionReadsOwnValue", "Function F()\n F = 1\n F = F + 1\nEnd Function\nr = F()", "Integer:2"},
    {"FunctionNoParens", "Function Seven\n Seven = 7\nEnd Function\nr = Seven", "Integer:7"},
    {"Recursion",
     "Function Fact(n)\n If n <= 1 Then\n  Fact = 1\n Else\n  Fact = n * Fact(n - 1)\n End If\nEnd "
     "Function\nr = Fact(10)",
     "Long:3628800"},
    {"ExitFunction",
     "Function F(x)\n F = 1\n If x Then Exit Function\n F = 2\nEnd Function\nr = F(True) & F(False)",
     "String:12"},
    {"Sub", "Dim r\nSub SetIt(v)\n r = v\nEnd Sub\nSetIt 5", "Integer:5"},
    {"SubCall", "Dim r\nSub SetIt(a, b)\n r = a - b\nEnd Sub\nCall SetIt(9, 4)", "Integer:5"},
    {"ExitSub", "Dim r\nSub S()\n r = 1\n Exit Sub\n r = 2\nEnd Sub\nS", "Integer:1"},
    {"ByRefDefault", "Sub Inc(x)\n x = x + 1\nEnd Sub\nv = 1\nInc v\nr = v", "Integer:2"},
    {"ByVal", "Sub Inc(ByVal x)\n x = x + 1\nEnd Sub\nv = 1\nInc v\nr = v", "Integer:1"},
    {"ByRefParenthesesPassByValue", "Sub Inc(x)\n x = x + 1\nEnd Sub\nv = 1\nInc (v)\nr = v", "Integer:1"},
    {"ByRefCallKeeps", "Sub Inc(x)\n x = x + 1\nEnd Sub\nv = 1\nCall Inc(v)\nr = v", "Integer:2"},
    {"ByRefExpressionIsCopy", "Sub Inc(x)\n x = x + 1\nEnd Sub\nv = 1\nInc v + 0\nr = v", "Integer:1"},
    {"ByRefArrayElement", "Sub Inc(x)\n x = x + 1\nEnd Sub\nDim a(2)\na(1) = 5\nInc a(1)\nr = a(1)",
     "Integer:6"},
    {"ByRefArrayWhole",
     "Sub Grow(x)\n ReDim Preserve x(3)\n x(3) = \"z\"\nEnd Sub\na = Array(1)\nGrow a\nr = a",
     "[1,Empty,Empty,z]"},
    {"ByRefInFunction",
     "Function Twice(n)\n n = n * 2\n Twice = n\nEnd Function\nv = 4\nw = Twice(v)\nr = v + w", "Integer:16"},
    {"LocalsAreLocal", "x = 1\nSub S()\n Dim x\n x = 2\nEnd Sub\nS\nr = x", "Integer:1"},
    {"GlobalsVisible", "x = 1\nSub S()\n x = 2\nEnd Sub\nS\nr = x", "Integer:2"},
    {"ImplicitLocal", "Sub S()\n y = 2\nEnd Sub\nS\nr = IsEmpty(y)", "Boolean:True"},
    {"LaterDefinitionUsedBefore", "r = Later()\nFunction Later()\n Later = \"ok\"\nEnd Function",
     "String:ok"},
    {"PublicPrivate", "Public p\nPrivate Function F()\n F = 3\nEnd Function\np = F\nr = p", "Integer:3"},
    // Arrays.
    {"DimArray", "Dim a(3)\na(0) = 1 : a(3) = 4\nr = a", "[1,Empty,Empty,4]"},
    {"MultiDimensional", "Dim m(2, 3)\nm(2, 3) = 9\nr = UBound(m, 1) & UBound(m, 2) & m(2, 3)", "String:239"},
    {"ReDim", "Dim a()\nReDim a(2)\na(2) = \"x\"\nr = a", "[Empty,Empty,x]"},
    {"ReDimPreserve", "ReDim a(1)\na(0) = 1 : a(1) = 2\nReDim Preserve a(3)\na(3) = 4\nr = a",
     "[1,2,Empty,4]"},
    {"ReDimPreserveShrink", "a = Array(1, 2, 3)\nReDim Preserve a(0)\nr = a", "[1]"},
    {"ReDimPreserveLastDimension",
     "ReDim m(1, 0)\nm(0, 0) = \"a\" : m(1, 0) = \"b\"\nReDim Preserve m(1, 1)\nm(1, 1) = \"d\"\nr = m",
     "[a,b,Empty,d]"},
    {"ReDimOfGlobalInProcedure", "Dim a()\nSub Grow()\n  ReDim a(2)\nEnd Sub\nGrow\nr = UBound(a)", "Long:2"},
    {"ReDimDeclaresLocal", "Sub Make()\n  ReDim b(1)\nEnd Sub\nMake\nr = IsEmpty(b)", "Boolean:True"},
    {"ReDimDiscards", "a = Array(1, 2)\nReDim a(1)\nr = a", "[Empty,Empty]"},
    {"ArrayAssignmentCopies", "a = Array(1, 2)\nb = a\nb(0) = 9\nr = a", "[1,2]"},
    {"NestedArrays", "a = Array(1, Array(2, 3))\nr = a(1)(0)", "Integer:2"},
    {"Erase", "Dim a(1)\na(0) = 5\nErase a\nr = a", "[Empty,Empty]"},
    {"EraseDynamic", "a = Array(1)\nErase a\nr = IsArray(a)", "Boolean:True"},
    // Err and On Error.
    {"ResumeNext", "On Error Resume Next\nx = 1 / 0\nr = Err.Number & \" \" & Err.Description",
     "String:11 Division by zero"},
    {"ResumeNextContinues", "On Error Resume Next\nx = 1 / 0\nr = \"after\"", "String:after"},
    {"ErrClear", "On Error Resume Next\nx = 1 / 0\nErr.Clear\nr = Err.Number", "Long:0"},
    {"ErrRaise",
     "On Error Resume Next\nErr.Raise 1234, \"src\", \"my text\"\nr = Err.Number & Err.Description & "
     "Err.Source",
     "String:1234my textsrc"},
    {"ErrRaiseStandardText", "On Error Resume Next\nErr.Raise 9\nr = Err.Description",
     "String:Subscript out of range"},
    {"ErrDefaultIsNumber", "On Error Resume Next\nx = CInt(\"a\")\nr = Err", "Long:13"},
    {"OnErrorGoto0Clears", "On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nr = Err.Number", "Long:0"},
    {"ErrorInCalleeResumesInCaller",
     "Dim r\nSub Bad()\n r = \"in\"\n x = 1 / 0\n r = \"not reached\"\nEnd Sub\nOn Error Resume Next\nBad\nr "
     "= r & Err.Number",
     "String:in11"},
    {"ResumeNextInCallee",
     "Function F()\n On Error Resume Next\n x = 1 / 0\n F = Err.Number\nEnd Function\nr = F()", "Long:11"},
    {"ResumeNextIfConditionRunsThen",
     "On Error Resume Next\nIf 1 / 0 Then\n r = \"then\"\nElse\n r = \"else\"\nEnd If", "String:then"},
    {"ErrNumberAssign", "Err.Number = 5\nr = Err.Number", "Long:5"},
    // Set and Nothing.
    {"SetNothing", "Set o = Nothing\nr = o Is Nothing", "Boolean:True"},
};

TEST(ScriptStatements, LeaveExpectedValue) {
  for (const Case& c : kStatementCases) {
    EXPECT_EQ(scripttest::RunAndShow(c.script), c.expected) << c.name << ": " << c.script;
  }
}

}  // namespace
