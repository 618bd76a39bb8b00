// A template's printer settled right after the template is read: where the
// printer keeps the fonts and the resolution the read laid the texts out
// for, the texts keep that layout. Either way every object ends as settling
// the printer anew (each object fitted and laid out again) leaves it: with
// the template's own printer, another resolution, another language, a
// printer that is gone, resident faces whose size the printer snaps, a
// face the catalogue lacks, and texts whose rectangle a second layout moves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/objects/draw_group.h"
#include "engine/objects/draw_text.h"
#include "engine/print/document_printer.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/roll_template.h"
#include "tests/support/template_text.h"

namespace {

// The label's size, 0.01 mm, which the printers' paper has too.
constexpr int kWidth = 5000;
constexpr int kHeight = 3000;

// The layout types as a template writes them.
constexpr int kLines = 0;
constexpr int kSingle = 1;
constexpr int kArc = 2;

// A text object: its rectangle's attributes, layout type, alignment, block
// alignment, rotation, face, size (hundredths of a point), width ratio and
// a fixed line spacing (0: half a line).
struct TextSpec {
  const char* rect;
  int type;
  int align;
  int tvalign;
  const char* rotation;
  const char* face;
  int size;
  int width;
  int spacing = 0;
};

std::string TextObject(int id, const TextSpec& t) {
  return "<drawobj type=\"drawtext\" id=\"" + std::to_string(id) + "\" name=\"\" " + t.rect + " rotation=\"" +
         t.rotation + "\" style=\"0\" halign=\"0\" valign=\"0\" tpalign=\"0\" tvalign=\"" +
         std::to_string(t.tvalign) + "\"><text type=\"" + std::to_string(t.type) + "\" width=\"0\" align=\"" +
         std::to_string(t.align) + "\" cut=\"0\" spactype=\"" + std::string(t.spacing != 0 ? "3" : "1") +
         "\" spacing=\"" + std::to_string(t.spacing) +
         "\" charextra=\"0\" template=\"0\" templtestr=\"\" "
         "circr=\"300\" circradian=\"180\" circstart=\"180\" circtw=\"1\" circway=\"1\" />"
         "<font facename=\"" +
         t.face + "\" style=\"0\" charset=\"1\" height=\"" + std::to_string(t.size) + "\" width=\"" +
         std::to_string(t.width) +
         "\" italic=\"0\" steikeout=\"0\" underline=\"0\" family=\"0\" color=\"0,0,0\" "
         "bkcolor=\"255,255,255\" /></drawobj>";
}

// The variables' values, base64: "HELLO", "AB\nCD", "1", "12", "123",
// "1234", "WIDE VALUE".
const std::vector<std::string> kValues = {"SEVMTE8=", "QUIKQ0Q=",        "MQ==", "MTI=", "MTIz",
                                          "MTIzNA==", "V0lERSBWQUxVRQ=="};

// An outline face of every test machine.
constexpr char kSans[] = "Liberation Sans";

// A text centred left of the label's origin. The texts begin with one of
// these per value, so that some are an odd number of units long.
constexpr TextSpec kLeftOfOrigin = {
    R"(left="-3001" top="200" right="-1000" bottom="600")", kSingle, 2, 0, "none", kSans, 1100, 0};

// The texts after those, each shown with every value in turn (object i
// shows value i modulo the values): a block whose negative spacing turns
// it round, outline and resident faces, blocks narrower than their
// reference line, more texts left of the origin and one the wrong way
// round, an arc, turned texts, a face no catalogue lists with a width
// ratio, and a rotation outside the four.
const std::vector<TextSpec> kOtherTexts = {
    {R"(left="200" top="1000" right="3000" bottom="1500")", kLines, 0, 0, "none", kSans, 1000, 0, -2000},
    {R"(left="200" top="200" right="3000" bottom="700")", kSingle, 0, 0, "none", kSans, 1000, 0},
    {R"(left="200" top="800" right="3000" bottom="1300")", kLines, 2, 0, "none", "Zebra Font C", 1300, 0},
    {R"(left="-2999" top="900" right="-1000" bottom="1300")", kSingle, 2, 0, "none", kSans, 900, 0},
    {R"(left="-1" top="-1" right="-1500" bottom="500")", kSingle, 2, 0, "invert", kSans, 1000, 0},
    {R"(left="200" top="1400" right="400" bottom="1500")", kLines, 0, 0, "none", kSans, 1000, 0},
    {R"(left="200" top="1600" right="3000" bottom="2000")", kLines, 2, 1, "none", "Zebra Font A", 700, 0},
    {R"(left="3100" top="200" right="3500" bottom="2500")", kLines, 1, 2, "right", kSans, 800, 0},
    {R"(left="3600" top="200" right="4800" bottom="1400")", kArc, 0, 0, "none", kSans, 800, 0},
    {R"(left="3600" top="1500" right="4800" bottom="2900")", kSingle, 1, 0, "left", "Zebra Font B", 1000, 0},
    {R"(left="200" top="2100" right="3000" bottom="2500")", kSingle, 0, 0, "none", "No Such Face", 1000, 50},
    {R"(left="200" top="2600" right="3000" bottom="2900")", kLines, 0, 0, "7", kSans, 1000, 0},
};

// Every text of the template.
std::vector<TextSpec> Texts() {
  std::vector<TextSpec> texts(kValues.size(), kLeftOfOrigin);
  texts.insert(texts.end(), kOtherTexts.begin(), kOtherTexts.end());
  return texts;
}

// The template: a roll 50 x 30 mm naming a printer, language and
// resolution, holding the texts, a group of two more and a Code 128
// barcode.
std::string Template(const std::string& printer, int language, int dpi) {
  std::string objects, links, variables;
  int id = 0;
  for (const TextSpec& t : Texts()) {
    objects += TextObject(++id, t);
    links += ":" + std::to_string(id) + "," + std::to_string(id % kValues.size() + 1);
  }
  objects += "<drawobj type=\"drawgroup\" id=\"" + std::to_string(++id) +
             "\" name=\"\" left=\"0\" top=\"0\" right=\"0\" bottom=\"0\" rotation=\"none\" style=\"0\" "
             "halign=\"0\" valign=\"0\" tpalign=\"0\" tvalign=\"0\"><objects>";
  for (std::size_t child = 1; child <= 2; ++child) {  // the first two after the turned-round block
    objects += TextObject(++id, kOtherTexts[child]);
    links += ":" + std::to_string(id) + "," + std::to_string(id % kValues.size() + 1);
  }
  objects += "</objects></drawobj>";
  objects +=
      "<drawobj type=\"drawbarcode\" id=\"" + std::to_string(++id) +
      "\" name=\"\" left=\"200\" top=\"200\" right=\"900\" bottom=\"900\" rotation=\"none\" style=\"0\" "
      "halign=\"0\" valign=\"0\" tpalign=\"0\" tvalign=\"0\"><barcode btype=\"2\" barwidth=\"1000\" "
      "charextra=\"0\" gapwidth=\"0\" radio=\"300\" wide=\"300\" reduction=\"0\" high=\"800\" "
      "readable=\"2\" ralign=\"2\" rcolgap=\"0\" readx=\"0\" ready=\"0\" templet=\"0\" templtestr=\"\" />"
      "<font facename=\"Zebra Font A\" style=\"0\" charset=\"1\" height=\"900\" width=\"0\" italic=\"0\" "
      "steikeout=\"0\" underline=\"0\" family=\"0\" color=\"0,0,0\" bkcolor=\"255,255,255\" />"
      "</drawobj>";
  links += ":" + std::to_string(id) + ",4";
  for (std::size_t v = 0; v < kValues.size(); ++v) {
    variables += "<variable type=\"constant\" id=\"" + std::to_string(v + 1) + "\" name=\"V" +
                 std::to_string(v + 1) + "\" shareid=\"\" data=\"" + kValues[v] + "\" />";
  }
  kvztest::RollTemplate parts;
  parts.printer = printer;
  parts.language = language;
  parts.dpi = dpi;
  parts.objects = objects;
  parts.links = links;
  parts.variables = variables;
  return kvztest::RollTemplateXml(parts);
}

// Every text of a list, those in groups too, in order.
void CollectTexts(const std::vector<std::unique_ptr<CDrawObj>>& objects, std::vector<const CDrawText*>& out) {
  for (const auto& object : objects) {
    if (const auto* text = dynamic_cast<const CDrawText*>(object.get())) out.push_back(text);
    if (const auto* group = dynamic_cast<const CDrawGroup*>(object.get()))
      CollectTexts(group->m_children, out);
  }
}

class ReadPrinterLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalogue_ = std::make_unique<kvztest::ScopedPrinterCatalogue>(
        std::vector<CMVPrn>{kvztest::TestPrinter(u"Test Office Sheet", 0, 600, 1, kWidth, kHeight),
                            kvztest::TestPrinter(u"Test ZPL 203", 1, 203, 0, kWidth, kHeight),
                            kvztest::TestPrinter(u"Test ZPL 300", 1, 300, 0, kWidth, kHeight),
                            kvztest::TestPrinter(u"Test TSPL 203", 3, 203, 0, kWidth, kHeight)});
  }
  static void TearDownTestSuite() { catalogue_.reset(); }
  static std::unique_ptr<kvztest::ScopedPrinterCatalogue> catalogue_;
};

std::unique_ptr<kvztest::ScopedPrinterCatalogue> ReadPrinterLayout::catalogue_;

}  // namespace

TEST_F(ReadPrinterLayout, EndsAsSettlingAnew) {
  struct Case {
    const char* what;
    const char* printer;
    int language;
    int dpi;
    const char16_t* settled;
    int settledDpi;
  };
  const Case cases[] = {
      {"the template's ZPL printer", "Test ZPL 203", 1, 203, u"Test ZPL 203", 203},
      {"the template's sheet printer", "Test Office Sheet", 0, 600, u"Test Office Sheet", 600},
      {"the template's TSPL printer", "Test TSPL 203", 3, 203, u"Test TSPL 203", 203},
      {"its printer at another resolution", "Test ZPL 300", 1, 203, u"Test ZPL 300", 300},
      {"a gone printer, one of its language", "Removed ZPL", 1, 300, u"Test ZPL 203", 203},
      {"a gone printer, another language", "Removed Printer", 7, 203, u"Test ZPL 203", 203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::UString xml = platform::FromUtf8(Template(c.printer, c.language, c.dpi));
    CMVDocument read;
    ASSERT_TRUE(read.LoadFromXmlText(xml));
    SettleReadPrinter(read);
    CMVDocument anew;
    ASSERT_TRUE(anew.LoadFromXmlText(xml));
    SelectPrinterModel(anew);

    EXPECT_EQ(read.m_pageFormat.m_printer, c.settled);
    EXPECT_EQ(read.m_pageFormat.m_dpix, c.settledDpi);
    EXPECT_NE(read.m_processor, nullptr);
    // Rectangles, fonts, types and everything else written.
    platform::UString readXml, anewXml;
    read.GetXml(readXml);
    anew.GetXml(anewXml);
    EXPECT_EQ(kvztest::WithoutWriteTime(readXml), kvztest::WithoutWriteTime(anewXml));
    // The lines of each text, which are not written.
    std::vector<const CDrawText*> readTexts, anewTexts;
    ASSERT_EQ(read.m_layers.size(), 1u);
    CollectTexts(read.m_layers.front()->m_objects, readTexts);
    CollectTexts(anew.m_layers.front()->m_objects, anewTexts);
    ASSERT_EQ(readTexts.size(), Texts().size() + 2);
    ASSERT_EQ(readTexts.size(), anewTexts.size());
    for (std::size_t i = 0; i < readTexts.size(); ++i) {
      EXPECT_EQ(readTexts[i]->m_rect, anewTexts[i]->m_rect) << "text " << i;
      EXPECT_TRUE(readTexts[i]->m_lines == anewTexts[i]->m_lines) << "text " << i;
    }
    // The printer's resident fonts are in the catalogue as settling anew
    // puts them there.
    ASSERT_EQ(read.m_fonts.FontCount(), anew.m_fonts.FontCount());
    for (std::size_t i = 0; i < read.m_fonts.FontCount(); ++i)
      EXPECT_EQ(read.m_fonts.FontAt(i).GetFaceName(), anew.m_fonts.FontAt(i).GetFaceName()) << "face " << i;
  }
}

TEST_F(ReadPrinterLayout, OnlyTheFirstSettlingKeepsTheReadLayout) {
  // Once the printer is settled, a text changed without a layout (its
  // rectangle cut short, as a caller may leave it) is laid out again by
  // the next settling, even one that takes the document for just read.
  const platform::UString xml = platform::FromUtf8(Template("Test ZPL 203", 1, 203));
  CMVDocument docs[2];
  for (CMVDocument& doc : docs) {
    ASSERT_TRUE(doc.LoadFromXmlText(xml));
    SettleReadPrinter(doc);
    std::vector<const CDrawText*> texts;
    CollectTexts(doc.m_layers.front()->m_objects, texts);
    auto* first = const_cast<CDrawText*>(texts.front());
    first->m_rect.right = first->m_rect.left + 1;
  }
  SettleReadPrinter(docs[0]);
  SelectPrinterModel(docs[1]);
  std::vector<const CDrawText*> settled, anew;
  CollectTexts(docs[0].m_layers.front()->m_objects, settled);
  CollectTexts(docs[1].m_layers.front()->m_objects, anew);
  EXPECT_GT(settled.front()->m_rect.right, settled.front()->m_rect.left + 1);
  EXPECT_EQ(settled.front()->m_rect, anew.front()->m_rect);
}
