// The format records of a document: page, label and data connection.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine_resources.h"
#include "engine/core/xml_helpers.h"
#include "engine/format/database_format.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/draw_factory.h"
#include "engine/objects/label_layer.h"

namespace {

// Parses the text into doc and returns its root element. A parse failure is recorded with the text
// but the test goes on. The returned node points into doc, so doc must outlive it.
pugi::xml_node Load(pugi::xml_document& doc, const char* xml) {
  EXPECT_TRUE(doc.load_string(xml)) << xml;
  return doc.document_element();
}

// Writes the page format under a fresh root named "paper" and returns that document as text. The
// expectations below compare against this form.
std::string Written(const CPageFormat& p) {
  pugi::xml_document doc;
  p.WriteXml(doc.append_child("paper"));
  return XmlDocumentText(doc, false);
}

TEST(PageFormat, DefaultsAndTheirXml) {
  CPageFormat p;
  EXPECT_EQ(p.m_name, u"未命名");
  EXPECT_EQ(p.m_script, LoadScriptResource(kScriptDefaultEvents));
  EXPECT_NE(p.m_script.find(u"Function OnEndPrint()"), platform::UString::npos);
  std::string xml = Written(p);
  // Only the text before the script attribute is compared, since the default script is checked
  // separately above. The attribute names must match exactly as written here, including "atuoset",
  // "leftoffect" and "topoffect".
  EXPECT_EQ(
      xml.substr(0, xml.find("script=")),
      "<paper name=\"未命名\" code=\"\" brand=\"0\" cate=\"0\" syslabel=\"0\" type=\"1\" maxid=\"1\">"
      "<paper size=\"9\" atuoset=\"0\" width=\"21000\" height=\"29700\" orientation=\"1\" "
      "color=\"255,255,255\" leftoffect=\"0\" topoffect=\"0\"/><printer name=\"\" dev=\"\" dpix=\"600\" "
      "dpiy=\"600\" lang=\"0\" set=\"0\" total=\"0\" repeat=\"1\" copy=\"1\" startrecord=\"1\" gcopy=\"1\" "
      "amount=\"0\" ");
}

// A syslabel of zero clears the flag and sets code to "0", and any nonzero value sets the flag and
// keeps the code. Without the attribute the flag stays as it was, and the code survives only if
// that flag was set: in the fourth case the flag starts false, so the code becomes "0".
TEST(PageFormat, SyslabelColourAndAutosetRules) {
  struct {
    const char* xml;
    bool startFlag;
    const char16_t* code;
    bool flag;
  } cases[] = {
      {"<paper code='X' syslabel='0'/>", true, u"0", false},
      {"<paper code='X' syslabel='1'/>", false, u"X", true},
      {"<paper code='X' syslabel='7'/>", false, u"X", true},
      {"<paper code='X'/>", false, u"0", false},  // no flag: keeps the current one
      {"<paper code='X'/>", true, u"X", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    pugi::xml_document doc;
    CPageFormat p;
    // The flag is set before reading because the cases without a syslabel attribute depend on the
    // value already held.
    p.m_syslabel = c.startFlag;
    p.ReadXml(Load(doc, c.xml));
    EXPECT_EQ(p.m_code, c.code);
    EXPECT_EQ(p.m_syslabel, c.flag);
  }
  pugi::xml_document doc;
  CPageFormat p;
  // Each Load replaces the contents of doc, while p keeps its state from one read to the next.
  p.ReadXml(Load(doc, "<paper><paper width='5'/></paper>"));
  EXPECT_EQ(p.m_color, 0u);  // a paper child without colour is black
  p.ReadXml(Load(doc, "<paper><paper autoset='3'/></paper>"));
  EXPECT_EQ(p.m_autoset, 3);
  // When both spellings are present, the "atuoset" attribute wins, giving 4 rather than 3.
  p.ReadXml(Load(doc, "<paper><paper atuoset='4' autoset='3'/></paper>"));
  EXPECT_EQ(p.m_autoset, 4);
  // What the writer writes reads back.
  CPageFormat q;
  // The writer stores the value under "atuoset", so the round trip reads back 4.
  pugi::xml_document out;
  p.WriteXml(out.append_child("paper"));
  q.ReadXml(out.document_element());
  EXPECT_EQ(q.m_autoset, 4);
}

// Fills size bytes with 0xAB and, when there are at least 72, stores dmSize and extra as
// little-endian 16-bit values at offsets 68 and 70. For example, 220 becomes 0xDC, 0x00. The bytes
// are then base64-encoded.
std::string DevModeBase64(std::size_t size, int dmSize, int extra) {
  std::vector<std::uint8_t> b(size, 0xAB);
  if (size >= 72) {
    b[68] = static_cast<std::uint8_t>(dmSize & 0xFF);
    b[69] = static_cast<std::uint8_t>(dmSize >> 8);
    b[70] = static_cast<std::uint8_t>(extra & 0xFF);
    b[71] = static_cast<std::uint8_t>(extra >> 8);
  }
  return platform::ToUtf8(EncodeBase64Bytes(std::string(b.begin(), b.end())));
}

// A block is kept only when its two size fields fit inside it, and then it is cut to their sum:
// 220 + 8 = 228. A sum of 229 against 228 bytes is rejected, as is a buffer of 60 bytes, which
// cannot even hold the fields.
TEST(PageFormat, DriverSettingsBlockIsCheckedBeforeUse) {
  struct {
    std::string text;
    std::size_t kept;  // 0: no block
  } cases[] = {
      {DevModeBase64(228, 220, 8), 228},
      {DevModeBase64(240, 220, 8), 228},  // trailing bytes beyond the announced size dropped
      {DevModeBase64(228, 220, 9), 0},    // announces more than it holds
      {DevModeBase64(228, 70, 0), 0},     // a header that ends before its fields
      {DevModeBase64(60, 0, 0), 0},       // too short to hold its size fields
      {DevModeBase64(228, 0xFFFF, 0xFFFF), 0},
      {"QUJD=", 0},  // not base64
      {"", 0},
  };
  for (const auto& c : cases) {
    CPageFormat p;
    // Every byte of this block is 1, so both size fields read as 0x0101 = 257. Their sum of 514
    // exceeds the 300 bytes, so the block is refused.
    p.SetDevMode(platform::DevModeBlock(std::vector<std::uint8_t>(300, 1)));
    ASSERT_FALSE(p.HasDevMode());
    // A valid 228-byte block is installed first, so each case also shows that a rejected block in
    // the file leaves no block behind rather than the old one.
    std::vector<std::uint8_t> valid(228, 0);
    valid[68] = 220;
    valid[70] = 8;
    ASSERT_TRUE(p.SetDevMode(platform::DevModeBlock(valid)));
    pugi::xml_document doc;
    std::string xml = "<paper><printer>" + c.text + "</printer></paper>";
    p.ReadXml(Load(doc, xml.c_str()));
    EXPECT_EQ(p.DevMode().size(), c.kept) << c.text.size();
    // Without a block the printer element has no text.
    EXPECT_EQ(Written(p).find("</printer>") != std::string::npos, c.kept != 0);
  }
}

TEST(PageFormat, DotsAndStoredFormFlag) {
  CPageFormat p;
  int x = 2540, y = 2540;
  // 2540 units at the default 600 dpi become 600 dots, which is consistent with dots = value × dpi
  // / 2540.
  p.PointToDots(x, y);
  EXPECT_EQ(x, 600);
  // Only the absence of overflow is tested here; y is not checked.
  p.m_dpiy = 2147483647;  // absurd resolution from a template: no overflow
  p.PointToDots(x, y);
  // The stored-form flag applies only with lang 3 and kSetStoredForm set, and adding
  // kSetDriverPrint turns it off again.
  EXPECT_FALSE(p.UsesFormFlag());
  p.m_lang = 3;
  p.m_set = CPageFormat::kSetStoredForm;
  EXPECT_TRUE(p.UsesFormFlag());
  p.m_set |= CPageFormat::kSetDriverPrint;
  EXPECT_FALSE(p.UsesFormFlag());
}

// The corner codes are LT 0, RT 1, RB 2 and LB 3, matched without regard to case, and a third
// letter V means vertical. Text that is not three letters long resets both values to 0, while
// unknown corner letters give corner 0 and still honour V.
TEST(LabelFormat, OrderTextRules) {
  struct {
    const char* order;
    int corner;
    int vertical;
  } cases[] = {{"rbv", 2, 1}, {"RB", 0, 0},  {"RBVX", 0, 0}, {"xxV", 0, 1},
               {"RTH", 1, 0}, {"lbv", 3, 1}, {"LTV", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    pugi::xml_document doc;
    std::string xml = std::string("<labelformat><form order='") + c.order + "'/></labelformat>";
    CLabelFormat f;
    // The corner starts at 3 so each case shows that the read overwrites it.
    f.m_startCorner = 3;
    f.ReadXml(Load(doc, xml.c_str()));
    EXPECT_EQ(f.m_startCorner, c.corner);
    EXPECT_EQ(f.m_vertical, c.vertical);
  }
  CLabelFormat f;
  // A corner outside the range 0 to 3 is written as LT.
  f.m_startCorner = 5;
  f.m_vertical = 1;
  pugi::xml_document doc;
  f.WriteXml(doc.append_child("labelformat"));
  EXPECT_STREQ(doc.document_element().child("form").attribute("order").value(), "LTV");
  // Reading resets everything first, the working fields included.
  f.m_startOffset = 9;
  f.m_stackRows = false;
  f.ReadXml(doc.document_element());
  EXPECT_EQ(f.m_startOffset, 0);
  EXPECT_TRUE(f.m_stackRows);
}

// Every stored field of both formats with a value of its own: a field
// written under another field's attribute, or read into another field,
// changes the text or the read-back.
TEST(FormatsXml, EveryFieldHasItsOwnAttribute) {
  CLabelFormat label;
  // Every field gets a distinct value, so two fields sharing one attribute would show up.
  label.m_name = u"Format A", label.m_left = 1, label.m_top = 2, label.m_right = 3, label.m_bottom = 4;
  label.m_viewrotate = 5, label.m_width = 6, label.m_height = 7, label.m_rows = 8, label.m_cols = 9;
  label.m_rowgap = 10, label.m_colgap = 11, label.m_rotation = 12, label.m_corner = 13, label.m_hole = 14;
  label.m_holesize = 15, label.m_startCorner = 2, label.m_vertical = 1;
  pugi::xml_document labelXml;
  label.WriteXml(labelXml.append_child("labelformat"));
  // The order "RBV" comes from start corner 2 and vertical 1. The "uint" attribute is written even
  // though it was never set.
  EXPECT_EQ(XmlDocumentText(labelXml, false),
            "<labelformat name=\"Format A\" uint=\"0\"><page left=\"1\" top=\"2\" right=\"3\" bottom=\"4\" "
            "viewrotate=\"5\"/><label width=\"6\" height=\"7\" rows=\"8\" cols=\"9\" rowgap=\"10\" "
            "colgap=\"11\" rotation=\"12\"/><form corner=\"13\" hole=\"14\" holesize=\"15\" order=\"RBV\"/>"
            "</labelformat>");
  CLabelFormat labelBack;
  labelBack.ReadXml(labelXml.document_element());
  // The comparison goes through the stored-field base, so working fields such as the start offset
  // are left out.
  EXPECT_TRUE(static_cast<const LabelFormatFields&>(labelBack) == label);

  CPageFormat page;
  page.m_name = u"P", page.m_code = u"C-1", page.m_brand = 2, page.m_cate = 3, page.m_syslabel = true;
  page.m_type = 4, page.m_maxid = 5, page.m_size = 6, page.m_autoset = 7, page.m_width = 8, page.m_height = 9;
  // The colour is written low byte first: 0x0B, 0x0C and 0x0D give "11,12,13".
  page.m_orientation = 10, page.m_color = 0x0D0C0B, page.m_leftoffect = -14, page.m_topoffect = 15;
  page.m_printer = u"Queue", page.m_dev = u"Dev", page.m_dpix = 16, page.m_dpiy = 17, page.m_lang = 18;
  // The set flags are written as a signed value: 0x80000013 is 2147483667, and minus 2^32 that is
  // -2147483629.
  page.m_set = 0x80000013u, page.m_total = 19, page.m_repeat = 20, page.m_copy = 21, page.m_startrecord = 22;
  // The script text is written base64-encoded in the script attribute.
  page.m_gcopy = 23, page.m_amount = 24, page.m_script = u"Sub Main()\r\nEnd Sub";
  const std::string pageText = Written(page);
  EXPECT_EQ(
      pageText,
      "<paper name=\"P\" code=\"C-1\" brand=\"2\" cate=\"3\" syslabel=\"1\" type=\"4\" maxid=\"5\">"
      "<paper size=\"6\" atuoset=\"7\" width=\"8\" height=\"9\" orientation=\"10\" color=\"11,12,13\" "
      "leftoffect=\"-14\" topoffect=\"15\"/><printer name=\"Queue\" dev=\"Dev\" dpix=\"16\" dpiy=\"17\" "
      "lang=\"18\" set=\"-2147483629\" total=\"19\" repeat=\"20\" copy=\"21\" startrecord=\"22\" "
      "gcopy=\"23\" amount=\"24\" script=\"U3ViIE1haW4oKQ0KRW5kIFN1Yg==\"/></paper>");
  pugi::xml_document pageXml;
  CPageFormat pageBack;
  pageBack.ReadXml(Load(pageXml, pageText.c_str()));
  EXPECT_TRUE(static_cast<const PageFormatFields&>(pageBack) == page);
}

TEST(LabelFormat, CellsOfASheet) {
  CPageFormat page;
  CLabelFormat f;
  // GetCellOfIndex reads the page format's type and language, so it must be attached first.
  f.m_pageFormat = &page;
  struct {
    int corner, vertical, n, column, row;
  } cases[] = {{0, 0, 0, 0, 0}, {0, 0, 1, 1, 0},  {0, 0, 2, 0, 1},   {2, 0, 0, 1, 3}, {0, 1, 1, 0, 1},
               {0, 1, 4, 1, 0}, {0, 0, -3, 0, 0}, {0, 0, 100, 1, 3}, {1, 0, 0, 1, 0}, {3, 0, 0, 0, 3}};
  for (const auto& c : cases) {
    f.m_startCorner = c.corner;
    f.m_vertical = c.vertical;
    int col = -1, row = -1;
    f.GetCellOfIndex(c.n, col, row);
    EXPECT_EQ(col, c.column) << c.corner << c.vertical << c.n;
    EXPECT_EQ(row, c.row) << c.corner << c.vertical << c.n;
  }
}

// With type 0 and lang 3, columns are counted from the right: of 3 columns, index 0 lands in
// column 2 and index 2 in column 0.
TEST(LabelFormat, CommandLanguageRollNeverGivesANegativeColumn) {
  CPageFormat page;
  page.m_type = 0;
  page.m_lang = 3;
  CLabelFormat f;
  f.m_pageFormat = &page;
  f.m_rows = 1;
  f.m_cols = 3;
  f.m_vertical = 1;
  int col = 0, row = 0;
  f.GetCellOfIndex(0, col, row);
  EXPECT_EQ(col, 2);
  f.GetCellOfIndex(2, col, row);
  EXPECT_EQ(col, 0);
  f.m_rows = 2;  // cells past the first row fold back into it
  f.GetCellOfIndex(5, col, row);
  EXPECT_GE(col, 0);
  EXPECT_EQ(row, 0);
}

TEST(LabelFormat, FitToPaperAndSheetSize) {
  CPageFormat page;
  CLabelFormat f;
  f.m_pageFormat = &page;
  f.m_rows = f.m_cols = 1;
  // The default label is 10000 by 7000 with 200 gaps on a 21000 by 29700 paper. Two columns leave
  // 21000 - 20000 - 200 = 800, giving a left margin of 400, and four rows leave 29700 - 28000 -
  // 600 = 1100, giving a top margin of 550.
  f.FitToPaper();
  EXPECT_EQ(f.m_cols, 2);
  EXPECT_EQ(f.m_rows, 4);
  EXPECT_EQ(f.m_left, 400);
  EXPECT_EQ(f.m_top, 550);
  int w = 0, h = 0;
  f.GetSheetSize(w, h);
  // The sheet width is the columns plus one gap plus both margins of 400.
  EXPECT_EQ(w, 2 * 10000 + 200 + 800);
  EXPECT_EQ(h, 4 * 7000 + 3 * 200 + 1100);

  // A label wider than the paper still gets one column, and centring it makes the left margin
  // negative.
  f.m_width = 30000;  // wider than the paper
  f.FitToPaper();
  EXPECT_EQ(f.m_cols, 1);
  EXPECT_LT(f.m_left, 0);

  // A roll through the driver stacks its rows; a command-language roll is
  // one label high.
  page.m_type = 0;
  f.m_rows = 3;
  f.m_height = 7000;
  f.GetSheetSize(w, h);
  // On a driver roll the rows stack with no gap or margin: 3 × 7000 = 21000.
  EXPECT_EQ(h, 21000);
  int x = 0, y = 0;
  f.m_vertical = 0;
  f.m_top = 100;
  // Index 4 with two columns lies in row 2, so its origin is the top margin plus two label
  // heights, with no gaps.
  f.GetLabelOrigin(x, y, 2 * f.m_cols, nullptr);
  EXPECT_EQ(y, 100 + 14000);
  page.m_lang = 3;
  f.GetSheetSize(w, h);
  EXPECT_EQ(h, 7000);

  // Nothing fits when the page format names a catalogue label or a user size.
  page.m_syslabel = true;
  f.m_cols = 9;
  // With syslabel set, FitToPaper changes nothing, so the column count stays at 9.
  f.FitToPaper();
  EXPECT_EQ(f.m_cols, 9);
}

TEST(LabelFormat, NonsenseSizesNeverDivideByZero) {
  // The values include the extremes of int, and neg maps the minimum to the maximum so that
  // negation cannot overflow.
  const int values[] = {0, -1, -10000, 2147483647, -2147483647 - 1};
  auto neg = [](int v) { return v == -2147483647 - 1 ? 2147483647 : -v; };
  CPageFormat page;
  for (int rows : values) {
    for (int size : values) {
      CLabelFormat f;
      f.m_pageFormat = &page;
      f.m_rows = rows;
      // The columns take the opposite sign of the rows, and the column gap the opposite sign of
      // the size, so mixed signs are exercised too.
      f.m_cols = neg(rows);
      f.m_width = size;
      f.m_colgap = neg(size);
      f.m_height = size;
      f.m_rowgap = size;
      int a = 0, b = 0;
      f.GetCellOfIndex(7, a, b);
      f.GetLabelOrigin(a, b, 7, nullptr);
      // Apart from the row and column floor asserted below, these calls are checked only for
      // running without a division by zero or a crash.
      DeviceMetrics dc{300, 300, 10, 10};
      f.GetLabelOrigin(a, b, 7, &dc);
      f.GetSheetSize(a, b);
      f.SizeToDevice(a, b, &dc);
      f.FitToPaper();
      EXPECT_GE(f.m_rows, 1);
      EXPECT_GE(f.m_cols, 1);
    }
  }
}

TEST(LabelFormat, RotatedSize) {
  CLabelFormat f;
  struct {
    int rotation, viewrotate;
    bool swapped;
  } cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}, {3, 2, true}, {-1, 0, false}, {0, -3, false}};
  for (const auto& c : cases) {
    f.m_rotation = c.rotation;
    f.m_viewrotate = c.viewrotate;
    int w = 0, h = 0;
    f.GetRotatedSize(w, h);
    EXPECT_EQ(w, c.swapped ? 7000 : 10000) << c.rotation << " " << c.viewrotate;
  }
}

TEST(DatabaseFormat, ReadsTheFirstConnectionAndItsOwnPair) {
  pugi::xml_document doc;
  CDatabaseFormat d;
  d.m_textFile = u"keep.txt";
  d.m_fields = u"0\rX";
  // Only the first Connection element is read; the unrelated element and the second connection are
  // skipped. Type 2 fills the sheet file and leaves the text file as it was. Fields are appended
  // to the existing list as "id\rname" lines joined by "\n", from elements named "field" or
  // "FIELD" only.
  d.ReadXml(Load(doc,
                 "<database><other/><Connection type='2' file='a.xlsx' parameter='p'><fields>"
                 "<field id='1' name='A'/><FIELD id='2' name='B'/><x id='3'/></fields></Connection>"
                 "<Connection type='1' file='b.txt'><fields/></Connection></database>"));
  EXPECT_EQ(d.m_type, 2);
  EXPECT_EQ(d.m_sheetFile, u"a.xlsx");
  EXPECT_EQ(d.m_textFile, u"keep.txt");
  EXPECT_EQ(d.m_fields, u"0\rX\n1\rA\n2\rB");

  // Only entries with both an id and a name are written. "2" and "3\r" are dropped, and "4\rD\rE"
  // keeps id 4 with name D.
  d.m_fields = u"1\rA\n2\n\n3\r\n4\rD\rE";
  pugi::xml_document out;
  d.WriteXml(out.append_child("database"));
  EXPECT_EQ(
      XmlDocumentText(out, false),
      "<database version=\"1.0\"><Connection type=\"2\" table=\"\" colout=\"\" config=\"\" file=\"a.xlsx\" "
      "parameter=\"p\"><fields><field id=\"1\" name=\"A\"/><field id=\"4\" name=\"D\"/></fields>"
      "</Connection></database>");

  CDatabaseFormat broken;
  // A connection element carrying only a type makes ReadXml return nonzero.
  EXPECT_NE(broken.ReadXml(Load(doc, "<database><Connection type='1'/></database>")), 0);
}

TEST(SameColumnRule, ParsesFiveItems) {
  CSameColumnRule r;
  // The items are comma-separated in the order enabled, field name, field index, an unchecked
  // fourth item, and first-from-copies.
  r.Parse(u"1,QTY,-1,0,1");
  EXPECT_EQ(r.m_enabled, 1);
  EXPECT_EQ(r.m_fieldName, u"QTY");
  EXPECT_EQ(r.m_fieldIndex, -1);
  EXPECT_EQ(r.m_firstFromCopies, 1);
  CSameColumnRule empty;
  // Empty text leaves the numeric items at zero.
  empty.Parse(u"");
  EXPECT_EQ(empty.m_enabled, 0);
  EXPECT_EQ(empty.m_fieldIndex, 0);
}

TEST(LabelLayer, TurnsObjectsAboutTheLabel) {
  CLabelLayer layer(nullptr);
  // The object rectangle is set up to match the label turned by a quarter, while the label itself
  // is given as 10001 by 7000.
  layer.m_labelFormat.m_width = 10001;
  layer.m_labelFormat.m_height = 7000;
  layer.m_objects.push_back(CreateDrawObject(u"drawline"));
  layer.m_objects[0]->m_rect = {0, 0, 7000, 10000};
  // Equal from and to codes change nothing and return 0.
  EXPECT_EQ(layer.RotateObjects(layer.m_objects, 2, 2), 0);
  // From 1 to 0: reference (0,0,7000,10000), one quarter turn about
  // (3500,5000) to (-1500,1500,8500,8500), then every coordinate less
  // (7000-10000)/2.
  EXPECT_EQ(layer.RotateObjects(layer.m_objects, 1, 0), 1);
  // The object's own rotation field is updated along with its rectangle.
  EXPECT_EQ(layer.m_objects[0]->m_rotation, 1);
  EXPECT_EQ(layer.m_objects[0]->m_rect, (LabelRect{0, 3000, 10000, 10000}));
  // From 0 to 1 is three quarter turns and brings it back.
  layer.RotateObjects(layer.m_objects, 0, 1);
  EXPECT_EQ(layer.m_objects[0]->m_rotation, 0);
  EXPECT_EQ(layer.m_objects[0]->m_rect, (LabelRect{0, 0, 7000, 10000}));
  // Out-of-range codes still return 1 without failing.
  EXPECT_EQ(layer.RotateObjects(layer.m_objects, -7, 2147483647), 1);  // nonsense codes: no crash
}

TEST(EngineResources, ScriptsStringsAndIdentifiers) {
  EXPECT_NE(LoadScriptResource(kScriptHelperLibrary).find(u"Function UccMode10(Value)"),
            platform::UString::npos);
  EXPECT_NE(LoadScriptResource(kScriptHelperLibrary).find(u"Function Mode43(Value)"),
            platform::UString::npos);
  EXPECT_NE(LoadScriptResource(kScriptDefaultEvents).find(u"'State = 2 : Label Print"),
            platform::UString::npos);
  // Unknown script ids and unregistered string ids both give empty text.
  EXPECT_TRUE(LoadScriptResource(1).empty());
  EXPECT_TRUE(LoadResString(65000).empty());
  // Registering a string makes its id loadable.
  RegisterResString(65001, u"纸张");
  EXPECT_EQ(LoadResString(65001), u"纸张");

  struct {
    const char16_t* text;
    bool usable;
  } names[] = {{u"Qty", true}, {u"a1", true},   {u"V_PAGE2", true}, {u"", false},     {u"1a", false},
               {u"_x", false}, {u"a b", false}, {u"a-b", false},    {u"数量", false}, {u"a数", false}};
  for (const auto& n : names) EXPECT_EQ(IsIdentifierName(n.text), n.usable) << platform::ToUtf8(n.text);
}

}  // namespace
