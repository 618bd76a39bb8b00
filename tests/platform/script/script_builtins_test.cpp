// Operators and built-in functions: each case evaluates one expression into
// r and states the subtype and text VBScript gives.
#include <gtest/gtest.h>

#include "tests/platform/script/script_test_util.h"

namespace {

// Pairs the text placed after "r = " with the rendering the engine must produce: "Subtype:text"
// for most values, a bare "Null" or "Empty" for values with no text, and "[a,b,c]" for arrays,
// whose elements are joined with commas.
struct Case {
  const char* expression;
  const char* expected;
};

// Runs every case of a table; each failure names its expression.
template <size_t N>
void RunTable(const Case (&cases)[N]) {
  // EXPECT_EQ does not stop the loop, so one wrong case still lets every later case in the table
  // run and report.
  for (const Case& c : cases) {
    // The text becomes the right side of an assignment, so a case that needs several statements
    // starts with "0". That makes "r = 0" a complete first statement, and a later ": r = ..." in
    // the same case sets the value that is checked.
    std::string script = std::string("r = ") + c.expression;
    // Streaming the whole script into the failure message names the failing case, because the test
    // itself only names the table.
    EXPECT_EQ(scripttest::RunAndShow(script), c.expected) << script;
  }
}

const Case kOperatorCases[] = {
    {"2 + 3 * 4", "Integer:14"},
    {"(2 + 3) * 4", "Integer:20"},
    {"10 - 2 - 3", "Integer:5"},
    {"5 / 2", "Double:2.5"},
    {"7 \\ 2", "Integer:3"},
    {"-7 \\ 2", "Integer:-3"},
    {"5.5 \\ 2", "Long:3"},
    {"7 Mod 3", "Integer:1"},
    {"-7 Mod 3", "Integer:-1"},
    {"1.5 Mod 1", "Long:0"},
    {"2 ^ 10", "Double:1024"},
    {"2 ^ 3 ^ 2", "Double:64"},
    {"-2 ^ 2", "Double:-4"},
    {"2 ^ -1", "Double:0.5"},
    {"32767 + 1", "Long:32768"},
    {"300 * 300", "Long:90000"},
    {"2147483647 + 1", "Double:2147483648"},
    {"-32768 - 1", "Long:-32769"},
    {"\"1\" + 1", "Double:2"},
    {"\"a\" + \"b\"", "String:ab"},
    {"\"a\" & 1 & True", "String:a1True"},
    {"1.5 & \"\"", "String:1.5"},
    {"Empty + 1", "Integer:1"},
    {"Empty & \"x\"", "String:x"},
    {"True + True", "Integer:-2"},
    {"Null + 1", "Null"},
    {"Null & \"a\"", "String:a"},
    {"Null & Null", "Null"},
    {"&HFF", "Integer:255"},
    {"&HFFFF", "Integer:-1"},
    {"&H10000", "Long:65536"},
    {"&O17", "Integer:15"},
    {"1E3", "Double:1000"},
    {".5 + 1", "Double:1.5"},
    {"1 < 2", "Boolean:True"},
    {"\"a\" < \"b\"", "Boolean:True"},
    {"\"a\" = \"A\"", "Boolean:False"},
    {"2 <> 2", "Boolean:False"},
    {"3 >= 3", "Boolean:True"},
    {"Null = 1", "Null"},
    {"Empty = 0", "Boolean:True"},
    {"Empty = \"\"", "Boolean:True"},
    {"Not True", "Boolean:False"},
    {"Not 0", "Integer:-1"},
    {"Not 1 = 2", "Boolean:True"},
    {"True And False", "Boolean:False"},
    {"True Or False", "Boolean:True"},
    {"True Xor True", "Boolean:False"},
    {"True Eqv False", "Boolean:False"},
    {"False Imp True", "Boolean:True"},
    {"True Imp False", "Boolean:False"},
    {"6 And 3", "Integer:2"},
    {"6 Or 3", "Integer:7"},
    {"6 Xor 3", "Integer:5"},
    {"Null And False", "Boolean:False"},
    {"Null Or True", "Boolean:True"},
    {"Null And True", "Null"},
    {"1 < 2 And 3 < 4", "Boolean:True"},
    {"#2020/1/31# + 1", "Date:2020/2/1"},
    {"#2020/1/2# - #2020/1/1#", "Double:1"},
    {"#1/31/2020#", "Date:2020/1/31"},
    {"#2020-01-02 13:04:05#", "Date:2020/1/2 13:04:05"},
    {"#13:30#", "Date:13:30:00"},
    {"Nothing Is Nothing", "Boolean:True"},
    {"1 / 3", "Double:0.333333333333333"},
    {"1E20 * 1", "Double:1E+20"},
    {"0.00001 * 1", "Double:1E-05"},
    {"-0.5 * 1", "Double:-0.5"},
    {"123456789012345 * 1", "Double:123456789012345"},
};

// Text compared with numbers: a number variable is less than any text
// variable, but a literal takes the type of the variable it is compared with.
const Case kComparisonCases[] = {
    {"0 : v = \"10\" : r = (v > 9)", "Boolean:False"},
    {"0 : v = \"10\" : n = 9 : r = (v > n)", "Boolean:True"},
    {"0 : v = \"1\" : r = (v = 1)", "Boolean:True"},
    {"0 : v = 1 : r = (v = \"1\")", "Boolean:True"},
    {"0 : v = 1 : s = \"1\" : r = (v = s)", "Boolean:False"},
    {"0 : v = 5 : r = (v < \"abc\")", "Boolean:True"},
    {"0 : Const One = 1 : v = \"1\" : r = (v = One)", "Boolean:True"},
    {"0 : v = \"6\" : r = (v = vbYes)", "Boolean:True"},
};

// Positions are 1-based throughout. Replace with a start of 3 returns only the text from position
// 3 on, so "abcabc" gives "cxbc". Split with a limit of 2 keeps the rest in its last element. It
// shows as "[a,b,c]" only because the elements are joined with commas, and the UBound case proves
// there are two. Asc and Chr work in a double-byte code page: Chr(&HD6D0) and Chr(-10544) give the
// same character, since -10544 is &HD6D0 read as a signed 16-bit value. AscW and ChrW use the
// UTF-16 code unit.
const Case kTextCases[] = {
    {"Len(\"abc\")", "Long:3"},
    {"Len(123)", "Long:3"},
    {"Len(Null)", "Null"},
    {"Left(\"hello\", 2)", "String:he"},
    {"Left(\"hi\", 10)", "String:hi"},
    {"Right(\"hello\", 3)", "String:llo"},
    {"Mid(\"hello\", 2, 3)", "String:ell"},
    {"Mid(\"hello\", 4)", "String:lo"},
    {"Mid(\"abc\", 10)", "String:"},
    {"InStr(\"hello\", \"l\")", "Long:3"},
    {"InStr(4, \"hello\", \"l\")", "Long:4"},
    {"InStr(1, \"Hello\", \"h\", 1)", "Long:1"},
    {"InStr(1, \"Hello\", \"h\")", "Long:0"},
    {"InStr(\"abc\", \"z\")", "Long:0"},
    {"InStr(\"abc\", \"\")", "Long:1"},
    {"InStr(Null, \"a\")", "Null"},
    {"InStrRev(\"hello\", \"l\")", "Long:4"},
    {"InStrRev(\"hello\", \"l\", 3)", "Long:3"},
    {"InStrRev(\"a.b.c\", \".\")", "Long:4"},
    {"InStrRev(\"ABC\", \"b\", -1, vbTextCompare)", "Long:2"},
    {"UCase(\"abC1\")", "String:ABC1"},
    {"LCase(\"ABc\")", "String:abc"},
    {"Trim(\"  a b  \")", "String:a b"},
    {"LTrim(\"  a \")", "String:a "},
    {"RTrim(\" a  \")", "String: a"},
    {"Len(Trim(vbTab & \"a\"))", "Long:2"},
    {"Replace(\"aXbXc\", \"X\", \"-\")", "String:a-b-c"},
    {"Replace(\"abcabc\", \"a\", \"x\", 3)", "String:cxbc"},
    {"Replace(\"aaa\", \"a\", \"b\", 1, 2)", "String:bba"},
    {"Replace(\"ABC\", \"b\", \"x\", 1, -1, 1)", "String:AxC"},
    {"Replace(\"abc\", \"\", \"x\")", "String:abc"},
    {"Split(\"a,b,c\", \",\")", "[a,b,c]"},
    {"Split(\"a b\")", "[a,b]"},
    {"Split(\"a,b,c\", \",\", 2)", "[a,b,c]"},
    {"UBound(Split(\"a,b,c\", \",\", 2))", "Long:1"},
    {"UBound(Split(\"\", \",\"))", "Long:-1"},
    {"Split(\"aXbxc\", \"x\", -1, 1)", "[a,b,c]"},
    {"Join(Array(\"a\", \"b\"), \"-\")", "String:a-b"},
    {"Join(Array(1, 2))", "String:1 2"},
    {"Space(3) & \"|\"", "String:   |"},
    {"String(3, \"ab\")", "String:aaa"},
    {"String(2, 65)", "String:AA"},
    {"StrReverse(\"abc\")", "String:cba"},
    {"Asc(\"A\")", "Integer:65"},
    {"Asc(\"中\")", "Integer:-10544"},
    {"Chr(65)", "String:A"},
    {"Chr(&HD6D0)", "String:中"},
    {"Chr(-10544)", "String:中"},
    {"AscW(\"中\")", "Integer:20013"},
    {"ChrW(20013)", "String:中"},
    {"AscW(ChrW(&HFFFF))", "Integer:-1"},
    {"Len(vbCrLf)", "Long:2"},
};

// CInt, CLng and Round round halves to even (2.5 gives 2, 3.5 gives 4, -2.5 gives -2), while
// FormatNumber rounds halves away from zero (0.5 gives 1, 2.5 gives 3, 1.005 gives 1.01).
// FormatNumber's later arguments switch off the leading zero, put negatives in parentheses and
// switch off grouping, and a result that rounds to zero loses its minus sign. Hex follows the
// subtype: Integer -1 gives FFFF, while the Double -1.0 goes through a Long and gives FFFFFFFF.
// CDate(0) is 1899/12/30; in CDate(-1.25) the fraction counts forward from the start of the day,
// giving 6:00. VarType(Array()) is 8204, which is vbArray 8192 plus vbVariant 12.
const Case kNumberCases[] = {
    {"CStr(1.5)", "String:1.5"},
    {"CStr(True)", "String:True"},
    {"CInt(2.5)", "Integer:2"},
    {"CInt(3.5)", "Integer:4"},
    {"CInt(\" 12 \")", "Integer:12"},
    {"CLng(\"2147483647\")", "Long:2147483647"},
    {"CLng(-2.5)", "Long:-2"},
    {"CDbl(\"1e3\")", "Double:1000"},
    {"CDbl(\"&H10\")", "Double:16"},
    {"CBool(\"true\")", "Boolean:True"},
    {"CBool(0)", "Boolean:False"},
    {"CBool(\"5\")", "Boolean:True"},
    {"CDate(\"2020-03-04 05:06:07\")", "Date:2020/3/4 5:06:07"},
    {"CDate(\"3/4/2020 1:02 PM\")", "Date:2020/3/4 13:02:00"},
    {"CDate(43831)", "Date:2020/1/1"},
    {"CDate(0)", "Date:1899/12/30"},
    {"CDate(-1.25)", "Date:1899/12/29 6:00:00"},
    {"Int(-1.5)", "Double:-2"},
    {"Fix(-1.5)", "Double:-1"},
    {"Int(7)", "Integer:7"},
    {"Int(\"2.7\")", "Double:2"},
    {"Round(2.5)", "Double:2"},
    {"Round(3.5)", "Double:4"},
    {"Round(-2.5)", "Double:-2"},
    {"Round(0.125, 2)", "Double:0.12"},
    {"Round(1.2345, 2)", "Double:1.23"},
    {"Round(7)", "Integer:7"},
    {"Abs(-3)", "Integer:3"},
    {"Abs(-32768)", "Long:32768"},
    {"Abs(-2.5)", "Double:2.5"},
    {"Sgn(-5)", "Integer:-1"},
    {"Sgn(0)", "Integer:0"},
    {"Sqr(16)", "Double:4"},
    {"Hex(255)", "String:FF"},
    {"Hex(-1)", "String:FFFF"},
    {"Hex(-1.0)", "String:FFFFFFFF"},
    {"Hex(65536)", "String:10000"},
    {"Oct(8)", "String:10"},
    {"FormatNumber(1234.5)", "String:1,234.50"},
    {"FormatNumber(0.5, 0)", "String:1"},
    {"FormatNumber(2.5, 0)", "String:3"},
    {"FormatNumber(-1234.567, 1)", "String:-1,234.6"},
    {"FormatNumber(0.25, 1, 0)", "String:.3"},
    {"FormatNumber(-5, 0, -1, -1)", "String:(5)"},
    {"FormatNumber(1234567, 0, -1, 0, 0)", "String:1234567"},
    {"FormatNumber(1.005, 2)", "String:1.01"},
    {"FormatNumber(999.999, 2)", "String:1,000.00"},
    {"FormatNumber(-0.001, 2)", "String:0.00"},
    {"IsNumeric(\"12.5\")", "Boolean:True"},
    {"IsNumeric(\" -1e3 \")", "Boolean:True"},
    {"IsNumeric(\"abc\")", "Boolean:False"},
    {"IsNumeric(\"\")", "Boolean:False"},
    {"IsNumeric(Empty)", "Boolean:True"},
    {"IsNumeric(Null)", "Boolean:False"},
    {"IsEmpty(Empty)", "Boolean:True"},
    {"IsEmpty(\"\")", "Boolean:False"},
    {"IsNull(Null)", "Boolean:True"},
    {"IsArray(Array())", "Boolean:True"},
    {"IsArray(\"a\")", "Boolean:False"},
    {"IsDate(\"2020/1/1\")", "Boolean:True"},
    {"IsDate(\"2020/2/30\")", "Boolean:False"},
    {"IsDate(\"hello\")", "Boolean:False"},
    {"IsDate(#2020/1/1#)", "Boolean:True"},
    {"UBound(Array())", "Long:-1"},
    {"UBound(Array(1, 2, 3))", "Long:2"},
    {"LBound(Array(1, 2, 3))", "Long:0"},
    {"VarType(1)", "Integer:2"},
    {"VarType(\"a\")", "Integer:8"},
    {"VarType(Array())", "Integer:8204"},
    {"TypeName(1.5)", "String:Double"},
    {"TypeName(Null)", "String:Null"},
    {"TypeName(40000)", "String:Long"},
    {"TypeName(Array())", "String:Variant()"},
};

// Weekday counts Sunday as 1 unless another first day is passed, so Monday 2024/1/1 gives 2, or 1
// with vbMonday. DateAdd with "m" or "yyyy" clamps to the last day of the month, so 2020/1/31 plus
// one month is 2020/2/29. DateDiff counts the boundaries crossed, not whole intervals: 1/31 to 2/1
// is one month and 23:59 to 0:01 is one hour. DateSerial and TimeSerial carry overflow into the
// next field. They map two-digit years 99 and 5 to 1999 and 2005, and they show the date part once
// the time leaves day zero. The last two rows depend on the clock, so they check only relations.
const Case kDateCases[] = {
    {"Year(#2020/3/4#)", "Integer:2020"},
    {"Month(#2020/3/4#)", "Integer:3"},
    {"Day(#2020/3/4#)", "Integer:4"},
    {"Hour(#2020/3/4 5:06:07#)", "Integer:5"},
    {"Minute(#2020/3/4 5:06:07#)", "Integer:6"},
    {"Second(#2020/3/4 5:06:07#)", "Integer:7"},
    {"Year(\"2021-06-01\")", "Integer:2021"},
    {"Weekday(#2024/1/1#)", "Integer:2"},
    {"Weekday(#2024/1/1#, vbMonday)", "Integer:1"},
    {"Weekday(#2024/1/6#)", "Integer:7"},
    {"DateAdd(\"m\", 1, #2020/1/31#)", "Date:2020/2/29"},
    {"DateAdd(\"d\", 1, #2020/12/31#)", "Date:2021/1/1"},
    {"DateAdd(\"h\", 25, #2020/1/1#)", "Date:2020/1/2 1:00:00"},
    {"DateAdd(\"yyyy\", -1, #2020/2/29#)", "Date:2019/2/28"},
    {"DateAdd(\"n\", 90, #2020/1/1 23:00#)", "Date:2020/1/2 0:30:00"},
    {"DateAdd(\"q\", 1, #2020/11/15#)", "Date:2021/2/15"},
    {"DateAdd(\"ww\", 2, #2020/1/1#)", "Date:2020/1/15"},
    {"DateAdd(\"s\", -1, #2020/1/1#)", "Date:2019/12/31 23:59:59"},
    {"DateDiff(\"d\", #2020/1/1#, #2020/3/1#)", "Long:60"},
    {"DateDiff(\"m\", #2020/1/31#, #2020/2/1#)", "Long:1"},
    {"DateDiff(\"yyyy\", #2019/12/31#, #2020/1/1#)", "Long:1"},
    {"DateDiff(\"h\", #2020/1/1 23:59#, #2020/1/2 0:01#)", "Long:1"},
    {"DateDiff(\"n\", #2020/1/1 10:00#, #2020/1/1 9:00#)", "Long:-60"},
    {"DateDiff(\"s\", #2020/1/1#, #2020/1/1 0:01:05#)", "Long:65"},
    {"DateDiff(\"ww\", #2024/1/1#, #2024/1/15#)", "Long:2"},
    {"DateDiff(\"w\", #2024/1/1#, #2024/1/15#)", "Long:2"},
    {"DateDiff(\"q\", #2020/3/31#, #2020/4/1#)", "Long:1"},
    {"DateSerial(2020, 13, 1)", "Date:2021/1/1"},
    {"DateSerial(2020, 3, 0)", "Date:2020/2/29"},
    {"DateSerial(99, 1, 1)", "Date:1999/1/1"},
    {"DateSerial(5, 1, 1)", "Date:2005/1/1"},
    {"TimeSerial(1, 30, 0)", "Date:1:30:00"},
    {"TimeSerial(25, 0, 0)", "Date:1899/12/31 1:00:00"},
    {"TimeSerial(0, -1, 0)", "Date:1899/12/29 23:59:00"},
    {"(Date <= Now) And (Now - Date < 1) And (Time < 1)", "Boolean:True"},
    {"Year(Now) >= 2024", "Boolean:True"},
};

// Without a GUI connected, the dialogs return what Enter would.
const Case kDialogCases[] = {
    {"MsgBox(\"x\")", "Integer:1"},
    {"MsgBox(\"x\", vbYesNo)", "Integer:6"},
    {"MsgBox(\"x\", vbYesNoCancel + vbDefaultButton2, \"t\")", "Integer:7"},
    {"MsgBox(\"x\", vbOKCancel + vbDefaultButton2)", "Integer:2"},
    {"InputBox(\"p\", \"t\", \"def\")", "String:def"},
    {"InputBox(\"p\")", "String:"},
};

// Arithmetic, concatenation, comparison, logic and literal forms, including subtype widening on
// overflow.
TEST(ScriptExpressions, Operators) {
  RunTable(kOperatorCases);
}
// Each case assigns variables with several statements before it sets r.
TEST(ScriptExpressions, ComparisonsOfTextAndNumbers) {
  RunTable(kComparisonCases);
}
// String functions, including optional start, count and compare arguments, Null input, and the
// ANSI versus wide character codes.
TEST(ScriptExpressions, TextFunctions) {
  RunTable(kTextCases);
}
// Conversions, rounding, formatting and the Is/VarType/TypeName checks.
TEST(ScriptExpressions, NumberAndTypeFunctions) {
  RunTable(kNumberCases);
}
// Date parts, date arithmetic, serial construction, and the clock functions Now, Date and Time.
TEST(ScriptExpressions, DateFunctions) {
  RunTable(kDateCases);
}
// No dialogs interface is connected here, so MsgBox gives the default button: OK is 1, vbYesNo
// gives 6 (Yes), and vbDefaultButton2 picks the second button, which is 7 (No) or 2 (Cancel).
// InputBox gives its default text, or "" when it has none.
TEST(ScriptExpressions, DialogsWithoutGui) {
  RunTable(kDialogCases);
}

}  // namespace
