#include "engine/objects/draw_obj.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/core/xml_attribute_names.h"
#include "engine/core/xml_helpers.h"
#include "engine/document/document.h"
#include "engine/format/label_format.h"
#include "engine/objects/draw_factory.h"
#include "engine/objects/draw_retained.h"
#include "engine/objects/label_layer.h"

namespace {

TEST(DrawObj, CommonAttributesReadAndWrite) {
  pugi::xml_document doc;
  ASSERT_TRUE(
      doc.load_string("<drawobj id='4' name='n' left='1' top='2' right='-3' bottom='4' rotation='LEFT' "
                      "style='261' halign='1' valign='2' tpalign='3' tvalign='4'/>"));
  CDrawObj obj;
  obj.LoadXml(doc.document_element());
  EXPECT_EQ(obj.m_id, 4);
  EXPECT_EQ(obj.m_rotation, 3);
  EXPECT_EQ(obj.m_rect, (LabelRect{1, 2, -3, 4}));
  pugi::xml_document out;
  obj.SaveXml(out.append_child("drawobj"));
  EXPECT_EQ(XmlDocumentText(out, false),
            "<drawobj type=\"objbase\" id=\"4\" name=\"n\" left=\"1\" top=\"2\" right=\"-3\" bottom=\"4\" "
            "rotation=\"left\" style=\"261\" halign=\"1\" valign=\"2\" tpalign=\"3\" tvalign=\"4\"/>");

  struct {
    const char16_t* name;
    int code;
  } rotations[] = {{u"right", 1}, {u"INVERT", 2}, {u"Left", 3}, {u"none", 0}, {u"up", 0}, {u"", 0}};
  for (const auto& r : rotations) EXPECT_EQ(ParseRotationName(r.name), r.code);
  EXPECT_EQ(platform::UString(RotationName(7)), u"none");
}

// The common attributes are read in one pass over the element: each reaches
// its own setting whatever the order; a missing or empty number keeps its
// setting, one that is no number reads as 0; the first of an attribute
// given twice counts; a missing rotation is none; other names are passed
// over, also those that begin as a common attribute does or are one letter
// short or long.
TEST(DrawObj, CommonAttributesInAnyOrderAndForm) {
  struct Case {
    const char* xml;
    int id;
    const char16_t* name;
    LabelRect rect;
    int rotation, style, halign, valign, tpalign, tvalign;
  } cases[] = {
      {"<drawobj/>", 9, u"old", {10, 20, 30, 40}, 0, 5, 6, 7, 8, 9},
      {"<drawobj tvalign='1' tpalign='2' valign='3' halign='4' style='5' rotation='right' bottom='6' "
       "right='7' top='8' left='9' name='n' id='10'/>",
       10, u"n", {9, 8, 7, 6}, 1, 5, 4, 3, 2, 1},
      {"<drawobj id='' left='x' top='-2' name=''/>", 9, u"", {0, -2, 30, 40}, 0, 5, 6, 7, 8, 9},
      {"<drawobj id='1' id='2' rotation='LEFT' rotation='right'/>", 1, u"old", {10, 20, 30, 40}, 3, 5, 6, 7,
       8, 9},
      {"<drawobj type='drawtext' idx='3' Id='4' tops='5' rotation='R\xC3\xADGHT'/>", 9, u"old",
       {10, 20, 30, 40}, 0, 5, 6, 7, 8, 9},
      {"<drawobj rotation='InVeRt' style='2147483648' halign='12abc'/>", 9, u"old", {10, 20, 30, 40}, 2,
       2147483647, 12, 7, 8, 9},
      {"<drawobj t='1' to='1' tops='1' tp='2' tpalignx='2' tv='3' tvalig='3' r='4' ri='4' righ='4' "
       "rotatio='x' rotations='left' i='5' ids='5' b='6' bottomx='6' s='7' styl='7' h='8' haligns='8' "
       "v='9' valig='9'/>",
       9, u"old", {10, 20, 30, 40}, 0, 5, 6, 7, 8, 9},
      // In the order this engine writes them: repeated after that order,
      // out of it, another name among them, numbers at and past the
      // limits of int and malformed.
      {"<drawobj type='drawtext' id='1' left='2' top='3' id='4' left='5'/>", 1, u"old", {2, 3, 30, 40}, 0, 5,
       6, 7, 8, 9},
      {"<drawobj type='t' type='u' id='1' top='3' left='2' right='4' name='m'/>", 1, u"m", {2, 3, 4, 40}, 0,
       5, 6, 7, 8, 9},
      {"<drawobj type='drawtext' id='1' zz='0' left='2' top='3' tvalign='4' style='1'/>", 1, u"old",
       {2, 3, 30, 40}, 0, 1, 6, 7, 8, 4},
      {"<drawobj type='drawtext' id='2147483647' name='n' left='-2147483648' top='2147483648' "
       "right='-2147483649' bottom='' rotation='left' style='+7' halign=' 3' valign='0012' tpalign='-0' "
       "tvalign='1x'/>",
       2147483647, u"n", {-2147483647 - 1, 2147483647, -2147483647 - 1, 40}, 3, 7, 3, 12, 0, 1},
      {"<drawobj id='1' type='drawtext' name='n' rotation='invert' bottom='4' right='3'/>", 1, u"n",
       {10, 20, 3, 4}, 2, 5, 6, 7, 8, 9},
      // Names that differ from a common one only inside, or in the case of
      // one letter.
      {"<drawobj lefx='1' lfet='1' botxom='2' rotaxion='left' tvalxgn='3' iD='4' nam='x' stYle='5' "
       "halIgn='6' valigN='7' tpaligm='8'/>",
       9, u"old", {10, 20, 30, 40}, 0, 5, 6, 7, 8, 9},
  };
  for (const Case& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.xml)) << c.xml;
    CDrawObj obj;
    obj.m_id = 9, obj.m_name = u"old", obj.m_rect = {10, 20, 30, 40}, obj.m_rotation = 2;
    obj.m_style = 5, obj.m_halign = 6, obj.m_valign = 7, obj.m_tpalign = 8, obj.m_tvalign = 9;
    obj.LoadXml(doc.document_element());
    EXPECT_EQ(obj.m_id, c.id) << c.xml;
    EXPECT_EQ(obj.m_name, c.name) << c.xml;
    EXPECT_EQ(obj.m_rect, c.rect) << c.xml;
    EXPECT_EQ(obj.m_rotation, c.rotation) << c.xml;
    EXPECT_EQ(obj.m_style, c.style) << c.xml;
    EXPECT_EQ(obj.m_halign, c.halign) << c.xml;
    EXPECT_EQ(obj.m_valign, c.valign) << c.xml;
    EXPECT_EQ(obj.m_tpalign, c.tpalign) << c.xml;
    EXPECT_EQ(obj.m_tvalign, c.tvalign) << c.xml;
  }
}

// An attribute may be given an empty name by a program building the
// element; it ends nothing: the attributes after it are read too.
TEST(DrawObj, AnAttributeWithoutANameIsPassedOver) {
  pugi::xml_document doc;
  pugi::xml_node element = doc.append_child("drawobj");
  element.append_attribute("id") = "3";
  element.append_attribute("") = "4";
  element.append_attribute("left") = "5";
  element.append_attribute("") = "6";
  element.append_attribute("rotation") = "left";
  CDrawObj obj;
  obj.LoadXml(element);
  EXPECT_EQ(obj.m_id, 3);
  EXPECT_EQ(obj.m_rect.left, 5);
  EXPECT_EQ(obj.m_rotation, 3);
}

TEST(DrawObj, RotationAboutAPoint) {
  CDrawObj obj;
  obj.m_rect = {100, 200, 300, 250};
  obj.Rotate(1, 0, 0, nullptr);
  EXPECT_EQ(obj.m_rect, (LabelRect{200, -300, 250, -100}));
  EXPECT_EQ(obj.m_rotation, 1);
  for (int i = 0; i < 3; ++i) obj.Rotate(1, 0, 0, nullptr);
  EXPECT_EQ(obj.m_rect, (LabelRect{100, 200, 300, 250}));
  EXPECT_EQ(obj.m_rotation, 0);

  LabelRect label{0, 0, 10000, 7000};
  CDrawObj a;
  a.m_rect = {0, 0, 100, 100};
  a.Rotate(1, 0, 0, &label);
  EXPECT_EQ(a.m_rect, (LabelRect{-1500, -1600, -1400, -1500}));
  CDrawObj b;
  b.m_rect = {0, 0, 100, 100};
  b.Rotate(2, 50, 50, &label);
  EXPECT_EQ(b.m_rect, (LabelRect{0, 0, 100, 100}));
  EXPECT_EQ(b.m_rotation, 2);
  CDrawObj huge;
  huge.m_rect = {-2147483647 - 1, 0, 2147483647, 1};
  huge.Rotate(3, 2147483647, -2147483647 - 1, &label);  // saturates, no overflow
}

// Every handle moves exactly the edges it controls; numbers outside 2 to 8
// move the top-left corner. Rectangles and pictures resize through the same
// rule.
TEST(DrawObj, EachHandleMovesItsEdges) {
  struct {
    int n;
    LabelRect moved;
  } cases[] = {{1, {50, 700, 500, 300}}, {2, {100, 700, 500, 300}}, {3, {100, 700, 50, 300}},
               {4, {100, 100, 50, 300}}, {5, {100, 100, 50, 700}},  {6, {100, 100, 500, 700}},
               {7, {50, 100, 500, 700}}, {8, {50, 100, 500, 300}},  {0, {50, 700, 500, 300}},
               {9, {50, 700, 500, 300}}};
  for (const auto& c : cases) {
    CDrawObj obj;
    obj.m_rect = {100, 100, 500, 300};
    obj.MoveHandleTo(c.n, 50, 700);
    EXPECT_EQ(obj.m_rect, c.moved) << c.n;
  }
}

TEST(DrawObj, MovingHandlesAndHits) {
  CDrawObj obj;
  obj.m_rect = {100, 100, 500, 300};
  obj.MoveHandleTo(6, 0, 800);
  EXPECT_EQ(obj.m_rect, (LabelRect{100, 100, 500, 800}));
  obj.m_style = CDrawObj::kStyleLocked;
  obj.MoveHandleTo(1, 0, 0);
  obj.MoveTo({1, 1, 2, 2});
  EXPECT_EQ(obj.m_rect, (LabelRect{100, 100, 500, 800}));

  struct {
    int n;
    LabelPoint p;
  } handles[] = {{1, {97, 97}},   {2, {300, 97}}, {3, {503, 97}}, {4, {503, 450}}, {5, {503, 803}},
                 {6, {300, 803}}, {7, {97, 803}}, {8, {97, 450}}, {9, {97, 97}}};
  for (const auto& h : handles) EXPECT_EQ(obj.GetHandlePoint(h.n, 3, 3), h.p) << h.n;

  EXPECT_EQ(obj.HitTestBody({100, 100}), 1);
  EXPECT_EQ(obj.HitTestBody({500, 100}), 0);
  CDrawObj reversed;
  reversed.m_rect = {500, 300, 100, 100};
  EXPECT_EQ(reversed.HitTestBody({200, 200}), 0);
  EXPECT_TRUE(reversed.Intersects({150, 150, 160, 160}));
  EXPECT_TRUE(reversed.IsInsideRect({0, 0, 600, 600}));
  EXPECT_FALSE(reversed.IsInsideRect({0, 0, 400, 600}));
}

TEST(DrawObj, CopyAndCompare) {
  CDrawObj a, b;
  a.m_kind = 2;
  a.m_id = 5;
  a.m_name = u"a";
  a.m_rect = {1, 2, 3, 4};
  a.m_caption = u"c";
  b.m_name = u"b";
  b.CopyFrom(a);
  EXPECT_EQ(b.m_name, u"b");
  EXPECT_EQ(b.m_id, 5);
  EXPECT_EQ(b.IsEqual(a), 1);
  b.m_id = 6;
  EXPECT_EQ(b.IsEqual(a), 1);  // ids are not compared
  b.m_halign = 1;
  EXPECT_EQ(b.IsEqual(a), 0);
}

TEST(DrawObj, ClonesIntoALayerWithTheNextId) {
  CMVDocument doc;
  ASSERT_TRUE(
      doc.LoadFromXmlText(u"<r><labelform><paper maxid='40'/><labellayer><labelobjects>"
                          u"<drawobj type='drawline' id='3' name='n' left='1' top='2' right='30' "
                          u"bottom='40'><line way='1'/></drawobj>"
                          u"</labelobjects></labellayer></labelform></r>"));
  CLabelLayer& layer = *doc.m_layers[0];
  const CDrawObj& source = *layer.m_objects[0];
  std::unique_ptr<CDrawObj> loose = source.Clone();
  EXPECT_EQ(loose->m_id, 3);
  EXPECT_EQ(loose->IsEqual(source), 1);
  CDrawObj* placed = source.CloneInto(layer);
  ASSERT_EQ(layer.m_objects.size(), 2u);
  EXPECT_EQ(placed->m_id, 40);
  EXPECT_EQ(doc.m_pageFormat.m_maxid, 41);
  EXPECT_EQ(placed->IsEqual(source), 1);
  EXPECT_TRUE(placed->m_name.empty());  // names are not copied
  pugi::xml_document out;
  placed->SaveXml(out.append_child("drawobj"));
  EXPECT_EQ(XmlDocumentText(out, false),
            "<drawobj type=\"drawline\" id=\"40\" name=\"\" left=\"1\" top=\"2\" right=\"30\" "
            "bottom=\"40\" rotation=\"none\" style=\"0\" halign=\"0\" valign=\"0\" tpalign=\"0\" "
            "tvalign=\"0\"><line way=\"1\" linewidth=\"30\" linecolor=\"0,0,0\"/></drawobj>");

  // Bounds in printer dots of the page format (600 dpi): normalised first.
  placed->m_rect = {2540, 2540, 0, 0};
  EXPECT_EQ(placed->GetBoundsForDC(nullptr), (LabelRect{0, 0, 600, 600}));
  DeviceMetrics screen{96, 96, 0, 0};
  EXPECT_EQ(placed->GetBoundsForDC(&screen), (LabelRect{0, 0, 96, 96}));
}

TEST(DrawRetained, KeepsItsElementAndWritesChangedGeometry) {
  const char* xml =
      "<drawobj type=\"DrawText\" id=\"2\" left=\"0\" top=\"0\" right=\"100\" bottom=\"50\" "
      "rotation=\"none\" "
      "extra=\"kept\"><text value=\"a\">text &amp; more</text></drawobj>";
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml));
  // Kept objects stand for kinds the engine has no class of its own for.
  auto obj = std::make_unique<CDrawRetained>(CDrawObj::kText);
  obj->LoadXml(doc.document_element());
  pugi::xml_document out;
  obj->SaveXml(out.append_child("drawobj"));
  EXPECT_EQ(XmlDocumentText(out, false), xml);

  obj->Rotate(2, 50, 25, nullptr);
  pugi::xml_document turned;
  obj->SaveXml(turned.append_child("drawobj"));
  EXPECT_EQ(XmlDocumentText(turned, false),
            "<drawobj type=\"DrawText\" id=\"2\" left=\"0\" top=\"0\" right=\"100\" bottom=\"50\" "
            "rotation=\"invert\" extra=\"kept\"><text value=\"a\">text &amp; more</text></drawobj>");
  EXPECT_EQ(CreateDrawObject(u"drawcircle"), nullptr);
  EXPECT_EQ(CreateDrawObject(u""), nullptr);
}

// A template whose object list gives a name twice is refused at its open,
// wherever the name stands: an object's common or other attributes, the
// text or font child, a second font child, an element no reader reads and
// what stands below such elements, a barcode's, a line's or a rectangle's
// own attributes, children and options, an object in a group or in groups
// nested past the reading limit, an element that makes no object, the list
// element itself; and a list without one opens, also with many names on an
// object.
TEST(DrawObj, ATemplateWithANameTwiceInItsObjectsIsRefused) {
  std::string manyNames, manyNamesAgain;
  for (int i = 0; i < 20; ++i) manyNames += " n" + std::to_string(i) + "='1'";
  manyNamesAgain = manyNames + " n3='2'";
  std::string deepGroups = "<drawobj type='drawtext' a='1' a='2'/>";
  for (int i = 0; i < 40; ++i)
    deepGroups = "<drawobj type='drawgroup' id='" + std::to_string(i) + "'><objects>" + deepGroups + "</objects></drawobj>";
  const struct {
    std::string list;  // the list element's own attributes, then its children
    bool repeated;
  } cases[] = {
      {"><drawobj type='drawtext' id='1' left='0' top='0'><font size='9'/></drawobj>", false},
      {"><drawobj type='drawtext' id='1' left='0' id='2'><font size='9'/></drawobj>", true},
      {"><drawobj type='drawtext' id='1' type='drawline'/>", true},
      {"><drawobj type='drawtext' id='1' left='0' top='0' right='1' bottom='2' left='3'/>", true},
      {"><drawobj type='drawtext' id='1' name='a' left='0' top='0' right='1' bottom='2' rotation='none' "
       "style='0' halign='0' valign='0' tpalign='0' tvalign='0'/>",
       false},
      {"><drawobj type='drawtext' id='1' name='a' left='0' top='0' right='1' bottom='2' rotation='none' "
       "style='0' halign='0' valign='0' tpalign='0' tvalign='0' tvalign='1'/>",
       true},
      {"><drawobj id='1' type='drawtext' left='0' id='2'/>", true},
      {"><drawobj type='drawtext' id='1' top='0' left='2' zz='1' left='3'/>", true},
      {"><drawobj type='drawtext' x='1' y='2' x='3'/>", true},
      {"><drawobj type='drawtext'><text cut='1' width='2' cut='2'/></drawobj>", true},
      {"><drawobj type='drawtext'><text cut='1' zz='1' zz='2'/></drawobj>", true},
      {"><drawobj type='drawtext'><font height='1' height='2'/></drawobj>", true},
      {"><drawobj type='drawtext'><text cut='1'/><font height='1' zz='1' zz='2'/></drawobj>", true},
      {"><drawobj type='drawtext'><font size='9' size='9'/></drawobj>", true},
      {"><drawobj type='drawtext'><font size='9' sizes='9' heights='1' height='2'/></drawobj>", false},
      {"><drawobj type='drawtext'><font height='1'/><font a='1' a='2'/></drawobj>", true},
      {"><drawobj type='drawtext'><font height='1'/><font a='1' b='2'/></drawobj>", false},
      {"><drawobj type='drawtext'><text type='1' width='2' align='3' type='4'/></drawobj>", true},
      {"><drawobj type='drawtext'><text circway='1' type='2' circway='3'/></drawobj>", true},
      {"><drawobj type='drawtext'><font bkcolor='1,1,1' facename='a' color='2,2,2' style='1'/>"
       "<text cut='1' type='2'/></drawobj>",
       false},
      {"><drawobj type='drawtext'><font facename='a' style='1' charset='2' height='3' width='4' italic='5' "
       "steikeout='6' underline='7' family='8' color='1,2,3' bkcolor='4,5,6' bkcolor='7,8,9'/></drawobj>",
       true},
      {"><drawobj type='drawtext'><text/><text a='1' a='2'/></drawobj>", true},
      {"><drawobj type='drawtext'><extra a='1' a='2'/></drawobj>", true},
      {"><drawobj type='drawtext'><extra a='1' b='2'/></drawobj>", false},
      {"><drawobj type='drawtext'><font height='1'><deep a='1' a='2'/></font></drawobj>", true},
      {"><drawobj type='drawtext'><!-- a='1' a='2' --><font height='1'/>text<![CDATA[a='1']]></drawobj>", false},
      {"><drawobj type='drawtext'" + manyNames + "/>", false},
      {"><drawobj type='drawtext'" + manyNamesAgain + "/>", true},
      {"><drawobj type='drawtext'><font" + manyNames + "/></drawobj>", false},
      {"><drawobj type='drawtext'><font" + manyNamesAgain + "/></drawobj>", true},
      {"><drawobj type='drawbarcode'><baroption check='0' check='1'/></drawobj>", true},
      {"><drawobj type='drawbarcode'><baroption check='0'/></drawobj>", false},
      {"><drawobj type='drawgroup' id='6'><objects><drawobj type='drawtext' bottom='1' bottom='2'/></objects></drawobj>",
       true},
      {"><drawobj type='drawgroup' id='6'><objects><drawobj type='drawtext' bottom='1'/></objects></drawobj>", false},
      {">" + deepGroups, true},
      {"><other a='1' a='2'/><drawobj type='drawtext'/>", true},
      {"><drawobj type='nothing' a='1' a='2'/>", true},
      {"><drawobj type='drawline' a='1' a='2'/>", true},
      {"><drawobj type='drawrect'><rect a='1' a='2'/></drawobj>", true},
      {"><drawobj type='drawbarcode' id='1' left='0' id='2'><barcode btype='1'/></drawobj>", true},
      {"><drawobj type='drawbarcode'><barcode btype='1' zz='1' zz='2'/></drawobj>", true},
      {"><drawobj type='drawbarcode'><barcode btype='1'/><barcode a='1' a='2'/></drawobj>", true},
      {"><drawobj type='drawbarcode'><font height='1'/><extra><deep a='1' a='2'/></extra></drawobj>", true},
      {"><drawobj type='drawbarcode'><barcode" + manyNamesAgain + "/></drawobj>", true},
      {"><drawobj type='drawbarcode' id='1'><barcode" + manyNames + "/><baroption2 qrecc='1'/></drawobj>", false},
      {"><drawobj type='drawline'><line way='1' way='2'/></drawobj>", true},
      {"><drawobj type='drawline' id='1'><line way='1' linewidth='2'/><other b='1'/></drawobj>", false},
      {"><drawobj type='drawrect' left='1' left='2'><rect type='a'/></drawobj>", true},
      {"><drawobj type='drawrect' id='1'><rect type='a'/><rect type='b'/></drawobj>", false},
      {" a='1' a='2'><drawobj type='drawtext'/>", true},
      {" a='1' b='2'><drawobj type='drawtext'/><drawobj type='drawrect'/>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(("<objects" + c.list + "</objects>").c_str()));
    ASSERT_EQ(XmlTreeAttributesUnique(doc), !c.repeated);  // the case says what a walk says
    CMVDocument read;
    EXPECT_EQ(read.LoadFromXmlText(platform::FromUtf8("<r><labelform><labellayer><labelobjects" + c.list +
                                                      "</labelobjects></labellayer></labelform></r>")),
              !c.repeated);
  }
}

// The object list reads each "drawobj" element and its type whatever their
// case, and the first "type" attribute wherever it stands; another element,
// or an unknown, missing, overlong, shortened or non-ASCII type, makes no
// object.
TEST(DrawObj, ObjectListReadsEveryKnownTypeAndSkipsTheRest) {
  const struct {
    const char* element;
    int kind;  // 0: no object
  } cases[] = {
      {"<drawobj type='drawtext'/>", CDrawObj::kText},
      {"<drawobj type='DRAWLINE'/>", CDrawObj::kLine},
      {"<drawobj type='DrawPicture'/>", CDrawObj::kPicture},
      {"<drawobj type='drawrect'/>", CDrawObj::kRect},
      {"<drawobj type='drawbarcode'/>", CDrawObj::kBarcode},
      {"<drawobj type='drawrfid'/>", CDrawObj::kRfid},
      {"<drawobj type='drawgroup'/>", CDrawObj::kGroup},
      {"<drawobj type='drawlinE'/>", CDrawObj::kLine},
      {"<DrawObj type='drawtext'/>", CDrawObj::kText},
      {"<DRAWOBJ type='DrawBarcode'/>", CDrawObj::kBarcode},
      {"<drawobjs type='drawtext'/>", 0},
      {"<drawob type='drawtext'/>", 0},
      {"<drawobj type='drawtex'/>", 0},
      {"<drawobj type='drawtexts'/>", 0},
      {"<drawobj type='draw'/>", 0},
      {"<drawobj type='drawcircle'/>", 0},
      {"<drawobj type=''/>", 0},
      {"<drawobj/>", 0},
      {"<drawobj type='drawtextdrawtextdrawtext'/>", 0},
      {"<drawobj type='drawtext\xc3\xa9'/>", 0},
      {"<drawobj type='\xc3\xa9'/>", 0},
      {"<drawobJ type='drawtexT'/>", CDrawObj::kText},
      {"<drawobj type='drawrEct'/>", CDrawObj::kRect},
      {"<drawobj type='drawrfix'/>", 0},
      {"<drawobj id='1' type='drawline'/>", CDrawObj::kLine},
      {"<drawobj typ='drawline' type='drawrect'/>", CDrawObj::kRect},
      {"<drawobj types='drawline' type='drawrect'/>", CDrawObj::kRect},
      {"<drawobj Type='drawline' type='drawrect'/>", CDrawObj::kRect},
      {"<drawobj Type='drawline'/>", 0},
      {"<drawobj type='drawrect' type='drawline'/>", CDrawObj::kRect},
      {"<drawobj id='1' type='drawrect' type='drawline'/>", CDrawObj::kRect},
      {"<drawobj type='drawtext' id='7' name='n' left='3' top='4' rotation='left'><font size='9'/></drawobj>",
       CDrawObj::kText},
      {"<drawobj id='4' left='1' type='drawrect' top='2' bottom='5'/>", CDrawObj::kRect},
      {"<drawobj Type='drawtext' id='2' type='drawline' right='6'/>", CDrawObj::kLine},
  };
  for (const auto& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string((std::string("<objects>") + c.element + "</objects>").c_str()));
    std::vector<std::unique_ptr<CDrawObj>> objects;
    EXPECT_TRUE(ReadDrawObjectsXml(doc.first_child(), objects, nullptr));
    if (c.kind == 0) {
      EXPECT_TRUE(objects.empty()) << c.element;
    } else {
      ASSERT_EQ(objects.size(), 1u) << c.element;
      EXPECT_EQ(objects[0]->m_kind, c.kind) << c.element;
      // The list hands each object the attributes it met finding the type;
      // an object of the kind reading the element afresh reads the same.
      pugi::xml_document listRead, freshRead;
      objects[0]->SaveXml(listRead.append_child("drawobj"));
      const pugi::xml_node element = doc.first_child().first_child();
      std::unique_ptr<CDrawObj> fresh =
          CreateDrawObject(platform::FromUtf8(element.attribute("type").value()));
      ASSERT_TRUE(fresh) << c.element;
      fresh->LoadXml(element);
      fresh->SaveXml(freshRead.append_child("drawobj"));
      EXPECT_EQ(XmlDocumentText(listRead, false), XmlDocumentText(freshRead, false)) << c.element;
    }
  }
}

// Object lists nest at most 32 deep (the list read the first): a list with
// objects deeper than that answers false and reads nothing, from a layer's
// list or from a group's own read; a list as deep as they go reads whole.
TEST(DrawObj, ListsNestedTooDeepAreNotRead) {
  const auto nested = [](int groups) {
    std::string xml = "<drawobj type='drawtext' id='0'/>";
    for (int i = 1; i <= groups; ++i)
      xml = "<drawobj type='drawgroup' id='" + std::to_string(i) + "'><objects>" + xml + "</objects></drawobj>";
    return "<objects>" + xml + "</objects>";
  };
  const struct {
    int groups;
    bool listReads;   // the list around the outermost group
    bool groupReads;  // the outermost group on its own
  } cases[] = {{31, true, true}, {32, false, true}, {33, false, false}, {500, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.groups);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(nested(c.groups).c_str()));
    std::vector<std::unique_ptr<CDrawObj>> objects;
    EXPECT_EQ(ReadDrawObjectsXml(doc.first_child(), objects, nullptr), c.listReads);
    EXPECT_EQ(objects.size(), c.listReads ? 1u : 0u);
    std::unique_ptr<CDrawObj> group = CreateDrawObject(u"drawgroup");
    EXPECT_EQ(group->LoadXml(doc.first_child().first_child()), c.groupReads ? 0 : -1);
  }
}

// Only an element makes an object: a processing instruction or a comment
// named or reading like a "drawobj" element makes none, in a list element
// or in a document, where a declaration may carry a type attribute.
TEST(DrawObj, OnlyAnElementMakesAnObject) {
  const struct {
    const char* xml;
    bool list;  // read the list element (else the document itself)
    std::size_t objects;
  } cases[] = {
      {"<objects><?drawobj type='drawtext'?><drawobj type='drawline'/></objects>", true, 1},
      {"<objects><?DrawObj?><!--drawobj-->drawobj<drawobj type='drawrect'/></objects>", true, 1},
      {"<?drawobj type='drawtext'?><drawobj type='drawline'/>", false, 1},
      {"<?xml version='1.0'?><drawobj type='drawline'/>", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.xml, pugi::parse_full));
    std::vector<std::unique_ptr<CDrawObj>> objects;
    EXPECT_TRUE(ReadDrawObjectsXml(c.list ? doc.first_child() : doc, objects, nullptr));
    ASSERT_EQ(objects.size(), c.objects);
  }
  // A declaration named as an object, with an object's attributes.
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  ASSERT_TRUE(declaration.set_name("drawobj"));
  declaration.append_attribute("type") = "drawtext";
  std::vector<std::unique_ptr<CDrawObj>> objects;
  EXPECT_TRUE(ReadDrawObjectsXml(doc, objects, nullptr));
  EXPECT_TRUE(objects.empty());
  // A processing instruction built by hand takes no attributes.
  pugi::xml_document list;
  pugi::xml_node instruction = list.append_child("objects").append_child(pugi::node_pi);
  ASSERT_TRUE(instruction.set_name("drawobj"));
  EXPECT_FALSE(instruction.append_attribute("type"));
  EXPECT_TRUE(ReadDrawObjectsXml(list.first_child(), objects, nullptr));
  EXPECT_TRUE(objects.empty());
}

// The name an object of the test below is read with: long enough to live
// on the heap, so a name read back intact shows its object was not freed.
std::string LongNameOf(int id) {
  return "object number " + std::to_string(id) + " with a name longer than any short string";
}

// The objects a layer reads, its groups' children too, may each go in any
// order, before or after the layer, beside copies of them, and keep what
// they read meanwhile; the address checker of the test build reports an
// object freed too early or never.
TEST(DrawObj, ObjectsReadByALayerLiveOnInAnyOrderAfterItGoes) {
  // Many of every kind, and a group with two children.
  constexpr int kObjects = 700;
  constexpr const char* kTypes[] = {"drawtext", "drawbarcode", "drawline",
                                    "drawrect", "drawpicture", "drawrfid"};
  std::string xml = "<objects>";
  for (int id = 0; id < kObjects; ++id) {
    xml += std::string("<drawobj type='") + kTypes[id % std::size(kTypes)] + "' id='" + std::to_string(id) +
           "' name='" + LongNameOf(id) + "'/>";
  }
  xml += "<drawobj type='drawgroup' id='" + std::to_string(kObjects) + "' name='" + LongNameOf(kObjects) +
         "'><objects><drawobj type='drawtext' id='1001' name='" + LongNameOf(1001) +
         "'/><drawobj type='drawrect' id='1002' name='" + LongNameOf(1002) + "'/></objects></drawobj>";
  xml += "</objects>";
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));

  std::vector<std::unique_ptr<CDrawObj>> kept;
  {
    CLabelLayer layer(nullptr);
    EXPECT_TRUE(ReadDrawObjectsXml(doc.first_child(), layer.m_objects, &layer));
    ASSERT_EQ(layer.m_objects.size(), static_cast<std::size_t>(kObjects + 1));
    for (std::size_t i = 0; i < static_cast<std::size_t>(kObjects); ++i) {
      std::unique_ptr<CDrawObj>& obj = layer.m_objects[i];
      EXPECT_EQ(obj->m_layer, &layer);
      switch (i % 4) {
        case 0:  // deleted while the layer lives
          obj.reset();
          break;
        case 1:  // outlives the layer, beside a copy on the heap
          kept.push_back(obj->Clone());
          kept.back()->m_name = obj->m_name;  // a copy leaves the name out
          kept.push_back(std::move(obj));
          break;
        default:  // goes with the layer
          break;
      }
    }
    // The group is last and outlives the layer with its children.
    kept.push_back(std::move(layer.m_objects.back()));
  }
  for (const auto& obj : kept) {
    EXPECT_EQ(obj->m_name, platform::FromUtf8(LongNameOf(obj->m_id))) << obj->m_id;
  }
  const std::vector<std::unique_ptr<CDrawObj>>* children = kept.back()->ChildObjects();
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->size(), 2u);
  for (const auto& child : *children) {
    EXPECT_EQ(child->m_name, platform::FromUtf8(LongNameOf(child->m_id))) << child->m_id;
  }
  // Every other one goes first, then the rest from the back.
  for (std::size_t i = 0; i < kept.size(); i += 2) kept[i].reset();
  while (!kept.empty()) kept.pop_back();
}

}  // namespace
