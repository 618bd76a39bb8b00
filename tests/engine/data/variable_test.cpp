/*
 * Tests how CVariable reads from and writes to its XML element. Read parses a string and calls
 * LoadFromXml, and Written serializes SaveXml through XmlDocumentText, so most checks compare
 * fields after a read or the exact text of a write. Several tests also require the static ReadXml,
 * used when a document reads its file, to give the same VariableFields as LoadFromXml on a new or
 * reused variable.
 */
#include "engine/data/variable.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/xml_helpers.h"

namespace {

// An ASSERT_TRUE inside a void helper only returns from Read, so the calling test goes on with the
// variable as it was.
void Read(CVariable& v, const char* xml) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml)) << xml;
  v.LoadFromXml(doc.document_element());
}

// With false, the text has no XML declaration, which is why the expected strings below start
// straight at the variable element.
std::string Written(const CVariable& v) {
  pugi::xml_document doc;
  v.SaveXml(doc.append_child("variable"));
  return XmlDocumentText(doc, false);
}

// The values set before the read do not survive it: a bare element resets the id to -1 and the
// data to "12345678" instead of keeping 9 and "x". The length of 62 pins the default script text.
TEST(Variable, AnElementWithoutAttributesGivesTheDefaults) {
  CVariable v;
  v.m_id = 9;
  v.m_data = u"x";
  Read(v, "<variable/>");
  EXPECT_EQ(v.m_kind, CVariable::kConstant);
  EXPECT_EQ(v.m_id, -1);
  EXPECT_EQ(v.m_data, u"12345678");
  EXPECT_FALSE(v.m_minLengthSet);
  EXPECT_FALSE(v.m_maxLengthSet);
  EXPECT_EQ(v.m_fillchar, u'0');
  EXPECT_EQ(v.m_keepchars, 1);
  EXPECT_EQ(v.m_serialstep, 1);
  EXPECT_EQ(v.m_serialrepeat, 1);
  EXPECT_EQ(v.m_scriptpriv, kDefaultVariableScript);
  EXPECT_EQ(std::u16string(kDefaultVariableScript).size(), 62u);
}

// Only a whole kind name matches, in any case and under Unicode case folding, as the Kelvin sign
// shows. The table gives serial 1, database 2, date 3, time 4, keyboard 5 and script 6. A prefix,
// a longer word, a space, an accented letter or the empty name reads as 0, the constant kind.
TEST(Variable, KindNamesReadWithoutRegardToCase) {
  // "keyboard" with the Kelvin sign, which folds onto "k", for its first letter.
  const char* const kKelvinKeyboard =
      "\xE2\x84\xAA"
      "eyboard";
  struct {
    const char* type;
    int kind;
  } cases[] = {{"SERIAL", 1},   {"database", 2}, {"Date", 3},          {"time", 4},
               {"keyboard", 5}, {"script", 6},   {"constant", 0},      {"other", 0},
               {"", 0},         {"serial", 1},   {"sErIaL", 1},        {"serials", 0},
               {"seria", 0},    {" serial", 0},  {"serial ", 0},       {"TIME", 4},
               {"dat", 0},      {"datetime", 0}, {kKelvinKeyboard, 5}, {"s\xC3\xA9rial", 0}};
  for (const auto& c : cases) {
    CVariable v;
    Read(v, (std::string("<variable type='") + c.type + "'/>").c_str());
    EXPECT_EQ(v.m_kind, c.kind) << c.type;
  }
}

// Kinds 0 to 6 each survive SaveXml and LoadFromXml. Kind 9 writes no type attribute, and the
// defaults test shows such an element reads back as the constant kind.
TEST(Variable, EveryKindSurvivesASaveAndRead) {
  for (int kind = 0; kind <= 6; ++kind) {
    CVariable v;
    v.m_kind = kind;
    pugi::xml_document doc;
    v.SaveXml(doc.append_child("variable"));
    CVariable back;
    back.LoadFromXml(doc.document_element());
    EXPECT_EQ(back.m_kind, kind);
  }
  CVariable odd;
  odd.m_kind = 9;  // outside the kinds: no type written
  EXPECT_EQ(Written(odd).find(" type="), std::string::npos);
}

// A negative minlength leaves the minimum unset at 1. An empty fillchar keeps '0', and a longer
// one keeps its first character. trimblank "all" sets both trims, while "both" sets neither.
// keeptype "Integer" gives 3 and a keepchars of -1 is ignored, leaving 1. An unrecognized keeptype
// such as "middle" leaves keeping unset.
TEST(Variable, LimitAndCutRules) {
  struct {
    const char* xml;
    bool minSet;
    int minlength;
    char16_t fill;
    bool trimLeft, trimRight;
    bool keepSet;
    int keeptype, keepchars;
  } cases[] = {
      {"<variable><limit minlength='-1'/></variable>", false, 1, u'0', false, false, false, 0, 1},
      {"<variable><limit minlength='5' fillchar=''/></variable>", true, 5, u'0', false, false, false, 0, 1},
      {"<variable><limit fillchar='#@'/></variable>", false, 1, u'#', false, false, false, 0, 1},
      {"<variable><cut trimblank='ALL' keeptype='Integer' keepchars='-1'/></variable>", false, 1, u'0', true,
       true, true, 3, 1},
      {"<variable><cut trimblank='right' keeptype='left' keepchars='4'/></variable>", false, 1, u'0', false,
       true, true, 0, 4},
      {"<variable><cut trimblank='both' keeptype='middle'/></variable>", false, 1, u'0', false, false, false,
       0, 1},
      // The rules come from the first child element of each name, in either
      // order, among other children and text; a child of another spelling
      // or deeper down is none of them, and an empty one still resets its
      // rules.
      {"<variable><cut keeptype='right'/><limit minlength='4'/></variable>", true, 4, u'0', false, false,
       true, 1, 1},
      {"<variable><limit minlength='4'/><limit minlength='6' fillchar='x'/></variable>", true, 4, u'0', false,
       false, false, 0, 1},
      {"<variable><verify/><Limit minlength='4'/><limit minlength='7'/></variable>", true, 7, u'0', false,
       false, false, 0, 1},
      {"<variable>text<cut trimblank='left'/><!--c--><cut trimblank='right' keeptype='decimal'/></variable>",
       false, 1, u'0', true, false, false, 0, 1},
      {"<variable><x><limit minlength='4'/><cut keeptype='left'/></x></variable>", false, 1, u'0', false,
       false, false, 0, 1},
      {"<variable><limit/><cut/><limit minlength='3'/></variable>", false, 1, u'0', false, false, false, 0,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    CVariable v;
    Read(v, c.xml);
    EXPECT_EQ(v.m_minLengthSet, c.minSet);
    EXPECT_EQ(v.m_minlength, c.minlength);
    EXPECT_EQ(v.m_fillchar, c.fill);
    EXPECT_EQ(v.m_trimLeft, c.trimLeft);
    EXPECT_EQ(v.m_trimRight, c.trimRight);
    EXPECT_EQ(v.m_keepSet, c.keepSet);
    EXPECT_EQ(v.m_keeptype, c.keeptype);
    EXPECT_EQ(v.m_keepchars, c.keepchars);
    // A document's read gives the same settings.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.xml));
    // Casting both sides to VariableFields compares only the stored settings, so a member outside
    // that base is not covered by this check.
    EXPECT_TRUE(static_cast<const VariableFields&>(*CVariable::ReadXml(doc.document_element())) ==
                static_cast<const VariableFields&>(v));
  }
}

// Every attribute is written in one fixed order, even when empty or left at its default, and data
// is written as base64; the limit element comes before the cut element. Attribute spellings such
// as serealreptype and datatimeoffect belong to the file format, and the expected text fixes them
// letter for letter.
TEST(Variable, WritesItsAttributesInOrder) {
  CVariable v;
  v.m_id = 7;
  v.m_trimLeft = v.m_trimRight = true;
  v.m_keepSet = true;
  v.m_data = u"A";
  EXPECT_EQ(
      Written(v),
      "<variable type=\"constant\" id=\"7\" name=\"\" shareid=\"\" data=\"QQ==\" serialtype=\"0\" "
      "serialstep=\"1\" serialrepeat=\"1\" serealreptype=\"0\" serealreset=\"0\" serealchars=\"\" "
      "serealupper=\"\" sereallower=\"\" serealfield=\"\" serealsrc=\"0\" databasefield=\"\" "
      "keyboardprompt=\"\" datatimetype=\"0\" datatimeoffect=\"0\" datatimeformat=\"\" usertc=\"0\" "
      "rtctype=\"0\" scripttext=\"\" "
      "scriptpriv=\"RnVuY3Rpb24gT25HZXREYXRhKCkNCiAgICBPbkdldERhdGEgPSAiMTIzNDU2NzgiDQpFbmQgRnVuY3Rpb24=\">"
      "<limit filled=\"left\" fillchar=\"0\" cutout=\"right\"/>"
      "<cut trimblank=\"all\" keepchars=\"1\" keeptype=\"left\"/></variable>");
  // A variable with no cut rules still writes an empty cut element.
  CVariable none;
  EXPECT_NE(Written(none).find("<cut/>"), std::string::npos);
}

// Every stored field with a value of its own: a field written under another
// field's attribute, or read into another field, changes the text or the
// read-back.
TEST(Variable, EveryFieldHasItsOwnAttribute) {
  CVariable v;
  v.m_kind = CVariable::kDate, v.m_id = 4, v.m_name = u"Name", v.m_shareid = u"Qty", v.m_data = u"数据";
  v.m_serialtype = 5, v.m_serialstep = -6, v.m_serialrepeat = 7, v.m_serealreptype = 8, v.m_serealreset = 9;
  v.m_serealchars = u"ABC", v.m_serealupper = u"Z", v.m_sereallower = u"A", v.m_serealfield = u"2|Count";
  v.m_serealsrc = 10, v.m_databasefield = u"3|Name", v.m_keyboardprompt = u"Weight?", v.m_datatimetype = 11;
  v.m_datatimeoffect = 12, v.m_datatimeformat = u"yyyy", v.m_usertc = 13, v.m_rtctype = 14;
  v.m_scripttext = u"s", v.m_scriptpriv = u"p", v.m_minLengthSet = true, v.m_minlength = 15, v.m_filled = 1;
  v.m_fillchar = u'#', v.m_maxLengthSet = true, v.m_maxlength = 16, v.m_cutout = 1, v.m_trimLeft = true;
  v.m_trimRight = false, v.m_discardLeftSet = true, v.m_discardleft = 17, v.m_discardRightSet = true;
  v.m_discardright = 18, v.m_keepSet = true, v.m_keepchars = 19, v.m_keeptype = 2;
  const std::string xml = Written(v);
  // Here m_filled 1 writes "right", m_cutout 1 writes "left", and m_keeptype 2 writes "decimal". A
  // left trim without a right trim writes trimblank "left".
  EXPECT_EQ(
      xml,
      "<variable type=\"date\" id=\"4\" name=\"Name\" shareid=\"Qty\" data=\"5pWw5o2u\" serialtype=\"5\" "
      "serialstep=\"-6\" serialrepeat=\"7\" serealreptype=\"8\" serealreset=\"9\" serealchars=\"ABC\" "
      "serealupper=\"Z\" sereallower=\"A\" serealfield=\"2|Count\" serealsrc=\"10\" "
      "databasefield=\"3|Name\" keyboardprompt=\"Weight?\" datatimetype=\"11\" datatimeoffect=\"12\" "
      "datatimeformat=\"yyyy\" usertc=\"13\" rtctype=\"14\" scripttext=\"cw==\" scriptpriv=\"cA==\">"
      "<limit minlength=\"15\" filled=\"right\" fillchar=\"#\" maxlength=\"16\" cutout=\"left\"/>"
      "<cut trimblank=\"left\" discardleft=\"17\" discardright=\"18\" keepchars=\"19\" "
      "keeptype=\"decimal\"/></variable>");

  CVariable back;
  Read(back, xml.c_str());
  // The read must restore every stored field to equal v, including the negative serialstep of -6
  // and the non-ASCII data.
  EXPECT_TRUE(static_cast<const VariableFields&>(back) == v);
}

// AddressName uses shareid once it is set and is otherwise "_VARIABLE_" followed by the id. The
// first FormatKey value is pinned for the constant kind, and the others after m_kind becomes 1,
// where FormatKey(4) gives an empty key.
TEST(Variable, AddressAndKeys) {
  CVariable v;
  v.m_id = 7;
  EXPECT_EQ(v.AddressName(), u"_VARIABLE_7");
  v.m_shareid = u"Qty";
  EXPECT_EQ(v.AddressName(), u"Qty");
  EXPECT_EQ(v.FormatKey(2), u"18001");
  v.m_kind = 1;
  EXPECT_EQ(v.FormatKey(1), u"17");
  EXPECT_EQ(v.FormatKey(3), u"12345678");
  EXPECT_EQ(v.FormatKey(4), u"");
}

// An attribute that does not decode as base64 reads as an empty value, not as the default and not
// as its raw text.
TEST(Variable, BadBase64ReadsAsEmpty) {
  CVariable v;
  Read(v, "<variable data='QUJ' scriptpriv='@@@@'/>");
  EXPECT_EQ(v.m_data, u"");
  EXPECT_EQ(v.m_scriptpriv, u"");
}

// A variable read as a document reads its file (no default value made
// first) has the settings of a new variable given LoadFromXml, whatever its
// value attribute holds, and so has a variable read again over another.
TEST(Variable, ReadForADocumentEqualsANewVariableRead) {
  // Each element is read three ways: LoadFromXml on a new variable, LoadFromXml over a reused
  // variable, and ReadXml. All three must agree on the settings and must write the same text.
  const char* const kElements[] = {
      "<variable/>",                                  // value missing: the default
      "<variable data=''/>",                          // present and empty
      "<variable data='QUJD'/>",                      // short: "ABC"
      "<variable data='MTIzNDU2Nzg5MDEyMzQ1Ng=='/>",  // longer than the default
      "<variable data='QUJ'/>",                       // not base64: empty
      "<variable type='serial' name='n' shareid='s' serealchars='QWE'><limit maxlength='3'/></variable>",
      "<variable DATA='QUJD'/>",  // another attribute: the default
  };
  CVariable reused;
  for (const char* xml : kElements) {
    SCOPED_TRACE(xml);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml));
    CVariable fresh;
    fresh.LoadFromXml(doc.document_element());
    // A long value is set before each reread so that any piece of it left behind would make reused
    // differ from fresh.
    reused.m_data = u"a value left from before, long enough for the heap";
    reused.LoadFromXml(doc.document_element());
    std::unique_ptr<CVariable> read = CVariable::ReadXml(doc.document_element());
    EXPECT_TRUE(static_cast<const VariableFields&>(*read) == static_cast<const VariableFields&>(fresh));
    EXPECT_TRUE(static_cast<const VariableFields&>(reused) == static_cast<const VariableFields&>(fresh));
    // m_printerField is checked on its own and must be -1 after ReadXml.
    EXPECT_EQ(read->m_printerField, -1);
    EXPECT_EQ(Written(*read), Written(fresh));
  }
}

}  // namespace
