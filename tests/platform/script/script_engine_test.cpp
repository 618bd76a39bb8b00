// The host's interface: one namespace that texts are added to, calls by
// name with no argument or one Long, globals read and written as values,
// the dialogs interface.
#include "platform/script/script_engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/platform/script/script_test_util.h"

namespace {

using platform::script::ScriptDialogs;
using platform::script::ScriptEngine;
using platform::script::ScriptError;
using platform::script::Variant;
using scripttest::Show;

// Adds a text that must run cleanly.
void Add(ScriptEngine& engine, const char16_t* source) {
  // The ASSERT stops only this helper, not the calling test, so later steps still run and will
  // usually fail on their own.
  ScriptError error;
  // The error's description and line go into the failure message so that a broken script text
  // shows where it failed.
  ASSERT_TRUE(engine.AddCode(source, &error))
      << platform::ToUtf8(error.description) << " line " << error.line;
}

// The result is either the shown value or "error N: description", so one string comparison checks
// the success path and the failure path alike. Without an argument the procedure is called with no
// arguments; with a value it gets that one value as a Long.
std::string CallShow(ScriptEngine& engine, const char16_t* name,
                     std::optional<int32_t> argument = std::nullopt) {
  Variant result;
  ScriptError error;
  if (!engine.Call(name, argument, &result, &error))
    return "error " + std::to_string(error.number) + ": " + platform::ToUtf8(error.description);
  return Show(result);
}

TEST(ScriptEngineHost, TopLevelCodeRunsWhenAdded) {
  ScriptEngine engine;
  Add(engine, u"x = 5");
  Add(engine, u"y = x + 1");  // the texts share one namespace
  Variant y;
  // Names are not case-sensitive: "Y" reads the x + 1 result stored in y.
  ASSERT_TRUE(engine.GetGlobal(u"Y", &y));
  EXPECT_EQ(Show(y), "Integer:6");
}

TEST(ScriptEngineHost, LaterDefinitionReplacesEarlier) {
  ScriptEngine engine;
  // The second text defines the same function with its name in different case, and that definition
  // wins. Calls by "Value" and "value" find it either way.
  Add(engine, u"Function Value()\n  Value = \"first\"\nEnd Function");
  EXPECT_EQ(CallShow(engine, u"Value"), "String:first");
  Add(engine, u"Function VALUE()\n  VALUE = \"second\"\nEnd Function");
  EXPECT_EQ(CallShow(engine, u"value"), "String:second");
}

TEST(ScriptEngineHost, HasNameKnowsProceduresAndGlobals) {
  ScriptEngine engine;
  Add(engine, u"Sub OnBeginLabel()\nEnd Sub\nDim Counter");
  // HasProcedure finds only Sub and Function names, while HasName also finds Dim'd globals, in any
  // case.
  EXPECT_TRUE(engine.HasProcedure(u"onbeginlabel"));
  EXPECT_TRUE(engine.HasName(u"ONBEGINLABEL"));
  EXPECT_TRUE(engine.HasName(u"counter"));
  EXPECT_FALSE(engine.HasProcedure(u"Counter"));
  EXPECT_FALSE(engine.HasName(u"OnEndLabel"));
}

TEST(ScriptEngineHost, CallsWithNoArgumentOrOneLong) {
  ScriptEngine engine;
  Add(engine,
      u"Dim Log\n"
      u"Function OnBeginPrint(State)\n  Log = Log & \"begin\" & State\n  OnBeginPrint = State * 2\nEnd "
      u"Function\n"
      u"Sub OnEndPrint()\n  Log = Log & \",end\"\nEnd Sub\n"
      u"Function OnGetData()\n  OnGetData = \"value \" & Log\nEnd Function");
  // State arrives as a Long, so State * 2 is the Long 4. A Sub's result is Empty. Log keeps its
  // text between calls because globals live as long as the engine.
  EXPECT_EQ(CallShow(engine, u"OnBeginPrint", 2), "Long:4");
  EXPECT_EQ(CallShow(engine, u"OnEndPrint"), "Empty");
  EXPECT_EQ(CallShow(engine, u"OnGetData"), "String:value begin2,end");
}

TEST(ScriptEngineHost, CallFailures) {
  ScriptEngine engine;
  Add(engine,
      u"Function Twice(n)\n  Twice = n * 2\nEnd Function\nFunction Bad()\n  Bad = 1 / 0\nEnd Function");
  // An unknown name is error 13 and a missing argument is error 450; both descriptions end with
  // the quoted name as it was asked for.
  EXPECT_EQ(CallShow(engine, u"Missing"), "error 13: Type mismatch: 'Missing'");
  EXPECT_EQ(CallShow(engine, u"Twice"),
            "error 450: Wrong number of arguments or invalid property assignment: 'Twice'");
  EXPECT_EQ(CallShow(engine, u"Bad"), "error 11: Division by zero");
  // A failing call leaves the caller's result untouched, whether the name is missing or the body
  // raises an error.
  Variant result = Variant::String(u"unchanged");
  ScriptError error;
  EXPECT_FALSE(engine.Call(u"Missing", std::nullopt, &result, &error));
  EXPECT_EQ(Show(result), "String:unchanged");
  EXPECT_FALSE(engine.Call(u"Bad", std::nullopt, &result, &error));
  EXPECT_EQ(error.line, 5);
  EXPECT_EQ(error.source_line, u"  Bad = 1 / 0");
}

TEST(ScriptEngineHost, RuntimeErrorInTopLevelKeepsProcedures) {
  ScriptEngine engine;
  ScriptError error;
  EXPECT_FALSE(engine.AddCode(u"Function Kept()\n  Kept = 1\nEnd Function\nx = 1 / 0\ny = 2", &error));
  EXPECT_EQ(error.line, 4);
  EXPECT_EQ(CallShow(engine, u"Kept"), "Integer:1");
  EXPECT_FALSE(engine.HasName(u"y"));  // the text stopped at the error
}

// Values handed in by the host stay values: quotes, line breaks and script
// text inside them never run.
TEST(ScriptEngineHost, GlobalsAreValuesNotSource) {
  ScriptEngine engine;
  // The value holds quotes, colons and CR/LF. Spliced into script source, it would assign
  // Injected; as a value it is only text.
  const platform::UString hostile = u"a\" : Injected = 1 : x = \"\r\nInjected = 2\r\n";
  ASSERT_TRUE(engine.SetGlobal(u"V_TITLE", Variant::String(hostile)));
  ASSERT_TRUE(engine.SetGlobal(u"V_PAGE", Variant::String(u"3")));
  // V_PAGE holds the string "3", and comparing it with the literal 3 is True, because a literal
  // takes the type of the variable it is compared with.
  Add(engine, u"Function OnGetData()\n  OnGetData = Len(V_TITLE) & \"/\" & (V_PAGE = 3)\nEnd Function");
  // Len counts UTF-16 units, which here equals the UString's size().
  EXPECT_EQ(CallShow(engine, u"OnGetData"), "String:" + std::to_string(hostile.size()) + "/True");
  EXPECT_FALSE(engine.HasName(u"Injected"));
  Variant back;
  ASSERT_TRUE(engine.GetGlobal(u"v_title", &back));
  EXPECT_EQ(back.string(), hostile);
}

TEST(ScriptEngineHost, ScriptChangesGlobalHostReadsIt) {
  ScriptEngine engine;
  // The host stores a String, and the script's assignment replaces it with the Integer 5. The host
  // then reads the name back in different case.
  ASSERT_TRUE(engine.SetGlobal(u"V_TOTALLABELS", Variant::String(u"1")));
  Add(engine, u"Function OnBeginPrint(State)\n  V_TOTALLABELS = 5\nEnd Function");
  EXPECT_EQ(CallShow(engine, u"OnBeginPrint", 1), "Empty");
  Variant total;
  ASSERT_TRUE(engine.GetGlobal(u"V_TotalLabels", &total));
  EXPECT_EQ(Show(total), "Integer:5");
}

TEST(ScriptEngineHost, SetGlobalRejectsBadNamesAndConstants) {
  ScriptEngine engine;
  // A name must start with a letter, have no space and not be empty; each of these attempts
  // returns false.
  EXPECT_FALSE(engine.SetGlobal(u"1abc", Variant::Long(1)));
  EXPECT_FALSE(engine.SetGlobal(u"Qty 1", Variant::Long(1)));
  EXPECT_FALSE(engine.SetGlobal(u"", Variant::Long(1)));
  Add(engine, u"Const Fixed = 1");
  // A Const defined by script cannot be overwritten by the host, but GetGlobal still reads it,
  // while an undefined name makes GetGlobal return false.
  EXPECT_FALSE(engine.SetGlobal(u"Fixed", Variant::Long(2)));
  Variant value;
  EXPECT_FALSE(engine.GetGlobal(u"Unknown", &value));
  ASSERT_TRUE(engine.GetGlobal(u"Fixed", &value));
  EXPECT_EQ(Show(value), "Integer:1");
}

TEST(ScriptEngineHost, ResetForgetsEverything) {
  ScriptEngine engine;
  Add(engine, u"x = 1\nSub S()\nEnd Sub");
  // Reset removes both globals and procedures.
  engine.Reset();
  EXPECT_FALSE(engine.HasName(u"x"));
  EXPECT_FALSE(engine.HasProcedure(u"S"));
}

// Records each dialog request in call order as "kind prompt|…" text. MessageBox always answers 7,
// and InputBox answers "typed", or no value when cancel is set.
class RecordingDialogs : public ScriptDialogs {
 public:
  int MessageBox(const platform::UString& prompt, int buttons, const platform::UString& title) override {
    calls.push_back("msgbox " + platform::ToUtf8(prompt) + "|" + std::to_string(buttons) + "|" +
                    platform::ToUtf8(title));
    return 7;
  }
  std::optional<platform::UString> InputBox(const platform::UString& prompt, const platform::UString& title,
                                            const platform::UString& default_text) override {
    calls.push_back("inputbox " + platform::ToUtf8(prompt) + "|" + platform::ToUtf8(title) + "|" +
                    platform::ToUtf8(default_text));
    if (cancel) return std::nullopt;
    return platform::UString(u"typed");
  }
  std::vector<std::string> calls;
  bool cancel = false;
};

TEST(ScriptEngineHost, DialogsGoThroughTheConnectedInterface) {
  ScriptEngine engine;
  RecordingDialogs dialogs;
  engine.SetDialogs(&dialogs);
  Add(engine,
      u"a = MsgBox(\"Print?\", vbYesNo, \"Title\")\nb = InputBox(\"Qty\", \"Ask\", \"1\")\nMsgBox \"done\"");
  Variant a, b;
  engine.GetGlobal(u"a", &a);
  engine.GetGlobal(u"b", &b);
  EXPECT_EQ(Show(a), "Integer:7");
  EXPECT_EQ(Show(b), "String:typed");
  // The 4 is vbYesNo. The statement form MsgBox "done" passes buttons 0 and an empty title.
  EXPECT_EQ(dialogs.calls,
            (std::vector<std::string>{"msgbox Print?|4|Title", "inputbox Qty|Ask|1", "msgbox done|0|"}));
  // A cancelled InputBox reaches the script as an empty String. The skipped title argument is
  // passed as empty text.
  dialogs.cancel = true;
  Add(engine, u"c = InputBox(\"Qty\", , \"5\")");
  Variant c;
  engine.GetGlobal(u"c", &c);
  EXPECT_EQ(Show(c), "String:");
}

// A dialog that calls back into the engine while the script waits in it.
class ReentrantDialogs : public ScriptDialogs {
 public:
  explicit ReentrantDialogs(ScriptEngine* engine) : engine_(engine) {}
  // Runs while Outer waits inside MsgBox and checks that host calls made from inside a dialog take
  // effect.
  int MessageBox(const platform::UString&, int, const platform::UString&) override {
    engine_->Reset();  // ignored while a script runs
    engine_->SetGlobal(u"FromDialog", Variant::Long(42));
    Variant result;
    ScriptError error;
    // Inner still has its first definition here, so the answer becomes 6 only if this nested call
    // gets "inner".
    engine_->Call(u"Inner", std::nullopt, &result, &error);
    ScriptError add_error;
    // Inner is redefined while Outer is still running, and Outer's later Inner() call must see the
    // new body.
    engine_->AddCode(u"Function Inner()\n  Inner = \"replaced\"\nEnd Function", &add_error);
    return result.IsString() && result.string() == u"inner" ? 6 : 7;
  }
  std::optional<platform::UString> InputBox(const platform::UString&, const platform::UString&,
                                            const platform::UString&) override {
    return std::nullopt;
  }

 private:
  ScriptEngine* engine_;
};

TEST(ScriptEngineHost, DialogMayCallBackIntoTheEngine) {
  ScriptEngine engine;
  ReentrantDialogs dialogs(&engine);
  engine.SetDialogs(&dialogs);
  Add(engine,
      u"Function Inner()\n  Inner = \"inner\"\nEnd Function\n"
      u"Function Outer()\n  Dim answer\n  answer = MsgBox(\"?\")\n  Outer = answer & \"/\" & FromDialog & "
      u"\"/\" & Inner()\n"
      u"End Function");
  // "6" proves the nested call worked, "42" that the host's SetGlobal during the dialog is visible
  // to the waiting script, and "replaced" that the new Inner is used after the dialog returns.
  EXPECT_EQ(CallShow(engine, u"Outer"), "String:6/42/replaced");
}

// Scripts of the kind templates carry, written out in full.
TEST(ScriptEngineHost, RealisticHelperFunctions) {
  ScriptEngine engine;
  // UccMode10 weights digits 3, 1, 3, … from the right. For "12345" that is 5*3 + 4 + 3*3 + 2 +
  // 1*3 = 33, and 10 - 33 Mod 10 gives 7. "12A" leaves at the non-digit with "". Mode43 adds each
  // character's 0-based place in Table: "ABC" is 10 + 11 + 12 = 33, and character 34 of Table is
  // "X". "a" matches "A" through vbTextCompare.
  Add(engine,
      u"'These functions may be used by all variables\r\n"
      u"Function UccMode10(Value)\r\n"
      u"  Dim i, c, sum, weight\r\n"
      u"  UccMode10 = \"\"\r\n"
      u"  If Len(Value) = 0 Then Exit Function\r\n"
      u"  weight = 3\r\n"
      u"  For i = Len(Value) To 1 Step -1\r\n"
      u"    c = Mid(Value, i, 1)\r\n"
      u"    If c < \"0\" Or c > \"9\" Then Exit Function\r\n"
      u"    sum = sum + CInt(c) * weight\r\n"
      u"    weight = 4 - weight\r\n"
      u"  Next\r\n"
      u"  If sum Mod 10 = 0 Then UccMode10 = 0 Else UccMode10 = 10 - sum Mod 10\r\n"
      u"End Function\r\n"
      u"Function Mode43(Value)\r\n"
      u"  Const Table = \"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%\"\r\n"
      u"  Dim i, p, sum\r\n"
      u"  Mode43 = \"\"\r\n"
      u"  If Value = \"\" Then Exit Function\r\n"
      u"  For i = 1 To Len(Value)\r\n"
      u"    p = InStr(1, Table, Mid(Value, i, 1), vbTextCompare)\r\n"
      u"    If p = 0 Then Exit Function\r\n"
      u"    sum = sum + p - 1\r\n"
      u"  Next\r\n"
      u"  Mode43 = Mid(Table, (sum Mod 43) + 1, 1)\r\n"
      u"End Function\r\n"
      u"r1 = UccMode10(\"12345\") : r2 = UccMode10(\"12A\") : r3 = Mode43(\"ABC\") : r4 = Mode43(\"a\")\r\n");
  const char16_t* names[] = {u"r1", u"r2", u"r3", u"r4"};
  const char* expected[] = {"Integer:7", "String:", "String:X", "String:A"};
  // GetGlobal's return value is not checked, so the comparison of the shown value is the only
  // check on each result.
  for (int i = 0; i < 4; ++i) {
    Variant v;
    engine.GetGlobal(names[i], &v);
    EXPECT_EQ(Show(v), expected[i]) << i;
  }
}

}  // namespace
