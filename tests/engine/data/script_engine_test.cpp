#include "engine/data/script_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine_resources.h"
#include "platform/script/script_engine.h"

namespace {

using platform::UString;
using ::testing::HasSubstr;

// The text a one-argument helper call gives, through a wrapper function.
UString CallHelper(const char16_t* function, const char16_t* literal) {
  CScriptEngine engine;
  EXPECT_TRUE(engine.StartEngine());
  EXPECT_TRUE(engine.AddScript(LoadScriptResource(kScriptHelperLibrary)));
  EXPECT_TRUE(engine.AddScript(
      platform::Format(u"Function T()\r\n  T = %s(\"%s\")\r\nEnd Function", function, literal)));
  UString result = u"unset";
  EXPECT_EQ(engine.CallFunction(u"T", result, -1), 1) << platform::ToUtf8(engine.GetErrorText());
  return result;
}

TEST(ScriptHelperLibrary, CheckDigitsAndCharacters) {
  const struct {
    const char16_t* function;
    const char16_t* value;
    const char16_t* expected;
  } cases[] = {
      {u"UccMode10", u"12345", u"7"}, {u"UccMode10", u"0", u"0"},    {u"UccMode10", u"12A", u""},
      {u"UccMode10", u"12A45", u""},  {u"UccMode10", u"", u""},      {u"UccMode10", u"400638133393", u"1"},
      {u"UccMode10", u"1 2", u""},    {u"Mode43", u"ABC", u"X"},     {u"Mode43", u"a", u"A"},
      {u"Mode43", u"CODE39", u"W"},   {u"Mode43", u"code39", u"W"},  {u"Mode43", u"A*B", u""},
      {u"Mode43", u"", u""},          {u"Mode43", u"-. $/+%", u"F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallHelper(c.function, c.value), c.expected)
        << platform::ToUtf8(c.function) << "(" << platform::ToUtf8(c.value) << ")";
  }
}

// One namespace: top-level code runs when added, later definitions replace
// earlier ones, calls take no argument or one Long.
TEST(ScriptEngine, NamespaceAndCalls) {
  CScriptEngine engine;
  UString result = u"unchanged";
  EXPECT_FALSE(engine.HasFunction(u"F"));
  EXPECT_EQ(engine.CallFunction(u"F", result, -1), 0);
  ASSERT_TRUE(engine.StartEngine());
  EXPECT_TRUE(engine.AddScript(u"Dim n\r\nn = 40\r\nFunction F(x)\r\n  F = n + x\r\nEnd Function"));
  EXPECT_TRUE(engine.HasFunction(u"f"));
  EXPECT_TRUE(engine.HasFunction(u"N"));
  EXPECT_EQ(engine.CallFunction(u"F", result, 2), 1);
  EXPECT_EQ(result, u"42");
  EXPECT_TRUE(engine.AddScript(u"Function F()\r\n  F = \"second\"\r\nEnd Function\r\nn = 1"));
  EXPECT_EQ(engine.CallFunction(u"F", result, -1), 1);
  EXPECT_EQ(result, u"second");
  result = u"unchanged";
  EXPECT_EQ(engine.CallFunction(u"OnBeginLabel", result, -1), 0);
  EXPECT_EQ(result, u"unchanged");
  EXPECT_EQ(engine.CallFunction(u"F", result, 7), 0);  // wrong argument count fails quietly
  EXPECT_EQ(result, u"unchanged");
  EXPECT_TRUE(engine.AddScript(u"Function G()\r\n  G = Null\r\nEnd Function"));
  EXPECT_EQ(engine.CallFunction(u"G", result, -1), 0);  // no text to give
  engine.StopEngine();
  EXPECT_FALSE(engine.HasFunction(u"F"));
  ASSERT_TRUE(engine.StartEngine());
  EXPECT_FALSE(engine.HasFunction(u"F"));  // a new start is a new namespace
}

// V_TOTALLABELS as the script leaves it.
TEST(ScriptEngine, TotalLabels) {
  const struct {
    const char16_t* script;
    int expected;
  } cases[] = {
      {u"", 12},
      {u"V_TOTALLABELS = 5", 5},
      {u"V_TOTALLABELS = \"7\"", 7},
      {u"V_TOTALLABELS = 0", 0},
      {u"V_TOTALLABELS = -3", 0},
      {u"V_TOTALLABELS = \"abc\"", -1},
      {u"V_TOTALLABELS = 2.5", 2},
  };
  for (const auto& c : cases) {
    CScriptEngine engine;
    engine.m_totalLabels = 12;
    ASSERT_TRUE(engine.StartEngine());
    EXPECT_TRUE(engine.SetPrintVariables());
    EXPECT_TRUE(engine.AddScript(c.script));
    EXPECT_EQ(engine.GetTotalLabels(), c.expected) << platform::ToUtf8(c.script);
  }
  CScriptEngine bare;
  ASSERT_TRUE(bare.StartEngine());
  EXPECT_EQ(bare.GetTotalLabels(), -1);
}

// The globals are texts; values handed in never run as script, whatever
// quotes, line breaks or statements they hold.
TEST(ScriptEngine, ValuesNeverBecomeSource) {
  CScriptEngine engine;
  engine.m_title = u"MirovadDocument";
  engine.m_printer = u"P \"1\"\r\nV_TOTALLABELS = 99";
  engine.m_page = 3;
  engine.m_printTotal = 17;
  ASSERT_TRUE(engine.StartEngine());
  ASSERT_TRUE(engine.SetPrintVariables());
  const UString hostile = u"x\" : V_TOTALLABELS = 99 : y = \"\r\nV_TOTALLABELS = 98";
  EXPECT_TRUE(engine.SetScriptVariable(u"Lot", hostile));
  EXPECT_FALSE(engine.SetScriptVariable(u"1abc", u"v"));
  EXPECT_FALSE(engine.SetScriptVariable(u"a b", u"v"));
  EXPECT_FALSE(engine.SetScriptVariable(u"", u"v"));
  ASSERT_TRUE(engine.AddScript(LoadScriptResource(kScriptHelperLibrary)));
  EXPECT_FALSE(engine.SetScriptVariable(u"UccMode10", u"v"));  // the function stays callable
  EXPECT_TRUE(engine.AddScript(
      u"Function Probe()\r\n  Probe = Lot & \"|\" & V_PRINTER & \"|\" & V_PAGE & TypeName(V_PAGE) & \"|\" & "
      u"V_PRINTTOTAL & V_TITLE & \"|\" & UccMode10(\"12345\")\r\nEnd Function"));
  UString result;
  ASSERT_EQ(engine.CallFunction(u"Probe", result, -1), 1) << platform::ToUtf8(engine.GetErrorText());
  EXPECT_EQ(result, hostile + u"|P \"1\"\r\nV_TOTALLABELS = 99|3String|17MirovadDocument|7");
  EXPECT_EQ(engine.GetTotalLabels(), 1);
  EXPECT_TRUE(engine.Errors().empty());
}

// A script that does not parse is reported with its line, and the other
// scripts of the namespace go on working.
TEST(ScriptEngine, ParseFailureReportedAndContained) {
  CScriptEngine engine;
  ASSERT_TRUE(engine.StartEngine());
  EXPECT_TRUE(engine.AddScript(u"Function A()\r\n  A = 1\r\nEnd Function"));
  EXPECT_FALSE(engine.AddScript(u"Function B()\r\n  B = (1 +\r\nEnd Function"));
  const std::vector<UString>& errors = engine.Errors();
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(errors.front().rfind(u"Script error in line 1, position ", 0), 0u)
      << platform::ToUtf8(errors.front());
  EXPECT_EQ(errors.back(), u"COM Error: 0x80020101\nError parsing script text");
  EXPECT_FALSE(engine.HasFunction(u"B"));
  UString result;
  EXPECT_EQ(engine.CallFunction(u"A", result, -1), 1);
  EXPECT_EQ(result, u"1");
  // A run-time error in a call is reported and ends that call only.
  EXPECT_TRUE(engine.AddScript(u"Function C()\r\n  C = 1 / 0\r\nEnd Function"));
  EXPECT_EQ(engine.CallFunction(u"C", result, -1), 0);
  EXPECT_THAT(platform::ToUtf8(engine.GetErrorText()), HasSubstr("Division by zero"));
  EXPECT_EQ(engine.CallFunction(u"A", result, -1), 1);
  // A new start empties the list.
  ASSERT_TRUE(engine.StartEngine());
  EXPECT_TRUE(engine.Errors().empty());
}

// An endless loop is stopped by the limit, reported, and nothing more runs
// in that namespace; a new start works again.
TEST(ScriptEngine, RunawayScriptIsStopped) {
  CScriptEngine engine;
  platform::script::ScriptLimits limits;
  limits.max_steps = 20000;
  limits.max_milliseconds = 2000;
  engine.SetLimits(limits);
  ASSERT_TRUE(engine.StartEngine());
  ASSERT_TRUE(engine.AddScript(
      u"Function OnBeginLabel()\r\n  Do\r\n  Loop\r\nEnd Function\r\nFunction A()\r\n  A = 1\r\n"
      u"End Function"));
  UString result;
  EXPECT_EQ(engine.CallFunction(u"OnBeginLabel", result, -1), 0);
  EXPECT_THAT(platform::ToUtf8(engine.GetErrorText()), HasSubstr("ran too long"));
  EXPECT_FALSE(engine.IsRunning());
  EXPECT_EQ(engine.CallFunction(u"A", result, -1), 0);
  EXPECT_FALSE(engine.AddScript(u"x = 1"));
  // Top-level code that never ends is stopped too.
  ASSERT_TRUE(engine.StartEngine());
  EXPECT_FALSE(engine.AddScript(u"While True\r\nWend"));
  EXPECT_FALSE(engine.IsRunning());
}

}  // namespace
