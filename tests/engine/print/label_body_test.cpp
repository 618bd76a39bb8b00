// The label body on a ZPL printer: lines and boxes as printer commands,
// filled and rounded shapes as graphics downloaded with "~DG" and recalled
// with "^XG", and the script events of a print run. Documents come from
// small templates written for each case.
#include <gtest/gtest.h>

#include <string>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/printer.h"
#include "tests/support/test_env.h"

namespace {

// A roll template of one 50 x 30 mm label at 203 dpi with the objects and
// variables given, on the ZPL language.
std::string Template(const std::string& objects, const std::string& variables = "",
                     const std::string& script = "", const std::string& links = "") {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<mirovaddocument version="1.2" date="2026-12-13 16:00:00" docid="11111111-2222-4333-8444-555555555555">
<labelform version="1.1">
<paper name="t" code="0" brand="0" cate="0" syslabel="0" type="0" maxid="9">
<paper size="256" atuoset="0" width="5000" height="3000" orientation="1" color="255,255,255" leftoffect="0" topoffect="0" />
<printer name="" dev="" dpix="203" dpiy="203" lang="1" set="0" total="1" repeat="1" copy="1" startrecord="1" gcopy="1" amount="0" script=")" +
         script + R"(" />
</paper>
<labellayer>
<labelformat name="t" uint="0">
<page left="0" top="0" right="0" bottom="0" viewrotate="0" />
<label width="5000" height="3000" rows="1" cols="1" rowgap="0" colgap="0" rotation="0" />
<form corner="0" hole="0" holesize="0" order="LTH" />
</labelformat>
<labelobjects>)" +
         objects +
         R"(</labelobjects>
<objvarlink link=")" +
         links +
         R"(" />
</labellayer>
<variables>)" +
         variables +
         R"(</variables>
</labelform>
<database version="1.0"><Connection type="1" table="" colout="" config="" file="" parameter="0|9|1"><fields /></Connection></database>
<pictures />
</mirovaddocument>
)";
}

std::string Obj(const char* type, int id, const char* rect, const std::string& data) {
  return std::string("<drawobj type=\"") + type + "\" id=\"" + std::to_string(id) + "\" name=\"\" " + rect +
         " rotation=\"none\" style=\"0\" halign=\"0\" valign=\"0\" tpalign=\"0\" tvalign=\"0\">" + data +
         "</drawobj>";
}

class LabelBody : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GetGlobalInfo().Init(); }

  // Prints the template to the output file; returns the job (empty when the
  // print failed, with the result in `result`).
  std::string PrintTemplate(const std::string& xml, int total, int copies, int* result = nullptr) {
    const std::string path = kvztest::MakeTempDir("body") + "/t.mvdx";
    EXPECT_TRUE(kvztest::WriteFileBytes(path, xml));
    CMVDocument doc;
    EXPECT_TRUE(doc.Open(platform::FromUtf8(path)));
    doc.m_pageFormat.m_total = total;
    doc.m_pageFormat.m_copy = copies;
    std::remove(CPrinter::OutputFilePath().c_str());
    const int r = PrintDocument(doc, u"file");
    if (result != nullptr) *result = r;
    return r == KVZ_OK ? kvztest::ReadFileBytes(CPrinter::OutputFilePath()) : std::string();
  }
};

}  // namespace

TEST_F(LabelBody, LinesAndBoxesAreCommandsInEveryLabel) {
  const std::string objects = Obj("drawrect", 1, R"(left="100" top="100" right="4900" bottom="2900")",
                                  R"(<rect type="rect" linewidth="50" linecolor="0,0,0" />)") +
                              Obj("drawline", 2, R"(left="100" top="1000" right="4900" bottom="1030")",
                                  R"(<line way="1" linewidth="30" linecolor="0,0,0" />)") +
                              Obj("drawline", 3, R"(left="2500" top="1030" right="2530" bottom="2900")",
                                  R"(<line way="0" linewidth="30" linecolor="0,0,0" />)");
  const std::string job = PrintTemplate(Template(objects), 4, 1);
  ASSERT_FALSE(job.empty());
  // All constant: one format with quantity 4; the box border 0.5 mm is 4
  // dots, each line's rectangle gives its length and thickness.
  EXPECT_NE(job.find("^XA\x0F^FO8,8^GB384,224,4\x0F^FO8,80^GB384,0,2\x0F^FO200,82^GB0,149,2^PQ4,0,1,Y\n^XZ"),
            std::string::npos)
      << job;
  EXPECT_EQ(job.find("~DG"), std::string::npos) << job;
}

TEST_F(LabelBody, FilledAndRoundShapesAreDownloadedOnceAndRecalled) {
  const std::string objects =
      Obj("drawrect", 1, R"(left="200" top="200" right="1200" bottom="1200")",
          R"(<rect type="rect" linewidth="30" linecolor="0,0,0" fill="solid" fillcolor="0,0,0" />)") +
      Obj("drawrect", 2, R"(left="2000" top="200" right="3000" bottom="1200")",
          R"(<rect type="ellipse" linewidth="30" linecolor="0,0,0" />)");
  const std::string job = PrintTemplate(Template(objects), 3, 2);
  ASSERT_FALSE(job.empty());
  // Two graphics before the format, each sent once for the whole job.
  const size_t first = job.find("~DGGRAPHIC1,");
  const size_t second = job.find("~DGGRAPHIC2,");
  ASSERT_NE(first, std::string::npos) << job;
  ASSERT_NE(second, std::string::npos) << job;
  EXPECT_EQ(job.find("~DGGRAPHIC1,", first + 1), std::string::npos);
  const size_t format = job.find("^XA\x0F^FO");
  ASSERT_NE(format, std::string::npos) << job;
  EXPECT_LT(second, format);
  EXPECT_NE(job.find("\x0F^FO16,16^XGGRAPHIC1", format), std::string::npos) << job;
  EXPECT_NE(job.find("\x0F^FO160,16^XGGRAPHIC2", format), std::string::npos) << job;
  EXPECT_NE(job.find("^PQ6,0,1,Y"), std::string::npos) << job;
  // The filled square is black all over: its rows hold set bits.
  const std::string payload = job.substr(first, second - first);
  EXPECT_NE(payload.find("FF"), std::string::npos) << payload;
}

TEST_F(LabelBody, ScriptEventsRunAndSetTheQuantity) {
  // A script variable makes the print run the events; "OnBeginPrint" asks
  // for three labels whatever the call said.
  const std::string variables =
      R"(<variable type="script" id="1" name="S" shareid="S" data="" serialtype="0" serialstep="1" serialrepeat="1" serealreptype="0" serealreset="0" serealchars="" serealupper="" sereallower="" serealfield="" serealsrc="0" databasefield="" keyboardprompt="" datatimetype="0" datatimeoffect="0" datatimeformat="" usertc="0" rtctype="0" scripttext="" scriptpriv=""><limit /><cut /></variable>)";
  // "Sub OnBeginPrint(State)\r\n  V_TOTALLABELS = 3\r\nEnd Sub\r\n" in base64.
  const std::string script = "U3ViIE9uQmVnaW5QcmludChTdGF0ZSkNCiAgVl9UT1RBTExBQkVMUyA9IDMNCkVuZCBTdWINCg==";
  const std::string objects = Obj("drawline", 2, R"(left="100" top="1000" right="4900" bottom="1030")",
                                  R"(<line way="1" linewidth="30" linecolor="0,0,0" />)");
  const std::string job = PrintTemplate(Template(objects, variables, script), 10, 1);
  ASSERT_FALSE(job.empty());
  EXPECT_NE(job.find("^PQ3,0,1,Y"), std::string::npos) << job;
}

TEST_F(LabelBody, NoLabelsIsAFailureNeverALoop) {
  const std::string objects = Obj("drawline", 2, R"(left="100" top="1000" right="4900" bottom="1030")",
                                  R"(<line way="1" linewidth="30" linecolor="0,0,0" />)");
  // Zero or negative quantities and copies: nothing printed, a failed
  // print for no labels, copies below 1 read as 1.
  struct Case {
    int total, copies, result, labels;
  } cases[] = {{0, 1, KVZ_ERR_PRINT, 0},
               {-5, 1, KVZ_ERR_PRINT, 0},
               {2, 0, KVZ_OK, 2},
               {2, -3, KVZ_OK, 2},
               {-1, -1, KVZ_ERR_PRINT, 0}};
  for (const Case& c : cases) {
    int result = -1;
    const std::string job = PrintTemplate(Template(objects), c.total, c.copies, &result);
    EXPECT_EQ(result, c.result) << c.total << "x" << c.copies;
    if (c.labels > 0) {
      EXPECT_NE(job.find("^PQ" + std::to_string(c.labels) + ","), std::string::npos) << job;
    }
  }
}

TEST_F(LabelBody, SerialBarcodeIsAPrinterCommandPerLabelAndTextAGraphic) {
  // The sample template of the example program: a Code 128 of the serial
  // number drawn by the printer, the serial and a typed value as texts.
  const std::string xml =
      kvztest::ReadFileBytes(kvztest::SourcePath("examples/templates/sample.mvdx"));
  ASSERT_FALSE(xml.empty());
  const std::string job = PrintTemplate(xml, 3, 1);
  ASSERT_FALSE(job.empty());
  for (const char* serial : {"1000", "1001", "1002"}) {
    EXPECT_NE(job.find(std::string("^BCN,96,Y^FD>;") + serial + "^FS"), std::string::npos) << serial << job;
  }
  EXPECT_EQ(job.find("1003"), std::string::npos);
  // The constant product text is downloaded once, the serial text per label.
  size_t product = 0, serial = 0;
  for (size_t at = job.find("~DGGRAPHIC1,"); at != std::string::npos; at = job.find("~DGGRAPHIC1,", at + 1))
    ++product;
  for (size_t at = job.find("~DGGRAPHIC2,"); at != std::string::npos; at = job.find("~DGGRAPHIC2,", at + 1))
    ++serial;
  EXPECT_EQ(product, 1u);
  EXPECT_EQ(serial, 3u);
  EXPECT_NE(job.find("^XGGRAPHIC2"), std::string::npos);
}

TEST_F(LabelBody, ColumnsBelowOneAndStartRecordsBelowOnePrintOneColumn) {
  const std::string objects = Obj("drawline", 2, R"(left="100" top="1000" right="4900" bottom="1030")",
                                  R"(<line way="1" linewidth="30" linecolor="0,0,0" />)");
  for (const char* cols : {"cols=\"0\"", "cols=\"-3\""}) {
    std::string xml = Template(objects);
    xml.replace(xml.find("cols=\"1\""), 8, cols);
    xml.replace(xml.find("startrecord=\"1\""), 15, "startrecord=\"-4\"");
    int result = -1;
    const std::string job = PrintTemplate(xml, 3, 2, &result);
    EXPECT_EQ(result, KVZ_OK) << cols;
    EXPECT_NE(job.find("^PQ6,0,1,Y"), std::string::npos) << cols << job;
  }
}

// Two labels side by side: in the order "LTH" the first label of a row is
// placed in the left column, in "LTV" (vertical order) in the right one.
TEST_F(LabelBody, VerticalOrderPlacesARowFromTheRight) {
  std::string xml = kvztest::ReadFileBytes(kvztest::SourcePath("examples/templates/sample.mvdx"));
  ASSERT_FALSE(xml.empty());
  xml.replace(xml.find("cols=\"1\""), 8, "cols=\"2\"");
  // The x of the field command that writes the serial's Code 128.
  auto field_x = [](const std::string& job, const std::string& serial) {
    const size_t data = job.find("^FD>;" + serial + "^FS");
    const size_t fo = data == std::string::npos ? data : job.rfind("^FO", data);
    return fo == std::string::npos ? -1 : std::stoi(job.substr(fo + 3));
  };
  const std::string across = PrintTemplate(xml, 2, 1);
  xml.replace(xml.find("order=\"LTH\""), 11, "order=\"LTV\"");
  const std::string down = PrintTemplate(xml, 2, 1);
  ASSERT_FALSE(across.empty());
  ASSERT_FALSE(down.empty());
  EXPECT_LT(field_x(across, "1000"), field_x(across, "1001")) << across;
  EXPECT_GT(field_x(down, "1000"), field_x(down, "1001")) << down;
  EXPECT_EQ(field_x(down, "1000"), field_x(across, "1001"));
}
