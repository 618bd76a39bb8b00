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
#include "tests/support/test_env.h"

namespace {

// One prepared ZPL job of the template, its label bodies written one at a
// time as the label loop writes them.
class Job {
 public:
  explicit Job(const std::string& path) {
    EXPECT_TRUE(m_doc.Open(platform::FromUtf8(path)));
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
      {"barcode's module", [](Job& j) { j.Object<CDrawBarcode>(CDrawObj::kBarcode).m_barwidth = 2000; }},
      {"barcode's height", [](Job& j) { j.Object<CDrawBarcode>(CDrawObj::kBarcode).m_high = 1500; }},
      {"barcode's code set", [](Job& j) { j.Object<CDrawBarcode>(CDrawObj::kBarcode).m_c128codeset = 2; }},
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
