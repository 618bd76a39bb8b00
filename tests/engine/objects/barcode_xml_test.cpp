// The barcode object's stored form: defaults, the four child elements with
// their attribute order, exact round trips, copying and comparison, and
// templates with barcodes opening through the document's object factory.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sstream>

#include "engine/document/document.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_factory.h"
#include "tests/engine/data/variable_test_support.h"
#include "tests/support/template_text.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

// Raw format without indentation, so two serialisations compare byte for byte.
std::string ElementText(pugi::xml_node node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

// Names in the order they appear in the element, so the test checks attribute order as well as
// presence.
std::vector<std::string> AttributeNames(pugi::xml_node node) {
  std::vector<std::string> names;
  for (pugi::xml_attribute a : node.attributes()) names.emplace_back(a.name());
  return names;
}

// An object with every stored field away from its default.
void FillEveryField(CDrawBarcode& b) {
  // n starts at 7 and each next() adds 3, giving 10, 13, 16 and so on. The values are distinct and
  // differ from defaults such as 300 or 1000.
  int n = 7;
  auto next = [&n] { return n += 3; };
  b.m_btype = 11, b.m_barwidth = next(), b.m_charextra = next(), b.m_gapwidth = next(), b.m_radio = next();
  b.m_wide = next(), b.m_reduction = next(), b.m_high = next(), b.m_readable = 2, b.m_ralign = 1;
  b.m_rcolgap = next(), b.m_ready = next(), b.m_readx = next(), b.m_templet = 1;
  b.m_templtestr = u"?\?-?\? \"<&>\" 中文";
  b.m_facename = u"宋体";
  b.m_fontStyle = 5, b.m_charset = 134, b.m_height = next(), b.m_width = next(), b.m_italic = 1;
  b.m_steikeout = 1, b.m_underline = 1, b.m_family = 34, b.m_color = 0x123456, b.m_bkcolor = 0x00FF80;
  b.m_check = 3, b.m_stchar = 1, b.m_fullascii = 1, b.m_c128codeset = 2, b.m_c128ean = 1;
  b.m_codabarschar = 3, b.m_codabarechar = 4, b.m_p417cols = 12, b.m_p4172rows = 30, b.m_p417ecc = 5;
  b.m_p417t = 1, b.m_qrecc = 3, b.m_c25schar = 1, b.m_c25echar = 2, b.m_eanaddon = 2, b.m_dmbw = 9;
  b.m_mxsize = 4, b.m_mxmode = 3, b.m_hsecc = 2, b.m_hsencrypt = 1, b.m_hskey = u"key&1", b.m_hsver = 40;
  b.m_itf14bar = 2, b.m_itf14barwidth = 3, b.m_itf14barspace = 7, b.m_itf14check = 0, b.m_rsstype = 3;
  b.m_rssseph = 2, b.m_rsssegr = 5, b.m_rsshold = 1, b.m_codepage = 65001, b.m_stdisx = 6, b.m_stdisy = 8;
  b.m_stdot = 2, b.m_width2d = 3100, b.m_height2d = 2900;
  b.m_rect = {100, 200, 3000, 2500};
  b.m_rotation = 3;
  b.m_style = 0x120;
}

// An element holding only its type attribute, with no children, must give every default listed
// below.
TEST(BarcodeXml, AnElementWithoutChildrenGivesTheDefaults) {
  pugi::xml_document doc;
  pugi::xml_node element = doc.append_child("drawobj");
  element.append_attribute("type") = "drawbarcode";
  std::unique_ptr<CDrawObj> obj = CreateDrawObject(u"drawbarcode");
  auto* b = dynamic_cast<CDrawBarcode*>(obj.get());
  ASSERT_NE(b, nullptr);
  b->LoadXml(element);
  EXPECT_EQ(b->m_kind, CDrawObj::kBarcode);
  EXPECT_EQ(b->m_btype, 1);
  EXPECT_EQ(b->m_barwidth, 1000);
  EXPECT_EQ(b->m_wide, 300);
  EXPECT_EQ(b->m_radio, 300);
  EXPECT_EQ(b->m_high, 1000);
  EXPECT_EQ(b->m_readable, 3);
  EXPECT_EQ(b->m_ralign, 2);
  EXPECT_EQ(b->m_height, 900);
  EXPECT_EQ(b->m_charset, 1);
  EXPECT_EQ(b->m_bkcolor, 0xFFFFFF);
  EXPECT_EQ(b->m_itf14bar, 1);
  EXPECT_EQ(b->m_itf14barwidth, 5);
  EXPECT_EQ(b->m_itf14barspace, 10);
  EXPECT_EQ(b->m_itf14check, 1);
  EXPECT_EQ(b->m_rssseph, 1);
  EXPECT_EQ(b->m_rsssegr, 11);
  EXPECT_EQ(b->m_stdisx, 4);
  EXPECT_EQ(b->m_stdisy, 4);
  EXPECT_EQ(b->m_stdot, 1);
  EXPECT_EQ(b->m_width2d, 2000);
  EXPECT_EQ(b->m_height2d, 2000);
  EXPECT_TRUE(b->m_facename.empty());
  EXPECT_FALSE(b->HasOwnText());
}

// Saves a default object and checks that the four children and their attributes are written in a
// fixed order.
TEST(BarcodeXml, WritesTheFourElementsInTheirAttributeOrder) {
  CDrawBarcode b;
  pugi::xml_document doc;
  pugi::xml_node element = doc.append_child("drawobj");
  b.SaveXml(element);
  EXPECT_STREQ(element.attribute("type").value(), "drawbarcode");
  std::vector<std::string> children;
  for (pugi::xml_node c : element.children()) children.emplace_back(c.name());
  EXPECT_EQ(children, (std::vector<std::string>{"barcode", "font", "baroption", "baroption2"}));
  EXPECT_EQ(AttributeNames(element.child("barcode")),
            (std::vector<std::string>{"btype", "barwidth", "charextra", "gapwidth", "radio", "wide",
                                      "reduction", "high", "readable", "ralign", "rcolgap", "readx", "ready",
                                      "templet", "templtestr"}));
  EXPECT_EQ(AttributeNames(element.child("font")),
            (std::vector<std::string>{"facename", "style", "charset", "height", "width", "italic",
                                      "steikeout", "underline", "family", "color", "bkcolor"}));
  EXPECT_EQ(AttributeNames(element.child("baroption")),
            (std::vector<std::string>{"check", "stchar", "fullascii", "c128codeset", "c128ean",
                                      "codabarschar", "codabarechar", "c25schar", "c25echar", "eanaddon",
                                      "itf14bar", "itf14barwidth", "itf14barspace", "itf14check", "rsstype",
                                      "rssseph", "rsssegr", "rsshold"}));
  EXPECT_EQ(AttributeNames(element.child("baroption2")),
            (std::vector<std::string>{"p417cols", "p4172rows", "p417ecc", "p417t", "qrecc", "dmbw", "mxsize",
                                      "mxmode", "hsecc", "hsencrypt", "hskey", "hsver", "codepage", "stdisx",
                                      "stdisy", "stdot", "width2d", "height2d"}));
  // The default background 0xFFFFFF is written as decimal red, green and blue.
  EXPECT_STREQ(element.child("font").attribute("bkcolor").value(), "255,255,255");
  EXPECT_STREQ(element.child("barcode").attribute("wide").value(), "300");
}

// Every field is set away from its default, then saved and read back.
TEST(BarcodeXml, RoundTripIsExactAndEqual) {
  CDrawBarcode original;
  FillEveryField(original);
  pugi::xml_document doc;
  pugi::xml_node first = doc.append_child("drawobj");
  original.SaveXml(first);

  CDrawBarcode read;
  read.LoadXml(first);
  EXPECT_EQ(read.IsEqual(original), 1);
  EXPECT_EQ(read.m_templtestr, original.m_templtestr);
  EXPECT_EQ(read.m_hskey, original.m_hskey);
  // 0x00FF80 is stored with red in the low byte, that is red 0x80, green 0xFF and blue 0.
  EXPECT_EQ(read.m_bkcolor, 0x00FF80);

  pugi::xml_node second = doc.append_child("drawobj");
  read.SaveXml(second);
  // A second save of the read-back object must produce exactly the same text as the first.
  EXPECT_EQ(ElementText(first), ElementText(second));

  // Writing over an element that already has the children updates them in
  // place.
  read.m_btype = 20;
  read.SaveXml(first);
  int barcodes = 0;
  for (pugi::xml_node c : first.children("barcode")) {
    ++barcodes;
    EXPECT_STREQ(c.attribute("btype").value(), "20");
  }
  EXPECT_EQ(barcodes, 1);
  // Saving again over the same element leaves exactly four children, not a second set.
  EXPECT_EQ(std::distance(first.children().begin(), first.children().end()), 4);
}

// Each case gives a font element and the colour and background it should yield; red is packed into
// the low byte, so "1,2,3" gives 0x030201. A colour given alone also becomes the background. A
// font element with neither attribute, or with malformed values, gives 0 for both, not the
// 0xFFFFFF default.
TEST(BarcodeXml, ColoursFallBackAsTheFormatDoes) {
  struct {
    const char* font;
    int color, bkcolor;
  } cases[] = {
      {R"(<font color="255,0,0"/>)", 0x0000FF, 0x0000FF},
      {R"(<font bkcolor="0,0,255"/>)", 0, 0xFF0000},
      {R"(<font/>)", 0, 0},
      {R"(<font color="1,2,3" bkcolor="4,5,6"/>)", 0x030201, 0x060504},
      {R"(<font color="x,y" bkcolor=""/>)", 0, 0},
  };
  for (const auto& c : cases) {
    pugi::xml_document doc;
    std::string xml = std::string("<drawobj type=\"drawbarcode\">") + c.font + "</drawobj>";
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    CDrawBarcode b;
    b.LoadXml(doc.child("drawobj"));
    EXPECT_EQ(b.m_color, c.color) << c.font;
    EXPECT_EQ(b.m_bkcolor, c.bkcolor) << c.font;
  }
}

// A clone compares equal to its source but starts with no symbol cache.
TEST(BarcodeXml, CopiesAndComparisons) {
  CDrawBarcode a;
  FillEveryField(a);
  std::unique_ptr<CDrawObj> copy = a.Clone();
  auto* b = dynamic_cast<CDrawBarcode*>(copy.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->IsEqual(a), 1);
  EXPECT_EQ(b->SymbolCache(), nullptr);

  b->m_codabarschar = 1;
  EXPECT_EQ(b->IsEqual(a), 0);
  b->m_codabarschar = a.m_codabarschar;
  // Face names are compared exactly: a trailing space or a change of letter case makes them
  // unequal.
  b->m_facename = u"宋体 ";
  EXPECT_EQ(b->IsEqual(a), 0);
  b->m_facename = a.m_facename;
  a.m_facename = u"Arial", b->m_facename = u"arial";
  EXPECT_EQ(b->IsEqual(a), 0);
  b->m_facename = u"Arial";
  EXPECT_EQ(b->IsEqual(a), 1);
  b->m_hskey = u"other";
  EXPECT_EQ(b->IsEqual(a), 0);
}

// Every barcode of a template opens as a barcode object and the template
// saves as it was read once the objects have sized themselves.
TEST(BarcodeTemplate, OpensThroughTheFactoryAndRoundTrips) {
  kvztest::FakeVariableServices services;
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/barcodes.mvdx"))));
  ASSERT_FALSE(doc.m_layers.empty());
  int barcodes = 0;
  for (auto& obj : doc.m_layers[0]->m_objects) {
    auto* b = dynamic_cast<CDrawBarcode*>(obj.get());
    ASSERT_NE(b, nullptr);
    ++barcodes;
  }
  // The fixture holds 22 objects, and each of them is a barcode.
  EXPECT_EQ(barcodes, 22);

  UString first;
  doc.GetXml(first);
  CMVDocument again;
  ASSERT_TRUE(again.LoadFromXmlText(first));
  UString second;
  again.GetXml(second);
  // The write time is stripped because it differs between the two saves.
  EXPECT_EQ(kvztest::WithoutWriteTime(first), kvztest::WithoutWriteTime(second));
}

}  // namespace
