// Errors: syntax errors with their line and position, run-time errors with
// the line that raised them, and the limits that keep a hostile script from
// hanging or crashing the program.
#include <gtest/gtest.h>

#include <string>

#include "platform/script/script_engine.h"

namespace {

using platform::FromUtf8;
using platform::ToUtf8;
using platform::script::ScriptEngine;
using platform::script::ScriptError;
using platform::script::ScriptLimits;

// A script, the error number it must raise, and the 1-based line it must report.
struct ErrorCase {
  const char* script;
  int number;
  int line;
};

// Each call uses a new engine, so no case sees another's globals, procedures or limits. Limits are
// set before the code runs. The error is returned even when AddCode wrongly succeeds, because
// EXPECT_FALSE does not return.
ScriptError RunExpectingError(const std::string& script, const ScriptLimits* limits = nullptr) {
  ScriptEngine engine;
  if (limits) engine.SetLimits(*limits);
  ScriptError error;
  EXPECT_FALSE(engine.AddCode(FromUtf8(script), &error)) << script;
  return error;
}

const ErrorCase kSyntaxCases[] = {
    {"x = \n", 1023, 1},
    {"a = 1\nb = (2\n", 1006, 2},
    {"If x Then\n y = 1\n", 1014, 3},
    {"For i = 1 To 3\n\nLoop", 1020, 3},
    {"a = 1\nx = \"abc\n", 1033, 2},
    {"a = 1\nb = 2 $ 3", 1032, 2},
    {"Exit For", 1039, 1},
    {"Sub S()\n Exit Function\nEnd Sub", 1039, 2},
    {"Function F()\nEnd Function\nFunction f()\nEnd Function", 1041, 3},
    {"Sub S\n Function G\n End Function\nEnd Sub", 1002, 2},
    {"x = 1\nOption Explicit", 1042, 2},
    {"Foo(1, 2)", 1044, 1},
    {"Do\nLoop While", 1023, 2},
    {"Select Case x\nCase 1\nEnd If", 1022, 3},
    {"If x y", 1017, 1},
    {"Dim a(n)", 1026, 1},
    {"Const c = x", 1045, 1},
    {"x = 1 +", 1023, 1},
    {"While x\n", 1018, 2},
    {"Do Until\nLoop", 1023, 1},
    {"For Each x 5\nNext", 1046, 1},
    {"x = #2020/13/45#", 1002, 1},
    {"x = 1 _\n + 2 _\n + * 3", 1023, 3},
    {"End If", 1024, 1},
    {"x = 5 5", 1025, 1},
};

TEST(ScriptSyntaxErrors, ReportNumberAndLine) {
  for (const ErrorCase& c : kSyntaxCases) {
    ScriptError error = RunExpectingError(c.script);
    EXPECT_TRUE(error.syntax) << c.script;
    // The description is printed on a mismatch so that the actual error is visible next to the
    // expected number.
    EXPECT_EQ(error.number, c.number) << c.script << ": " << ToUtf8(error.description);
    EXPECT_EQ(error.line, c.line) << c.script;
    EXPECT_FALSE(error.description.empty()) << c.script;
  }
}

TEST(ScriptSyntaxErrorsDetail, GivePositionAndSourceLineAndAddNothing) {
  ScriptEngine engine;
  ScriptError error;
  // "x = (1 +" has 8 characters, so column 9 is just past its end, where an operand was expected.
  ASSERT_FALSE(engine.AddCode(u"Function Good()\n  Good = 1\nEnd Function\nx = (1 +\n", &error));
  EXPECT_EQ(error.line, 4);
  EXPECT_EQ(error.column, 9);
  EXPECT_EQ(error.source_line, u"x = (1 +");
  // Even though the Function parsed cleanly, the whole text is rejected.
  EXPECT_FALSE(engine.HasProcedure(u"Good"));  // a text that fails to parse adds nothing
}

TEST(ScriptSyntaxErrorsDetail, DeepNestingIsAnErrorNotACrash) {
  // Error 1047 is expected for 5000 nested parentheses, and also for long flat chains: 20000
  // binary "+" operators, 20000 unary minus signs, 20000 Not operators and 1000 open If blocks.
  std::string deep = "r = " + std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_EQ(RunExpectingError(deep).number, 1047);
  std::string chain = "r = 1";
  for (int i = 0; i < 20000; ++i) chain += " + 1";
  EXPECT_EQ(RunExpectingError(chain).number, 1047);
  std::string negations = "r = " + std::string(20000, '-') + "1";
  EXPECT_EQ(RunExpectingError(negations).number, 1047);
  std::string nots = "r = ";
  for (int i = 0; i < 20000; ++i) nots += "Not ";
  EXPECT_EQ(RunExpectingError(nots + "1").number, 1047);
  std::string ifs;
  for (int i = 0; i < 1000; ++i) ifs += "If 1 Then\n";
  EXPECT_EQ(RunExpectingError(ifs).number, 1047);
}

const ErrorCase kRuntimeCases[] = {
    {"x = 1\ny = 1 / 0", 11, 2},
    {"x = 0 / 0", 6, 1},
    {"Dim a(2)\na(3) = 1", 9, 2},
    {"a = Array(1)\nx = a(1)", 9, 2},
    {"x = CInt(40000)", 6, 1},
    {"x = CLng(1E10)", 6, 1},
    {"x = \"a\" * 2", 13, 1},
    {"Option Explicit\nDim a\nb = 1", 500, 3},
    {"Option Explicit\nDim a\na = c", 500, 3},
    {"x = Foo(1)", 13, 1},
    {"Foo 1", 13, 1},
    {"Dim a(2)\nReDim a(3)", 10, 2},
    {"x = Left(\"a\", -1)", 5, 1},
    {"x = Mid(\"a\", 0)", 5, 1},
    {"Function F(a)\nEnd Function\nx = F(1, 2)", 450, 3},
    {"x = Len()", 450, 1},
    {"Const c = 1\nc = 2", 501, 2},
    {"x = CStr(Null)", 94, 1},
    {"For Each v In 5\nNext", 451, 1},
    {"x = Nothing + 1", 13, 1},
    {"x = 1 Is 2", 424, 1},
    {"x = y.z", 424, 1},
    {"x = Err.Bogus", 438, 1},
    {"Err.Raise 1000, \"s\", \"custom\"", 1000, 1},
    {"Function F()\n  F = 1 / 0\nEnd Function\nx = F()", 11, 2},
    {"x = Sqr(-1)", 5, 1},
    {"x = Asc(\"\")", 5, 1},
    {"x = UBound(5)", 13, 1},
    {"x = UBound(Array(1), 2)", 9, 1},
    {"x = DateAdd(\"x\", 1, Now)", 5, 1},
    {"x = CDate(\"not a date\")", 13, 1},
    {"x = DateSerial(10000, 1, 1)", 5, 1},
    {"x = (-8) ^ 0.5", 5, 1},
    {"x = 3E+22 - #2020/1/1#", 6, 1},
    {"x = #9999/12/31# + 1", 6, 1},
    {"x = -#2020/1/1# - 700000", 6, 1},
    {"ReDim a(1, 1)\nReDim Preserve a(2, 1)", 9, 2},
    {"Dim a(1)\na = 5", 501, 2},
    {"Now = 1", 501, 1},
    {"Function R(n)\n  R = R(n + 1)\nEnd Function\nx = R(1)", 28, 2},
    {"ReDim a(100000000)", 7, 1},
    {"ReDim a(1000, 1000)", 7, 1},
    {"s = Space(100000000)", 7, 1},
    {"s = Replace(Space(1000000), \" \", \"abcdefgh\")", 7, 1},
    {"s = String(100000000, \"x\")", 7, 1},
    {"s = \"ab\"\nFor i = 1 To 40\n  s = s & s\nNext", 7, 3},
    {"a = Array(1)\nFor i = 1 To 40\n  a = Array(a)\nNext", 28, 3},
    {"ReDim b(100000)\na = Array(b, b, b)", 7, 2},
    {"ReDim a(100)\nFor i = 0 To 100\n  a(i) = Space(1000000)\nNext", 7, 3},
    {"a = Array(1)\nFor i = 1 To 40\n  a(0) = a\nNext", 28, 3},
};

TEST(ScriptRuntimeErrors, ReportNumberAndLine) {
  for (const ErrorCase& c : kRuntimeCases) {
    ScriptError error = RunExpectingError(c.script);
    // These all fail while running, so the syntax flag must be clear.
    EXPECT_FALSE(error.syntax) << c.script;
    EXPECT_EQ(error.number, c.number) << c.script << ": " << ToUtf8(error.description);
    EXPECT_EQ(error.line, c.line) << c.script;
  }
}

TEST(ScriptRuntimeErrorsDetail, CarryDescriptionAndSourceLine) {
  ScriptError error = RunExpectingError("Option Explicit\nDim a\n  b = 1");
  // The description ends with the offending name in quotes. source_line keeps the line's
  // indentation, and Err.Raise passes its own description through.
  EXPECT_EQ(ToUtf8(error.description), "Variable is undefined: 'b'");
  EXPECT_EQ(error.source_line, u"  b = 1");
  error = RunExpectingError("Err.Raise 1000, \"s\", \"custom\"");
  EXPECT_EQ(ToUtf8(error.description), "custom");
}

// The step and time limits stop endless loops, even under On Error Resume
// Next, and leave the engine usable.
TEST(ScriptLimits, StepLimitStopsEndlessLoops) {
  ScriptLimits limits;
  limits.max_steps = 5000;
  // With the time limit at 0, the 5000-step budget is what ends these loops.
  limits.max_milliseconds = 0;
  // The loops include "Step 0", which never advances, and an error swallowed on every pass. The
  // recursive S swallows its own failures under On Error Resume Next, yet the abort still gets
  // through. The last row is a loop written on one line.
  const char* loops[] = {
      "Do\nLoop",
      "While True\nWend",
      "For i = 1 To 2 Step 0\nNext",
      "On Error Resume Next\nDo\n  x = 1 / 0\nLoop",
      "Sub S()\n  On Error Resume Next\n  S\n  S\nEnd Sub\nS",
      "Do : Loop",
  };
  for (const char* script : loops) {
    ScriptError error = RunExpectingError(script, &limits);
    EXPECT_EQ(error.number, platform::script::kErrAborted) << script;
    EXPECT_FALSE(error.syntax);
    // Even an abort reports a real line inside the script.
    EXPECT_GT(error.line, 0) << script;
  }
}

TEST(ScriptLimits, TimeLimitStopsEndlessLoops) {
  ScriptEngine engine;
  ScriptLimits limits;
  limits.max_steps = 0;
  // Only the 50 ms budget is set, so the abort here must come from the clock.
  limits.max_milliseconds = 50;
  engine.SetLimits(limits);
  ScriptError error;
  ASSERT_TRUE(
      engine.AddCode(u"Function Spin()\n  Do\n    n = n + 1\n  Loop\nEnd Function\n"
                     u"Function Ok()\n  Ok = 1\nEnd Function",
                     &error));
  platform::script::Variant result;
  // Spin's body raises no error of its own, so the call fails only through the time abort.
  EXPECT_FALSE(engine.Call(u"Spin", std::nullopt, &result, &error));
  EXPECT_EQ(error.number, platform::script::kErrAborted);
  EXPECT_TRUE(error.line == 2 || error.line == 3) << error.line;  // inside the loop
  // Each call gets its own budget: the engine still works afterwards.
  EXPECT_TRUE(engine.Call(u"Ok", std::nullopt, &result, &error));
}

}  // namespace
