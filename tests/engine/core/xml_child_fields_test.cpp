#include "engine/core/xml_child_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::UString;

constexpr const char16_t* kSides[] = {u"left", u"right"};

// A record read from two child elements, with codecs that keep a missing
// value and codecs that set one (a colour, a colour that takes the one
// before it, an optional number, a word), each away from what a missing
// attribute gives.
struct Pair {
  int m_first = 7;
  UString m_text = u"unset";
  COLORREF m_colour = 5;
  COLORREF m_background = 6;
  int m_second = 8;
  int m_limit = 3;
  bool m_limitSet = true;
  int m_side = 1;
  int m_third = 9;

  bool operator==(const Pair&) const = default;
};

using P = Pair;

constexpr XmlField<P> kPairFields[] = {
    {"one", "first", XmlInt<&P::m_first>{}},
    {"one", "text", XmlText<&P::m_text>{}},
    {"one", "colour", XmlColour<&P::m_colour>{}},
    {"one", "back", XmlColourOrPrevious<&P::m_background, &P::m_colour>{}},
    {"two", "second", XmlInt<&P::m_second>{}},
    {"two", "limit", XmlOptionalInt<&P::m_limit, &P::m_limitSet>{}},
    {"two", "side", XmlWord<&P::m_side, kSides>{}},
    {"two", "first", XmlInt<&P::m_third>{}},
};

// The children reader must read what the indexed reader reads and answer
// for the names below the element as it does, in every order of children
// and attributes, with names given twice, names near the table's, and
// children given twice or holding more below them.
TEST(XmlChildFields, ReadsAndAnswersAsTheIndexedReader) {
  std::string manyNames;
  for (int i = 0; i < 20; ++i) manyNames += " n" + std::to_string(i) + "='1'";
  const std::string cases[] = {
      "<e/>",
      "<e><one/></e>",
      "<e><two/></e>",
      "<e><one first='1' text='a&amp;b' colour='1,2,3' back='4,5,6'/>"
      "<two second='2' limit='5' side='RIGHT' first='3'/></e>",
      "<e><two first='3' side='left' limit='-1' second='2'/><one back='4,5,6' colour='1,2,3' text='' "
      "first='1'/></e>",                                           // children and attributes in reverse
      "<e><one colour='1,2,3'/></e>",                              // the background takes the colour
      "<e><one back='4,5,6'/></e>",                                // a missing colour reads as black
      "<e><one first='' text=''/><two second='x' limit=''/></e>",  // empty and bad values
      "<e><one first='1' first='2'/></e>",                         // a name twice: the first counts
      "<e><one first='1' text='a' first='2'/></e>",
      "<e><one zz='1' first='2' zz='3'/></e>",                     // another name twice
      "<e><two first='1' second='2'/><two first='3'/></e>",        // the first child of a name counts
      "<e><one first='1'/><one first='1' first='2'/></e>",         // a repeat in a child not read
      "<e><one first='1'><deep a='1'/></one></e>",                 // a child with more below it
      "<e><one first='1'>text</one></e>",
      "<e><other a='1' a='2'/><one first='1'/></e>",               // an element the table does not read
      "<e><!-- a='1' a='2' --><one first='1'/>text<![CDATA[x]]></e>",
      "<e own='1' own='2'><one first='1'/></e>",                   // the element's own names are not read
      "<e><one firs='1' firstt='2' First='3' f='4' text='5' tex='6' size='7'/></e>",  // names near spellings
      "<e><One first='1'/><ones first='2'/><on first='3'/><two side='left'/></e>",    // children near names
      "<e><one" + manyNames + " first='1'/></e>",                  // more names than are compared
      "<e><one" + manyNames + " n3='2'/></e>",
      "<e><two" + manyNames + " side='right'/><one text='a' back='1,1,1'/></e>",
  };
  for (const std::string& xml : cases) {
    SCOPED_TRACE(xml);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    Pair indexed, children;
    const XmlNamesCheck expected = ReadXmlFields<kPairFields>(doc.document_element(), indexed);
    EXPECT_EQ(ReadXmlChildFields<kPairFields>(doc.document_element(), children), expected);
    EXPECT_TRUE(children == indexed);
  }
}

// A null element and attributes only a program can make (named "") read
// as the indexed reader reads them.
TEST(XmlChildFields, ANullElementAndNamesMadeByHand) {
  Pair untouched;
  EXPECT_EQ(ReadXmlChildFields<kPairFields>(pugi::xml_node(), untouched), kXmlNamesUnique);
  EXPECT_TRUE(untouched == Pair());

  pugi::xml_document doc;
  pugi::xml_node one = doc.append_child("e").append_child("one");
  one.append_attribute("") = "0";
  one.append_attribute("first") = "41";
  one.append_attribute("") = "1";
  Pair indexed, children;
  EXPECT_EQ(ReadXmlChildFields<kPairFields>(doc.document_element(), children),
            ReadXmlFields<kPairFields>(doc.document_element(), indexed));
  EXPECT_TRUE(children == indexed);
  EXPECT_EQ(children.m_first, 41);
}

}  // namespace
