// Texts in the printer's resident fonts on a ZPL printer: where each line of
// a block stands, the text field commands byte for byte, which texts and
// barcode lines go out as printer text and which as graphics, counters in
// text fields, and printed labels rendered the way a ZPL printer prints them
// (text inside its object's rectangle, a barcode whose bars are a graphic
// under a printer-font line read back with ZXing).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/fonts/mv_font.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_text.h"
#include "engine/print/document_printer.h"
#include "engine/print/printer.h"
#include "engine/print/prn_text_layout.h"
#include "engine/print/zpl_printer.h"
#include "engine/printers/known_drivers.h"
#include "engine/printers/prn_device_font.h"
#include "platform/base/muldiv.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"
#include "tests/support/zpl_render.h"

namespace {

// A roll template of one label 30 mm high (50 mm wide unless given) at 203 dpi on the ZPL language
// with the objects, variables and links given.
std::string Template(const std::string& objects, const std::string& variables = "",
                     const std::string& links = "", int width = 5000) {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<mirovaddocument version="1.2" date="2026-12-13 16:00:00" docid="11111111-2222-4333-8444-555555555556">
<labelform version="1.1">
<paper name="t" code="0" brand="0" cate="0" syslabel="0" type="0" maxid="9">
<paper size="256" atuoset="0" width=")" +
         std::to_string(width) +
         R"(" height="3000" orientation="1" color="255,255,255" leftoffect="0" topoffect="0" />
<printer name="" dev="" dpix="203" dpiy="203" lang="1" set="0" total="1" repeat="1" copy="1" startrecord="1" gcopy="1" amount="0" script="" />
</paper>
<labellayer>
<labelformat name="t" uint="0">
<page left="0" top="0" right="0" bottom="0" viewrotate="0" />
<label width=")" +
         std::to_string(width) + R"(" height="3000" rows="1" cols="1" rowgap="0" colgap="0" rotation="0" />
<form corner="0" hole="0" holesize="0" order="LTH" />
</labelformat>
<labelobjects>)" +
         objects + R"(</labelobjects>
<objvarlink link=")" +
         links + R"(" />
</labellayer>
<variables>)" +
         variables + R"(</variables>
</labelform>
<database version="1.0"><Connection type="1" table="" colout="" config="" file="" parameter="0|9|1"><fields /></Connection></database>
<pictures />
</mirovaddocument>
)";
}

// A text object: layout type, alignment, spacing type, face and size
// (hundredths of a point), rotation ("none", "90", ...).
std::string Text(int id, const std::string& rect, int type, const std::string& face, int size, int align = 0,
                 int spactype = 0, const std::string& rotation = "none") {
  return "<drawobj type=\"drawtext\" id=\"" + std::to_string(id) + "\" name=\"\" " + rect + " rotation=\"" +
         rotation +
         "\" style=\"0\" halign=\"0\" valign=\"0\" tpalign=\"0\" tvalign=\"0\">"
         "<text type=\"" +
         std::to_string(type) + "\" width=\"0\" align=\"" + std::to_string(align) +
         "\" cut=\"0\" spactype=\"" + std::to_string(spactype) +
         "\" spacing=\"0\" charextra=\"0\" template=\"0\" templtestr=\"\" circr=\"0\" circradian=\"0\" "
         "circstart=\"0\" circtw=\"0\" circway=\"0\" />"
         "<font facename=\"" +
         face + "\" style=\"0\" charset=\"1\" height=\"" + std::to_string(size) +
         "\" width=\"0\" italic=\"0\" steikeout=\"0\" underline=\"0\" family=\"0\" color=\"0,0,0\" "
         "bkcolor=\"255,255,255\" /></drawobj>";
}

// A Code 128 barcode with a module width (1/100000 inch), readable setting
// and text face.
std::string Barcode(int id, const std::string& rect, int barwidth, int readable, const std::string& face,
                    int size) {
  return "<drawobj type=\"drawbarcode\" id=\"" + std::to_string(id) + "\" name=\"\" " + rect +
         " rotation=\"none\" style=\"0\" halign=\"0\" valign=\"0\" tpalign=\"0\" tvalign=\"0\">"
         "<barcode btype=\"2\" barwidth=\"" +
         std::to_string(barwidth) +
         "\" charextra=\"0\" gapwidth=\"0\" radio=\"300\" wide=\"300\" reduction=\"0\" high=\"800\" "
         "readable=\"" +
         std::to_string(readable) +
         "\" ralign=\"2\" rcolgap=\"0\" readx=\"0\" ready=\"0\" templet=\"0\" templtestr=\"\" />"
         "<font facename=\"" +
         face + "\" style=\"0\" charset=\"1\" height=\"" + std::to_string(size) +
         "\" width=\"0\" italic=\"0\" steikeout=\"0\" underline=\"0\" family=\"0\" color=\"0,0,0\" "
         "bkcolor=\"255,255,255\" />"
         "<baroption check=\"0\" stchar=\"0\" fullascii=\"0\" c128codeset=\"0\" c128ean=\"0\" />"
         "</drawobj>";
}

std::string Constant(int id, const std::string& value_base64) {
  return "<variable type=\"constant\" id=\"" + std::to_string(id) + "\" name=\"V" + std::to_string(id) +
         "\" shareid=\"V" + std::to_string(id) + "\" data=\"" + value_base64 +
         "\" serialtype=\"0\" serialstep=\"1\" serialrepeat=\"1\" serealreptype=\"0\"><limit filled=\"left\" "
         "fillchar=\"0\" cutout=\"right\" /><cut /></variable>";
}

std::string Serial(int id, const std::string& start_base64, int step) {
  return "<variable type=\"serial\" id=\"" + std::to_string(id) + "\" name=\"S" + std::to_string(id) +
         "\" shareid=\"S" + std::to_string(id) + "\" data=\"" + start_base64 +
         "\" serialtype=\"0\" serialstep=\"" + std::to_string(step) +
         "\" serialrepeat=\"1\" serealreptype=\"0\" serealreset=\"0\"><limit filled=\"left\" fillchar=\"0\" "
         "cutout=\"right\" /><cut /></variable>";
}

// "AB\nCD" and other values, base64.
constexpr char kTwoLines[] = "QUIKQ0Q=";         // "AB\nCD"
constexpr char kHello[] = "SEVMTE8=";            // "HELLO"
constexpr char kCaret[] = "QV5YWn5C";            // "A^XZ~B"
constexpr char kSerial100[] = "MTAw";            // "100"
constexpr char kSerial10[] = "MTA=";             // "10"
constexpr char kCode[] = "MTI=";                 // "12"
constexpr char kSerialWithComma[] = "NSwxMDA=";  // "5,100"

class PrinterText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GetGlobalInfo().Init(); }

  // Opens the template into doc_.
  void Open(const std::string& xml) {
    const std::string path = kvztest::MakeTempDir("ptext") + "/t.mvdx";
    ASSERT_TRUE(kvztest::WriteFileBytes(path, xml));
    ASSERT_TRUE(doc_.Open(platform::FromUtf8(path)));
  }
  // Prints the open document to the output file; the job, empty when the
  // print failed.
  std::string Print(int total) {
    doc_.m_pageFormat.m_total = total;
    std::remove(CPrinter::OutputFilePath().c_str());
    if (PrintDocument(doc_, u"file") != KVZ_OK) return {};
    return kvztest::ReadFileBytes(CPrinter::OutputFilePath());
  }
  // The objects of the document's layer.
  CDrawObj& Object(size_t i) { return *doc_.m_currentLayer->m_objects.at(i); }

  CMVDocument doc_;
};

// Every text field of a job: origin, font, orientation, cell, data.
struct TextField {
  int x, y;
  std::string font;
  char orientation;
  int height, width;
  std::string data;
};

std::vector<TextField> TextFields(const std::string& job) {
  std::vector<TextField> out;
  static const std::regex field(
      "\x0F\\^FO(-?\\d+),(-?\\d+)\\^A([0-9A-Z])([NBIR]),(\\d+),(\\d+)(\\^FH_)?\\^(FD|SN)([^^]*)");
  for (std::sregex_iterator it(job.begin(), job.end(), field), end; it != end; ++it) {
    const std::smatch& m = *it;
    out.push_back(
        {std::stoi(m[1]), std::stoi(m[2]), m[3], m[4].str()[0], std::stoi(m[5]), std::stoi(m[6]), m[9]});
  }
  return out;
}

}  // namespace

// ---- Printer-font widths ----

// A text in a printer's resident font is as wide as the printer's manual
// makes it: where the manual's cell is the character's pitch, n cells;
// where it gives a glyph and a gap between characters (ZPL), n glyphs and
// n - 1 gaps; the gap grows with the magnification as the cell does.
TEST(PrinterFontWidths, TextsAreAsWideAsTheManualsCells) {
  using namespace printer_language;
  const struct {
    const char* language;
    int code;
    int dpi;
    const char16_t* font;  // the font id the command selects
    int magnification;
    const char16_t* text;
    int dots;
  } cases[] = {
      // TSPL and GPR: fixed-pitch cells of 8, 12, 16, 24 and 32 dots (fonts
      // 1 to 5) and 14 (font 8, OCR-A).
      {"TSPL", kTspl, 203, u"1", 2, u"HELLO 123", 9 * 16},
      {"TSPL", kTspl, 203, u"2", 1, u"HELLO 123", 9 * 12},
      {"TSPL", kTspl, 203, u"3", 1, u"HELLO 123", 9 * 16},
      {"TSPL", kTspl, 300, u"5", 1, u"AB", 2 * 32},
      {"TSPL", kTspl, 203, u"8", 3, u"HELLO 123", 9 * 42},
      {"GPR", kGpr, 203, u"1", 1, u"HELLO 123", 9 * 8},
      {"GPR", kGpr, 203, u"2", 1, u"HELLO 123", 9 * 12},
      {"GPR", kGpr, 203, u"5", 2, u"HELLO 123", 9 * 64},
      // EPL2: 20.3, 16.9, 14.5, 12.7 and 5.6 characters an inch at 203 dpi,
      // 25, 18.75, 15, 12.5 and 6.25 at 300.
      {"EPL2", kEpl, 203, u"1", 1, u"HELLO 123", 9 * 10},
      {"EPL2", kEpl, 203, u"2", 2, u"HELLO 123", 9 * 24},
      {"EPL2", kEpl, 203, u"3", 1, u"HELLO 123", 9 * 14},
      {"EPL2", kEpl, 203, u"4", 1, u"HELLO 123", 9 * 16},
      {"EPL2", kEpl, 203, u"5", 1, u"HELLO 123", 9 * 36},
      {"EPL2", kEpl, 300, u"1", 1, u"HELLO 123", 9 * 12},
      {"EPL2", kEpl, 300, u"2", 1, u"HELLO 123", 9 * 16},
      {"EPL2", kEpl, 300, u"5", 1, u"HELLO 123", 9 * 48},
      // ZPL: font A a 5-dot glyph and a 1-dot gap, C 10 and 2, G 40 and 8.
      {"ZPL", kZpl, 203, u"A", 1, u"HELLO 123", 9 * 5 + 8 * 1},
      {"ZPL", kZpl, 203, u"C", 2, u"HELLO 123", 9 * 20 + 8 * 4},
      {"ZPL", kZpl, 300, u"G", 1, u"AB", 2 * 40 + 8},
      {"ZPL", kZpl, 203, u"C", 1, u"X", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " font " + platform::ToUtf8(c.font) + " x" +
                 std::to_string(c.magnification) + " at " + std::to_string(c.dpi) + " dpi");
    const PrnDeviceFont* row = nullptr;
    for (const PrnDeviceFont& r : DeviceFontTable(c.code, c.dpi)) {
      if (platform::UStringView(r.fontId) == c.font && r.scaleKind == 1) row = &r;
    }
    ASSERT_NE(row, nullptr);
    const CMVFont font(*row, row->name);
    const FontResolution resolution{c.dpi, c.dpi};
    // The size (hundredths of a point) of `magnification` cells' height.
    const int size = platform::MulDiv(c.magnification * row->cellHeight, 7200, c.dpi);
    int width = 0, height = 0;
    font.GetDeviceTextExtent(0, size, c.text, resolution, width, height);
    EXPECT_EQ(height, c.magnification * row->cellHeight);
    EXPECT_EQ(width, c.dots);
  }
}

// ---- Line placement ----

TEST(PrinterTextLayout, LinePlacementByRotationAndAlignment) {
  const LabelRect o{100, 200, 300, 500};  // L T R B
  const LabelRect none{};
  const struct {
    int rotation, align, index;
    LabelRect expected;
  } cases[] = {
      // w = 40 along the line, h = 10 across, s = 5 between lines.
      {0, 0, 0, {100, 200, 140, 210}},
      {0, 1, 0, {260, 200, 300, 210}},
      {0, 2, 1, {180, 215, 220, 225}},
      {0, 3, 0, {180, 200, 220, 210}},
      {1, 0, 0, {100, 460, 110, 500}},
      {1, 1, 1, {115, 200, 125, 240}},
      {1, 2, 0, {100, 330, 110, 370}},
      {2, 0, 0, {260, 490, 300, 500}},
      {2, 1, 1, {100, 475, 140, 485}},
      {2, 3, 0, {180, 490, 220, 500}},
      {3, 0, 0, {290, 200, 300, 240}},
      {3, 1, 1, {275, 460, 285, 500}},
      {3, 2, 2, {260, 330, 270, 370}},
      // Rotations count modulo 4.
      {4, 0, 0, {100, 200, 140, 210}},
      {-1, 0, 0, {290, 200, 300, 240}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrnTextLineRect(o, c.rotation, c.align, c.index, 40, 10, 5, none), c.expected)
        << "rotation " << c.rotation << " align " << c.align << " line " << c.index;
  }
  // An alignment above 3 keeps the previous line's edges along the line
  // (0 for the first line) and still steps across.
  const LabelRect previous{120, 0, 170, 0};
  EXPECT_EQ(PrnTextLineRect(o, 0, 4, 1, 40, 10, 5, previous), (LabelRect{120, 215, 170, 225}));
  EXPECT_EQ(PrnTextLineRect(o, 0, 7, 0, 40, 10, 5, none), (LabelRect{0, 200, 0, 210}));
  // Absurd sizes from a damaged template saturate instead of overflowing.
  const LabelRect far = PrnTextLineRect(o, 0, 0, 1000000, 40, INT_MAX / 2, 0, none);
  EXPECT_EQ(far.bottom, INT_MAX);
  const LabelRect edge{INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX};
  EXPECT_EQ(PrnTextLineRect(edge, 0, 2, 0, 40, 10, 0, none).right, INT_MAX);
  EXPECT_EQ(PrnTextLineRect(edge, 1, 2, 0, 40, 10, 0, none).bottom, INT_MAX);
}

TEST(PrinterTextLayout, SpacingTypes) {
  EXPECT_EQ(PrnTextLineSpacing(0, 30, 500, 203), 0);
  EXPECT_EQ(PrnTextLineSpacing(1, 31, 500, 203), 15);
  EXPECT_EQ(PrnTextLineSpacing(2, 30, 500, 203), 30);
  EXPECT_EQ(PrnTextLineSpacing(3, 30, 500, 203), 40);  // 5 mm at 203 dpi
  EXPECT_EQ(PrnTextLineSpacing(9, 30, 500, 203), 0);
  // Two lines with "spactype" 2 at rotation 0: the second line's top is two
  // line heights below the first line's top.
  const LabelRect o{0, 100, 400, 400};
  const int s = PrnTextLineSpacing(2, 36, 0, 203);
  const LabelRect first = PrnTextLineRect(o, 0, 0, 0, 80, 36, s, {});
  const LabelRect second = PrnTextLineRect(o, 0, 0, 1, 80, 36, s, first);
  EXPECT_EQ(second.top - first.top, 2 * 36);
}

// ---- Field commands ----

TEST(PrinterTextFields, GoldenTextCommands) {
  CZPLPrinter zpl(nullptr, nullptr);
  zpl.format.dpix = zpl.format.dpiy = 203;
  const struct {
    const char* font;
    int rotation;
    const char* text;
    int variation, print_mode;
    const char* expected;
  } cases[] = {
      // The scalable font's origin moves by the cell height: 36 / 6 = 6 and
      // 36 / 15 = 2.
      {"0", 0, "AB", 0, 2, "\x0F^FO100,206^A0N,36,24^FDAB^FS"},
      {"0", 1, "AB", 0, 2, "\x0F^FO106,200^A0B,36,24^FDAB^FS"},
      {"0", 2, "AB", 0, 2, "\x0F^FO100,198^A0I,36,24^FDAB^FS"},
      {"0", 3, "AB", 0, 2, "\x0F^FO98,200^A0R,36,24^FDAB^FS"},
      // Bitmap fonts stand at the origin in every rotation.
      {"A", 0, "AB", 0, 2, "\x0F^FO100,200^AAN,36,24^FDAB^FS"},
      {"C", 1, "AB", 0, 2, "\x0F^FO100,200^ACB,36,24^FDAB^FS"},
      {"G", 2, "AB", 0, 2, "\x0F^FO100,200^AGI,36,24^FDAB^FS"},
      {"H", 3, "AB", 0, 2, "\x0F^FO100,200^AHR,36,24^FDAB^FS"},
      // Data that holds ZPL prefixes goes as field hexadecimal.
      {"E", 0, "A^XZ~B_", 0, 2, "\x0F^FO100,200^AEN,36,24^FH_^FDA_5EXZ_7EB_5F^FS"},
      // A printer-side counter in print mode 1; in any other mode plain data.
      {"B", 0, "0100", 1, 1, "\x0F^FO100,200^ABN,36,24^SN0100,3,Y^FS"},
      {"B", 0, "0100", 1, 2, "\x0F^FO100,200^ABN,36,24^FD0100^FS"},
      // A face that is not one of the printer's fonts sends nothing.
      {"", 0, "AB", 0, 2, ""},
  };
  for (const auto& c : cases) {
    PrnTextField field;
    field.font_code = c.font;
    field.rotation = c.rotation;
    field.cell_height = 36;
    field.cell_width = 24;
    field.variation = c.variation;
    field.serial_increment = 3;
    std::ostringstream stream;
    CPrinter sink(&stream);
    ASSERT_EQ(sink.Open(), 0);
    zpl.EmitTextField(sink, 100, 200, field, c.text, c.print_mode);
    sink.Close();
    EXPECT_EQ(stream.str(), c.expected) << c.font << " " << c.rotation << " " << c.text;
  }
}

// ---- Classification and label bodies ----

TEST_F(PrinterText, ResidentFaceIsPrinterTextOtherFacesAreGraphics) {
  Open(
      Template(Text(1, R"(left="200" top="200" right="3000" bottom="700")", 1, "Zebra Font C", 1300) +
                   Text(2, R"(left="200" top="1000" right="3000" bottom="1500")", 1, "Liberation Sans", 1200),
               Constant(1, kHello), ":1,1:2,1"));
  const std::string job = Print(2);
  ASSERT_FALSE(job.empty());
  EXPECT_EQ(Object(0).m_outputMode, 0);
  EXPECT_EQ(Object(1).m_outputMode, 1);
  // Font C (18 x 10 dots) at 13 pt on 203 dpi is magnified twice.
  const std::vector<TextField> fields = TextFields(job);
  ASSERT_EQ(fields.size(), 1u) << job;
  EXPECT_EQ(fields[0].font, "C");
  EXPECT_EQ(fields[0].orientation, 'N');
  EXPECT_EQ(fields[0].height, 36);
  EXPECT_EQ(fields[0].width, 20);
  EXPECT_EQ(fields[0].data, "HELLO");
  const LabelRect r = Object(0).GetBoundsForDC(nullptr, nullptr);
  EXPECT_EQ(fields[0].x, r.left);
  EXPECT_EQ(fields[0].y, r.top);
  // The outline text is one downloaded graphic recalled in the format.
  EXPECT_NE(job.find("~DGGRAPHIC1,"), std::string::npos) << job;
  EXPECT_NE(job.find("^XGGRAPHIC1"), std::string::npos) << job;
  EXPECT_EQ(job.find("~DGGRAPHIC2,"), std::string::npos) << job;
}

TEST_F(PrinterText, InverseTextInAResidentFaceIsAGraphic) {
  std::string text = Text(1, R"(left="200" top="200" right="3000" bottom="700")", 1, "Zebra Font C", 1300);
  text.replace(text.find("style=\"0\" charset"), 9, "style=\"4\"");
  Open(Template(text, Constant(1, kHello), ":1,1"));
  const std::string job = Print(1);
  ASSERT_FALSE(job.empty());
  EXPECT_EQ(Object(0).m_outputMode, 1);
  EXPECT_TRUE(TextFields(job).empty()) << job;
  EXPECT_NE(job.find("^XGGRAPHIC1"), std::string::npos) << job;
}

TEST_F(PrinterText, BlockLinesAreFieldsOfTheirOwn) {
  // Two lines with "spactype" 2 at rotation 0, and the same block turned a
  // quarter.
  Open(Template(Text(1, R"(left="200" top="200" right="3000" bottom="700")", 0, "Zebra Font C", 1300, 0, 2) +
                    Text(2, R"(left="3500" top="200" right="4800" bottom="2800")", 0, "Zebra Font C", 1300, 0,
                         0, "right"),
                Constant(1, kTwoLines), ":1,1:2,1"));
  const std::string job = Print(1);
  ASSERT_FALSE(job.empty());
  const std::vector<TextField> fields = TextFields(job);
  ASSERT_EQ(fields.size(), 4u) << job;
  const LabelRect a = Object(0).GetBoundsForDC(nullptr, nullptr);
  EXPECT_EQ(fields[0].data, "AB");
  EXPECT_EQ(fields[1].data, "CD");
  EXPECT_EQ(fields[0].x, a.left);
  EXPECT_EQ(fields[1].x, a.left);
  EXPECT_EQ(fields[0].y, a.top);
  EXPECT_EQ(fields[1].y - fields[0].y, 2 * fields[0].height);
  // Rotation 1 ("B") stacks the lines from the left edge, each bottom-
  // aligned along the reading direction.
  const LabelRect b = Object(1).GetBoundsForDC(nullptr, nullptr);
  EXPECT_EQ(fields[2].orientation, 'B');
  EXPECT_EQ(fields[2].x, b.left);
  EXPECT_EQ(fields[3].x, b.left + fields[2].height);
  // "AB": two cells of 20 dots and the font's 2-dot gap, doubled with the
  // cell.
  EXPECT_EQ(fields[2].y + 2 * 20 + 4, b.bottom);
  // Data that holds ZPL prefixes in a block line is escaped too.
  EXPECT_EQ(job.find("^XZ~"), std::string::npos);
}

TEST_F(PrinterText, EmptyLinesAreSkippedAndEscapedData) {
  Open(Template(Text(1, R"(left="200" top="200" right="3000" bottom="700")", 1, "Zebra Font A", 700),
                Constant(1, kCaret), ":1,1"));
  const std::string job = Print(1);
  ASSERT_FALSE(job.empty());
  EXPECT_NE(job.find("^AAN,18,10^FH_^FDA_5EXZ_7EB^FS"), std::string::npos) << job;
}

TEST_F(PrinterText, PrinterCountedSerialTextUsesTheSerialFieldCommand) {
  Open(Template(Text(1, R"(left="200" top="200" right="3000" bottom="700")", 1, "Zebra Font C", 1300),
                Serial(1, kSerial100, 2), ":1,1"));
  const std::string job = Print(5);
  ASSERT_FALSE(job.empty());
  ASSERT_EQ(Object(0).m_outputMode, 0);
  EXPECT_EQ(Object(0).m_variationClass, 1);
  // One format for all five labels: the printer counts.
  EXPECT_NE(job.find("^SN100,2,Y^FS^PQ5,0,1,Y"), std::string::npos) << job;
  EXPECT_EQ(std::count(job.begin(), job.end(), '\x0F'), 1) << job;
}

// Serials the printer cannot count go out label by label, each label with
// its own value as field data.
TEST_F(PrinterText, SerialsThePrinterCannotCountChangePerLabel) {
  const struct {
    const char* why;
    int type;
    const char* start;
    std::vector<std::string> values;
  } cases[] = {
      // A block ("type" 0) is laid out per label.
      {"block", 0, kSerial100, {"100", "101", "102"}},
      // "^SN5,100,1,Y" would count from 5 in steps of 100.
      {"comma", 1, kSerialWithComma, {"5,100", "5,101", "5,102"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Open(Template(Text(1, R"(left="200" top="200" right="3000" bottom="700")", c.type, "Zebra Font C", 1300),
                  Serial(1, c.start, 1), ":1,1"));
    const std::string job = Print(3);
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(Object(0).m_variationClass, 2);
    EXPECT_EQ(job.find("^SN"), std::string::npos) << job;
    std::vector<std::string> data;
    for (const TextField& field : TextFields(job)) data.push_back(field.data);
    EXPECT_EQ(data, c.values) << job;
  }
}

TEST_F(PrinterText, BarcodeLinesByReadableAndFace) {
  const struct {
    int barwidth, readable;
    const char* face;
    int mode;
    bool printer_text;
  } cases[] = {
      // A resident face under printer-drawn bars: one command each.
      {1000, 3, "Zebra Font A", 0, true},
      // An outline face: bars as a command, the line as a graphic.
      {1000, 3, "Liberation Sans", 2, false},
      // Modules wider than the printer draws (11 dots against 10): bars as a graphic,
      // the line in the resident face.
      {5500, 3, "Zebra Font A", 3, true},
      // ... and without a resident face the whole barcode is one graphic.
      {5500, 3, "Liberation Sans", 1, false},
      // The printer's own line under its own bars.
      {1000, 0, "Liberation Sans", 0, false},
      {1000, 1, "Zebra Font A", 0, false},
  };
  for (const auto& c : cases) {
    Open(Template(
        Barcode(1, R"(left="200" top="200" right="9500" bottom="2500")", c.barwidth, c.readable, c.face, 900),
        Constant(1, kCode), ":1,1", 10000));
    const std::string job = Print(1);
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(Object(0).m_outputMode, c.mode) << c.barwidth << " " << c.readable << " " << c.face;
    const std::vector<TextField> fields = TextFields(job);
    EXPECT_EQ(fields.size(), c.printer_text ? 1u : 0u) << job;
    if (c.printer_text && !fields.empty()) {
      EXPECT_EQ(fields[0].font, "A");
      EXPECT_EQ(fields[0].data, "12");
    }
    EXPECT_EQ(job.find("^BC") != std::string::npos, c.mode == 0 || c.mode == 2) << job;
  }
}

// ---- Rendered labels ----

TEST_F(PrinterText, RenderedTextLandsInItsRectangle) {
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  // A single line and a two-line block at every quarter turn.
  for (int type : {1, 0}) {
    for (const char* rotation : {"none", "right", "invert", "left"}) {
      SCOPED_TRACE(std::string("type ") + std::to_string(type) + " rotation " + rotation);
      Open(Template(Text(1, R"(left="1000" top="800" right="3500" bottom="2200")", type, "Zebra Font C", 1300,
                         0, 0, rotation),
                    Constant(1, type == 1 ? kHello : kTwoLines), ":1,1"));
      const std::string job = Print(1);
      ASSERT_FALSE(job.empty());
      const std::vector<kvztest::GreyImage> images =
          kvztest::RenderZpl(kvztest::ForZplRenderer(job), 50, 30, 8);
      ASSERT_EQ(images.size(), 1u);
      const kvztest::InkBox ink = kvztest::FindInk(images[0]);
      ASSERT_FALSE(ink.empty()) << "nothing printed";
      const LabelRect r = Object(0).GetBoundsForDC(nullptr, nullptr);
      // The ink stays inside the text's rectangle and fills most of it: a
      // line along and across, a block's two lines across. (The renderer's
      // glyphs are its own: its characters stand up to the font's gap (4
      // dots at this size) further along than the width the engine measures,
      // which shows at the end a line is aligned to. The ink box's right
      // and bottom are one past the ink.)
      EXPECT_GE(ink.left, r.left - 1) << job;
      EXPECT_GE(ink.top, r.top - 1) << job;
      EXPECT_LE(ink.right, r.right + 4) << job;
      EXPECT_LE(ink.bottom, r.bottom + 4) << job;
      const bool sideways = std::string(rotation) == "right" || std::string(rotation) == "left";
      if (type == 1 || sideways) {
        EXPECT_GT(ink.right - ink.left, (r.right - r.left) / 2) << job;
      }
      if (type == 1 || !sideways) {
        EXPECT_GT(ink.bottom - ink.top, (r.bottom - r.top) / 2) << job;
      }
    }
  }
}

TEST_F(PrinterText, BarcodeWithGraphicBarsAndPrinterLineReadsBack) {
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  // Modules of 11 dots are wider than the printer draws: the bars are the
  // label's graphic, the line is in Zebra Font A.
  Open(
      Template(Barcode(1, R"(left="100" top="100" right="9900" bottom="2900")", 5500, 3, "Zebra Font A", 900),
               Serial(1, kSerial10, 1), ":1,1", 10000));
  const std::string job = Print(3);
  ASSERT_FALSE(job.empty());
  ASSERT_EQ(Object(0).m_outputMode, 3);
  const std::vector<kvztest::GreyImage> images = kvztest::RenderZpl(kvztest::ForZplRenderer(job), 100, 30, 8);
  ASSERT_EQ(images.size(), 3u) << job;
  for (int label = 0; label < 3; ++label) {
    const std::vector<kvztest::FoundCode> codes = kvztest::DecodeAllCodes(images[static_cast<size_t>(label)]);
    ASSERT_EQ(codes.size(), 1u) << label;
    EXPECT_EQ(codes[0].format, "Code128");
    EXPECT_EQ(codes[0].text, std::to_string(10 + label));
  }
  const std::vector<TextField> fields = TextFields(job);
  ASSERT_EQ(fields.size(), 3u) << job;
  EXPECT_EQ(fields[1].data, "11");
}

// ---- Printer fonts follow the printer ----

TEST(PrinterTextFonts, SelectedPrinterBringsItsFontsAndFitsTheTexts) {
  CMVPrn zpl;
  zpl.name = u"Text Test ZPL 300";
  zpl.language = 1;
  zpl.xres = zpl.yres = 300;
  zpl.family = u"Acme";
  zpl.papers.emplace_back(u"Label", 1000, 700, 256);
  CMVPrn office = zpl;
  office.name = u"Text Test Office";
  office.language = 0;
  office.family.clear();
  const kvztest::ScopedPrinterCatalogue catalogue({zpl, office});

  const std::string path = kvztest::MakeTempDir("pfonts") + "/t.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(
      path, Template(Text(1, R"(left="200" top="200" right="3000" bottom="700")", 1, "Acme Font C", 1000),
                     Constant(1, kHello), ":1,1")));
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(path)));
  // Read with the template's language: the fonts carry no family yet.
  EXPECT_NE(doc.m_fonts.FindFont(u"Zebra Font C"), nullptr);
  EXPECT_EQ(doc.m_fonts.FindFont(u"Acme Font C"), nullptr);

  ASSERT_EQ(SetPrinterName(doc, u"Text Test ZPL 300"), KVZ_OK);
  // The printer's family names its fonts, with the 300 dpi cells.
  EXPECT_EQ(doc.m_fonts.FindFont(u"Zebra Font C"), nullptr);
  const CMVFont* ocr = doc.m_fonts.FindFont(u"Acme OCR A");
  ASSERT_NE(ocr, nullptr);
  EXPECT_EQ(ocr->m_cellHeight, 34);
  EXPECT_EQ(ocr->m_cellWidth, 22);
  // The text in one of them was fitted to a size the font has: 10 pt at 300
  // dpi is 42 dots, snapped to two 18-dot cells.
  auto& text = static_cast<CDrawText&>(*doc.m_currentLayer->m_objects.at(0));
  const CMVFont* font = doc.m_fonts.FindFont(u"Acme Font C");
  ASSERT_NE(font, nullptr);
  int w = 0, h = 0;
  font->GetDeviceCellSize(text.m_fontWidth, text.m_height, FontResolution{300, 300}, w, h);
  EXPECT_EQ(h, 36);
  EXPECT_EQ(platform::MulDiv(text.m_height, 300, 7200), 36);
  doc.m_pageFormat.m_total = 1;
  std::remove(CPrinter::OutputFilePath().c_str());
  ASSERT_EQ(PrintDocument(doc, u"file"), KVZ_OK);
  const std::string job = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
  EXPECT_NE(job.find("^ACN,36,20^FDHELLO^FS"), std::string::npos) << job;

  // A printer without a language has no resident fonts.
  ASSERT_EQ(SetPrinterName(doc, u"Text Test Office"), KVZ_OK);
  EXPECT_EQ(doc.m_fonts.FindFont(u"Acme Font C"), nullptr);
  EXPECT_GT(doc.m_fonts.FontCount(), 0u);  // the installed faces stay
}
