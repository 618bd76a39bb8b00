// Label objects whose commands a ZPL job writes again from the label
// before: every change between two labels (the value, each setting, the
// label's column, the printer's settings) must give the commands a fresh
// job writes for the changed label.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_line.h"
#include "engine/objects/draw_rect.h"
#include "engine/objects/draw_text.h"
#include "engine/objects/label_layer.h"
#include "engine/print/document_printer.h"
#include "engine/print/printer.h"
#include "engine/print/prn_processor.h"
#include "engine/printers/known_drivers.h"
#include "tests/support/test_env.h"

namespace {

// One prepared ZPL job of the template, its label bodies written one at a
// time as the label loop writes them.
class Job {
 public:
  // `prepare` changes the opened template before the job classifies its
  // objects.
  explicit Job(const std::string& path, const std::function<void(CMVDocument&)>& prepare = {}) {
    EXPECT_TRUE(m_doc.Open(platform::FromUtf8(path)));
    if (prepare) prepare(m_doc);
    CreatePrinterDriver(m_doc);
    m_processor = DocumentProcessor(m_doc);
    EXPECT_NE(m_processor, nullptr);
    EXPECT_TRUE(m_processor->BeginPrint(true));
    m_processor->BeginJob(false);
  }
  ~Job() {
    if (m_processor != nullptr) m_processor->EndPrint();
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // The commands of one label's objects in a label column.
  std::string Body(int label, int column) {
    std::ostringstream stream;
    CPrinter sink(&stream);
    EXPECT_EQ(sink.Open(), 0);
    m_processor->PrintLabelBody(sink, label, column, kPrintVariable);
    sink.Close();
    return stream.str();
  }

  // The job's object of a kind (the first one, or the one after `skip`
  // others).
  template <typename T>
  T& Object(int kind, int skip = 0) {
    for (CDrawObj* object : m_processor->job_objects())
      if (object->m_kind == kind && skip-- == 0) return static_cast<T&>(*object);
    ADD_FAILURE() << "no object of kind " << kind;
    return static_cast<T&>(*m_processor->job_objects().front());
  }
  CVariable& Variable(const char16_t* name) {
    for (auto& variable : m_doc.m_variables)
      if (variable->m_name == name) return *variable;
    ADD_FAILURE() << "no variable " << platform::ToUtf8(name);
    return *m_doc.m_variables.front();
  }

  CMVDocument& doc() { return m_doc; }
  CPrnProcessor& processor() { return *m_processor; }

 private:
  CMVDocument m_doc;
  CPrnProcessor* m_processor = nullptr;
};

// The template's first object of a kind, before a job is made of it.
template <typename T>
T& LayerObject(CMVDocument& doc, int kind) {
  for (const auto& object : doc.m_currentLayer->m_objects)
    if (object->m_kind == kind) return static_cast<T&>(*object);
  ADD_FAILURE() << "no object of kind " << kind;
  return static_cast<T&>(*doc.m_currentLayer->m_objects.front());
}

// The job template: two columns of 50 x 30 mm labels at 203 dpi in ZPL
// with a frame, a rule, a constant text and a constant Code 128 in the
// printer's fonts (the objects a job keeps), and a serial number (new on
// every label).
class ObjectReplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GetGlobalInfo().Init(); }
  const std::string m_path = kvztest::Fixture("templates/replay_job.mvdx");
};

TEST_F(ObjectReplay, EveryChangeBetweenLabelsGivesAFreshJobsCommands) {
  struct Case {
    const char* what;
    std::function<void(Job&)> change;
    // The column of the changed label, and of the label before it.
    int column = 0;
    int column_before = 0;
  };
  const Case cases[] = {
      {"constant text's value", [](Job& j) { j.Variable(u"Product").m_data = u"OTHER"; }},
      {"constant barcode's value", [](Job& j) { j.Variable(u"Code").m_data = u"CD5678"; }},
      {"frame moved",
       [](Job& j) {
         j.Object<CDrawRect>(CDrawObj::kRect).m_rect = {200, 150, 4800, 2800};
       }},
      {"frame's line width", [](Job& j) { j.Object<CDrawRect>(CDrawObj::kRect).m_lineWidth = 80; }},
      {"rule moved",
       [](Job& j) {
         j.Object<CDrawLine>(CDrawObj::kLine).m_rect = {100, 1000, 4900, 1060};
       }},
      {"rule turned upright",
       [](Job& j) {
         CDrawLine& line = j.Object<CDrawLine>(CDrawObj::kLine);
         line.m_way = 0;
         line.m_rect = {2500, 900, 2530, 2900};
       }},
      {"text's size", [](Job& j) { j.Object<CDrawText>(CDrawObj::kText).m_height = 2800; }},
      {"text's face", [](Job& j) { j.Object<CDrawText>(CDrawObj::kText).m_facename = u"Zebra Font A"; }},
      {"text turned", [](Job& j) { j.Object<CDrawText>(CDrawObj::kText).m_rotation = 1; }},
      {"text moved",
       [](Job& j) {
         j.Object<CDrawText>(CDrawObj::kText).m_rect = {600, 250, 4700, 850};
       }},
      {"text's width", [](Job& j) { j.Object<CDrawText>(CDrawObj::kText).m_fontWidth = 200; }},
      // The serial number's text is laid out on every label; its printer
      // font is kept for the job.
      {"serial text's size", [](Job& j) { j.Object<CDrawText>(CDrawObj::kText, 1).m_height = 2800; }},
      {"serial text's face",
       [](Job& j) { j.Object<CDrawText>(CDrawObj::kText, 1).m_facename = u"Zebra Font A"; }},
      {"serial text's width", [](Job& j) { j.Object<CDrawText>(CDrawObj::kText, 1).m_fontWidth = 200; }},
      // Its commands are written with each new value while nothing else
      // changes.
      {"serial text turned", [](Job& j) { j.Object<CDrawText>(CDrawObj::kText, 1).m_rotation = 3; }},
      {"serial text moved",
       [](Job& j) {
         j.Object<CDrawText>(CDrawObj::kText, 1).m_rect = {2400, 1200, 4600, 1700};
       }},
      {"barcode's module", [](Job& j) { j.Object<CDrawBarcode>(CDrawObj::kBarcode).m_barwidth = 2000; }},
      {"barcode's height", [](Job& j) { j.Object<CDrawBarcode>(CDrawObj::kBarcode).m_high = 1500; }},
      {"barcode's code set", [](Job& j) { j.Object<CDrawBarcode>(CDrawObj::kBarcode).m_c128codeset = 2; }},
      // A value of the kept value's layout shape: only the object's own
      // comparison tells that its commands changed.
      {"barcode's module and a value of its shape",
       [](Job& j) {
         j.Variable(u"Code").m_data = u"AB5678";
         j.Object<CDrawBarcode>(CDrawObj::kBarcode).m_barwidth = 2000;
       }},
      {"barcode's height and a value of its shape",
       [](Job& j) {
         j.Variable(u"Code").m_data = u"AB5678";
         j.Object<CDrawBarcode>(CDrawObj::kBarcode).m_high = 1500;
       }},
      // Other digits in the kept value's places need no layout while the
      // line's font is as kept: its comparison alone tells the change.
      {"barcode's line size and a value of its digits",
       [](Job& j) {
         j.Variable(u"Code").m_data = u"AB5678";
         j.Object<CDrawBarcode>(CDrawObj::kBarcode).m_height = 900;
       }},
      {"barcode's line face and a value of its digits",
       [](Job& j) {
         j.Variable(u"Code").m_data = u"AB5678";
         j.Object<CDrawBarcode>(CDrawObj::kBarcode).m_facename = u"Zebra Font F";
       }},
      {"second column", [](Job&) {}, 1},
      {"label order right to left", [](Job& j) { j.processor().format.vertical_order = true; }},
      {"column gap", [](Job& j) { j.processor().format.column_gap = 500; }, 1, 1},
      {"left margin", [](Job& j) { j.processor().format.left_margin = 300; }},
      {"label width", [](Job& j) { j.processor().format.label_width = 6000; }, 1, 1},
      {"printer resolution",
       [](Job& j) {
         j.doc().m_pageFormat.m_dpix = j.doc().m_pageFormat.m_dpiy = 300;
         j.processor().LoadFormat();
       }},
  };
  const std::string unchanged = Job(m_path).Body(1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job kept(m_path);
    kept.Body(0, c.column_before);  // the commands the next label may write again
    c.change(kept);
    Job fresh(m_path);
    c.change(fresh);
    const std::string expected = fresh.Body(1, c.column);
    // A change that the commands do not show would prove nothing here.
    EXPECT_NE(expected, unchanged);
    EXPECT_EQ(kept.Body(1, c.column), expected);
  }
}

// The kept constant text and Code 128 take a new value between two labels,
// under each setting their layout reads of the value: the second label's
// commands are those a fresh job writes for it, whether the kept commands
// go out with the new value's data in them or the objects are written
// afresh.
TEST_F(ObjectReplay, EveryNewValueGivesAFreshJobsCommandsUnderEveryLayoutSetting) {
  struct Values {
    const char* what;
    const char16_t* first;
    const char16_t* second;
  };
  const Values values[] = {
      {"same shape", u"1234", u"5678"},
      {"letters of one shape", u"AB1234", u"CD5678"},
      {"other letters", u"AB1234", u"ABC234"},
      {"one digit more", u"9999", u"10000"},
      {"one digit less", u"10000", u"9999"},
      {"a digit to a letter", u"1234", u"12A4"},
      {"a letter to a digit", u"A234", u"1234"},
      {"other digits among letters", u"A1B2C3", u"A9B8C7"},
      {"another letter among digits", u"12A456", u"12B456"},
      {"markers", u"^B^1234", u"^B^5234"},
      {"carets in the data", u"12^345", u"67^890"},
      {"a caret appears", u"123456", u"12^456"},
      {"a tilde", u"12~456", u"78~901"},
      {"the hexadecimal indicator", u"_1234", u"_5678"},
      {"a code-set switch character", u">1234", u">5678"},
      {"non-ASCII", u"\u00c41234", u"\u00d65678"},
      {"outside the code page", u"\u20ac1234", u"\u65e55678"},
      // Both narrow to '?' (one size shape); a wide and a narrow glyph.
      {"letters the code page lacks", u"\u01741234", u"\u01315678"},
      {"a surrogate pair", u"\U0001D11E12", u"\U0001D11E34"},
      {"to empty", u"1234", u""},
      {"from empty", u"", u"1234"},
  };
  using Set = std::function<void(CMVDocument&)>;
  const auto text = [](auto change) {
    return Set([change](CMVDocument& d) { change(LayerObject<CDrawText>(d, CDrawObj::kText)); });
  };
  const auto bars = [](auto change) {
    return Set([change](CMVDocument& d) { change(LayerObject<CDrawBarcode>(d, CDrawObj::kBarcode)); });
  };
  struct Setting {
    const char* what;
    Set set;
  };
  const Setting settings[] = {
      {"as the template", [](CMVDocument&) {}},
      {"text to its end", text([](CDrawText& t) { t.m_align = 1; })},
      {"text centred", text([](CDrawText& t) { t.m_align = 2; })},
      {"text fitted", text([](CDrawText& t) { t.m_align = 3; })},
      {"text turned", text([](CDrawText& t) { t.m_rotation = 1; })},
      {"text upside down", text([](CDrawText& t) { t.m_rotation = 2; })},
      {"text in font A", text([](CDrawText& t) { t.m_facename = u"Zebra Font A"; })},
      {"text's width", text([](CDrawText& t) { t.m_fontWidth = 200; })},
      {"text's character extra", text([](CDrawText& t) { t.m_charextra = 50; })},
      {"text in lines", text([](CDrawText& t) { t.m_type = CDrawText::kTypeLines; })},
      {"barcode without a line", bars([](CDrawBarcode& b) { b.m_readable = 1; })},
      {"barcode's line above as text", bars([](CDrawBarcode& b) { b.m_readable = 2; })},
      {"barcode's line below as text", bars([](CDrawBarcode& b) { b.m_readable = 3; })},
      {"barcode's line at its start", bars([](CDrawBarcode& b) { b.m_ralign = 0; })},
      {"barcode's line at its end", bars([](CDrawBarcode& b) { b.m_ralign = 1; })},
      {"barcode's line spread", bars([](CDrawBarcode& b) { b.m_ralign = 3; })},
      {"barcode's line in an outline face", bars([](CDrawBarcode& b) { b.m_facename = u"Liberation Sans"; })},
      // A line wider than the bars: the object's end moves with it.
      {"barcode's wide outline line at its end", bars([](CDrawBarcode& b) {
         b.m_facename = u"Liberation Sans";
         b.m_height = 2400;
         b.m_halign = 1;
       })},
      {"barcode's line in an outline face as text", bars([](CDrawBarcode& b) {
         b.m_facename = u"Liberation Sans";
         b.m_readable = 3;
       })},
      {"barcode's line from a pattern", bars([](CDrawBarcode& b) {
         b.m_templet = 1;
         b.m_templtestr = u"No. ?? ??";
       })},
      {"barcode aligned to its end", bars([](CDrawBarcode& b) { b.m_halign = 1; })},
      {"barcode centred", bars([](CDrawBarcode& b) { b.m_halign = 2; })},
      {"barcode in the middle", bars([](CDrawBarcode& b) { b.m_valign = 1; })},
      {"barcode turned", bars([](CDrawBarcode& b) { b.m_rotation = 1; })},
      {"barcode upside down", bars([](CDrawBarcode& b) { b.m_rotation = 2; })},
      {"barcode in code set B", bars([](CDrawBarcode& b) { b.m_c128codeset = 2; })},
      {"barcode in code set C", bars([](CDrawBarcode& b) { b.m_c128codeset = 3; })},
      {"barcode with markers", bars([](CDrawBarcode& b) { b.m_c128codeset = 4; })},
      {"GS1-128", bars([](CDrawBarcode& b) { b.m_c128ean = 1; })},
      {"barcode with a check character", bars([](CDrawBarcode& b) { b.m_check = 1; })},
  };
  // The languages whose commands are kept; the others keep none, so
  // there is nothing of theirs to write with a new value.
  for (const int language : {printer_language::kTspl, printer_language::kEpl, printer_language::kTpcl,
                             printer_language::kPplb, printer_language::kGpr}) {
    Job job(m_path, [language](CMVDocument& d) { d.m_pageFormat.m_lang = language; });
    EXPECT_FALSE(job.processor().ReplaysObjectCommands()) << "language " << language;
  }
  for (const int language : {1, 23}) {
    for (const Setting& setting : settings) {
      const Set prepare = [&](CMVDocument& d) {
        d.m_pageFormat.m_lang = language;
        setting.set(d);
      };
      for (const Values& v : values) {
        SCOPED_TRACE(::testing::Message()
                     << "language " << language << ", " << setting.what << ", " << v.what);
        Job kept(m_path, prepare);
        kept.Variable(u"Product").m_data = v.first;
        kept.Variable(u"Code").m_data = v.first;
        kept.Body(0, 0);
        kept.Variable(u"Product").m_data = v.second;
        kept.Variable(u"Code").m_data = v.second;
        Job fresh(m_path, prepare);
        fresh.Variable(u"Product").m_data = v.second;
        fresh.Variable(u"Code").m_data = v.second;
        EXPECT_EQ(kept.Body(1, 0), fresh.Body(1, 0));
      }
    }
  }
}

TEST_F(ObjectReplay, UnchangedLabelsRepeatTheKeptCommandsAndTheirOwnValues) {
  Job kept(m_path);
  const std::string first = kept.Body(0, 0);
  const std::string second = kept.Body(1, 0);
  // The serial number moves on; the kept objects are written as before.
  EXPECT_NE(first.find("^FD1000^FS"), std::string::npos) << first;
  EXPECT_NE(second.find("^FD1001^FS"), std::string::npos) << second;
  EXPECT_EQ(second.find("1000"), std::string::npos) << second;
  EXPECT_EQ(second, Job(m_path).Body(1, 0));
  EXPECT_EQ(kept.Body(2, 0), Job(m_path).Body(2, 0));
}

}  // namespace
