#include "engine/data/script_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/xml_helpers.h"
#include "engine/data/label_no.h"
#include "engine/data/script_engine.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/objects/label_layer.h"
#include "platform/script/dialogs.h"
#include "tests/engine/data/variable_test_support.h"

namespace {

using platform::UString;
using ::testing::ElementsAre;

// Records every MsgBox prompt: the scripts below report each event so.
class RecordingDialogs : public platform::script::ScriptDialogs {
 public:
  RecordingDialogs() { SetScriptDialogs(this); }
  ~RecordingDialogs() override { SetScriptDialogs(nullptr); }
  int MessageBox(const UString& prompt, int, const UString&) override {
    log.push_back(platform::ToUtf8(prompt));
    return 1;
  }
  std::optional<UString> InputBox(const UString&, const UString&, const UString&) override {
    return std::nullopt;
  }
  std::vector<std::string> log;
};

std::string B64(const char16_t* text) {
  return platform::ToUtf8(EncodeBase64Utf8(text));
}

const char16_t kEventScript[] =
    u"Dim Log\r\n"
    u"Function OnBeginPrint(State)\r\n"
    u"  MsgBox \"OnBeginPrint \" & State & \" \" & V_PAGE & \" \" & V_TITLE & \" \" & V_PRINTER & \" \" & "
    u"V_PRINTTOTAL & \" \" & V_TOTALLABELS & \" \" & Qty\r\n"
    u"  Log = \"P\" & State\r\n"
    u"End Function\r\n"
    u"Function OnBeginLabel()\r\n"
    u"  MsgBox \"OnBeginLabel \" & V_LABELNO & \" \" & SN\r\n"
    u"  Log = Log & \"L\"\r\n"
    u"End Function\r\n"
    u"Function OnEndLabel()\r\n"
    u"  MsgBox \"OnEndLabel\"\r\n"
    u"End Function\r\n"
    u"Function OnEndPrint()\r\n"
    u"  MsgBox \"OnEndPrint\"\r\n"
    u"End Function\r\n";

const char16_t kTotalScript[] =
    u"Function OnGetData()\r\n"
    u"  MsgBox \"OnGetData Total\"\r\n"
    u"  OnGetData = Log & \":\" & Qty * 2 & \":\" & UccMode10(Qty) & \":\" & Len(Note)\r\n"
    u"End Function";

// A template with an event script, a constant Qty, a serial SN, a variable
// whose share name is no identifier, one whose value holds quotes and a
// line break, and two script variables. Object 2 shows Qty 1 and Total,
// object 3 (a barcode) Total and Same, object 4 only Same.
std::string TemplateXml(const char16_t* eventScript) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<mirovaddocument version=\"1.2\"><labelform version=\"1.1\">"
             "<paper name=\"t\"><printer name=\"Rec Printer\" amount=\"9\" total=\"3\" script=\"") +
         B64(eventScript) +
         "\"/></paper>"
         "<labellayer><labelformat name=\"x\"><label width=\"5000\" height=\"3000\" rows=\"1\" cols=\"1\"/>"
         "</labelformat><labelobjects>"
         "<drawobj type=\"drawtext\" id=\"1\" left=\"0\" top=\"0\" right=\"100\" bottom=\"100\"/>"
         "<drawobj type=\"drawtext\" id=\"2\" left=\"0\" top=\"0\" right=\"100\" bottom=\"100\"/>"
         "<drawobj type=\"drawbarcode\" id=\"3\" left=\"0\" top=\"0\" right=\"100\" bottom=\"100\"/>"
         "<drawobj type=\"drawtext\" id=\"4\" left=\"0\" top=\"0\" right=\"100\" bottom=\"100\"/>"
         "</labelobjects><objvarlink link=\":1,1,5,6:2,2,3:3,3,4:4,4\"/></labellayer>"
         "<variables>"
         "<variable type=\"constant\" id=\"1\" shareid=\"Qty\" data=\"" +
         B64(u"12") +
         "\"/>"
         "<variable type=\"constant\" id=\"2\" shareid=\"Qty 1\" data=\"" +
         B64(u"x") +
         "\"/>"
         "<variable type=\"script\" id=\"3\" shareid=\"Total\" scriptpriv=\"" +
         B64(kTotalScript) +
         "\"/>"
         "<variable type=\"script\" id=\"4\" shareid=\"Same\"/>"
         "<variable type=\"serial\" id=\"5\" shareid=\"SN\" data=\"" +
         B64(u"A08") +
         "\"/>"
         "<variable type=\"keyboard\" id=\"6\" shareid=\"Note\" data=\"" +
         B64(u"a\"b\r\nMsgBox \"injected\"") +
         "\"/>"
         "</variables></labelform></mirovaddocument>";
}

std::unique_ptr<CMVDocument> OpenTemplate(const std::string& xml) {
  auto doc = std::make_unique<CMVDocument>();
  EXPECT_TRUE(doc->LoadFromXmlText(platform::FromUtf8(xml)));
  return doc;
}

CVariable* VariableById(CMVDocument& doc, int id) {
  for (auto& v : doc.m_variables) {
    if (v->m_id == id) return v.get();
  }
  return nullptr;
}

std::vector<int> Ids(const std::vector<CDrawObj*>& objects) {
  std::vector<int> ids;
  for (const CDrawObj* obj : objects) ids.push_back(obj->m_id);
  return ids;
}

// The variable update outside a print: globals, values, library, event
// script, OnBeginPrint(0), OnBeginLabel, each script variable's OnGetData,
// OnEndLabel, OnEndPrint; only objects of changed script variables are
// reported, each once.
TEST(ScriptEvaluation, RunsEventsInOrderAndReportsChangedObjects) {
  RecordingDialogs dialogs;
  auto doc = OpenTemplate(TemplateXml(kEventScript));
  ASSERT_NE(doc->m_currentLayer, nullptr);
  std::vector<CDrawObj*> changed;
  doc->m_currentLayer->EvaluateScript(&changed);
  EXPECT_THAT(dialogs.log, ElementsAre("OnBeginPrint 0 1 MirovadDocument Rec Printer 9 1 12",
                                       "OnBeginLabel 1 A08", "OnGetData Total", "OnEndLabel", "OnEndPrint"));
  // Len of the value with the quotes and the line break: it stayed a value.
  EXPECT_EQ(VariableById(*doc, 3)->m_data, u"P0L:24:3:22");
  EXPECT_EQ(VariableById(*doc, 4)->m_data, u"12345678");
  EXPECT_THAT(Ids(changed), ElementsAre(2, 3));
  EXPECT_TRUE(doc->m_scriptEngine.Errors().empty()) << platform::ToUtf8(doc->m_scriptEngine.GetErrorText());
  EXPECT_FALSE(doc->m_scriptEngine.IsRunning());

  // The same values again: nothing to redraw.
  dialogs.log.clear();
  changed.clear();
  doc->m_currentLayer->EvaluateScript(&changed);
  EXPECT_EQ(dialogs.log.size(), 5u);
  EXPECT_TRUE(changed.empty());

  // No list: evaluated, nothing reported.
  VariableById(*doc, 1)->m_data = u"5";
  doc->m_currentLayer->EvaluateScript(nullptr);
  EXPECT_EQ(VariableById(*doc, 3)->m_data, u"P0L:10:5:22");
}

// A broken event script is reported and the variable scripts still run;
// a document without scripts starts and stops the engine and reports none.
TEST(ScriptEvaluation, BrokenEventScriptStillEvaluatesVariables) {
  RecordingDialogs dialogs;
  auto doc = OpenTemplate(TemplateXml(u"Function OnBeginPrint(State\r\nEnd Function\r\n"));
  std::vector<CDrawObj*> changed;
  doc->m_currentLayer->EvaluateScript(&changed);
  EXPECT_THAT(dialogs.log, ElementsAre("OnGetData Total"));
  EXPECT_EQ(VariableById(*doc, 3)->m_data, u":24:3:22");
  EXPECT_THAT(platform::ToUtf8(doc->m_scriptEngine.GetErrorText()),
              ::testing::HasSubstr("Error parsing script text"));

  CMVDocument empty;
  CLabelLayer layer(&empty);
  std::vector<CDrawObj*> none;
  layer.EvaluateScript(&none);
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(empty.m_scriptEngine.IsRunning());
}

// A preview run: the prologue sees the first label's values, each label
// sets the per-label globals and values before OnBeginLabel, script
// variables take their values from OnGetData in the print engine, and
// V_TOTALLABELS set in OnBeginPrint is handed back.
TEST(ScriptPrintRun, EventsAndValuesPerLabel) {
  RecordingDialogs dialogs;
  kvztest::FakeVariableServices services;
  auto doc = OpenTemplate(TemplateXml(kEventScript));
  CScriptEngine engine;
  services.printEngine = &engine;
  ASSERT_TRUE(HasScriptVariable(*doc));
  EXPECT_EQ(BeginScriptPrint(engine, *doc, kScriptStatePreview, 3, 1, 40), 3);
  CVariable* total = VariableById(*doc, 3);
  std::vector<UString> values;
  for (int i = 0; i < 3; ++i) {
    engine.m_labelNo = i + 1;
    engine.m_page = i + 1;
    CLabelNo label(i, i, 0);
    BeginScriptLabel(engine, *doc, label);
    values.push_back(total->GetPrintValue(&label, nullptr));
    EndScriptLabel(engine);
  }
  EndScriptPrint(engine);
  EXPECT_FALSE(engine.IsRunning());
  EXPECT_THAT(dialogs.log,
              ElementsAre("OnBeginPrint 1 1 MirovadDocument Rec Printer 40 3 12", "OnBeginLabel 1 A08",
                          "OnGetData Total", "OnEndLabel", "OnBeginLabel 2 A09", "OnGetData Total",
                          "OnEndLabel", "OnBeginLabel 3 A10", "OnGetData Total", "OnEndLabel", "OnEndPrint"));
  EXPECT_THAT(values, ElementsAre(u"P1L:24:3:22", u"P1LL:24:3:22", u"P1LLL:24:3:22"));

  // Without a running print engine, a script variable has no value.
  services.printEngine = nullptr;
  EXPECT_EQ(total->GetPrintValue(nullptr, nullptr), u"");
}

TEST(ScriptPrintRun, TotalLabelsFromOnBeginPrint) {
  const struct {
    const char16_t* body;
    int expected;
  } cases[] = {{u"V_TOTALLABELS = 5", 5}, {u"V_TOTALLABELS = 0", 0}, {u"V_TOTALLABELS = -2", 0}, {u"", 7}};
  for (const auto& c : cases) {
    auto doc = OpenTemplate(
        TemplateXml(platform::Format(u"Function OnBeginPrint(State)\r\n%s\r\nEnd Function", c.body).c_str()));
    CScriptEngine engine;
    EXPECT_EQ(BeginScriptPrint(engine, *doc, kScriptStatePrint, 7, 1, 0), c.expected)
        << platform::ToUtf8(c.body);
    EndScriptPrint(engine);
  }
}

}  // namespace
