/*
 * Exercises the text drawing object from end to end. It covers reading and writing its XML,
 * deriving display text, layout in a 203 dpi document, breaking lines in printer dots, rendering
 * mono bitmaps, drawing to devices and screen views, printer markers and fitting, and layouts kept
 * through a print job. TextDoc builds the smallest document that renders: one layer, one text
 * object and one constant variable linked to it. Many tests change the object's fields and call
 * ReloadContent before measuring or rendering, since layout settles m_rect. Bitmaps are compared
 * pixel by pixel with SameBits and measured with DarkCount.
 */
#include "engine/objects/draw_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "engine/core/xml_helpers.h"
#include "engine/core/xml_load.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/fonts/fonts_enum.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_factory.h"
#include "engine/objects/object_services.h"
#include "engine/view/view_info.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/gdi/device_context.h"
#include "tests/engine/objects/object_test_support.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

// A document of one layer holding one text object bound to one constant
// variable, at 203 dots per inch.
class TextDoc {
 public:
  // text and var are raw pointers into objects owned through unique_ptr by doc, so they stay valid
  // only while this TextDoc lives. The default rectangle is 5000 by 1000 model units, and both
  // axes use 203 dpi.
  explicit TextDoc(const UString& value, LabelRect rect = {1000, 1000, 6000, 2000}) {
    doc.m_pageFormat.m_dpix = doc.m_pageFormat.m_dpiy = 203;
    doc.m_layers.push_back(std::make_unique<CLabelLayer>(&doc));
    CLabelLayer& layer = *doc.m_layers.back();
    auto obj = std::make_unique<CDrawText>(rect);
    obj->m_layer = &layer;
    text = obj.get();
    layer.m_objects.push_back(std::move(obj));
    auto v = std::make_unique<CVariable>();
    v->m_kind = CVariable::kConstant;
    v->m_data = value;
    v->SetDocument(&doc);
    var = v.get();
    doc.m_variables.push_back(std::move(v));
    text->LinkVariable(var);
  }

  CMVDocument doc;
  CDrawText* text = nullptr;
  CVariable* var = nullptr;
};

// The rendered bitmap of the object for label 1; empty when none.
platform::MonoBitmap Render(CDrawText& text) {
  // The mono bitmap is copied out of the handle, so the result outlives the handle when it is
  // destroyed at the end of the call.
  platform::UniqueBitmap handle = text.RenderBitmap(nullptr, 1);
  if (!handle || handle->mono() == nullptr) return {};
  return *handle->mono();
}

// Counts every dark pixel over the full width and height. Tests use it to tell text apart from a
// blank box or a solid box.
int DarkCount(const platform::MonoBitmap& bits) {
  int n = 0;
  for (int y = 0; y < bits.height(); ++y) {
    for (int x = 0; x < bits.width(); ++x) n += bits.IsDark(x, y) ? 1 : 0;
  }
  return n;
}

// Bitmaps of different sizes never count as the same. Otherwise every pixel's darkness must match.
bool SameBits(const platform::MonoBitmap& a, const platform::MonoBitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.IsDark(x, y) != b.IsDark(x, y)) return false;
    }
  }
  return true;
}

// Saves the object into a fresh "drawobj" element, so tests compare the exact attribute text and
// order.
std::string ElementText(const CDrawObj& obj) {
  pugi::xml_document out;
  obj.SaveXml(out.append_child("drawobj"));
  return XmlDocumentText(out, false);
}

// A text object read from the XML of a "drawobj" element; all defaults
// when the XML is not well-formed.
std::unique_ptr<CDrawText> ReadText(const std::string& xml) {
  auto text = std::make_unique<CDrawText>();
  pugi::xml_document doc;
  if (doc.load_string(xml.c_str())) text->LoadXml(doc.document_element());
  return text;
}

// Reading from XML starts from the default construction, which keeps zeros, an empty face and
// black colours wherever the XML is silent. The rectangle constructor instead sets type 1, Arial,
// height 1000, charset 1 and a white background.
TEST(DrawTextXml, DefaultsOfTheTwoConstructions) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<drawobj type='drawtext' left='1' top='2' right='3' bottom='4'/>"));
  std::unique_ptr<CDrawObj> read = CreateDrawObject(u"drawtext");
  ASSERT_NE(dynamic_cast<CDrawText*>(read.get()), nullptr);
  read->LoadXml(doc.document_element());
  const auto& t = static_cast<const CDrawText&>(*read);
  EXPECT_EQ(t.m_kind, CDrawObj::kText);
  EXPECT_EQ(t.m_type, 0);
  EXPECT_EQ(t.m_facename, u"");
  EXPECT_EQ(t.m_height, 0);
  EXPECT_EQ(t.m_charset, 0);
  EXPECT_EQ(t.m_color, 0u);
  EXPECT_EQ(t.m_bkcolor, 0u);

  CDrawText made(LabelRect{0, 0, 100, 100});
  EXPECT_EQ(made.m_kind, CDrawObj::kText);
  EXPECT_EQ(made.m_type, 1);
  EXPECT_EQ(made.m_facename, u"Arial");
  EXPECT_EQ(made.m_height, 1000);
  EXPECT_EQ(made.m_charset, 1);
  EXPECT_EQ(made.m_bkcolor, 0xFFFFFFu);
}

TEST(DrawTextXml, WritesEveryAttributeInOrderAndReadsItBack) {
  CDrawText t(LabelRect{10, 20, 30, 40});
  // Every field is set away from its default, so a missing, misnamed or reordered attribute shows
  // in the exact text below.
  t.m_type = 2, t.m_textWidth = 3, t.m_align = 2, t.m_cut = 1, t.m_spactype = 3, t.m_spacing = 55;
  t.m_charextra = 7, t.m_template = 1, t.m_templtestr = u"?\?-?\?", t.m_circr = 900, t.m_circradian = 180;
  t.m_circstart = 45, t.m_circtw = 1, t.m_circway = 1, t.m_facename = u"宋体", t.m_fontStyle = 5;
  t.m_charset = 134, t.m_height = 1200, t.m_fontWidth = 8000, t.m_italic = 1, t.m_steikeout = 1;
  t.m_underline = 1, t.m_family = 49, t.m_color = 0x0000FF, t.m_bkcolor = 0x00FF00;
  const std::string xml = ElementText(t);
  // Colours are written as R,G,B from a COLORREF, whose low byte is red, so 0x0000FF writes as
  // 255,0,0.
  EXPECT_EQ(
      xml,
      "<drawobj type=\"drawtext\" id=\"0\" name=\"\" left=\"10\" top=\"20\" right=\"30\" bottom=\"40\" "
      "rotation=\"none\" style=\"0\" halign=\"0\" valign=\"0\" tpalign=\"0\" tvalign=\"0\">"
      "<text type=\"2\" width=\"3\" align=\"2\" cut=\"1\" spactype=\"3\" spacing=\"55\" charextra=\"7\" "
      "template=\"1\" templtestr=\"?\?-?\?\" circr=\"900\" circradian=\"180\" circstart=\"45\" circtw=\"1\" "
      "circway=\"1\"/>"
      "<font facename=\"宋体\" style=\"5\" charset=\"134\" height=\"1200\" width=\"8000\" italic=\"1\" "
      "steikeout=\"1\" underline=\"1\" family=\"49\" color=\"255,0,0\" bkcolor=\"0,255,0\"/></drawobj>");

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  CDrawText back;
  back.LoadXml(doc.document_element());
  // Reading back gives an equal object and writes the same text, so saving and loading round-trip
  // these values.
  EXPECT_EQ(back.IsEqual(t), 1);
  EXPECT_EQ(ElementText(back), xml);

  // Writing into an element that already has both children updates them.
  back.m_height = 900;
  back.SaveXml(doc.document_element());
  EXPECT_EQ(std::distance(doc.document_element().children("font").begin(),
                          doc.document_element().children("font").end()),
            1);
  EXPECT_STREQ(doc.document_element().child("font").attribute("height").value(), "900");

  // A face differing only in letter case makes another object.
  std::unique_ptr<CDrawObj> copy = t.Clone();
  EXPECT_EQ(copy->IsEqual(t), 1);
  // A trailing space alone already makes the faces, and so the objects, unequal.
  static_cast<CDrawText&>(*copy).m_facename = u"宋体 ";
  EXPECT_EQ(copy->IsEqual(t), 0);
  CDrawText latin(LabelRect{}), upper(LabelRect{});
  upper.m_facename = u"ARIAL";
  EXPECT_EQ(latin.IsEqual(upper), 0);
}

// Every stored field with a value of its own: a field written under another
// field's attribute, or read into another field, changes the text or the
// read-back.
TEST(DrawTextXml, EveryFieldHasItsOwnAttribute) {
  // The counter gives each numeric field a distinct value from 1 to 21, so a swapped attribute
  // shows as a wrong number. The colours 0x030201 and 0x060504 write as 1,2,3 and 4,5,6.
  int n = 0;
  auto next = [&n] { return ++n; };
  CDrawText t;
  t.m_type = next(), t.m_textWidth = next(), t.m_align = next(), t.m_cut = next(), t.m_spactype = next();
  t.m_spacing = next(), t.m_charextra = next(), t.m_template = next(), t.m_templtestr = u"?-?";
  t.m_circr = next(), t.m_circradian = next(), t.m_circstart = next(), t.m_circtw = next();
  t.m_circway = next(), t.m_facename = u"宋体", t.m_fontStyle = next(), t.m_charset = next();
  t.m_height = next(), t.m_fontWidth = next(), t.m_italic = next(), t.m_steikeout = next();
  t.m_underline = next(), t.m_family = next(), t.m_color = 0x030201, t.m_bkcolor = 0x060504;
  const std::string xml = ElementText(t);
  // The comparison starts at the text child, so the drawobj attributes play no part.
  EXPECT_EQ(xml.substr(xml.find("<text ")),
            "<text type=\"1\" width=\"2\" align=\"3\" cut=\"4\" spactype=\"5\" spacing=\"6\" charextra=\"7\" "
            "template=\"8\" templtestr=\"?-?\" circr=\"9\" circradian=\"10\" circstart=\"11\" circtw=\"12\" "
            "circway=\"13\"/><font facename=\"宋体\" style=\"14\" charset=\"15\" height=\"16\" width=\"17\" "
            "italic=\"18\" steikeout=\"19\" underline=\"20\" family=\"21\" color=\"1,2,3\" "
            "bkcolor=\"4,5,6\"/></drawobj>");
  EXPECT_TRUE(static_cast<const DrawTextFields&>(*ReadText(xml)) == t);
}

// Each child element of a text or a barcode gives only its own settings,
// whatever the order of the children and where two of them share an
// attribute name ("width"); of a child given twice the first counts.
TEST(DrawTextXml, EachChildGivesItsOwnSettingsInAnyOrder) {
  // Font, text and barcode children interleave, with repeats holding other values, so each
  // expected value shows which child was read. The font width is 7, not the text width 3 or the
  // later font width 9.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<drawobj><font width='7' color='1,2,3'/><baroption2 qrecc='2'/><text width='3' type='2'/>"
      "<barcode btype='5'/><font width='9' height='5'/><text type='4'/><baroption check='1'/>"
      "<barcode btype='6'/></drawobj>"));
  CDrawText text;
  // m_height is set before loading so that the second font element's height of 5 would show if a
  // repeat were read; it stays 11.
  text.m_height = 11;
  text.LoadXml(doc.document_element());
  EXPECT_EQ(text.m_fontWidth, 7);
  EXPECT_EQ(text.m_textWidth, 3);
  EXPECT_EQ(text.m_type, 2);
  EXPECT_EQ(text.m_height, 11);
  EXPECT_EQ(text.m_color, 0x030201u);
  EXPECT_EQ(text.m_bkcolor, 0x030201u);  // a missing background takes the text colour

  // The barcode reads the same element: its width is the font's 7, btype comes from the first
  // barcode (5), and the two option children give qrecc and check.
  CDrawBarcode barcode;
  barcode.m_height = 11;
  barcode.LoadXml(doc.document_element());
  EXPECT_EQ(barcode.m_width, 7);
  EXPECT_EQ(barcode.m_btype, 5);
  EXPECT_EQ(barcode.m_qrecc, 2);
  EXPECT_EQ(barcode.m_check, 1);
  EXPECT_EQ(barcode.m_height, 11);
  EXPECT_EQ(barcode.m_bkcolor, 0x030201u);
}

// The display template of a text and of a barcode: present with text (read
// as written), present and empty (emptied), or absent (what the object held
// stays). A template never set reads, writes and compares as an empty one.
TEST(DrawTextXml, DisplayTemplatePresentEmptyOrAbsent) {
  // Each case puts the same attribute on both the text child and the barcode child. The first case
  // shows that the &amp; entity is decoded on reading.
  const struct {
    const char* attribute;
    const char16_t* expected;
  } cases[] = {
      {" templtestr='?\?-&amp;中'", u"?\?-&中"},
      {" templtestr=''", u""},
      {"", u"held"},
  };
  for (const auto& c : cases) {
    pugi::xml_document doc;
    const std::string xml = std::string("<drawobj type='drawtext'><text type='1'") + c.attribute +
                            "/><barcode" + c.attribute + "/></drawobj>";
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    CDrawText text;
    // Both objects start with "held", so the absent case can show that the held value survives
    // loading.
    text.m_templtestr = u"held";
    text.LoadXml(doc.document_element());
    EXPECT_EQ(text.m_templtestr, platform::UStringView(c.expected)) << xml;
    CDrawBarcode barcode;
    barcode.m_templtestr = u"held";
    barcode.LoadXml(doc.document_element());
    EXPECT_EQ(barcode.m_templtestr, platform::UStringView(c.expected)) << xml;
  }
  CDrawText never, emptied;
  emptied.m_templtestr = u"";
  EXPECT_EQ(never.IsEqual(emptied), 1);
  EXPECT_EQ(ElementText(never), ElementText(emptied));
  // A template never set still writes templtestr as an empty attribute.
  EXPECT_NE(ElementText(never).find("templtestr=\"\""), std::string::npos);
}

TEST(DrawTextXml, ColoursAndMissingAttributes) {
  struct Case {
    const char* font;
    COLORREF color, bkcolor;
  } cases[] = {
      {"<font color='1,2,3'/>", 0x030201, 0x030201},  // background takes the text colour
      {"<font bkcolor='1,2,3'/>", 0, 0x030201},
      {"<font/>", 0, 0},
  };
  for (const Case& c : cases) {
    pugi::xml_document doc;
    // The text element has an empty type and align 2, so every row also checks that an empty
    // integer keeps the constructor's type 1 while a present one is read.
    std::string xml =
        std::string("<drawobj type='drawtext'><text type='' align='2'/>") + c.font + "</drawobj>";
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    // The object is built with a rectangle, so type 1 and height 1000 are the defaults that
    // missing attributes must leave in place.
    CDrawText t(LabelRect{});
    t.LoadXml(doc.document_element());
    EXPECT_EQ(t.m_color, c.color) << c.font;
    EXPECT_EQ(t.m_bkcolor, c.bkcolor) << c.font;
    EXPECT_EQ(t.m_type, 1);  // an empty integer keeps the field
    EXPECT_EQ(t.m_align, 2);
    EXPECT_EQ(t.m_height, 1000);
  }
}

// Opens a fixture with four text objects, writes the document back and compares the result with
// the file's own XML. The date attribute is removed from both roots first, so it plays no part.
TEST(DrawTextFixture, TemplateWithTextObjectsSavesAsItWasRead) {
  const std::string path = kvztest::Fixture("templates/text_objects.mvdx");
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(path)));
  ASSERT_EQ(doc.m_layers.size(), 1u);
  int texts = 0;
  for (const auto& obj : doc.m_layers[0]->m_objects) texts += dynamic_cast<CDrawText*>(obj.get()) != nullptr;
  EXPECT_EQ(texts, 4);
  pugi::xml_document written;
  doc.WriteXml(written, false);
  pugi::xml_document original;
  std::string bytes;
  {
    // The file is read in 4096-byte chunks until fread returns 0, then parsed with XmlLoadBytes,
    // so both sides pass through the same XML text writer.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  ASSERT_TRUE(XmlLoadBytes(original, bytes));
  written.document_element().remove_attribute("date");
  original.document_element().remove_attribute("date");
  EXPECT_EQ(XmlDocumentText(written, false), XmlDocumentText(original, false));
}

TEST(DrawTextContent, DisplayTemplateOnlyForSingleLines) {
  TextDoc d(u"12345");
  d.text->m_template = 1;
  d.text->m_templtestr = u"?\?-?\?";
  EXPECT_EQ(d.text->GetDisplayText(1), u"12-345");
  EXPECT_EQ(d.text->GetLabelValue(nullptr, 0), u"12-345");
  d.text->m_type = 0;
  EXPECT_EQ(d.text->GetDisplayText(1), u"12345");
  d.text->m_type = 2;
  EXPECT_EQ(d.text->GetLabelValue(nullptr, 0), u"12345");
}

TEST(DrawTextLayout, SingleLineKeepsItsAnchorEdges) {
  TextDoc d(u"Label 123");
  const platform::LogFont font = d.text->MakeLogFont(0);
  const LabelSize ext = d.text->MeasureText(u"Label 123", font, 0);
  ASSERT_GT(ext.cx, 0);
  struct Case {
    int rotation, align;
    LabelRect expected;
  } cases[] = {
      {0, 2, {3500 - ext.cx / 2, 1000, 3500 - ext.cx / 2 + ext.cx, 1000 + ext.cy}},
      {0, 0, {1000, 1000, 1000 + ext.cx, 1000 + ext.cy}},
      {2, 0, {6000 - ext.cx, 2000 - ext.cy, 6000, 2000}},
      {0, 3, {1000, 1000, 6000, 1000 + ext.cy}},
      {1, 0, {1000, 2000 - ext.cx, 1000 + ext.cy, 2000}},
  };
  for (const Case& c : cases) {
    // The rectangle is reset before each row because ReloadContent shrinks m_rect to the measured
    // text. Align 2 centres the text on 3500, the rectangle's middle. Rotation 2 anchors it to the
    // bottom right. Rotation 1 runs its length up from the bottom, taking ext.cy as the width.
    d.text->m_rect = {1000, 1000, 6000, 2000};
    d.text->m_rotation = c.rotation;
    d.text->m_align = c.align;
    d.text->ReloadContent();
    EXPECT_EQ(d.text->m_rect, c.expected) << "rotation " << c.rotation << " align " << c.align;
  }
}

TEST(DrawTextLayout, BlocksAndArcs) {
  TextDoc d(u"one\ntwo\nthree");
  CDrawText& t = *d.text;
  const LabelSize abc = t.MeasureText(u"ABC", t.MakeLogFont(0), 0);
  t.m_type = 0;
  // With gap type 2 each gap is one line height, so three lines of the "ABC" height take 5 ×
  // abc.cy. The rectangle is 1000 high, so valign 1 spreads the excess evenly above and below.
  t.m_spactype = 2;
  struct Case {
    int valign;
    LabelRect expected;
  } cases[] = {
      {0, {1000, 1000, 6000, 1000 + 5 * abc.cy}},
      {2, {1000, 2000 - 5 * abc.cy, 6000, 2000}},
      {1, {1000, 1000 - (5 * abc.cy - 1000) / 2, 6000, 2000 + (5 * abc.cy - 1000) / 2}},
  };
  for (const Case& c : cases) {
    t.m_rect = {1000, 1000, 6000, 2000};
    t.m_tvalign = c.valign;
    t.ReloadContent();
    EXPECT_EQ(t.m_lines.size(), 3u);
    EXPECT_EQ(t.m_rect, c.expected) << "tvalign " << c.valign;
  }
  // A block shorter than the reference line is lengthened first.
  t.m_rect = {1000, 1000, 1001, 2000};
  t.m_tvalign = 0;
  t.ReloadContent();
  EXPECT_EQ(t.m_rect.right - t.m_rect.left, abc.cx);

  // An arc becomes a square around its old centre.
  t.m_type = 2;
  t.m_circr = 1000;
  t.m_rect = {1000, 1000, 6000, 2000};
  t.ReloadContent();
  // The square's half side is the radius plus one line height, centred on 3500, 1500, the middle
  // of the old rectangle.
  const int half = abc.cy + 1000;
  EXPECT_EQ(t.m_rect, (LabelRect{3500 - half, 1500 - half, 3500 + half, 1500 + half}));
}

TEST(DrawTextLines, BreaksInPrinterDotsAndForEachLabel) {
  TextDoc d(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  CDrawText& t = *d.text;
  t.m_type = 0;
  t.m_rect = {0, 0, 1500, 500};  // 15 mm: 119 dots at 203 dpi
  CTextLineList lines;
  // LayoutLinesForLabel returns 1 here. Every line must fit in 119 dots, and the lines joined
  // together must give back the whole value with nothing dropped or repeated.
  EXPECT_EQ(t.LayoutLinesForLabel(lines, nullptr), 1);
  ASSERT_GT(lines.size(), 1u);
  UString joined;
  for (const auto& l : lines) {
    EXPECT_LE(l.width, 119) << platform::ToUtf8(l.text);
    EXPECT_GT(l.height, 0);
    joined += l.text;
  }
  EXPECT_EQ(joined, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  // An object narrower than one glyph still ends, one glyph per line.
  t.m_rect = {0, 0, 1, 500};
  t.LayoutLinesForLabel(lines, nullptr);
  // 36 characters give 36 lines.
  EXPECT_EQ(lines.size(), 36u);
}

TEST(DrawTextRender, SizeRotationAndMirroring) {
  // For lines and single lines at each rotation, plain and inverse, the bitmap must match the
  // label-1 bounds in size and show text. Each mirror mode must then equal the plain bitmap
  // flipped.
  for (int type : {1, 0}) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      for (int inverse : {0, 1}) {
        SCOPED_TRACE("type " + std::to_string(type) + " rotation " + std::to_string(rotation) + " inverse " +
                     std::to_string(inverse));
        TextDoc d(type == 0 ? u"AB\nC" : u"Hello");
        CDrawText& t = *d.text;
        t.m_type = type;
        t.m_rotation = rotation;
        t.m_fontStyle = inverse ? CDrawText::kFontInverse : 0;
        t.ReloadContent();
        const LabelRect r = t.GetBoundsForDC(nullptr, nullptr, 1);
        const platform::Rect bounds{r.left, r.top, r.right, r.bottom};
        const platform::MonoBitmap plain = Render(t);
        ASSERT_FALSE(plain.empty());
        EXPECT_EQ(plain.width(), bounds.Width());
        EXPECT_EQ(plain.height(), bounds.Height());
        const int dark = DarkCount(plain), all = plain.width() * plain.height();
        // Text, not a blank or solid box, whether inverse or not.
        EXPECT_GT(dark, 0);
        EXPECT_LT(dark, all);
        if (inverse) {
          EXPECT_GT(dark, all / 2);
        } else {
          EXPECT_LT(dark, all / 2);
        }
        if (type == 1) {
          // Turned text: the long side follows the reading direction.
          if (rotation % 2 == 0) {
            EXPECT_GT(plain.width(), plain.height());
          } else {
            EXPECT_GT(plain.height(), plain.width());
          }
        }
        const bool sideways = rotation % 2 == 1;
        for (int mode : {1, 2}) {
          // The mirror mode sits in bits 4 and 5 of m_style. Mode 1 passes !sideways to Flipped
          // and mode 2 passes sideways, so a quarter turn swaps what each mode flips.
          t.m_style = mode << 4;
          const platform::MonoBitmap mirrored = Render(t);
          EXPECT_TRUE(SameBits(mirrored, kvztest::Flipped(plain, mode == 1 ? !sideways : sideways)))
              << "mirror " << mode;
        }
        // Both mirror bits set give the plain bitmap unchanged, as modes 0 and 3 do in
        // MirrorTextLine.
        t.m_style = 3 << 4;
        EXPECT_TRUE(SameBits(Render(t), plain));
      }
    }
  }
}

TEST(DrawTextRender, ChineseArcAndEmptyValues) {
  TextDoc chinese(u"中文标签");
  chinese.text->m_facename = u"WenQuanYi Micro Hei";
  chinese.text->m_charset = 134;
  // The test only asks for visible ink from a CJK face with charset 134.
  chinese.text->ReloadContent();
  const platform::MonoBitmap bits = Render(*chinese.text);
  ASSERT_FALSE(bits.empty());
  EXPECT_GT(DarkCount(bits), 20);

  TextDoc arc(u"ABCD");
  arc.text->m_type = 2;
  arc.text->m_circr = 800;
  arc.text->m_circradian = 180;
  arc.text->m_circstart = 180;
  arc.text->ReloadContent();
  const LabelRect r = arc.text->GetBoundsForDC(nullptr, nullptr, 1);
  const platform::Rect bounds{r.left, r.top, r.right, r.bottom};
  // An arc lays out as a square, so its bounds are as wide as they are high.
  EXPECT_EQ(bounds.Width(), bounds.Height());
  const platform::MonoBitmap ring = Render(*arc.text);
  ASSERT_FALSE(ring.empty());
  EXPECT_GT(DarkCount(ring), 20);
  // An upper half-arc from 180 to 0 degrees leaves the lower half blank.
  int lowerInk = 0;
  // Rows from two below the middle downward are counted, which leaves a small margin around the
  // centre line where the arc's ends sit.
  for (int y = ring.height() / 2 + 2; y < ring.height(); ++y) {
    for (int x = 0; x < ring.width(); ++x) lowerInk += ring.IsDark(x, y) ? 1 : 0;
  }
  EXPECT_LT(lowerInk, DarkCount(ring) / 4);

  // A damaged radius gives no bitmap and no overflow.
  arc.text->m_circr = std::numeric_limits<int>::max();
  arc.text->ReloadContent();
  EXPECT_EQ(arc.text->RenderBitmap(nullptr, 1), nullptr);

  TextDoc empty(u"");
  // An empty value renders no bitmap at all.
  EXPECT_EQ(empty.text->RenderBitmap(nullptr, 1), nullptr);
}

TEST(DrawTextDraw, OutputAndScreenPaintInk) {
  TextDoc d(u"Draw me");
  d.text->ReloadContent();
  platform::Bitmap32 page(800, 400);
  {
    // The page is filled white first, and Flush runs before the context leaves scope, so the pixel
    // counts below see everything drawn.
    platform::DeviceContext dc(page, 203, 203);
    dc.FillSolidRect({0, 0, 800, 400}, platform::Rgb(255, 255, 255));
    d.text->DrawOutput(dc, nullptr, {10, 10}, false);
    dc.Flush();
  }
  int ink = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 800; ++x) ink += page.GetPixel(x, y) != platform::Rgb(255, 255, 255) ? 1 : 0;
  }
  EXPECT_GT(ink, 20);

  // Mirrored inverse text on an output device is a box with light glyphs.
  d.text->m_fontStyle = CDrawText::kFontInverse;
  d.text->m_style = 1 << 4;
  platform::Bitmap32 out(800, 400);
  platform::Rect box;
  {
    platform::DeviceContext dc(out, 203, 203);
    dc.FillSolidRect({0, 0, 800, 400}, platform::Rgb(255, 255, 255));
    // Bounds are asked with 203 dpi output metrics for label 0, so the counted box is where
    // DrawOutput at 0, 0 draws.
    const DeviceMetrics metrics{203, 203, 0, 0};
    const LabelRect r = d.text->GetBoundsForDC(&metrics, nullptr, 0);
    box = {r.left, r.top, r.right, r.bottom};
    d.text->DrawOutput(dc, nullptr, {0, 0}, false);
    dc.Flush();
  }
  int light = 0, darkInBox = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      (out.GetPixel(x, y) == platform::Rgb(255, 255, 255) ? light : darkInBox)++;
    }
  }
  EXPECT_GT(light, 10);
  EXPECT_GT(darkInBox, light);
}

TEST(DrawTextPrinter, MarkersFittingAndResidentFonts) {
  TextDoc d(u"12");
  CFontsEnum fonts;
  // The font list works at 203 dpi with installed faces plus the printer fonts. ScopedServices
  // hands it to the document for as long as services lives. The first font must be an outline
  // face.
  fonts.SetResolutionSource([] { return FontResolution{203, 203}; });
  fonts.ReadInstalledFaces();
  fonts.AddPrinterFonts(1, 203, u"", 0);
  const kvztest::ScopedServices services(d.doc, {nullptr, &fonts, nullptr});
  ASSERT_GT(fonts.FontCount(), 0u);
  ASSERT_TRUE(fonts.FontAt(0).IsOutlineFont());
  const UString outline = fonts.FontAt(0).GetFaceName();
  CDrawText& t = *d.text;
  CPageFormat& page = d.doc.m_pageFormat;

  struct Case {
    int lang;
    std::uint32_t set;
    int varKind, type, align;
    const char16_t* face;
    int marker;
  } cases[] = {
      {1, CPageFormat::kSetStoredForm, CVariable::kKeyboard, 1, 0, outline.c_str(), 6},
      {1, CPageFormat::kSetStoredForm | CPageFormat::kSetDriverPrint, CVariable::kKeyboard, 1, 3,
       outline.c_str(), -1},
      {1, CPageFormat::kSetStoredForm, CVariable::kConstant, 1, 0, outline.c_str(), -1},
      {0, CPageFormat::kSetStoredForm, CVariable::kKeyboard, 1, 0, outline.c_str(), -1},
      {1, 0, CVariable::kConstant, 1, 3, u"Zebra Font A", 2},
      {1, 0, CVariable::kConstant, 0, 3, u"Zebra Font A", -1},
      {1, 0, CVariable::kConstant, 1, 2, u"Zebra Font A", -1},
      {1, CPageFormat::kSetDriverPrint, CVariable::kConstant, 1, 3, u"Zebra Font A", -1},
  };
  // Only the first row gives marker 6: stored form, language 1, a keyboard variable, a single line
  // and an outline face. Driver printing, a constant value or language 0 give −1. A resident face
  // gives 2 for a single line with align 3, and lines, align 2 or driver printing give −1.
  for (const Case& c : cases) {
    page.m_lang = c.lang;
    page.m_set = c.set;
    d.var->m_kind = c.varKind;
    t.m_type = c.type;
    t.m_align = c.align;
    t.m_facename = c.face;
    EXPECT_EQ(t.GetMarkerKind(), c.marker)
        << platform::ToUtf8(c.face) << " lang " << c.lang << " set " << c.set;
  }

  // Fitting to the printer: an unknown face loses its width ratio, a
  // resident font snaps its size.
  t.m_facename = u"No Such Face";
  t.m_fontWidth = 5000;
  t.FitToPrinter(0);
  EXPECT_EQ(t.m_fontWidth, 0);
  t.m_facename = u"Zebra Font A";
  t.m_height = 958;
  // The expected height is the font's own snap of one tenth of 958, from MulDiv at 203 dpi.
  // FitToPrinter must store that result in m_height.
  const int snapped = fonts.FindFont(u"Zebra Font A")
                          ->SnapDeviceFontSize(platform::MulDiv(958, 1, 10), FontResolution{203, 203});
  t.FitToPrinter(0);
  EXPECT_EQ(t.m_height, snapped);
  // Arcs are drawn in outline faces only: a resident font makes a line.
  t.m_type = 2;
  t.ReloadContent();
  EXPECT_EQ(t.m_type, 1);
}

TEST(DrawTextDraw, ScreenShowsEveryLayoutMode) {
  // For each layout type, plain or mirrored and inverse, drawing at zoom 100 must leave both ink
  // and white inside the object's rectangle. That rectangle is mapped to device pixels and clipped
  // to the 400 by 200 canvas.
  for (int type : {0, 1, 2}) {
    for (int mirror : {0, 1}) {
      SCOPED_TRACE("type " + std::to_string(type) + " mirror " + std::to_string(mirror));
      TextDoc d(u"AB\nCD");
      d.text->m_type = type;
      d.text->m_circr = 500;
      d.text->m_style = mirror << 4;
      d.text->m_fontStyle = mirror ? CDrawText::kFontInverse : 0;
      d.text->ReloadContent();
      CMVViewInfo view;
      view.originX = view.originY = 0;
      view.zoom = 100;
      platform::Bitmap32 canvas(400, 200);
      canvas.Fill(platform::Rgb(255, 255, 255));
      {
        platform::DeviceContext dc(canvas);
        d.text->Draw(dc, &view);
      }
      int ink = 0, light = 0;
      platform::Rect box{d.text->m_rect.left, d.text->m_rect.top, d.text->m_rect.right,
                         d.text->m_rect.bottom};
      view.ModelToDevice(box, false);
      for (int y = std::max(box.top, 0); y < std::min(box.bottom, 200); ++y) {
        for (int x = std::max(box.left, 0); x < std::min(box.right, 400); ++x) {
          (canvas.GetPixel(x, y) == platform::Rgb(255, 255, 255) ? light : ink)++;
        }
      }
      EXPECT_GT(ink, 10);
      EXPECT_GT(light, 0);
    }
  }
}

}  // namespace

// While a job keeps layouts, the bounds a text answers are kept for its last
// value, and so is its bitmap once rendered; every change of the value or of
// the object (a script may set the font or the place between labels) must
// give the bounds and bitmap a fresh layout gives, and so must the object
// once the job has ended.
TEST(DrawTextPrinter, KeptJobLayoutsFollowEveryChange) {
  // Both documents get identical edits, but only kept holds job layouts, so any difference in
  // bounds or bitmap means a kept layout went stale.
  TextDoc kept(u"1000");
  TextDoc fresh(u"1000");
  const auto bits = [](CDrawText& text) {
    const platform::UniqueBitmap bitmap = text.RenderBitmap(nullptr, 0);
    const platform::MonoBitmap* mono = bitmap != nullptr ? bitmap->mono() : nullptr;
    return mono != nullptr ? *mono : platform::MonoBitmap();
  };
  const auto same_bounds = [&](const char* step) {
    const LabelRect a = kept.text->GetBoundsForDC(nullptr, nullptr, 0);
    const LabelRect b = fresh.text->GetBoundsForDC(nullptr, nullptr, 0);
    EXPECT_EQ(a, b) << step;
    // Asked again, as the job does for the graphic and then its place.
    EXPECT_EQ(kept.text->GetBoundsForDC(nullptr, nullptr, 0), b) << step;
    // The bitmap drawn, then the one kept for the same value.
    const platform::MonoBitmap expected = bits(*fresh.text);
    EXPECT_FALSE(expected.empty()) << step;
    EXPECT_EQ(bits(*kept.text), expected) << step;
    EXPECT_EQ(bits(*kept.text), expected) << step;
  };
  // edit is generic, so each step's lambda can take the object and the variable and change either
  // one.
  const auto change = [&](auto&& edit) {
    edit(*kept.text, *kept.var);
    edit(*fresh.text, *fresh.var);
  };
  kept.text->KeepPrintLayouts(true);
  same_bounds("first value");
  change([](CDrawText&, CVariable& v) { v.m_data = u"1000000"; });
  same_bounds("longer value");
  change([](CDrawText& t, CVariable&) { t.m_height = 2400; });
  same_bounds("larger font");
  change([](CDrawText& t, CVariable&) { t.m_fontStyle = CDrawText::kFontBold; });
  same_bounds("bold");
  change([](CDrawText& t, CVariable&) { t.m_rect = {500, 700, 5500, 1700}; });
  same_bounds("moved");
  change([](CDrawText& t, CVariable&) { t.m_rotation = 1; });
  same_bounds("turned");
  change([](CDrawText& t, CVariable&) { t.m_align = 2; });
  same_bounds("centred");
  // Changes that move no bounds, only ink.
  change([](CDrawText& t, CVariable&) { t.m_fontStyle |= CDrawText::kFontInverse; });
  same_bounds("inverse");
  change([](CDrawText& t, CVariable&) { t.m_style |= 0x10; });
  same_bounds("mirrored");
  change([](CDrawText& t, CVariable&) { t.m_underline = 1; });
  same_bounds("underlined");
  change([](CDrawText& t, CVariable& v) {
    // Changing to lines with a long value tests that a kept layout also follows a change of layout
    // type, not just of the value.
    t.m_type = CDrawText::kTypeLines;
    v.m_data = u"1000 2000 3000 4000 5000 6000 7000 8000 9000";
  });
  same_bounds("block of lines");
  // Ending the job must drop the kept layouts, so a later change still matches a fresh layout.
  kept.text->KeepPrintLayouts(false);
  change([](CDrawText& t, CVariable&) { t.m_spactype = 2; });
  same_bounds("after the job");
}
