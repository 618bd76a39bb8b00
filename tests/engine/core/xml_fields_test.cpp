#include "engine/core/xml_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::UString;

// The reader the one-pass reader must agree with: each row asks its element
// for its attribute by name, then for the legacy spelling when that read
// gives false.
template <class Record, std::size_t N>
void ReadRowByRow(pugi::xml_node element, Record& record, const XmlField<Record> (&fields)[N]) {
  for (const XmlField<Record>& field : fields) {
    const pugi::xml_node node = field.element != nullptr ? element.child(field.element) : element;
    if (!node) continue;
    if (!field.read(node.attribute(field.name), record) && field.legacyName != nullptr)
      field.read(node.attribute(field.legacyName), record);
  }
}

// Reads an element into a fresh record with both readers, expects the same
// record, and gives it.
template <const auto& Fields>
XmlFieldRecord<Fields> ReadBothWays(pugi::xml_node element) {
  XmlFieldRecord<Fields> expected;
  ReadRowByRow(element, expected, Fields);
  XmlFieldRecord<Fields> read;
  ReadXmlFields<Fields>(element, read);
  EXPECT_TRUE(read == expected);
  return read;
}

constexpr const char16_t* kSides[] = {u"left", u"right"};
constexpr const char16_t* kKinds[] = {u"keep", u"skip", u"kind"};
// Lists whose exact spellings are not the first words to fold onto them.
constexpr const char16_t* kCaseTwins[] = {u"right", u"LEFT", u"left"};
constexpr const char16_t* kFoldedTwins[] = {u"\u212Aeep", u"keep"};  // the Kelvin sign, then "k"

// A record with a setting for every plain codec, each away from the value
// a missing attribute gives where the codec sets one.
struct Sample {
  int m_number = 7;
  int m_numberAgain = 70;
  bool m_flag = true;
  UString m_text = u"unset";
  UString m_data = u"unset";
  char16_t m_char = u'x';
  COLORREF m_colour = 5;
  COLORREF m_background = 6;
  int m_side = 1;
  int m_kind = 2;
  int m_kindWord = 1;
  int m_autoset = 4;
  int m_childNumber = 8;
  int m_childLimit = 3;
  bool m_childLimitSet = true;
  int m_childLater = 11;
  int m_otherNumber = 9;

  bool operator==(const Sample&) const = default;
};

using S = Sample;

// Rows that meet every case of the reader: the same spelling on the
// record's element and on two children, a child whose rows are apart, two
// rows of one attribute, a legacy spelling, and a legacy spelling that is
// another row's name.
constexpr XmlField<S> kSampleFields[] = {
    {nullptr, "number", XmlInt<&S::m_number>{}},
    {nullptr, "flag", XmlInt<&S::m_flag>{}},
    {nullptr, "text", XmlText<&S::m_text>{}},
    {nullptr, "data", XmlBase64Text<&S::m_data>{}},
    {nullptr, "char", XmlChar<&S::m_char>{}},
    {nullptr, "colour", XmlColour<&S::m_colour>{}},
    {nullptr, "back", XmlColourOrPrevious<&S::m_background, &S::m_colour>{}},
    {nullptr, "side", XmlWord<&S::m_side, kSides>{}},
    {nullptr, "kind", XmlNamedValue<&S::m_kind, kKinds>{}},
    {nullptr, "atuoset", XmlInt<&S::m_autoset>{}, "autoset"},
    {"child", "number", XmlInt<&S::m_childNumber>{}},
    {"child", "limit", XmlOptionalInt<&S::m_childLimit, &S::m_childLimitSet>{}},
    {"other", "number", XmlInt<&S::m_otherNumber>{}},
    {"child", "later", XmlInt<&S::m_childLater>{}},
    {nullptr, "number", XmlInt<&S::m_numberAgain>{}},
    {nullptr, "kindword", XmlWord<&S::m_kindWord, kKinds>{}, "kind"},
};

pugi::xml_document Parse(const char* xml) {
  pugi::xml_document doc;
  // pugixml itself keeps duplicated attributes, which the readers meet when
  // a tree did not come through the strict loader.
  EXPECT_TRUE(doc.load_string(xml)) << xml;
  return doc;
}

TEST(XmlFields, OnePassReadsAsEveryRowLookingUpItsAttribute) {
  const char* const cases[] = {
      "<e/>",
      "<e number='1' flag='0' text='' data='5paH5a2X' char='yz' colour='1,2,3' back='4,5,6' side='RIGHT' "
      "kind='Skip' atuoset='12' kindword='kind'/>",
      "<e colour='1,2,3'/>",                                    // the background takes the colour
      "<e text='t&amp;x' data='not base64' char=''/>",          // bad base64 reads empty, empty char keeps
      "<e autoset='5'/>",                                       // legacy spelling alone
      "<e atuoset='1' autoset='2'/>",                           // both: the name wins
      "<e autoset='2' atuoset='1'/>",                           // in either order
      "<e atuoset='' autoset='3'/>",                            // a name that does not read gives way
      "<e kind='keep'/>",                                       // another row's name as a legacy spelling
      "<e kind='nothing' kindword='skip'/>",                    // an unknown word keeps, a known one is read
      "<e number='1' number='2' atuoset='3' atuoset='4'/>",     // duplicates: the first, as a lookup gives
      "<e Number='1' num='2' numbers='3' numbe='4' back=''/>",  // exact names only
      "<e number='1' flag='1' text='a' data='YQ==' char='c' colour='1,1,1' back='2,2,2' side='right' "
      "kind='kind' "
      "autoset='6' kindword='skip' number='2' zz='0' flag='0'/>",  // as written, the legacy spelling in place
      "<e kindword='kind' side='left' kind='skip' flag='0' number='3'/>",  // against the written order
      "<e><child/></e>",                                                   // a child without attributes
      "<e><child number='21' limit='-1' later='22'/></e>",
      "<e><child limit='5'/><other number='23'/></e>",
      "<e><other number='24'/></e>",                                 // a child missing
      "<e><child number='25'/><child number='26' later='27'/></e>",  // the first of two children
      "<e number='31'><inner><child number='32'/></inner></e>",      // only direct children
      // Children named near the table's, then its own; names near spellings.
      "<e><chil number='33'/><childx number='34'/><Child number='35'/><cxild later='36'/>"
      "<child number='37'/></e>",
      "<e numbxr='1' flog='0' atuosex='2' kinb='skip' kindwork='kind' sidee='right' number='38'/>",
      // Names that start as a spelling does, or as none does.
      "<e nu='1' n='2' size='3' q='4' number='39' zzz='5' side='right'/>",
      "<e a='1' b='2' c='3' d='4' e='5' f='6' g='7' h='8' i='9' j='10' k='11' l='12' m='13' n='14' o='15' "
      "p='16' q='17' number='18' side='left'/>",  // beyond a short list
  };
  for (const char* xml : cases) {
    SCOPED_TRACE(xml);
    const pugi::xml_document doc = Parse(xml);
    ReadBothWays<kSampleFields>(doc.document_element());
  }
}

TEST(XmlFields, ANullElementAndAttributesMadeByHandReadAsByLookup) {
  Sample untouched;
  ReadXmlFields<kSampleFields>(pugi::xml_node(), untouched);
  EXPECT_TRUE(untouched == Sample());

  // An attribute named "" (only a program can make one) ends no walk.
  pugi::xml_document doc;
  pugi::xml_node e = doc.append_child("e");
  e.append_attribute("") = "0";
  e.append_attribute("number") = "41";
  e.append_attribute("") = "1";
  e.append_attribute("side") = "right";
  const Sample read = ReadBothWays<kSampleFields>(e);
  EXPECT_EQ(read.m_number, 41);
  EXPECT_EQ(read.m_side, 1);
}

// Every row reads through one codec that notes which attribute it got, so
// each of many spellings must reach its own row; with this many spellings
// several share a first slot of the index, and names that hold bytes past
// ASCII ("é", "ü") must be found in the same order they were filed in.
struct Trace {
  std::string m_seen;
  bool operator==(const Trace&) const = default;
};

struct TraceCodec {
  static bool Read(pugi::xml_attribute attribute, Trace& trace) {
    trace.m_seen += attribute ? attribute.value() : "-";
    trace.m_seen += ',';
    return static_cast<bool>(attribute);
  }
  static void Write(pugi::xml_node /*node*/, const char* /*name*/, const Trace& /*trace*/) {}
};

#define KVZ_TRACE_ROWS(prefix)                                                  \
  {nullptr, prefix "a", TraceCodec{}}, {nullptr, prefix "b", TraceCodec{}},     \
      {nullptr, prefix "c", TraceCodec{}}, {nullptr, prefix "d", TraceCodec{}}, \
      {nullptr, prefix "e", TraceCodec{}}, {nullptr, prefix "f", TraceCodec{}}, \
      {nullptr, prefix "g", TraceCodec{}}, {                                    \
    nullptr, prefix "h", TraceCodec {}                                          \
  }

constexpr XmlField<Trace> kTraceFields[] = {
    KVZ_TRACE_ROWS("a"), KVZ_TRACE_ROWS("b"),  KVZ_TRACE_ROWS("ca"), KVZ_TRACE_ROWS("dba"),
    KVZ_TRACE_ROWS("e"), KVZ_TRACE_ROWS("fe"), KVZ_TRACE_ROWS("g"),  KVZ_TRACE_ROWS("hgfe"),
    KVZ_TRACE_ROWS("\xC3\xA9"), KVZ_TRACE_ROWS("z\xC3\xBC"),
};
#undef KVZ_TRACE_ROWS

TEST(XmlFields, ManySpellingsEachReachTheirOwnRow) {
  std::string xml = "<e";
  int value = 0;
  for (const XmlField<Trace>& field : kTraceFields) {
    // Every third spelling is left out, and names close to them are added.
    if (++value % 3 == 0) {
      xml += std::string(" ") + field.name + "x='no'";
      continue;
    }
    xml += std::string(" ") + field.name + "='" + std::to_string(value) + "'";
  }
  xml += "/>";
  const pugi::xml_document doc = Parse(xml.c_str());
  EXPECT_EQ(ReadBothWays<kTraceFields>(doc.document_element()).m_seen.substr(0, 8), "1,2,-,4,");
}

// The same noting codec, but one that a missing attribute leaves alone:
// rows of such codecs next to each other are passed over together when
// none of their attributes is there, so each run of them (on the record's
// element and on children, broken by rows of other codecs) must still
// read every attribute it has, in table order.
struct KeptTraceCodec : TraceCodec {
  static constexpr bool kKeepsValueWhenAbsent = true;
  static bool Read(pugi::xml_attribute attribute, Trace& trace) {
    return attribute && TraceCodec::Read(attribute, trace);
  }
};

constexpr XmlField<Trace> kKeptTraceFields[] = {
    {nullptr, "a", KeptTraceCodec{}},
    {nullptr, "b", KeptTraceCodec{}, "bb"},
    {"kid", "c", KeptTraceCodec{}},
    {nullptr, "d", TraceCodec{}},
    {nullptr, "e", KeptTraceCodec{}},
    {"kid", "f", TraceCodec{}},
    {"kid", "g", KeptTraceCodec{}},
    {"other", "h", KeptTraceCodec{}},
    {nullptr, "a", KeptTraceCodec{}},
    {"other", "i", KeptTraceCodec{}, "a"},
    {nullptr, "j", KeptTraceCodec{}},
    // Two spellings whose first eight letters and lengths are the same.
    {nullptr, "spellingone", KeptTraceCodec{}},
    {nullptr, "spellingtwo", KeptTraceCodec{}},
};

TEST(XmlFields, RowsThatKeepTheirValueReadTogetherAsOneByOne) {
  const char* const cases[] = {
      "<e/>",
      "<e a='1'/>",             // the first of a run, read twice
      "<e bb='2'/>",            // a legacy spelling alone
      "<e j='3'/>",             // the last row alone
      "<e e='4'/>",             // a run of one between others
      "<e><kid c='5'/></e>",    // a child in a run of the element's rows
      "<e><kid g='6'/></e>",    // a child's run after its other row
      "<e><other a='7'/></e>",  // another row's spelling as legacy
      "<e><other h='8' i='9'/><kid g='10' f='11' c='12'/></e>",
      "<e j='13' e='14' d='15' bb='16' b='17' a='18'><kid/><other/></e>",
      "<e z='19'><kid z='20'/><other z='21'/></e>",  // only names no row reads
      // Out of order, so looked up: long names told apart past their first
      // eight letters, and names near them.
      "<e spellingtwo='22' spellingone='23'/>",
      "<e spellingtwx='24' spellingon='25' spellingoneo='26' spellingtwo='27' spellingone='28' "
      "spelling='29'/>",
  };
  for (const char* xml : cases) {
    SCOPED_TRACE(xml);
    const pugi::xml_document doc = Parse(xml);
    ReadBothWays<kKeptTraceFields>(doc.document_element());
  }
}

// A word read from an attribute finds the same word, or none, as the
// converted text compared with full case folding, ASCII or not; also in
// word lists where a word spelt exactly is not the first to fold onto the
// text (two words that differ only in case, a word outside ASCII that
// folds onto a later one).
TEST(XmlFields, WordsOfAnAttributeFoldAsWordsOfText) {
  const char* const texts[] = {
      "keep",
      "KEEP",
      "Keep",
      "Skip",
      "kind ",
      " kind",
      "kin",
      "kinds",
      "",
      "k",
      "left",
      "Left",
      "LEFT",
      "right",
      "\xE2\x84\xAA"
      "eep",          // the Kelvin sign folds onto "k"
      "sk\xC4\xB0p",  // a dotted capital I
      "k\xC3\xA9"
      "ep",
      "\xC3\xA9",
      "kexp",  // differs from a word inside
      "skipkeep",
      "kee",
      "rigt",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    pugi::xml_document doc;
    pugi::xml_attribute attribute = doc.append_child("e").append_attribute("v");
    attribute.set_value(text);
    const UString converted = platform::FromUtf8(text);
    EXPECT_EQ(XmlWordIndex<kKinds>(attribute), XmlWordIndex<kKinds>(converted));
    EXPECT_EQ(XmlWordIndex<kCaseTwins>(attribute), XmlWordIndex<kCaseTwins>(converted));
    EXPECT_EQ(XmlWordIndex<kFoldedTwins>(attribute), XmlWordIndex<kFoldedTwins>(converted));
  }
  EXPECT_EQ(XmlWordIndex<kKinds>(pugi::xml_attribute()), -1);
  EXPECT_EQ(XmlWordIndex<kCaseTwins>(platform::FromUtf8("left")), 1);
  EXPECT_EQ(XmlWordIndex<kFoldedTwins>(platform::FromUtf8("keep")), 0);
  // The case that makes text outside ASCII go the long way.
  EXPECT_EQ(XmlWordIndex<kKinds>(platform::FromUtf8("\xE2\x84\xAA"
                                                    "EEP")),
            0);
}

}  // namespace
