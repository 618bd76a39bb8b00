// Date and script variables as a printed job carries them: a label of one
// Code 128 per variable, printed in TSPL and read back by the test-side
// renderer. Day offsets count calendar days across both daylight-saving
// changes, the week numbers count the week of New Year's day as week 1, the
// short year formats print the year's last digits, and a variable's script
// that fails fails the print, naming the variable and the error.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/script_engine.h"
#include "engine/data/variable.h"
#include "engine/data/variable_services.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/prn_processor.h"
#include "engine/printers/known_drivers.h"
#include "platform/script/script_engine.h"
#include "platform/text/ustring.h"
#include "tests/support/label_job_render.h"
#include "tests/support/roll_template.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kDpi = 203;
constexpr int kWidthMm = 80;
constexpr int kCode128 = 2;

// A label of `count` Code 128 barcodes, one below the other, the barcode
// i (from 1) showing the typed variable "V<i>".
std::string BarcodesTemplate(int count) {
  kvztest::RollTemplate parts;
  parts.width = kWidthMm * 100;
  parts.height = 200 + count * 1200;
  for (int i = 1; i <= count; ++i) {
    const std::string id = std::to_string(i);
    const std::string top = std::to_string(200 + (i - 1) * 1200);
    const std::string bottom = std::to_string(200 + (i - 1) * 1200 + 1000);
    parts.objects +=
        R"(<drawobj type="drawbarcode" id=")" + id + R"(" name="Code)" + id + R"(" left="200" top=")" + top +
        R"(" right="7800" bottom=")" + bottom +
        R"(" rotation="none" style="0" halign="0" valign="0" tpalign="0" tvalign="0">
<barcode btype=")" +
        std::to_string(kCode128) +
        R"(" barwidth="1000" charextra="0" gapwidth="0" radio="300" wide="300" reduction="0" high="800" readable="0" ralign="2" rcolgap="0" readx="0" ready="0" templet="0" templtestr="" />
<font facename="Arial" style="0" charset="1" height="900" width="0" italic="0" steikeout="0" underline="0" family="0" color="0,0,0" bkcolor="255,255,255" />
</drawobj>)";
    parts.links += ":" + id + "," + id;
    // The test sets the kind and the settings of each variable itself.
    parts.variables += R"(<variable type="keyboard" id=")" + id + R"(" name="V)" + id + R"(" shareid="V)" +
                       id + R"(" data="MQ==" />)";
  }
  parts.language = printer_language::kTspl;
  return kvztest::RollTemplateXml(parts);
}

// The document of a template of `count` barcodes, opened; its variables
// are then set up by the test.
struct BarcodesDocument {
  explicit BarcodesDocument(int count) : height_mm(2 + count * 12) {
    GetGlobalInfo().Init();
    const std::string path = kvztest::MakeTempDir("values") + "/label.mvdx";
    std::ofstream(path) << BarcodesTemplate(count);
    EXPECT_TRUE(doc.Open(platform::FromUtf8(path)));
  }
  CVariable& Variable(int i) {
    for (auto& v : doc.m_variables) {
      if (v->m_name == u"V" + platform::FromUtf8(std::to_string(i))) return *v;
    }
    ADD_FAILURE() << "no variable V" << i;
    return *doc.m_variables.front();
  }
  CMVDocument doc;
  int height_mm;
};

// What a print of the document gave: the barcodes of each label as the
// printer would encode them, or why the print was refused.
struct Printed {
  bool printed = false;
  std::vector<std::vector<std::string>> labels;
  std::string refused;
};

// Prints `labels` labels in TSPL; `limits`, when given, bound every call of
// the print's script engine.
Printed PrintLabels(BarcodesDocument& b, int labels, const platform::script::ScriptLimits* limits = nullptr) {
  Printed out;
  CMVDocument& doc = b.doc;
  doc.m_pageFormat.m_lang = printer_language::kTspl;
  doc.m_pageFormat.m_total = labels;
  doc.RefreshPrinterFonts();
  doc.m_processor.reset();
  CreatePrinterDriver(doc);
  CPrnProcessor* processor = DocumentProcessor(doc);
  if (processor == nullptr || !processor->BeginPrint(true)) {
    ADD_FAILURE() << "the print did not begin";
    return out;
  }
  if (limits != nullptr && processor->running_script() != nullptr)
    processor->running_script()->SetLimits(*limits);
  std::ostringstream job;
  out.printed = processor->RunJobToStream(job);
  processor->EndPrint();
  out.refused = platform::ToUtf8(processor->refused_value());
  if (!out.printed) return out;
  for (const kvztest::RenderedLabel& label :
       kvztest::RenderLabelJob(job.str(), kvztest::LabelLanguage::kTspl, kWidthMm * kDpi * 10 / 254,
                               b.height_mm * kDpi * 10 / 254, kDpi)) {
    std::vector<std::string> codes;
    for (const kvztest::DrawnItem& item : label.items) {
      if (item.kind == kvztest::DrawnItem::kBarcode) codes.push_back(item.data);
    }
    out.labels.push_back(codes);
  }
  return out;
}

// The clock of the variables' services, at a fixed time; everything else
// as the engine's own services give it.
class FixedClock : public CVariableServices {
 public:
  explicit FixedClock(std::time_t now) : m_now(now) { SetVariableServices(this); }
  ~FixedClock() override { SetVariableServices(nullptr); }
  std::time_t Now() const override { return m_now; }

 private:
  std::time_t m_now;
};

}  // namespace

// The date formats "year-month-day", the year in one and in three digits,
// the Sunday-first week in two and in one or two digits and the
// Monday-first week, with a day offset, at local times in Berlin next to
// both daylight-saving changes and on New Year's days that begin a week.
TEST(VariableValuesPrint, DatesCountCalendarDaysAndWeeksFromNewYear) {
  const kvztest::ScopedTimeZone berlin("Europe/Berlin");
  constexpr int kFormats[] = {1, 19, 22, 25, 26, 34};
  constexpr int kDay = 86400;
  struct Case {
    const char* name;
    std::time_t now;  // the epoch seconds of the local time named
    int offsetDays;
    std::vector<std::string> values;  // one per format
  } cases[] = {
      {"2026-03-28 23:30 + 1 day, into summer time",
       1774737000,
       1,
       {"2026-03-29", "6", "026", "14", "14", "13"}},
      {"2026-01-10 23:30 + 100 days", 1768084200, 100, {"2026-04-20", "6", "026", "17", "17", "17"}},
      {"2026-08-10 00:30 + 100 days, into winter time",
       1786314600,
       100,
       {"2026-11-18", "6", "026", "47", "47", "47"}},
      {"2026-10-25 00:30 + 1 day, out of summer time",
       1792881000,
       1,
       {"2026-10-26", "6", "026", "44", "44", "44"}},
      {"2026-03-30 00:30 - 1 day, back over the change",
       1774823400,
       -1,
       {"2026-03-29", "6", "026", "14", "14", "13"}},
      {"Monday 2024-01-01", 1704106800, 0, {"2024-01-01", "4", "024", "01", "1", "1"}},
      {"Monday 2024-12-30", 1735556400, 0, {"2024-12-30", "4", "024", "53", "53", "53"}},
      {"Sunday 2023-01-01", 1672570800, 0, {"2023-01-01", "3", "023", "01", "1", "1"}},
      {"Sunday 2023-12-31", 1704020400, 0, {"2023-12-31", "3", "023", "53", "53", "53"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FixedClock clock(c.now);
    BarcodesDocument b(static_cast<int>(std::size(kFormats)));
    for (std::size_t i = 0; i < std::size(kFormats); ++i) {
      CVariable& v = b.Variable(static_cast<int>(i + 1));
      v.m_kind = CVariable::kDate;
      v.m_datatimetype = kFormats[i];
      v.m_datatimeoffect = c.offsetDays * kDay;
    }
    const Printed printed = PrintLabels(b, 1);
    ASSERT_TRUE(printed.printed) << printed.refused;
    ASSERT_EQ(printed.labels.size(), 1u);
    EXPECT_EQ(printed.labels[0], c.values);
  }
}

// A variable's script that fails on a label fails the print, whose result
// names the variable, the line and the error; the variables before it and
// a script that works print as they always did.
TEST(VariableValuesPrint, AFailingScriptFailsThePrintNamingTheVariable) {
  const auto script = [](const std::string& body) {
    return platform::FromUtf8("Function OnGetData()\r\n" + body + "\r\nEnd Function");
  };
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> reasons;  // all in the print's result
  } cases[] = {
      {"division by zero", "  OnGetData = 1 / 0", {"line 1", "Division by zero"}},
      {"an Integer out of range", "  OnGetData = CInt(40000)", {"line 1", "Overflow"}},
      {"a number with letters", "  OnGetData = CLng(\"12abc\")", {"line 1", "Type mismatch"}},
      {"an unknown function Format", "  OnGetData = Format(12, \"0000\")", {"line 1", "Format"}},
      {"an array read out of range",
       "  Dim a(2)\r\n  OnGetData = a(5)",
       {"line 2", "Subscript out of range"}},
      {"an undefined function", "  OnGetData = NoSuchHelper(1)", {"line 1", "NoSuchHelper"}},
      {"a loop stopped by the step limit", "  Do\r\n  Loop", {"ran too long"}},
      {"a syntax error", "  OnGetData = (1", {"line 1"}},
  };
  platform::script::ScriptLimits limits;
  limits.max_steps = 10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BarcodesDocument b(3);
    b.Variable(1).m_kind = CVariable::kScript;
    b.Variable(1).m_scriptpriv = script("  OnGetData = \"OK\" & V_LABELNO");
    b.Variable(3).m_kind = CVariable::kScript;
    b.Variable(3).m_scriptpriv = script(c.body);
    const Printed printed = PrintLabels(b, 2, &limits);
    EXPECT_FALSE(printed.printed);
    EXPECT_NE(printed.refused.find("变量“V3”的脚本出错"), std::string::npos) << printed.refused;
    EXPECT_NE(printed.refused.find("Code3"), std::string::npos) << printed.refused;
    for (const std::string& reason : c.reasons)
      EXPECT_NE(printed.refused.find(reason), std::string::npos) << printed.refused;
  }
  // The same label with a script that works prints every value.
  BarcodesDocument b(3);
  b.Variable(1).m_kind = CVariable::kScript;
  b.Variable(1).m_scriptpriv = script("  OnGetData = \"OK\" & V_LABELNO");
  b.Variable(3).m_kind = CVariable::kScript;
  b.Variable(3).m_scriptpriv = script("  OnGetData = CStr(CInt(\"12\") * 2)");
  const Printed printed = PrintLabels(b, 2, &limits);
  ASSERT_TRUE(printed.printed) << printed.refused;
  EXPECT_EQ(printed.labels, (std::vector<std::vector<std::string>>{{"OK1", "1", "24"}, {"OK2", "1", "24"}}));
}
