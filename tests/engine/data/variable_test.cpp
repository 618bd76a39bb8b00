#include "engine/data/variable.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/xml_helpers.h"

namespace {

void Read(CVariable& v, const char* xml) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml)) << xml;
  v.LoadFromXml(doc.document_element());
}

std::string Written(const CVariable& v) {
  pugi::xml_document doc;
  v.SaveXml(doc.append_child("variable"));
  return XmlDocumentText(doc, false);
}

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

TEST(Variable, KindNamesReadWithoutRegardToCase) {
  struct {
    const char* type;
    int kind;
  } cases[] = {{"SERIAL", 1}, {"database", 2}, {"Date", 3},  {"time", 4}, {"keyboard", 5},
               {"script", 6}, {"constant", 0}, {"other", 0}, {"", 0}};
  for (const auto& c : cases) {
    CVariable v;
    Read(v, (std::string("<variable type='") + c.type + "'/>").c_str());
    EXPECT_EQ(v.m_kind, c.kind) << c.type;
  }
}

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
  }
}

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
  CVariable none;
  EXPECT_NE(Written(none).find("<cut/>"), std::string::npos);
}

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

TEST(Variable, BadBase64ReadsAsEmpty) {
  CVariable v;
  Read(v, "<variable data='QUJ' scriptpriv='@@@@'/>");
  EXPECT_EQ(v.m_data, u"");
  EXPECT_EQ(v.m_scriptpriv, u"");
}

}  // namespace
