// Objects at and off a label's edges, on labels turned in their templates:
// in every label language each object prints where the driver's page of the
// same template has it, a line, box or picture partly on the label prints
// the part of it the driver's page draws, an object parked wholly off the
// label is left off, and only a text or barcode whose ink would run past an
// edge, on any label of the run, refuses the print, naming the edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/barcode/symbology.h"
#include "engine/core/label_units.h"
#include "engine/core/xml_helpers.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/objects/draw_obj.h"
#include "engine/print/document_printer.h"
#include "engine/print/printer.h"
#include "engine/printers/known_drivers.h"
#include "platform/gdi/mono_bitmap.h"
#include "platform/gdi/png_codec.h"
#include "platform/text/ustring.h"
#include "tests/support/label_job_render.h"
#include "tests/support/pdf_check.h"
#include "tests/support/print_job.h"
#include "tests/support/required_tool.h"
#include "tests/support/roll_template.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"
#include "tests/support/zpl_render.h"

namespace {

// A 60 x 40 mm label at 203 dpi: 479 x 320 dots.
constexpr int kLabelWidth = 6000;
constexpr int kLabelHeight = 4000;
constexpr int kDpi = 203;
constexpr int kDotsWide = 479;
constexpr int kDotsHigh = 320;

using Box = LabelRect;  // 0.01 mm in a template, dots on a label

std::string Rect(const Box& b) {
  return "left=\"" + std::to_string(b.left) + "\" top=\"" + std::to_string(b.top) + "\" right=\"" +
         std::to_string(b.right) + "\" bottom=\"" + std::to_string(b.bottom) + "\"";
}

std::string Head(const char* type, int id, const Box& b, int halign = 0) {
  return std::string("<drawobj type=\"") + type + "\" id=\"" + std::to_string(id) + "\" name=\"O" +
         std::to_string(id) + "\" " + Rect(b) + R"( rotation="none" style="0" halign=")" +
         std::to_string(halign) + R"(" valign="0" tpalign="0" tvalign="0">)";
}

// Layout modes and alignments of a text.
enum TextType { kBlock = 0, kLine = 1 };
enum Align { kLeft = 0, kRight = 1, kCentre = 2 };

// A 10 pt text showing the value of variable 1, in Liberation Sans unless
// another face is given (the engine draws Liberation Sans: it goes out as
// a graphic).
std::string Text(int id, const Box& b, TextType type, Align align,
                 const std::string& face = "Liberation Sans") {
  return Head("drawtext", id, b) + R"(<text type=")" + std::to_string(type) + R"(" width="0" align=")" +
         std::to_string(align) +
         R"(" cut="0" spactype="0" spacing="0" charextra="0" template="0" templtestr="" circr="0" circradian="0" circstart="0" circtw="0" circway="0" />
<font facename=")" +
         face +
         R"(" style="0" charset="1" height="1000" width="0" italic="0" steikeout="0" underline="0" family="0" color="0,0,0" bkcolor="255,255,255" />
</drawobj>)";
}

// A box of 0.4 mm lines: a printer command in every language.
std::string Frame(int id, const Box& b) {
  return Head("drawrect", id, b) + R"(<rect type="rect" linewidth="40" linecolor="0,0,0" /></drawobj>)";
}

// A line of 0.4 mm: vertical when its rectangle is taller than wide.
std::string Line(int id, const Box& b) {
  const int way = b.bottom - b.top > b.right - b.left ? 0 : 1;
  return Head("drawline", id, b) + R"(<line way=")" + std::to_string(way) +
         R"(" linewidth="40" linecolor="0,0,0" /></drawobj>)";
}

// A picture filling its box from a PNG file.
std::string Picture(int id, const Box& b, const std::string& file) {
  return Head("drawpicture", id, b) +
         R"(<picture type="1" scale="2" keep="0" change="0" onerr="3" dbscale="0" dbalign="0" file=")" +
         file + R"(" /></drawobj>)";
}

// A black PNG with a white square in its upper left quarter: the part of
// it that prints shows which part it is.
std::string WritePicture() {
  platform::MonoBitmap bits(16, 16);
  bits.Clear(true);
  bits.FillRect(0, 0, 8, 8, false);
  std::vector<std::uint8_t> png;
  EXPECT_TRUE(platform::EncodePng(bits, png));
  const std::string path = kvztest::MakeTempDir("picture") + "/mark.png";
  EXPECT_TRUE(kvztest::WriteFileBytes(path, std::string(png.begin(), png.end())));
  return path;
}

// A barcode of 2-dot modules at 203 dpi (3 at 300), 5 mm high, showing the
// value of variable 1, its box fitted to the symbol from the edges its
// alignments keep (halign 0 left, 1 right; valign 0 top, 2 bottom).
std::string Symbol(int id, const Box& b, Symbology symbology, int readable, int halign = 0, int valign = 0,
                   const std::string& face = "Arial") {
  std::string head = Head("drawbarcode", id, b);
  head.replace(head.find(R"(halign="0" valign="0")"), 21,
               "halign=\"" + std::to_string(halign) + "\" valign=\"" + std::to_string(valign) + "\"");
  return head + R"(<barcode btype=")" + std::to_string(static_cast<int>(symbology)) +
         R"(" barwidth="1000" charextra="0" gapwidth="0" radio="300" wide="300" reduction="0" high="500" readable=")" +
         std::to_string(readable) +
         R"(" ralign="2" rcolgap="0" readx="0" ready="0" templet="0" templtestr="" />
<font facename=")" +
         face +
         R"(" style="0" charset="1" height="900" width="0" italic="0" steikeout="0" underline="0" family="0" color="0,0,0" bkcolor="255,255,255" />
<baroption check="0" stchar="0" fullascii="0" c128codeset="0" c128ean="0" codabarschar="0" codabarechar="0" c25schar="0" c25echar="0" eanaddon="0" itf14bar="1" itf14barwidth="5" itf14barspace="10" itf14check="1" rsstype="0" rssseph="1" rsssegr="11" rsshold="0" />
<baroption2 p417cols="0" p4172rows="0" p417ecc="0" p417t="0" qrecc="0" dmbw="0" mxsize="0" mxmode="0" hsecc="0" hsencrypt="0" hskey="" hsver="0" codepage="0" stdisx="4" stdisy="4" stdot="1" width2d="1800" height2d="1800" />
</drawobj>)";
}

// A Code 128 without its line: the printer draws it. `halign` anchors it
// in its box when the value's symbol is longer or shorter than the
// template's.
std::string Barcode(int id, const Box& b, int halign = 0) {
  return Symbol(id, b, Symbology::kCode128, 1, halign);
}

// Variable 1: typed (`typed`), a serial from `serial_start`, or one of
// letters (A to Z) from `letters` when that is given.
std::string Variable(int serial_start, const std::u16string& typed = u"AB", const std::string& letters = "") {
  const bool serial = serial_start >= 0 || !letters.empty();
  const std::string start = letters.empty() ? std::to_string(serial_start) : letters;
  const std::string data = platform::ToUtf8(EncodeBase64Utf8(serial ? platform::FromUtf8(start) : typed));
  return std::string(R"(<variable type=")") + (serial ? "serial" : "keyboard") +
         R"(" id="1" name="Value" shareid="Value" data=")" + data + R"(" serialtype=")" +
         (letters.empty() ? "0" : "1") +
         R"(" serialstep="1" serialrepeat="1" serealreptype="0" serealreset="0" serealchars="" serealupper="" sereallower="" serealfield="" serealsrc="0" databasefield="" keyboardprompt="Value" datatimetype="0" datatimeoffect="0" datatimeformat="" usertc="0" rtctype="0" scripttext="" scriptpriv="">
<limit filled="left" fillchar="0" cutout="right" />
<cut />
</variable>)";
}

// A template of the objects (each showing variable 1: `value` typed, or a
// serial from `serial_start` or of `letters`) on the label of `parts`,
// written to a new folder.
std::string WriteLabelTemplate(kvztest::RollTemplate parts, const std::vector<std::string>& objects,
                               int serial_start = -1, const std::u16string& value = u"AB",
                               const std::string& letters = "") {
  for (size_t i = 0; i < objects.size(); ++i) {
    parts.objects += objects[i];
    parts.links += ":" + std::to_string(i + 1) + ",1";
  }
  parts.variables = Variable(serial_start, value, letters);
  const std::string path = kvztest::MakeTempDir("edges") + "/label.mvdx";
  EXPECT_TRUE(kvztest::WriteFileBytes(path, kvztest::RollTemplateXml(parts)));
  return path;
}

// The printer and value of a template: a ZPL printer at 203 dpi and
// "AB" unless said otherwise.
struct TemplatePrinter {
  int dpi = kDpi;
  int language = printer_language::kZpl;
  std::u16string value = u"AB";
};

// The same on the 60 x 40 mm label turned `rotation` quarter turns.
std::string WriteTemplate(int rotation, const std::vector<std::string>& objects, int serial_start = -1,
                          const TemplatePrinter& printer = {}, const std::string& letters = "") {
  kvztest::RollTemplate parts;
  parts.dpi = printer.dpi;
  parts.language = printer.language;
  parts.width = kLabelWidth;
  parts.height = kLabelHeight;
  parts.rotation = rotation;
  return WriteLabelTemplate(parts, objects, serial_start, printer.value, letters);
}

// The frame objects are designed in: the label turned as its template shows
// it.
Box DesignFrame(int rotation) {
  return rotation % 2 == 0 ? Box{0, 0, kLabelWidth, kLabelHeight} : Box{0, 0, kLabelHeight, kLabelWidth};
}

struct Language {
  const char* name;
  int code;
  bool zpl;
  kvztest::LabelLanguage renderer;
  const char* font;  // one of the printer's own fonts
};
const Language kLanguages[] = {
    {"ZPL", printer_language::kZpl, true, kvztest::LabelLanguage::kTspl, "Zebra Font C"},
    {"TSPL", printer_language::kTspl, false, kvztest::LabelLanguage::kTspl, "Tsc Font 2"},
    {"GPR", printer_language::kGpr, false, kvztest::LabelLanguage::kTspl, "GP Font 2"},
    {"TPCL", printer_language::kTpcl, false, kvztest::LabelLanguage::kTpcl, "TEC Font O"},
    {"EPL2", printer_language::kEpl, false, kvztest::LabelLanguage::kEpl2, "Intermec Font 2"},
    {"PPLB", printer_language::kPplb, false, kvztest::LabelLanguage::kPplb, "Postek Font 2"},
};

// `labels` labels of the template in a label language, into memory.
kvztest::PrintedJob PrintInLanguage(const std::string& path, int language, int labels) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  EXPECT_TRUE(doc.Open(platform::FromUtf8(path)));
  return kvztest::PrintDocumentInLanguage(doc, language, labels);
}

// The job's first label as a printer of the language draws it.
kvztest::GreyImage RenderFirstLabel(const Language& language, const std::string& job) {
  if (language.zpl) {
    const std::vector<kvztest::GreyImage> labels =
        kvztest::RenderZpl(kvztest::ForZplRenderer(job), kDotsWide / 8.0, kDotsHigh / 8.0, 8);
    // The set-up format before the label prints nothing of its own.
    return labels.empty() ? kvztest::GreyImage{} : labels.back();
  }
  std::string error;
  const std::vector<kvztest::RenderedLabel> labels =
      kvztest::RenderLabelJob(job, language.renderer, kDotsWide, kDotsHigh, kDpi, &error);
  EXPECT_EQ(error, "");
  return labels.empty() ? kvztest::GreyImage{} : labels.front().image;
}

// The driver's page of the template (its one label) as poppler renders
// it, and where each object the page draws stands on it (dots).
struct Placed {
  Box box;
  bool barcode = false;
};
struct DriverPage {
  kvztest::GreyImage image;
  std::vector<Placed> placed;
};

// With `labels` labels, the image is the page of label `shown` (from 1).
DriverPage PrintDriverPage(const std::string& path, int labels = 1, int shown = 1) {
  GetGlobalInfo().Init();
  DriverPage page;
  CMVDocument doc;
  EXPECT_TRUE(doc.Open(platform::FromUtf8(path)));
  doc.m_pageFormat.m_lang = 0;
  doc.m_pageFormat.m_total = labels;
  doc.m_processor.reset();
  CreatePrinterDriver(doc);
  CPrnProcessor* processor = DocumentProcessor(doc);
  EXPECT_TRUE(processor->BeginPrint(true));
  const LabelRect frame{0, 0, kLabelWidth, kLabelHeight};
  for (CDrawObj* object : processor->job_objects()) {
    if (object->GetClippedRect(frame).IsEmpty()) continue;
    const LabelRect r = object->GetBoundsForDC(nullptr);
    page.placed.push_back({{r.left, r.top, r.right, r.bottom}, object->m_kind == CDrawObj::kBarcode});
  }
  processor->EndPrint();
  std::remove(CPrinter::OutputFilePath().c_str());
  EXPECT_EQ(PrintDocument(doc, u"file"), 0);
  const std::string folder = kvztest::MakeTempDir("page");
  const std::string pdf = folder + "/page.pdf";
  EXPECT_TRUE(kvztest::WriteFileBytes(pdf, kvztest::ReadFileBytes(CPrinter::OutputFilePath())));
  page.image = kvztest::RenderPdfPage(pdf, shown, kDpi, folder);
  return page;
}

// The smallest box holding the ink of an image within a window (dots);
// empty when there is none.
Box InkWithin(const kvztest::GreyImage& image, const Box& window) {
  const int left = std::clamp(window.left, 0, image.width), top = std::clamp(window.top, 0, image.height);
  const kvztest::InkBox ink =
      kvztest::FindInk(kvztest::CropGrey(image, left, top, window.right - left, window.bottom - top));
  if (ink.empty()) return {};
  return {ink.left + left, ink.top + top, ink.right + left, ink.bottom + top};
}

std::string Describe(const Box& b) {
  return std::to_string(b.left) + "," + std::to_string(b.top) + " - " + std::to_string(b.right) + "," +
         std::to_string(b.bottom);
}

bool Within(const Box& a, const Box& b, int dots) {
  return std::abs(a.left - b.left) <= dots && std::abs(a.top - b.top) <= dots &&
         std::abs(a.right - b.right) <= dots && std::abs(a.bottom - b.bottom) <= dots;
}

// Each drawn object's window: its place widened by half a millimetre.
constexpr int kMargin = 4;
Box Window(const Box& placed) {
  return {placed.left - kMargin, placed.top - kMargin, placed.right + kMargin, placed.bottom + kMargin};
}

bool InAnyWindow(const std::vector<Placed>& placed, int x, int y) {
  return std::any_of(placed.begin(), placed.end(), [&](const Placed& p) {
    const Box w = Window(p.box);
    return x >= w.left && x < w.right && y >= w.top && y < w.bottom;
  });
}

// Each language's job of one label of a template beside the template's
// driver page: `check` is given each object the page draws and the job's
// label as the language's printer draws it. Nothing of the job has ink
// outside the objects' windows.
void CheckEachLanguage(
    const std::string& path, const DriverPage& page,
    const std::function<void(const Language&, const Placed&, const kvztest::GreyImage&)>& check) {
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.name);
    const kvztest::PrintedJob job = PrintInLanguage(path, language.code, 1);
    ASSERT_TRUE(job.printed) << platform::ToUtf8(job.refused);
    const kvztest::GreyImage label = RenderFirstLabel(language, job.bytes);
    ASSERT_GT(label.width, 0);
    for (const Placed& placed : page.placed) check(language, placed, label);
    int stray = 0;
    for (int y = 0; y < label.height; ++y)
      for (int x = 0; x < label.width; ++x) stray += label.IsDark(x, y) && !InAnyWindow(page.placed, x, y);
    EXPECT_EQ(stray, 0);
  }
}

// The dark pixels of `a` within a window that have no dark pixel of `b`
// within `dots` of them on either axis: ink one image has and the other
// lacks.
int InkAwayFrom(const kvztest::GreyImage& a, const kvztest::GreyImage& b, const Box& window, int dots) {
  int away = 0;
  for (int y = std::max(window.top, 0); y < std::min(window.bottom, a.height); ++y) {
    for (int x = std::max(window.left, 0); x < std::min(window.right, a.width); ++x) {
      if (!a.IsDark(x, y)) continue;
      bool near = false;
      for (int dy = -dots; dy <= dots && !near; ++dy)
        for (int dx = -dots; dx <= dots && !near; ++dx) near = b.IsDark(x + dx, y + dy);
      away += !near;
    }
  }
  return away;
}

// The part of a template rectangle on the label (as its template shows
// it): the same line or box wholly on the label.
Box OnLabel(const Box& b, const Box& frame) {
  return {std::max(b.left, frame.left), std::max(b.top, frame.top), std::min(b.right, frame.right),
          std::min(b.bottom, frame.bottom)};
}

// The bytes of a job of `labels` labels of the objects on the label of
// `parts` (variable 1 a serial from `serial_start` when not -1).
long long JobBytes(const kvztest::RollTemplate& parts, const std::vector<std::string>& objects,
                   const Language& language, int labels = 1, int serial_start = -1) {
  const kvztest::PrintedJob job =
      PrintInLanguage(WriteLabelTemplate(parts, objects, serial_start), language.code, labels);
  EXPECT_TRUE(job.printed) << platform::ToUtf8(job.refused);
  return static_cast<long long>(job.bytes.size());
}

// A line or box a command draws for each side of it on the label: a box
// crossing edges costs at most this many times the same box on the label.
constexpr long long kMostBarsOfABox = 4;

}  // namespace

TEST(LabelEdges, ObjectsOfATurnedLabelPrintWhereItsDriverPageHasThem) {
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("pdftocairo", "-v"));
  const std::string picture = WritePicture();
  for (int rotation = 0; rotation < 4; ++rotation) {
    SCOPED_TRACE("label rotation " + std::to_string(rotation));
    const Box f = DesignFrame(rotation);
    const int w = f.right, h = f.bottom, cx = w / 2, cy = h / 2;
    std::vector<std::string> objects = {
        // Texts at the corners and the centre of the turned frame, boxes
        // at the middle of each edge, a barcode below the centre.
        Text(1, {0, 0, 1500, 500}, kLine, kLeft),
        Text(2, {w - 1500, 0, w, 500}, kLine, kRight),
        Text(3, {0, h - 500, 1500, h}, kLine, kLeft),
        Text(4, {w - 1500, h - 500, w, h}, kLine, kRight),
        Text(5, {cx - 750, cy - 250, cx + 750, cy + 250}, kLine, kCentre),
        Frame(6, {cx - 500, 0, cx + 500, 600}),
        Frame(7, {cx - 500, h - 600, cx + 500, h}),
        Frame(8, {0, cy - 300, 1000, cy + 300}),
        Frame(9, {w - 1000, cy - 300, w, cy + 300}),
        Barcode(10, {cx - 1000, 3 * h / 4 - 250, cx + 1000, 3 * h / 4 + 250}),
        // Boxes wider than their texts, whose ink is on the label: a block
        // ending 0.01 mm past the right edge, a right-aligned line 0.1 mm
        // past it, a centred block starting 6 mm left of the label.
        Text(11, {w - 2400, h / 4 - 250, w + 1, h / 4 + 250}, kBlock, kLeft),
        Text(12, {w - 2500, 3 * h / 4 - 250, w + 10, 3 * h / 4 + 250}, kLine, kRight),
        Text(13, {-600, h / 4 - 250, 1400, h / 4 + 250}, kBlock, kCentre),
        // Parked wholly off each side, two of them touching the edge.
        Text(14, {-2500, cy + 600, -500, cy + 1100}, kLine, kLeft),
        Text(15, {w, cy + 600, w + 2000, cy + 1100}, kLine, kLeft),
        Frame(16, {cx - 500, -1000, cx + 500, -300}),
        Text(17, {cx - 750, h, cx + 750, h + 500}, kLine, kCentre),
        Frame(18, {w + 300, 3 * h / 4, w + 1300, 3 * h / 4 + 600}),
        Text(19, {cx - 750, -800, cx + 750, -300}, kBlock, kCentre),
        // Partly on the label: a box, a line and a picture across the left
        // edge, a line across the top edge (each edge of the label as it
        // leaves the printer over the four turns). They print the part the
        // driver's page draws.
        Frame(20, {-300, cy + 450, 500, cy + 750}),
        Line(21, {-500, cy + 850, 700, cy + 890}),
        Picture(22, {-400, cy + 950, 400, cy + 1150}, picture),
        Line(23, {1000, -300, 1040, 500}),
    };
    const std::string path = WriteTemplate(rotation, objects);
    const DriverPage page = PrintDriverPage(path);
    ASSERT_GT(page.image.width, 0);
    // Everything but the parked objects is on the driver's page.
    ASSERT_EQ(page.placed.size(), 17u);
    const auto where_the_page_has_it = [&](const Language& language, const Placed& placed,
                                           const kvztest::GreyImage& label) {
      const Box driver = InkWithin(page.image, Window(placed.box));
      const Box printed = InkWithin(label, Window(placed.box));
      // A symbol the printer draws itself stands on the dots of its
      // rectangle, turned or not. But TPCL gives its origin and its bar
      // height in 0.1 mm, 0.8 of a dot at 203 dpi, and the printer prints
      // whole dots: not every dot can be named, so the origin may land a
      // dot short of its own and the far edge two, the height having
      // lost a dot as well (27.5 mm is dot 219.8, 5.0 mm 39.96 dots).
      const bool tpcl = language.code == printer_language::kTpcl;
      const bool within = placed.barcode && !tpcl
                              ? Within(printed, placed.box, 0) && Within(driver, printed, 1)
                              : Within(driver, printed, placed.barcode ? 2 : 1);
      EXPECT_TRUE(driver.right > driver.left && within)
          << "object at " << Describe(placed.box) << ": driver page " << Describe(driver) << ", job "
          << Describe(printed);
    };
    // Nothing else has ink: the parked objects are left off.
    CheckEachLanguage(path, page, where_the_page_has_it);
  }
}

TEST(LabelEdges, InkPastAnEdgeOnAnyLabelRefusesThePrintNamingTheEdge) {
  // Each object is placed in the frame its template shows (turned for
  // rotations 1 and 3), and the reason names the edge as shown there. A
  // serial's value is judged on every label: "100" is a digit longer than
  // "99".
  for (int rotation = 0; rotation < 4; ++rotation) {
    SCOPED_TRACE("label rotation " + std::to_string(rotation));
    const int w = DesignFrame(rotation).right, h = DesignFrame(rotation).bottom;
    // A serial 5 mm from the right edge: two digits fit, three do not.
    const std::string serial = Text(1, {w - 500, 1000, w + 1000, 1500}, kLine, kLeft);
    const std::string barcode_serial = Barcode(1, {w - 1564, 1000, w + 500, 1500});
    const struct {
      const char* name;
      std::string object;
      int serial_start;  // -1: the typed value "AB"
      int labels;
      const char16_t* why;  // null: the print goes on
      const char* letters = "";  // a serial of letters from these instead
    } cases[] = {
        {"left", Text(1, {-2000, 1000, 200, 1500}, kLine, kRight), -1, 1, u"文字超出了标签的左边"},
        {"top", Text(1, {w / 2, -200, w / 2 + 1500, 300}, kLine, kLeft), -1, 1, u"文字超出了标签的上边"},
        {"right", Text(1, {w - 200, 1000, w + 2000, 1500}, kLine, kLeft), -1, 1, u"文字超出了标签的右边"},
        {"bottom", Text(1, {1000, h - 200, 2500, h + 300}, kLine, kLeft), -1, 1, u"文字超出了标签的下边"},
        {"barcode", Barcode(1, {w - 500, 1000, w + 1500, 1500}), -1, 1, u"条码超出了标签的右边"},
        {"serial from 98", serial, 98, 5, u"文字超出了标签的右边（第 3 张标签）"},
        {"serial from 100", serial, 100, 5, u"文字超出了标签的右边（第 1 张标签）"},
        {"serial from 98, two labels", serial, 98, 2, nullptr},
        {"serial from 10", serial, 10, 5, nullptr},
        // A Code 128 whose box runs past the right edge, its bars 125 dots
        // from it: "ZY" and "ZZ" (114 dots) fit, "AAA" (136) does not.
        {"barcode serial from ZY", barcode_serial, -1, 5, u"条码超出了标签的右边（第 3 张标签）", "ZY"},
        {"barcode serial from ZY, two labels", barcode_serial, -1, 2, nullptr, "ZY"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string path = WriteTemplate(rotation, {c.object}, c.serial_start, {}, c.letters);
      for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        const kvztest::PrintedJob job = PrintInLanguage(path, language.code, c.labels);
        if (c.why == nullptr) {
          EXPECT_TRUE(job.printed) << platform::ToUtf8(job.refused);
          EXPECT_EQ(job.refused, u"");
          continue;
        }
        EXPECT_FALSE(job.printed);
        EXPECT_EQ(job.refused, u"对象“O1”的值无法打印：" + std::u16string(c.why))
            << platform::ToUtf8(job.refused);
      }
    }
  }
}

TEST(LabelEdges, LinesInAPrinterFontAreJudgedNotTheirBlock) {
  // A block in one of the ZPL printer's own fonts goes out line by line
  // as printer text: each line is judged where the printer writes it.
  const struct {
    const char* name;
    Box box;
    TextType type;
    Align align;
    bool printed;
  } cases[] = {
      {"block ending 0.01 mm past the label", {3000, 1000, kLabelWidth + 1, 1500}, kBlock, kLeft, true},
      {"block ending at the label's edge", {3000, 1000, kLabelWidth, 1500}, kBlock, kRight, true},
      // The printer's cell of the last letter reaches past the edge.
      {"line ending 1 mm past the label", {3000, 1000, kLabelWidth + 100, 1500}, kLine, kRight, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kvztest::PrintedJob job = PrintInLanguage(
        WriteTemplate(0, {Text(1, c.box, c.type, c.align, "Zebra Font C")}), printer_language::kZpl, 1);
    EXPECT_EQ(job.printed, c.printed) << platform::ToUtf8(job.refused);
    if (c.printed) {
      // The line in the printer's font C ends on the label: its origin and
      // its two letters' cells (^AC,h,w) lie within the print width.
      const size_t field = job.bytes.find("^ACN,");
      ASSERT_NE(field, std::string::npos) << job.bytes;
      int x = 0, y = 0, h = 0, w = 0;
      ASSERT_EQ(std::sscanf(job.bytes.c_str() + job.bytes.rfind("^FO", field), "^FO%d,%d^ACN,%d,%d", &x, &y,
                            &h, &w),
                4);
      EXPECT_GE(x, 0);
      EXPECT_LE(x + 2 * w, kDotsWide);
    } else {
      EXPECT_EQ(job.refused, u"对象“O1”的值无法打印：文字超出了标签的右边");
    }
  }
}

TEST(LabelEdges, APrinterFontSerialIsJudgedOnEveryLabel) {
  // A serial in the ZPL printer's font C (5 mm for two digits at 10 pt)
  // 6 mm from the right edge: the
  // printer may count 10 to 14 itself (the same two cells on every label),
  // but 98 to 102 grows a cell on the third label, which is judged there.
  const struct {
    int start;
    const char16_t* why;
  } cases[] = {{10, u""}, {98, u"对象“O1”的值无法打印：文字超出了标签的右边（第 3 张标签）"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const std::string path = WriteTemplate(
        0, {Text(1, {kLabelWidth - 600, 1000, kLabelWidth + 1000, 1500}, kLine, kLeft, "Zebra Font C")},
        c.start);
    const kvztest::PrintedJob job = PrintInLanguage(path, printer_language::kZpl, 5);
    EXPECT_EQ(job.refused, c.why) << platform::ToUtf8(job.refused);
    EXPECT_EQ(job.printed, c.why[0] == u'\0');
  }
  // The run that prints is counted by the printer.
  const kvztest::PrintedJob counted = PrintInLanguage(
      WriteTemplate(
          0, {Text(1, {kLabelWidth - 600, 1000, kLabelWidth + 1000, 1500}, kLine, kLeft, "Zebra Font C")},
          10),
      printer_language::kZpl, 5);
  EXPECT_NE(counted.bytes.find("^SN"), std::string::npos) << counted.bytes;
}

TEST(LabelEdges, ObjectsFlushWithAnEdgePrintInEveryLanguage) {
  // Each object flush with one edge of the template's frame, at each turn
  // of the label, in a template of each language at 203 and 300 dpi. The
  // label's far edges fall inside a dot (60 mm at 203 dpi is 479.49 dots)
  // and an object's dots are rounded from its place: a Code 128 ending on
  // the edge may end in that dot, which the driver's page shows. Moved
  // two dots further out, a barcode's bars lie a dot or more past the edge
  // and the print is refused, naming it.
  const char* const kEdges[] = {"left", "top", "right", "bottom"};
  const char16_t* const kEdgeNames[] = {u"左", u"上", u"右", u"下"};
  for (const int dpi : {203, 300}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    for (int rotation = 0; rotation < 4; ++rotation) {
      SCOPED_TRACE("label rotation " + std::to_string(rotation));
      const int w = DesignFrame(rotation).right, h = DesignFrame(rotation).bottom;
      for (int edge = 0; edge < 4; ++edge) {
        SCOPED_TRACE(kEdges[edge]);
        // A box of `bw` x `bh` against the edge, moved `out` further out,
        // 2 mm from the corner before it (an EAN-13's line in a printer's
        // font is about 36 mm long, the label turned 40 mm wide).
        const auto flush = [&](int bw, int bh, int out = 0) -> Box {
          int left = edge == 0 ? -out : edge == 2 ? w - bw + out : 200;
          int top = edge == 1 ? -out : edge == 3 ? h - bh + out : 200;
          return {left, top, left + bw, top + bh};
        };
        // Texts and barcodes keep the edge they are flush with.
        const Align align = edge == 2 ? kRight : kLeft;
        const int halign = edge == 2 ? 1 : 0, valign = edge == 3 ? 2 : 0;
        const bool across = edge == 0 || edge == 2;
        for (const Language& language : kLanguages) {
          SCOPED_TRACE(language.name);
          const TemplatePrinter printer{dpi, language.code};
          const struct {
            const char* name;
            std::string object;
            const char16_t* value;
          } objects[] = {
              {"text", Text(1, flush(1500, 500), kLine, align), u"AB"},
              {"printer-font text", Text(1, flush(1500, 500), kLine, align, language.font), u"AB"},
              {"Code 128", Symbol(1, flush(2000, 500), Symbology::kCode128, 1, halign, valign), u"AB"},
              {"EAN-13", Symbol(1, flush(2000, 800), Symbology::kEan13, 3, halign, valign), u"590123412345"},
              {"EAN-13, its line in the printer's font",
               Symbol(1, flush(2000, 800), Symbology::kEan13, 3, halign, valign, language.font),
               u"590123412345"},
              {"box", Frame(1, flush(1000, 600)), u"AB"},
              {"line", Line(1, across ? flush(40, 1200) : flush(1200, 40)), u"AB"},
          };
          // Each in a template made for the language, and in one made for
          // ZPL and printed in it, as a template is sent to another
          // printer (its barcodes' lines then take this printer's font).
          for (const auto& o : objects) {
            SCOPED_TRACE(o.name);
            for (const int made_for : {language.code, static_cast<int>(printer_language::kZpl)}) {
              SCOPED_TRACE(made_for == language.code ? "made for it" : "made for ZPL");
              const kvztest::PrintedJob job = PrintInLanguage(
                  WriteTemplate(rotation, {o.object}, -1, {dpi, made_for, o.value}), language.code, 1);
              EXPECT_TRUE(job.printed) << platform::ToUtf8(job.refused);
            }
          }
          const int two_dots = units::DotsToHimetric(2, dpi) + 1;
          const kvztest::PrintedJob past = PrintInLanguage(
              WriteTemplate(rotation,
                            {Symbol(1, flush(2000, 500, two_dots), Symbology::kCode128, 1, halign, valign)},
                            -1, printer),
              language.code, 1);
          EXPECT_FALSE(past.printed);
          EXPECT_EQ(past.refused,
                    u"对象“O1”的值无法打印：条码超出了标签的" + std::u16string(kEdgeNames[edge]) + u"边")
              << platform::ToUtf8(past.refused);
        }
      }
    }
  }
}

TEST(LabelEdges, APrinterFontBlockHalfOffTheTopIsRefusedInEveryLanguage) {
  // A block of lines in the printer's own font whose box starts 3 mm
  // above the label: its first line is written off the label, which every
  // language refuses alike, naming the edge as the template shows it. The
  // same block flush with the top prints, and one parked wholly above the
  // label is left out, the label printing without it.
  const struct {
    const char* name;
    Box box;
    const char16_t* why;  // null: the print goes on
  } cases[] = {
      {"half off the top", {1000, -300, 2000, 300}, u"对象“O1”的值无法打印：文字超出了标签的上边"},
      {"flush with the top", {1000, 0, 2000, 600}, nullptr},
      {"parked above the label", {1000, -2500, 2000, -300}, nullptr},
  };
  for (const int dpi : {203, 300}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    for (int rotation = 0; rotation < 4; ++rotation) {
      SCOPED_TRACE("label rotation " + std::to_string(rotation));
      for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        for (const auto& c : cases) {
          SCOPED_TRACE(c.name);
          const kvztest::PrintedJob job = PrintInLanguage(
              WriteTemplate(rotation, {Text(1, c.box, kBlock, kLeft, language.font)}, -1,
                            {dpi, language.code, u"AB CD EF GH"}),
              language.code, 1);
          EXPECT_EQ(job.printed, c.why == nullptr);
          EXPECT_EQ(job.refused, c.why == nullptr ? u"" : c.why) << platform::ToUtf8(job.refused);
          // What prints is the label with the block's lines, or without
          // any when it is parked off it.
          if (c.why == nullptr) {
            EXPECT_EQ(job.bytes.find("AB") != std::string::npos, c.box.top >= 0) << job.bytes;
          }
        }
      }
    }
  }
}

TEST(LabelEdges, AGrowingSerialBarcodeKeepsTheSideItsAlignmentNamesOnATurnedLabel) {
  // A Code 128 serial of letters from "ZZ": the second label's three
  // letters are 11 modules longer (letters take as many modules in every
  // code set a printer may choose, digits do not). Its box is
  // anchored left, centred or right in the frame the template shows; on
  // every turn of the label the longer symbol keeps that side (the centre
  // within a dot) on the driver's page and in every language's job, and
  // each job draws both labels where the page does.
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("pdftocairo", "-v"));
  // Along the symbol (x for turns 0 and 2, y for 1 and 3), measured from
  // the edge of the printed label that the shown frame's left edge lands
  // on: the left, top, right and bottom edge for turns 0 to 3.
  struct Along {
    int low, high;
  };
  const auto along = [](const Box& ink, int rotation) {
    const Along a = rotation % 2 == 1 ? Along{ink.top, ink.bottom} : Along{ink.left, ink.right};
    return rotation < 2 ? a : Along{-a.high, -a.low};
  };
  const Box whole{0, 0, kDotsWide, kDotsHigh};
  for (int rotation = 0; rotation < 4; ++rotation) {
    const Box f = DesignFrame(rotation);
    const int cx = f.right / 2, cy = f.bottom / 2;
    for (const Align align : {kLeft, kCentre, kRight}) {
      SCOPED_TRACE("label rotation " + std::to_string(rotation) + ", alignment " + std::to_string(align));
      const std::string path = WriteTemplate(
          rotation, {Barcode(1, {cx - 1000, cy - 250, cx + 1000, cy + 250}, align)}, -1, {}, "ZZ");
      const auto kept = [&](const Box& first, const Box& second) {
        const Along a = along(first, rotation), b = along(second, rotation);
        EXPECT_EQ((b.high - b.low) - (a.high - a.low), 22) << Describe(first) << " / " << Describe(second);
        const int moved = align == kLeft    ? b.low - a.low
                          : align == kRight ? b.high - a.high
                                            : (b.low + b.high) / 2 - (a.low + a.high) / 2;
        EXPECT_LE(std::abs(moved), align == kCentre ? 1 : 0) << Describe(first) << " / " << Describe(second);
      };
      const Box page[] = {InkWithin(PrintDriverPage(path, 2, 1).image, whole),
                          InkWithin(PrintDriverPage(path, 2, 2).image, whole)};
      kept(page[0], page[1]);
      for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        const kvztest::PrintedJob job = PrintInLanguage(path, language.code, 2);
        ASSERT_TRUE(job.printed) << platform::ToUtf8(job.refused);
        std::vector<kvztest::GreyImage> labels;
        if (language.zpl) {
          labels =
              kvztest::RenderZpl(kvztest::ForZplRenderer(job.bytes), kDotsWide / 8.0, kDotsHigh / 8.0, 8);
        } else {
          std::string error;
          for (const kvztest::RenderedLabel& label :
               kvztest::RenderLabelJob(job.bytes, language.renderer, kDotsWide, kDotsHigh, kDpi, &error))
            labels.push_back(label.image);
          EXPECT_EQ(error, "");
        }
        // ZPL's set-up format before the labels prints nothing.
        ASSERT_GE(labels.size(), 2u);
        const Box printed[] = {InkWithin(labels[labels.size() - 2], whole), InkWithin(labels.back(), whole)};
        kept(printed[0], printed[1]);
        // TPCL's 0.1 mm origin may land a dot short (see above).
        const int dots = language.code == printer_language::kTpcl ? 2 : 1;
        for (int i = 0; i < 2; ++i)
          EXPECT_TRUE(Within(printed[i], page[i], dots))
              << "label " << i + 1 << ": job " << Describe(printed[i]) << ", page " << Describe(page[i]);
      }
    }
  }
}

TEST(LabelEdges, LinesAndBoxesAcrossEdgesPrintTheirPartAsLineCommands) {
  // Boxes of 0.4 mm lines and straight lines crossing one edge or two, at
  // every edge of the label as it leaves the printer over the four turns:
  // each prints within a dot of what the driver's page draws of it, and
  // costs the job a few line commands, not a graphic of the label.
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("pdftocairo", "-v"));
  enum Kind { kFrame, kLine };
  struct Case {
    const char* name;
    Kind kind;
    Box box;
    int group;  // cases of a group share a template for the page's image
  };
  for (int rotation = 0; rotation < 4; ++rotation) {
    SCOPED_TRACE("label rotation " + std::to_string(rotation));
    const Box f = DesignFrame(rotation);
    const int w = f.right, h = f.bottom;
    // 0.2 mm past an edge: half the box's line is off the label; 5 mm
    // past: its side there is off the label whole.
    constexpr int kSlip = 20, kFar = 500;
    const Case cases[] = {
        {"box 0.2 mm past the left edge", kFrame, {-kSlip, h / 4, 600, h / 4 + 400}, 0},
        {"box 0.2 mm past the top edge", kFrame, {w / 4, -kSlip, w / 4 + 600, 400}, 0},
        {"box 0.2 mm past the right edge", kFrame, {w - 600, h / 4, w + kSlip, h / 4 + 400}, 0},
        {"box 0.2 mm past the bottom edge", kFrame, {w / 4, h - 400, w / 4 + 600, h + kSlip}, 0},
        {"box 5 mm past the left edge", kFrame, {-kFar, h / 2, 600, h / 2 + 400}, 0},
        {"box 5 mm past the top edge", kFrame, {w / 2, -kFar, w / 2 + 600, 400}, 0},
        {"box 5 mm past the right edge", kFrame, {w - 600, h / 2, w + kFar, h / 2 + 400}, 0},
        {"box 5 mm past the bottom edge", kFrame, {w / 2, h - 400, w / 2 + 600, h + kFar}, 0},
        {"box past the top left corner", kFrame, {-kSlip, -kSlip, 600, 400}, 0},
        {"box past the top right corner", kFrame, {w - 600, -kSlip, w + kSlip, 400}, 0},
        {"box past the bottom left corner", kFrame, {-kSlip, h - 400, 600, h + kSlip}, 0},
        {"box past the bottom right corner", kFrame, {w - 600, h - 400, w + kSlip, h + kSlip}, 0},
        {"line across the left edge", kLine, {-300, 3 * h / 4, 900, 3 * h / 4 + 40}, 0},
        {"line across the right edge", kLine, {w - 900, 3 * h / 4, w + 300, 3 * h / 4 + 40}, 0},
        {"line across the top edge", kLine, {3 * w / 4, -300, 3 * w / 4 + 40, 900}, 0},
        {"line across the bottom edge", kLine, {3 * w / 4, h - 900, 3 * w / 4 + 40, h + 300}, 0},
        {"line across the left and right edges", kLine, {-300, 17 * h / 40, w + 300, 17 * h / 40 + 40}, 0},
        {"line across the top and bottom edges", kLine, {7 * w / 10, -300, 7 * w / 10 + 40, h + 300}, 0},
        {"line along the left edge, half off it", kLine, {-kSlip, 5 * h / 8, kSlip, 5 * h / 8 + 400}, 0},
        // A border box a little larger than the label: the usual slip.
        {"border box 0.2 mm past the right and bottom edges", kFrame, {0, 0, w + kSlip, h + kSlip}, 1},
        {"border box 0.2 mm past every edge", kFrame, {-kSlip, -kSlip, w + kSlip, h + kSlip}, 2},
    };
    const auto object_of = [](Kind kind, int id, const Box& box) {
      return kind == kFrame ? Frame(id, box) : Line(id, box);
    };
    // Where each printed part stands: the job of each group beside its
    // driver's page.
    for (int group = 0; group < 3; ++group) {
      SCOPED_TRACE("group " + std::to_string(group));
      std::vector<std::string> objects;
      for (const Case& c : cases)
        if (c.group == group)
          objects.push_back(object_of(c.kind, static_cast<int>(objects.size()) + 1, c.box));
      const std::string path = WriteTemplate(rotation, objects);
      const DriverPage page = PrintDriverPage(path);
      ASSERT_GT(page.image.width, 0);
      ASSERT_EQ(page.placed.size(), objects.size());
      CheckEachLanguage(
          path, page, [&](const Language&, const Placed& placed, const kvztest::GreyImage& label) {
            const Box window = Window(placed.box);
            EXPECT_EQ(InkAwayFrom(label, page.image, window, 1), 0)
                << "printed ink of the object at " << Describe(placed.box) << " the driver page lacks";
            EXPECT_EQ(InkAwayFrom(page.image, label, window, 1), 0)
                << "ink of the object at " << Describe(placed.box) << " on the driver page the job lacks";
          });
    }
    // What each costs the job beside the same line or box on the label.
    kvztest::RollTemplate parts;
    parts.width = kLabelWidth;
    parts.height = kLabelHeight;
    parts.rotation = rotation;
    for (const Language& language : kLanguages) {
      SCOPED_TRACE(language.name);
      const long long empty = JobBytes(parts, {}, language);
      for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long across = JobBytes(parts, {object_of(c.kind, 1, c.box)}, language) - empty;
        const long long on = JobBytes(parts, {object_of(c.kind, 1, OnLabel(c.box, f))}, language) - empty;
        EXPECT_GT(on, 0);
        EXPECT_LE(across, kMostBarsOfABox * on)
            << across << " bytes across the edges, " << on << " on the label";
      }
    }
  }
}

TEST(LabelEdges, PrinterFontTextsArePlacedAndJudgedByTheirCells) {
  // "AB" at 10 pt in TSPL's font 1 (8 x 12 dots) is two cells of 16 x 24
  // dots: 32 dots wide, as the printer's fixed-pitch cells make it. In a
  // box from dot 203 to 406 (25.4 to 50.8 mm) a left-aligned line starts
  // at 203, a centred one at 203 + (203 - 32) / 2, a right-aligned one 32
  // dots before 406; and a line whose cells end two dots inside the right
  // edge (it starts at 44.6 mm, dot 446 of 479) prints.
  const struct {
    const char* name;
    int code;
    const char* face;
  } languages[] = {
      {"TSPL", printer_language::kTspl, "Tsc Font 1"},
      {"GPR", printer_language::kGpr, "GP Font 1"},
  };
  for (const auto& language : languages) {
    SCOPED_TRACE(language.name);
    const Box box{2540, 1000, 5080, 1500};
    const std::string path = WriteTemplate(
        0, {Text(1, box, kLine, kLeft, language.face), Text(2, box, kLine, kCentre, language.face),
            Text(3, box, kLine, kRight, language.face),
            Text(4, {5580, 2000, 7000, 2500}, kLine, kLeft, language.face)});
    const kvztest::PrintedJob job = PrintInLanguage(path, language.code, 1);
    ASSERT_TRUE(job.printed) << platform::ToUtf8(job.refused);
    std::vector<int> xs;
    static const std::regex text(R"(TEXT (\d+),(\d+),"1",0,2,2,"AB")");
    for (std::sregex_iterator it(job.bytes.begin(), job.bytes.end(), text), end; it != end; ++it)
      xs.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(xs.size(), 4u) << job.bytes;
    EXPECT_EQ(xs[0], 203);
    EXPECT_NEAR(xs[1], 203 + (203 - 32) / 2, 1);
    EXPECT_EQ(xs[2], 406 - 32);
    EXPECT_LE(xs[3] + 32, kDotsWide);
  }
}

TEST(LabelEdges, ABorderBoxPastALargeLabelCostsAboutWhatItCostsOnTheLabel) {
  // A box of 0.4 mm lines 0.2 mm past the right and bottom edges of a
  // 100 x 150 mm label at 300 dpi, upright and turned, beside a serial that
  // makes every label of the job its own: each label carries a few line
  // commands, however the language keeps graphics.
  constexpr int kLabels = 10;
  for (const int rotation : {0, 1}) {
    SCOPED_TRACE("label rotation " + std::to_string(rotation));
    kvztest::RollTemplate parts;
    parts.width = 10000;
    parts.height = 15000;
    parts.dpi = 300;
    parts.rotation = rotation;
    const int w = rotation % 2 == 0 ? parts.width : parts.height;
    const int h = rotation % 2 == 0 ? parts.height : parts.width;
    const std::string serial =
        Text(1, {w / 2 - 1000, h / 2 - 250, w / 2 + 1000, h / 2 + 250}, kLine, kCentre);
    for (const Language& language : kLanguages) {
      SCOPED_TRACE(language.name);
      const long long alone = JobBytes(parts, {serial}, language, kLabels, 1);
      const long long across =
          JobBytes(parts, {serial, Frame(2, {0, 0, w + 20, h + 20})}, language, kLabels, 1) - alone;
      const long long on = JobBytes(parts, {serial, Frame(2, {0, 0, w, h})}, language, kLabels, 1) - alone;
      EXPECT_GT(on, 0);
      EXPECT_LE(across, kMostBarsOfABox * on)
          << across << " bytes across the edges, " << on << " on the label";
    }
  }
}
