#include "engine/core/xml_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/xml_attribute_names.h"
#include "engine/core/xml_load.h"
#include "tests/support/test_env.h"

namespace {

pugi::xml_document Parse(const char* xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml));
  return doc;
}

// Missing, empty and malformed attributes, read as integers and as text.
struct AttrCase {
  const char* xml;
  bool intFound;
  int intValue;  // when found; otherwise the untouched 77
  bool textFound;
  const char16_t* textValue;  // when found; otherwise the untouched "keep"
};

TEST(AttributeRules, IntAndTextFollowTheirRules) {
  const AttrCase cases[] = {
      {"<e/>", false, 0, false, nullptr},                 // missing
      {"<e v=''/>", false, 0, true, u""},                 // empty
      {"<e V='5'/>", false, 0, false, nullptr},           // names are exact
      {"<e v='42'/>", true, 42, true, u"42"},             // plain
      {"<e v=' -17xyz'/>", true, -17, true, u" -17xyz"},  // blanks, sign, stops
      {"<e v='+8'/>", true, 8, true, u"+8"},              //
      {"<e v='abc'/>", true, 0, true, u"abc"},            // not a number reads 0
      {"<e v='99999999999'/>", true, 2147483647, true, u"99999999999"},
      {"<e v='&#x4E2D;文'/>", true, 0, true, u"中文"},
      {"<e v='ab&#xE9;'/>", true, 0, true, u"ab\u00E9"},  // ASCII, then not
  };
  for (const AttrCase& c : cases) {
    SCOPED_TRACE(c.xml);
    pugi::xml_document doc = Parse(c.xml);
    pugi::xml_node e = doc.document_element();
    int i = 77;
    EXPECT_EQ(XmlReadIntAttr(e, "v", i), c.intFound);
    EXPECT_EQ(i, c.intFound ? c.intValue : 77);
    platform::UString s = u"keep";
    EXPECT_EQ(XmlReadStringAttr(e, "v", s), c.textFound);
    EXPECT_EQ(s, c.textFound ? platform::UString(c.textValue) : platform::UString(u"keep"));
  }
}

TEST(XmlReadIntAttr, NullNodeIsAFailureNotACrash) {
  int i = 5;
  EXPECT_FALSE(XmlReadIntAttr(pugi::xml_node(), "v", i));
  EXPECT_EQ(i, 5);
  platform::UString s = u"x";
  EXPECT_FALSE(XmlReadStringAttr(pugi::xml_node(), "v", s));
  EXPECT_FALSE(XmlSetAttr(pugi::xml_node(), "v", u"1"));
}

// Base64 attributes: what decodes, what reads as empty, what is missing.
struct Base64Case {
  const char* xml;
  bool found;
  const char16_t* text;
};

TEST(Base64Rules, DecodeOrReadEmpty) {
  const Base64Case cases[] = {
      {"<e/>", false, nullptr},        {"<e v=''/>", true, u""},
      {"<e v='QUJD'/>", true, u"ABC"}, {"<e v='5Lit5paH'/>", true, u"中文"},
      {"<e v='QUI='/>", true, u"AB"},  {"<e v='QUJ'/>", true, u""},  // length not 4n
      {"<e v='Q=JD'/>", true, u""},                                  // misplaced pad
      {"<e v='QU-D'/>", true, u""},                                  // outside the alphabet
      {"<e v='QQBC'/>", true, u"A"},                                 // stops at the first zero byte
  };
  for (const Base64Case& c : cases) {
    SCOPED_TRACE(c.xml);
    pugi::xml_document doc = Parse(c.xml);
    platform::UString s = u"keep";
    EXPECT_EQ(XmlReadBase64TextAttr(doc.document_element(), "v", s), c.found);
    EXPECT_EQ(s, c.found ? platform::UString(c.text) : platform::UString(u"keep"));
  }
}

// Texts of every length around the few hundred bytes a read decodes
// without the heap, and far beyond, decode whole; past that size too a zero
// byte ends the text and a bad character empties it.
TEST(Base64Rules, TextsOfAnyLengthDecodeWhole) {
  for (std::size_t length : {1u, 84u, 85u, 86u, 254u, 255u, 256u, 257u, 258u, 259u, 4099u}) {
    SCOPED_TRACE(length);
    platform::UString text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char16_t>(i % 2 ? u'a' + i % 26 : u'文');
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("e");
    ASSERT_TRUE(XmlSetAttr(e, "v", EncodeBase64Utf8(text)));
    platform::UString back = u"keep";
    ASSERT_TRUE(XmlReadBase64TextAttr(e, "v", back));
    EXPECT_EQ(back, text);

    std::string bytes = platform::ToUtf8(text);
    bytes[bytes.size() / 2] = '\0';
    ASSERT_TRUE(XmlSetAttr(e, "v", EncodeBase64Bytes(bytes)));
    ASSERT_TRUE(XmlReadBase64TextAttr(e, "v", back));
    EXPECT_EQ(back, platform::FromUtf8(std::string_view(bytes.c_str())));

    std::string bad = platform::ToUtf8(EncodeBase64Utf8(text));
    bad[bad.size() / 2] = '-';
    ASSERT_TRUE(e.attribute("v").set_value(bad.c_str()));
    ASSERT_TRUE(XmlReadBase64TextAttr(e, "v", back));
    EXPECT_EQ(back, u"");
  }
}

// Random bytes (ASCII, zero bytes, UTF-8 sequences whole and broken), some
// with their base64 spoilt: the attribute reads as decoding the text into
// bytes, cutting them at the first zero and converting them as UTF-8.
TEST(Base64Rules, AttributeReadsAsDecodeCutAndConvert) {
  const unsigned char pool[] = {'a', 'Z', '0', ' ', 0, 0x7f, 0x80, 0xc3, 0xa9, 0xe4, 0xb8, 0xad, 0xff};
  unsigned seed = 11;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  pugi::xml_document doc;
  pugi::xml_node e = doc.append_child("e");
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (unsigned n = next() % 12; n > 0; --n) bytes += static_cast<char>(pool[next() % sizeof pool]);
    std::string text = platform::ToUtf8(EncodeBase64Bytes(bytes));
    if (next() % 4 == 0 && !text.empty()) text[next() % text.size()] = "A=-+"[next() % 4];
    ASSERT_TRUE(e.attribute("v") ? e.attribute("v").set_value(text.c_str())
                                 : e.append_attribute("v").set_value(text.c_str()));
    const std::string decoded = DecodeBase64Bytes(text);
    const platform::UString expected = platform::FromUtf8(std::string_view(decoded.c_str()));
    platform::UString read = u"keep";
    ASSERT_TRUE(XmlReadBase64TextAttr(e, "v", read));
    ASSERT_EQ(read, expected) << text;
  }
}

// Whatever text the string held before (none, a few characters in its own
// room, many on the heap), a read leaves exactly the new text: short and
// long, ASCII or not, empty, or not base64 at all.
TEST(Base64Rules, TheTextBeforeIsReplacedWhole) {
  const platform::UString before[] = {u"", u"keep",
                                      u"a text long enough to lie on the heap, with room to spare"};
  const char* const values[] = {
      "", "MQ==", "QUJDREVGRw==", "QUJDREVGR0g=", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=", "5paH",
      "wyg=", "QUJ",
      "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo1Njc4OTAxMjM0NTY3ODkw"
      "MTIzNDU2Nzg5MDEyMzQ1Njc4OTA=",
      // One group: one, two or three bytes; a zero
      // first, between or last; ASCII then a byte past
      // it; a bad pad or character; a pad mid-text.
      "QQ==", "QUI=", "QUJD", "AAAA", "QQBC", "QUIA", "w6k=", "QUPp", "QQ=A", "Q===", "QU-D", "QQ==QUJD"};
  pugi::xml_document doc;
  pugi::xml_attribute attribute = doc.append_child("e").append_attribute("v");
  for (const char* value : values) {
    ASSERT_TRUE(attribute.set_value(value));
    const std::string decoded = DecodeBase64Bytes(value);
    const platform::UString expected = platform::FromUtf8(std::string_view(decoded.c_str()));
    for (const platform::UString& text : before) {
      SCOPED_TRACE(std::string(value) + " over " + platform::ToUtf8(text));
      platform::UString read = text;
      ASSERT_TRUE(XmlReadBase64TextAttr(attribute, read));
      EXPECT_EQ(read, expected);
      EXPECT_EQ(read.c_str()[read.size()], u'\0');
    }
  }
}

TEST(EncodeBase64Utf8, RoundTripsAnyText) {
  const platform::UString text = u"标签 <&\"> \U0001F600 tab\t end";
  pugi::xml_document doc;
  pugi::xml_node e = doc.append_child("e");
  ASSERT_TRUE(XmlSetAttr(e, "v", EncodeBase64Utf8(text)));
  platform::UString back;
  ASSERT_TRUE(XmlReadBase64TextAttr(e, "v", back));
  EXPECT_EQ(back, text);
  EXPECT_EQ(EncodeBase64Utf8(u"ABC"), u"QUJD");
}

// Values are written as their UTF-8 whatever their length (short ones are
// converted on the stack, long ones on the heap) and integers as "%d"; a
// name set again keeps its place.
TEST(XmlSetAttr, WritesTextAndIntegersAndReplacesInPlace) {
  const platform::UString thirtyTwo(32, u'x');
  const platform::UString texts[] = {
      u"",
      thirtyTwo.substr(0, 31),
      thirtyTwo,
      thirtyTwo + u"y",
      platform::UString(32, u'标'),
      platform::UString(33, u'标'),
      platform::UString(16, u'\xE9') + u"\U0001F600" + platform::UString(14, u'z'),
      platform::UString(600, u'q')};
  pugi::xml_document doc;
  pugi::xml_node e = doc.append_child("e");
  ASSERT_TRUE(XmlSetAttr(e, "first", u"1"));
  for (const platform::UString& text : texts) {
    SCOPED_TRACE(text.size());
    ASSERT_TRUE(XmlSetAttr(e, "v", text));
    EXPECT_EQ(std::string(e.attribute("v").value()), platform::ToUtf8(text));
  }
  const int numbers[] = {0, 7, -1, 1234567890, 2147483647, -2147483647 - 1};
  for (const int number : numbers) {
    ASSERT_TRUE(XmlSetIntAttr(e, "n", number));
    EXPECT_EQ(std::string(e.attribute("n").value()), std::to_string(number));
  }
  ASSERT_TRUE(XmlSetIntAttr(e, "first", 2));
  // Three attributes, the first still first: none was added twice.
  int count = 0;
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) ++count;
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(e.first_attribute().name(), "first");
  EXPECT_STREQ(e.attribute("first").value(), "2");
  EXPECT_FALSE(XmlSetIntAttr(pugi::xml_node(), "n", 1));
}

TEST(ColourAndPairTexts, ParseAndFormat) {
  struct {
    const char16_t* text;
    COLORREF colour;
  } colours[] = {{u"255,0,128", 0x8000FFu},
                 {u"300,1,1", 0x01012Cu},
                 {u"", 0u},
                 {u"1,2", 0x0201u},
                 {u"-1,0,0", 0xFFu},
                 {u"10", 10u},
                 {u" 12, +3 ,\t4x", 0x04030Cu},
                 {u"99999999999,7,,9", 0x07FFu},
                 {u"1\u00e9,2,3", 0x030201u},
                 {u"\u30005,\u4e2d6,7", 0x070000u}};
  for (const auto& c : colours) {
    EXPECT_EQ(ParseRgbColor(c.text), c.colour) << platform::ToUtf8(c.text);
    // An attribute's UTF-8 text reads as its UTF-16 form does.
    EXPECT_EQ(ParseRgbColorUtf8(platform::ToUtf8(c.text).c_str()), c.colour) << platform::ToUtf8(c.text);
  }
  // The colour a missing attribute reads as, without parsing its text.
  EXPECT_EQ(ParseRgbColor(platform::UStringView()), kRgbOfEmptyText);
  EXPECT_EQ(FormatRgbColor(0x8000FF), u"255,0,128");
  EXPECT_EQ(FormatRgbColor(0xFFFFFF), u"255,255,255");

  EXPECT_EQ(ParseIntPair(u"12"), std::make_pair(12, 0));
  EXPECT_EQ(ParseIntPair(u"-3,7,9"), std::make_pair(-3, 7));
  EXPECT_EQ(ParseIntPair(u",5"), std::make_pair(0, 5));
  EXPECT_EQ(FormatIntPair(-1, 2), u"-1,2");
  EXPECT_EQ(FormatIntText(-2147483647 - 1), u"-2147483648");
  EXPECT_EQ(FormatCharText(u'中'), u"中");
}

// Element names compare without regard to ASCII case, whether they start
// as the wanted name does or not, and only a whole name matches.
TEST(XmlNameIs, MatchesTheWholeNameInAnyAsciiCase) {
  struct {
    const char* element;
    bool matches;
  } cases[] = {{"variable", true},   {"VARIABLE", true}, {"variAble", true},        {"Variable", true},
               {"variables", false}, {"variabl", false}, {"varIablex", false},      {"vari", false},
               {"xvariable", false}, {"variablE", true}, {"v\xC3\xA1riable", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    pugi::xml_document doc;
    const pugi::xml_node node = doc.append_child(c.element);
    EXPECT_EQ(XmlNameIs(node, "variable"), c.matches);
  }
  EXPECT_FALSE(XmlNameIs(pugi::xml_node(), "variable"));
  EXPECT_TRUE(XmlNameIs(pugi::xml_node(), ""));
}

TEST(XmlLoad, RejectsWhatIsNotOneWellFormedDocument) {
  const char* bad[] = {"",
                       "<a>",
                       "<a></b>",
                       "<a/><b/>",
                       "text<a/>",
                       "<a/>tail",
                       "<a x='1' x='2'/>",
                       "<?xml version='1.0'?>",
                       "<a><b y='1'/><c/><d z='1' w='2' z='3'/></a>"};
  for (const char* text : bad) {
    pugi::xml_document doc;
    EXPECT_FALSE(XmlLoadText(doc, platform::FromUtf8(text))) << text;
  }
  pugi::xml_document doc;
  EXPECT_TRUE(XmlLoadText(doc, u"<?xml version=\"1.0\" encoding=\"utf-16\"?><!-- c --><a>中</a>"));
  EXPECT_STREQ(doc.document_element().name(), "a");

  // A repeated attribute is refused however long the element's list is.
  auto element = [](int count, int repeatFrom, int repeatAt) {
    std::string xml = "<r><e";
    for (int i = 0; i < count; ++i) xml += " a" + std::to_string(i == repeatAt ? repeatFrom : i) + "='1'";
    return platform::FromUtf8(xml + "/></r>");
  };
  struct Case {
    int count, repeatFrom, repeatAt;
    bool ok;
  } cases[] = {
      {40, 0, -1, true},  {40, 3, 5, false},    {40, 2, 30, false},  {40, 25, 39, false}, {16, 0, 15, false},
      {100, 0, -1, true}, {100, 10, 90, false}, {70, 64, 69, false}, {65, 0, 64, false},  {64, 62, 63, false},
  };
  for (const Case& c : cases) {
    pugi::xml_document d;
    EXPECT_EQ(XmlLoadText(d, element(c.count, c.repeatFrom, c.repeatAt)), c.ok)
        << c.count << " attributes, " << c.repeatFrom << " again at " << c.repeatAt;
  }
}

// Only an element's own attributes count: a repeated name inside a
// comment, a CDATA section or another attribute's value is text, while one
// written with white space around '=', deep in the tree, after a comment
// holding '>' or in UTF-16 bytes is refused. Names are compared byte for
// byte (case and a shared first byte or first letter tell them apart).
TEST(XmlLoad, RepeatedAttributesAreElementsOwnWhereverTheyStand) {
  struct Case {
    const char* xml;
    bool ok;
  } cases[] = {
      {"<r><!-- <e a='1' a='2'/> --></r>", true},
      {"<r><![CDATA[<e a='1' a='2'/>]]></r>", true},
      {"<r v=\"&lt;e a='1' a='2'&gt;\"/>", true},
      {"<r v=\"e a='1' a='2'\" w='&quot;a=1'/>", true},
      {"<r a='1' A='2'/>", true},
      {"<r 名1='1' 名2='2'/>", true},
      {"<r 名='1' 名='2'/>", false},
      {"<r a = '1'\n\ta\t=\t\"2\"/>", false},
      {"<r><s><t><u b='1' a='1' b='2'/></t></s></r>", false},
      {"<r><!-- > --><e a='1' a='2'/></r>", false},
      {"<?xml version='1.0'?><r><?pi a='1' a='2'?><e a='1' a='2'/></r>", false},
      {"<r><e a='>' b='<' a='\"'/></r>", false},
      // Names that share a first character, or whose first characters are
      // 64 apart, are still told apart, and a repeat after them is found.
      {"<r top='1' type='2' t='3'/>", true},
      {"<r z='1' :z='2'/>", true},
      {"<r top='1' type='2' t='3' type='4'/>", false},
      {"<r z='1' :z='2' z='3'/>", false},
      // Only elements count: a declaration's names are its own matter.
      {"<?xml version='1.0' version='1.0'?><r a='1'/>", true},
  };
  for (const Case& c : cases) {
    pugi::xml_document text;
    EXPECT_EQ(XmlLoadText(text, platform::FromUtf8(c.xml)), c.ok) << c.xml;
    pugi::xml_document bytes;
    EXPECT_EQ(XmlLoadBytes(bytes, c.xml), c.ok) << c.xml;
    // The same document as UTF-16 bytes with a byte order mark.
    const platform::UString wide = u"\uFEFF" + platform::FromUtf8(c.xml);
    std::string utf16;
    for (char16_t unit : wide) {
      utf16 += static_cast<char>(unit & 0xFF);
      utf16 += static_cast<char>(unit >> 8);
    }
    pugi::xml_document widened;
    EXPECT_EQ(XmlLoadBytes(widened, utf16), c.ok) << "UTF-16: " << c.xml;
  }
}

// The walk of a part of a tree the strict load refuses finds a repeat at
// any depth in it and none beside it. Walks go through trees nested far
// deeper than a call stack would allow.
TEST(XmlAttributeNames, TreeWalkFindsRepeatsAtAnyDepth) {
  const char* xml = "<r><a x='1' x='2'/><b><c y='1' y='2'/></b><d z='1'/></r>";
  pugi::xml_document strict, lenient;
  EXPECT_FALSE(XmlLoadText(strict, platform::FromUtf8(xml)));
  ASSERT_TRUE(lenient.load_string(xml));
  const pugi::xml_node r = lenient.document_element();
  const struct {
    pugi::xml_node part;
    bool unique;
  } cases[] = {
      {lenient, false}, {r, false}, {r.child("a"), false}, {r.child("b"), false}, {r.child("d"), true},
  };
  for (const auto& test : cases)
    EXPECT_EQ(XmlTreeAttributesUnique(test.part), test.unique) << test.part.name();
  // A declaration's names are not an element's.
  pugi::xml_document declared;
  ASSERT_TRUE(declared.load_string("<?xml version='1.0' version='1.0'?><r/>",
                                   pugi::parse_default | pugi::parse_declaration));
  EXPECT_TRUE(XmlTreeAttributesUnique(declared));
  for (const bool repeat : {false, true}) {
    constexpr int kDepth = 200000;
    std::string deep;
    for (int i = 0; i < kDepth; ++i) deep += "<e>";
    deep += repeat ? "<f a='1' a='2'/>" : "<f a='1' b='2'/>";
    for (int i = 0; i < kDepth; ++i) deep += "</e>";
    pugi::xml_document tree;
    EXPECT_EQ(XmlLoadBytes(tree, deep), !repeat);
    pugi::xml_document left;
    ASSERT_TRUE(left.load_string(deep.c_str()));
    EXPECT_EQ(XmlTreeAttributesUnique(left), !repeat);
  }
}

// A settings file of two values, built on the base.
class TwoValues : public CXmlFileBase {
 public:
  int ReadElement(pugi::xml_node root) override {
    if (!ReadChildInt(root, "count", count)) return -1;
    ReadChildString(root, "title", title);
    return 0;
  }
  int WriteElement(pugi::xml_document&, pugi::xml_node root) override {
    root.append_child("count").text().set(count);
    XmlSetAttr(root, "kind", u"test");
    root.append_child("title").text().set(platform::ToUtf8(title).c_str());
    return 0;
  }
  int count = 0;
  platform::UString title;
};

TEST(CXmlFileBase, SavesIndentedWithDeclarationAndLoadsBack) {
  std::string dir = kvztest::MakeTempDir("xmlfile");
  platform::UString path = platform::FromUtf8(dir + "/settings.xml");
  TwoValues out;
  out.count = 12;
  out.title = u"升级 & <更新>";
  ASSERT_TRUE(out.SaveFile(path, "upgrade"));
  std::string bytes = kvztest::ReadFileBytes(dir + "/settings.xml");
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<upgrade", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("\n\t<count>12</count>\n"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.substr(bytes.size() - 11), "</upgrade>\n");

  TwoValues in;
  ASSERT_TRUE(in.LoadFile(path));
  EXPECT_EQ(in.count, 12);
  EXPECT_EQ(in.title, out.title);

  platform::UString text;
  ASSERT_TRUE(out.SaveText(text, "upgrade", false));
  EXPECT_EQ(text,
            u"<upgrade kind=\"test\"><count>12</count><title>升级 &amp; &lt;更新&gt;</title></upgrade>");
  TwoValues again;
  ASSERT_TRUE(again.LoadText(text));
  EXPECT_EQ(again.count, 12);
}

TEST(CXmlFileBase, FailuresAreResultsAndWriteNothing) {
  std::string dir = kvztest::MakeTempDir("xmlfail");
  CXmlFileBase base;
  EXPECT_FALSE(base.LoadFile(platform::FromUtf8(dir + "/missing.xml")));
  EXPECT_FALSE(base.SaveFile(platform::FromUtf8(dir + "/base.xml"), "root"));
  EXPECT_TRUE(kvztest::ReadFileBytes(dir + "/base.xml").empty());
  platform::UString text = u"untouched";
  EXPECT_FALSE(base.SaveText(text, "root", true));
  EXPECT_EQ(text, u"untouched");

  // A builder that fails leaves an existing file as it was.
  ASSERT_TRUE(kvztest::WriteFileBytes(dir + "/keep.xml", "<old/>"));
  auto failing = [](void*, pugi::xml_document&, pugi::xml_node) { return 1; };
  EXPECT_FALSE(base.SaveFile(platform::FromUtf8(dir + "/keep.xml"), "root", failing));
  EXPECT_EQ(kvztest::ReadFileBytes(dir + "/keep.xml"), "<old/>");

  // A folder that does not exist: no file, no exception.
  TwoValues v;
  EXPECT_FALSE(v.SaveFile(platform::FromUtf8(dir + "/no/such/dir/x.xml"), "root"));

  // Handler callbacks get the root and decide the result.
  int seen = 0;
  auto handler = [](void* ctx, pugi::xml_node root) {
    *static_cast<int*>(ctx) = root.attribute("n").as_int();
    return 0;
  };
  EXPECT_TRUE(base.LoadText(u"<r n='7'/>", handler, &seen));
  EXPECT_EQ(seen, 7);
  EXPECT_FALSE(base.LoadText(u"<r n='7'>", handler, &seen));
}

TEST(CXmlFileBase, ChildQueriesArePathExpressions) {
  pugi::xml_document doc = Parse("<r><a><b>5</b><c>x<d>y</d>z</c></a><e/><f>12abc</f></r>");
  pugi::xml_node root = doc.document_element();
  CXmlFileBase base;
  struct {
    const char* path;
    bool found;
    int value;
  } ints[] = {{"a/b", true, 5}, {"e", true, 0}, {"f", true, 12}, {"missing", false, -1}, {"a/[", false, -1}};
  for (const auto& c : ints) {
    int v = -1;
    EXPECT_EQ(base.ReadChildInt(root, c.path, v), c.found) << c.path;
    EXPECT_EQ(v, c.value) << c.path;
  }
  platform::UString s;
  ASSERT_TRUE(base.ReadChildString(root, "a/c", s));
  EXPECT_EQ(s, u"xyz");
}

}  // namespace
