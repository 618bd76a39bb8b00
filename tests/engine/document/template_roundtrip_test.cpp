// Opening templates, saving them and reading them back.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/xml_attribute_names.h"
#include "engine/core/xml_helpers.h"
#include "engine/core/xml_load.h"
#include "engine/data/variable_services.h"
#include "engine/document/document.h"
#include "engine/document/template_xml.h"
#include "engine/env/global_info.h"
#include "engine/objects/draw_text.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace {

using platform::FromUtf8;
using platform::UString;

// The XML as a canonical text: parsed, the time of writing removed, written
// without whitespace. Two templates are equal when these are.
std::string Canonical(const std::string& bytes) {
  pugi::xml_document doc;
  if (!XmlLoadBytes(doc, bytes)) return "<not well-formed>";
  doc.document_element().remove_attribute("date");
  return XmlDocumentText(doc, false);
}

std::string SaveToTemp(CMVDocument& doc, const std::string& name) {
  std::string path = kvztest::MakeTempDir("save") + "/" + name;
  EXPECT_TRUE(doc.Save(FromUtf8(path)));
  return path;
}

bool XmllintAccepts(const std::string& path) {
  std::string cmd = "xmllint --noout '" + path + "' 2>/dev/null";
  return kvztest::RunShell(cmd, nullptr) == 0;
}

// A clock fixed at noon of the day the fixtures were written: text objects
// lay themselves out on opening, which stores the current date in the date
// variables they show.
class FixedClock : public CVariableServices {
 public:
  std::time_t Now() const override { return 1796126400; }  // 2026-12-01 12:00 UTC
};

TEST(TemplateRoundTrip, EveryFixtureSavesAsItWasRead) {
  static const FixedClock clock;
  SetVariableServices(&clock);
  struct Restore {
    ~Restore() { SetVariableServices(nullptr); }
  } restore;
  for (const char* name : {"full.mvdx", "minimal.mvdx"}) {
    SCOPED_TRACE(name);
    std::string fixture = kvztest::Fixture(std::string("templates/") + name);
    CMVDocument doc;
    ASSERT_TRUE(doc.Open(FromUtf8(fixture)));
    std::string saved = SaveToTemp(doc, name);
    std::string bytes = kvztest::ReadFileBytes(saved);
    EXPECT_EQ(Canonical(bytes), Canonical(kvztest::ReadFileBytes(fixture)));
    EXPECT_TRUE(XmllintAccepts(saved));
    EXPECT_EQ(bytes.rfind(
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mirovaddocument version=\"1.2\" date=\"", 0),
              0u);

    // Reading what we wrote gives the same document again.
    CMVDocument again;
    ASSERT_TRUE(again.Open(FromUtf8(saved)));
    EXPECT_EQ(Canonical(kvztest::ReadFileBytes(SaveToTemp(again, name))), Canonical(bytes));

    // The plain form is the same tree.
    UString plain;
    doc.GetXml(plain);
    EXPECT_EQ(plain.rfind(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><mirovaddocument", 0), 0u);
    EXPECT_EQ(Canonical(platform::ToUtf8(plain)), Canonical(bytes));
  }
}

TEST(TemplateRoundTrip, ReadsEveryRecordOfTheFullTemplate) {
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(FromUtf8(kvztest::Fixture("templates/full.mvdx"))));
  EXPECT_EQ(doc.m_version, u"1.2");
  EXPECT_EQ(doc.m_docId, u"6f1c2a3e-0b4d-4e5f-8a9b-1c2d3e4f5a6b");
  EXPECT_EQ(doc.m_parentId, u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

  const CPageFormat& p = doc.m_pageFormat;
  EXPECT_EQ(p.m_name, u"物流标签");
  EXPECT_EQ(p.m_code, u"L-100");
  EXPECT_TRUE(p.m_syslabel);
  EXPECT_EQ(p.m_type, 0);
  EXPECT_EQ(p.m_autoset, 1);
  EXPECT_EQ(p.m_color, 0xF0FAFFu);
  EXPECT_EQ(p.m_leftoffect, -50);
  EXPECT_EQ(p.m_set, 0x20000022u);
  EXPECT_EQ(p.m_printer, u"Label Printer 203");
  EXPECT_EQ(p.m_copy, 3);
  EXPECT_EQ(p.m_script, u"Function OnBeginPrint(State)\r\nEnd Function\r\n");
  ASSERT_EQ(p.DevMode().size(), 228u);
  EXPECT_EQ(p.DevMode().bytes()[227], 8);

  ASSERT_EQ(doc.m_layers.size(), 2u);
  EXPECT_EQ(doc.m_currentLayer, doc.m_layers[0].get());
  const CLabelFormat& f = doc.m_layers[0]->m_labelFormat;
  EXPECT_EQ(f.m_startCorner, 2);
  EXPECT_EQ(f.m_vertical, 1);
  EXPECT_EQ(f.m_rotation, 3);
  EXPECT_EQ(f.m_viewrotate, 1);
  EXPECT_EQ(f.m_pageFormat, &doc.m_pageFormat);

  ASSERT_EQ(doc.m_variables.size(), 3u);
  CVariable* sn = doc.m_variables[0].get();
  CVariable* date = doc.m_variables[1].get();
  CVariable* weight = doc.m_variables[2].get();
  EXPECT_EQ(date->m_kind, CVariable::kDate);
  EXPECT_EQ(weight->m_kind, CVariable::kKeyboard);
  EXPECT_EQ(sn->Document(), &doc);

  // Links: object 1 uses 1 and 2, the group's children 1 and 2, object 8
  // uses 3, the second layer's object 9 uses 2.
  const DrawObjList& objs = doc.m_layers[0]->m_objects;
  ASSERT_EQ(objs.size(), 7u);
  EXPECT_EQ(objs[0]->m_variables, (std::vector<CVariable*>{sn, date}));
  EXPECT_EQ(objs[1]->m_variables, (std::vector<CVariable*>{weight}));
  auto* children = objs[5]->ChildObjects();
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->size(), 2u);
  EXPECT_EQ((*children)[0]->m_variables, (std::vector<CVariable*>{sn}));
  EXPECT_EQ((*children)[1]->m_variables, (std::vector<CVariable*>{date}));
  EXPECT_EQ(objs[6]->m_variables, (std::vector<CVariable*>{weight}));
  EXPECT_EQ(date->Dependents().size(), 3u);
  EXPECT_EQ(objs[1]->m_rotation, 1);
  EXPECT_EQ(objs[4]->m_rect, (LabelRect{9000, 9000, 100, 100}));

  EXPECT_EQ(doc.m_databaseFormat.m_type, 2);
  EXPECT_EQ(doc.m_databaseFormat.m_sheetFile, u"订单.xlsx");
  EXPECT_TRUE(doc.m_databaseFormat.m_textFile.empty());
  EXPECT_EQ(doc.m_databaseFormat.m_fields, u"1\r名称\n2\r数量");
  ASSERT_EQ(doc.m_printForm.size(), 2u);
  EXPECT_EQ(doc.m_printForm[0]->m_varName, u"Weight");
}

// Every object's rectangle and, for a text, its lines, children after their
// group.
struct LaidOut {
  LabelRect rect;
  CTextLineList lines;
  bool operator==(const LaidOut&) const = default;
};

void CollectLayouts(DrawObjList& objects, std::vector<LaidOut>& out) {
  for (auto& obj : objects) {
    auto* text = dynamic_cast<CDrawText*>(obj.get());
    out.push_back({obj->m_rect, text != nullptr ? text->m_lines : CTextLineList()});
    if (auto* children = obj->ChildObjects()) CollectLayouts(*children, out);
  }
}

std::vector<LaidOut> Layouts(CMVDocument& doc) {
  std::vector<LaidOut> out;
  for (auto& layer : doc.m_layers) CollectLayouts(layer->m_objects, out);
  return out;
}

// The texts of a template saved on another day show today's date as it
// opens: the first to ask for the date as well as those laid out after it
// (one on another layer), each laid out with today's date, as laying it out
// again now does; and once open, a new day reaches them all.
TEST(TemplateRoundTrip, ADateSavedOnAnotherDayLaysOutEveryTextWithToday) {
  // The template was saved on 2020-01-01; this clock shows 2027-03-15.
  class LaterClock : public CVariableServices {
   public:
    std::time_t Now() const override { return now; }
    std::time_t now = 1805112000;
  };
  static LaterClock clock;
  SetVariableServices(&clock);
  struct Restore {
    ~Restore() { SetVariableServices(nullptr); }
  } restore;
  const auto text = [](int id, int top) {
    return "<drawobj type='drawtext' id='" + std::to_string(id) + "' left='0' top='" + std::to_string(top) +
           "' right='5000' bottom='" + std::to_string(top + 500) +
           "'><text type='0'/><font facename='Arial' height='900'/></drawobj>";
  };
  const std::string xml =
      "<mirovaddocument docid='d'><labelform><labellayer><labelobjects>" + text(1, 0) + text(2, 600) +
      "</labelobjects><objvarlink link=':1,1:2,1'/></labellayer><labellayer><labelobjects>" + text(3, 0) +
      "</labelobjects><objvarlink link=':3,1'/></labellayer><variables>"
      "<variable type='date' id='1' data='MDEtMDEtMjA=' datatimetype='2'/></variables></labelform>"
      "</mirovaddocument>";
  CMVDocument doc;
  ASSERT_TRUE(doc.LoadFromXmlText(FromUtf8(xml)));
  ASSERT_EQ(doc.m_variables.size(), 1u);
  CVariable& date = *doc.m_variables[0];
  const auto expectShown = [&](const char16_t* day) {
    EXPECT_NE(date.m_data.find(day), UString::npos) << platform::ToUtf8(date.m_data);
    ASSERT_EQ(date.Dependents().size(), 3u);
    for (CVariableDependent* dependent : date.Dependents()) {
      auto* shown = dynamic_cast<CDrawText*>(dependent);
      ASSERT_NE(shown, nullptr);
      ASSERT_EQ(shown->m_lines.size(), 1u);
      EXPECT_EQ(shown->m_lines[0].text, date.m_data);
    }
    const std::vector<LaidOut> laidOut = Layouts(doc);
    for (auto& layer : doc.m_layers) {
      for (auto& obj : layer->m_objects) obj->ReloadContent();
    }
    EXPECT_TRUE(Layouts(doc) == laidOut);
  };
  expectShown(u"15");
  clock.now += 86400;
  date.GetCurrentValue(nullptr);
  expectShown(u"16");
}

TEST(TemplateRoundTrip, OpeningAgainKeepsNothingOfTheEarlierContent) {
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(FromUtf8(kvztest::Fixture("templates/full.mvdx"))));
  ASSERT_TRUE(doc.Open(FromUtf8(kvztest::Fixture("templates/minimal.mvdx"))));
  EXPECT_EQ(doc.m_layers.size(), 1u);
  EXPECT_TRUE(doc.m_printForm.empty());
  // Variables that served objects went with them.
  EXPECT_TRUE(doc.m_variables.empty());
}

// A variable no object uses stays through Close, but a template read
// afterwards starts from its own variables only: kept, the old one would be
// saved with the new template and, sharing an id, take the new one's links.
TEST(TemplateRoundTrip, ReadingATemplateKeepsNoVariableOfTheEarlierOne) {
  const char16_t* first =
      uR"(<r><labelform><labellayer><labelobjects><drawobj type="drawtext" id="1"/>
      </labelobjects><objvarlink link=":1,1"/></labellayer>
      <variables><variable id="1"/><variable id="2" data="b2xk"/></variables></labelform></r>)";
  const char16_t* second =
      uR"(<r><labelform><labellayer><labelobjects><drawobj type="drawtext" id="1"/>
      </labelobjects><objvarlink link=":1,2"/></labellayer>
      <variables><variable id="2" data="bmV3"/></variables></labelform></r>)";
  for (const bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst ? "closed between" : "read over");
    CMVDocument doc;
    ASSERT_TRUE(doc.LoadFromXmlText(first));
    if (closeFirst) {
      doc.Close();
      ASSERT_EQ(doc.m_variables.size(), 1u);  // the unused one stays with the closed document
    }
    ASSERT_TRUE(doc.LoadFromXmlText(second));
    ASSERT_EQ(doc.m_variables.size(), 1u);
    EXPECT_EQ(doc.m_variables[0]->m_data, u"new");
    ASSERT_EQ(doc.m_layers.size(), 1u);
    ASSERT_EQ(doc.m_layers[0]->m_objects.size(), 1u);
    const CDrawObj& object = *doc.m_layers[0]->m_objects[0];
    ASSERT_EQ(object.m_variables.size(), 1u);
    EXPECT_EQ(object.m_variables[0], doc.m_variables[0].get());
  }
}

// A template whose variable list gives a name twice is refused at its
// open: on a variable (one the reader reads or another), on its "limit" or
// "cut" child, on a second such child, below one, on a child the reader
// does not read, on an element that is no variable or on the list element
// itself; and a list without one opens, also with many names.
TEST(TemplateRoundTrip, ATemplateWithANameTwiceInItsVariablesIsRefused) {
  std::string manyNames;
  for (int i = 0; i < 20; ++i) manyNames += " n" + std::to_string(i) + "='1'";
  const struct {
    std::string list;
    bool repeated;
  } cases[] = {
      {"><variable type='serial' id='1' data='MQ=='><limit minlength='1'/><cut trimblank='1'/></variable>",
       false},
      {"><variable type='serial' id='1' id='2'/>", true},
      {"><variable type='serial' zz='1' zz='2'/>", true},
      {"><variable type='serial' id='1' data='MQ==' datum='1' datum='2'/>", true},
      {"><variable type='serial' id='1' datum='1' data='MQ==' typo='1'/>", false},
      {"><variable><limit minlength='1' filled='left' minlength='2'/></variable>", true},
      {"><variable><cut trimblank='1' zz='1' zz='2'/></variable>", true},
      {"><variable><limit minlength='1'/><limit a='1' a='2'/></variable>", true},
      {"><variable><limit minlength='1'><deep a='1' a='2'/></limit></variable>", true},
      {"><variable><verify a='1' a='2'/></variable>", true},
      {"><variable><verify a='1' b='2'/></variable>", false},
      {"><variable" + manyNames + "/>", false},
      {"><variable" + manyNames + " n7='2'/>", true},
      {"><other a='1' a='2'/><variable id='1'/>", true},
      {" a='1' a='2'><variable id='1'/>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    pugi::xml_document tree;
    ASSERT_TRUE(tree.load_string(("<variables" + c.list + "</variables>").c_str()));
    ASSERT_EQ(XmlTreeAttributesUnique(tree), !c.repeated);  // the case says what a walk says
    CMVDocument read;
    EXPECT_EQ(read.LoadFromXmlText(platform::FromUtf8("<r><labelform><labellayer/><variables" + c.list +
                                                      "</variables></labelform></r>")),
              !c.repeated);
  }
}

// What a refused open leaves: the document closed, with every setting it had
// before (its id, version, tag, path, page and printer, data connection,
// the variables no object used, the printer's fonts), whether the template
// is refused at load (not well-formed), by the reader of its data
// connection, or by a reader that finds an attribute given twice, in an
// object, a child an object reader reads, a variable, an element no reader
// reads, the root, the label form, a layer, its label format, the page, the
// data connection or the print form; by file and by text.
TEST(TemplateRoundTrip, ARefusedReadLeavesTheDocumentAsARefusalAtLoad) {
  std::string earlier = kvztest::ReadFileBytes(kvztest::Fixture("templates/full.mvdx"));
  ASSERT_FALSE(earlier.empty());
  // A variable no object uses stays with the closed document.
  const std::size_t variables = earlier.find("<variables>");
  ASSERT_NE(variables, std::string::npos);
  earlier.insert(variables + 11, R"(<variable type="serial" id="77" data="dW51c2Vk"/>)");
  const std::string refused =
      R"(<mirovaddocument version="9.9" tag="b" docid="B" parent="P"><labelform>)"
      R"(<paper name="B" maxid="99"><printer name="X" dpix="300" dpiy="300" lang="1"/></paper>)"
      R"(<labellayer><labelformat><label width="1"/></labelformat><labelobjects>)"
      R"(<drawobj type="drawtext" id="1"><font facename="B"/></drawobj></labelobjects>)"
      R"(<objvarlink link=":1,1"/></labellayer><variables><variable id="1" data="Qg=="/>)"
      R"(</variables></labelform><database><Connection type="1"><fields/></Connection></database>)"
      R"(<printform><items><item type="edit" prompt="a"/></items></printform></mirovaddocument>)";
  struct Fault {
    const char* where;
    const char* at;      // found once in the refused template
    const char* insert;  // put after it
    bool replace;        // `at` itself is replaced
  } faults[] = {
      {"the object", R"(<drawobj type="drawtext" id="1")", R"( id="2")", false},
      {"the font child", R"(<font facename="B")", R"( facename="C")", false},
      {"the variable", R"(<variable id="1" data="Qg==")", R"( data="QQ==")", false},
      {"an element that is no object", "<labelobjects>", R"(<note a="1" a="2"/>)", false},
      {"the root", R"(docid="B")", R"( tag="c")", false},
      {"the page", R"(<paper name="B")", R"( name="C")", false},
      {"the print form", R"(prompt="a")", R"( prompt="b")", false},
      {"the data connection's reader", "<fields/>", "", true},
      {"the data connection", R"(<Connection type="1")", R"( type="2")", false},
      {"the label form", "<labelform>", R"(<labelform a="1" a="2">)", true},
      {"the layer", "<labellayer>", R"(<labellayer a="1" a="2">)", true},
      {"the label format", "<labelformat>", R"(<labelformat name="a" name="b">)", true},
  };
  const std::string dir = kvztest::MakeTempDir("refused");
  const std::string earlierPath = dir + "/earlier.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(earlierPath, earlier));
  // What a test can see of a document.
  const auto stateOf = [](const CMVDocument& doc) {
    UString xml;
    doc.GetXml(xml);
    std::string fonts;
    for (std::size_t i = 0; i < doc.m_fonts.FontCount(); ++i)
      fonts += platform::ToUtf8(doc.m_fonts.FontAt(i).GetFaceName()) + ";";
    return Canonical(platform::ToUtf8(xml)) + "|" + platform::ToUtf8(doc.m_version) + "|" +
           platform::ToUtf8(doc.m_tag) + "|" + platform::ToUtf8(doc.DocumentPath()) + "|" +
           std::to_string(doc.m_layers.size()) + "|" + fonts;
  };
  // The document after the earlier template and then `text`, by file or
  // by text.
  const auto afterRefusal = [&](const std::string& text, bool byFile) {
    CMVDocument doc;
    EXPECT_TRUE(doc.Open(FromUtf8(earlierPath)));
    bool opened = false;
    if (byFile) {
      const std::string path = dir + "/refused.mvdx";
      EXPECT_TRUE(kvztest::WriteFileBytes(path, text));
      opened = doc.Open(FromUtf8(path));
    } else {
      opened = doc.LoadFromXmlText(FromUtf8(text));
    }
    EXPECT_FALSE(opened);
    return stateOf(doc);
  };
  {
    CMVDocument whole;
    ASSERT_TRUE(whole.LoadFromXmlText(FromUtf8(refused)));  // without a fault it opens
  }
  const std::string notWellFormed = refused.substr(0, refused.size() - 1);
  for (const bool byFile : {true, false}) {
    SCOPED_TRACE(byFile ? "by file" : "by text");
    const std::string atLoad = afterRefusal(notWellFormed, byFile);
    EXPECT_NE(atLoad.find("6f1c2a3e-0b4d-4e5f-8a9b-1c2d3e4f5a6b"), std::string::npos);
    EXPECT_NE(atLoad.find("dW51c2Vk"), std::string::npos);
    EXPECT_EQ(atLoad.find("docid=\"B\""), std::string::npos);
    for (const Fault& fault : faults) {
      SCOPED_TRACE(fault.where);
      std::string text = refused;
      const std::size_t at = text.find(fault.at);
      ASSERT_NE(at, std::string::npos);
      ASSERT_EQ(text.find(fault.at, at + 1), std::string::npos);
      if (fault.replace)
        text.replace(at, std::strlen(fault.at), fault.insert);
      else
        text.insert(at + std::strlen(fault.at), fault.insert);
      EXPECT_EQ(afterRefusal(text, byFile), atLoad);
    }
  }
}

// Link texts: which object ends up with which variables.
TEST(LinkText, AppliesWhatItCanAndStopsAtMalformedGroups) {
  struct Case {
    const char16_t* link;
    const char* expected;  // per object id 1, 5, 6, 7, 12 (the group 5 holds 6 and 12): its variable ids
  } cases[] = {
      {u":1,3:;5:6,3;5:7,4", "1:3 6:3 7:4"},
      {u":1,3,4:5:7", "1:3,4"},
      {u":;5:12,4;5:1,3", "1:3 12:4"},
      {u":;5:6,3;12:7,4", ""},    // ";12" does not close group 5
      {u":;5:12,3;5", "12:3"},    // "12" inside is an object, not the close
      {u":;5:6,3", ""},           // no closing marker
      {u":;5", ""},               // no ":" after the header
      {u":;9:6,3;9:7,4", "7:4"},  // unknown group skips its inner text
      {u":99,3:7,99,4", "7:4"},   // unknown object and variable
      {u"1,3", ""},               // must start with ":"
      {u"", ""},
      {u": 7 ,4", "7:4"},  // ids read as leading integers
      {u":7,4,4", "7:4,4"},
      {u":0000000007,4", "7:4"},     // ten digits: the full parse
      {u":7,4,99999999999", "7:4"},  // beyond an int: no variable
      {u"\t:7,4", ""},               // white space before the first ":"
      {u":\t7,+4", "7:4"},
      {u":7\u00e9,4\u00e9", "7:4"},  // text beyond ASCII reads as decoded
      {u":;5\u00e9:6,3;5\u00e9:7,4", "6:3 7:4"},
      {u":;5\u00e9:6,3;5:7,4", ""},  // the close must repeat the header's text
      {u":7,4:1,3", "1:3 7:4"},      // objects out of order
      {u":7,4:7,3", "7:4,3"},        // an object named twice
      {u":7,4,3,4,3", "7:4,3,4,3"},  // a variable named twice in one item
      {u":1,3:7,3", "1:3 7:3"},      // a variable shared by two objects
      {u":7,,4", "7:4"},             // an empty number reads as 0
      {u":7,4,", "7:4"},
      {u":,7,4", ""},      // the object's number is ",7"
      {u"::7,4", "7:4"},   // an empty item
      {u":7;4,3", "7:3"},  // the object's number is "7;4"
      {u":7,3;4", "7:3"},
      {u":7,2147483648,4", "7:4"},      // beyond an int
      {u":4294967303,3", ""},           // 7 more than 2^32 is no 7
      {u":-7,3:7,-4,+4", "7:4"},        // signs
      {u":12,3:6,4:1,3", "1:3"},        // a group's children are not the layer's objects
      {u":;5:12,4:6,3;5", "6:3 12:4"},  // a group's children in either order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.link));
    CMVDocument doc;
    std::string xml = R"(<mirovaddocument><labelform><labellayer><labelobjects>
      <drawobj type="drawtext" id="1"/>
      <drawobj type="drawgroup" id="5"><objects><drawobj type="drawtext" id="6"/><drawobj type="drawtext" id="12"/></objects></drawobj>
      <drawobj type="drawtext" id="7"/></labelobjects>
      <objvarlink link=")" +
                      platform::ToUtf8(c.link) + R"("/></labellayer>
      <variables><variable id="3"/><variable id="4"/></variables></labelform></mirovaddocument>)";
    ASSERT_TRUE(doc.LoadFromXmlText(FromUtf8(xml)));
    std::string got;
    auto describe = [&](const CDrawObj& o) {
      if (o.m_variables.empty()) return;
      if (!got.empty()) got += ' ';
      got += std::to_string(o.m_id) + ":";
      for (std::size_t i = 0; i < o.m_variables.size(); ++i) {
        got += (i ? "," : "") + std::to_string(o.m_variables[i]->m_id);
      }
    };
    for (auto& o : doc.m_layers[0]->m_objects) {
      describe(*o);
      if (auto* ch = o->ChildObjects()) {
        for (auto& k : *ch) describe(*k);
      }
    }
    EXPECT_EQ(got, c.expected);
  }
}

// Links by number whatever the numbering: objects and variables numbered
// 1, 2, 3 ... (each found at its place), with gaps, out of order, or with a
// number held twice (the first object and the last variable of it answer).
TEST(LinkText, ObjectsAndVariablesAreFoundByNumberHoweverNumbered) {
  struct Case {
    std::vector<int> objects;    // the layer's objects' numbers, in list order
    std::vector<int> variables;  // the variables' numbers, in list order
    const char* link;
    const char* expected;  // per object with variables, by list position: the positions of its variables
  } cases[] = {
      {{1, 2, 3}, {1, 2, 3}, ":1,1:2,2:3,3", "0:0 1:1 2:2"},
      {{1, 2, 3}, {1, 2, 3}, ":3,1,2:0,3:4,3:1,4", "2:0,1"},
      {{1, 2, 4}, {1, 2, 4}, ":4,4:3,3:2,3", "2:2"},
      {{3, 1, 2}, {2, 3, 1}, ":1,1:2,2:3,3", "0:1 1:2 2:0"},
      {{2, 2, 3}, {1, 2, 2}, ":2,2:3,2,1", "0:2 2:2,0"},
      {{1, 2, 2, 3}, {1, 2, 3}, ":1,1:2,2:2,3:3,1", "0:0 1:1,2 3:0"},
      {{5, 1, 5}, {1, 2, 3}, ":5,1:1,2:5,3", "0:0,2 1:1"},
      {{1, 2, 3}, {5, 6, 7}, ":1,7:2,5:3,4", "0:2 1:0"},
      {{-1, 0, 1}, {-1, 0, 1}, ":-1,0:0,-1:1,1", "0:1 1:0 2:2"},
      {{0, 1, 2}, {1, 2, 3}, ":,1,2", "0:1"},  // the object's number ",1" reads as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    std::string xml = "<mirovaddocument><labelform><labellayer><labelobjects>";
    for (int id : c.objects) xml += "<drawobj type='drawtext' id='" + std::to_string(id) + "'/>";
    xml += std::string("</labelobjects><objvarlink link='") + c.link + "'/></labellayer><variables>";
    for (int id : c.variables) xml += "<variable id='" + std::to_string(id) + "'/>";
    xml += "</variables></labelform></mirovaddocument>";
    CMVDocument doc;
    ASSERT_TRUE(doc.LoadFromXmlText(FromUtf8(xml)));
    const auto& objects = doc.m_layers[0]->m_objects;
    std::string got;
    for (std::size_t o = 0; o < objects.size(); ++o) {
      if (objects[o]->m_variables.empty()) continue;
      got += (got.empty() ? "" : " ") + std::to_string(o) + ":";
      for (std::size_t i = 0; i < objects[o]->m_variables.size(); ++i) {
        std::size_t at = 0;
        while (at < doc.m_variables.size() && doc.m_variables[at].get() != objects[o]->m_variables[i]) ++at;
        got += (i ? "," : "") + std::to_string(at);
      }
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(LinkText, WriterListsEveryObject) {
  CMVDocument doc;
  ASSERT_TRUE(doc.LoadFromXmlText(
      uR"(<r><labelform><labellayer><labelobjects><drawobj type="drawline" id="1"/><drawobj type="DrawRect" id="2"/>
      <drawobj type="drawgroup" id="5"><objects><drawobj type="drawtext" id="6"/></objects></drawobj>
      </labelobjects><objvarlink link=":1,3,4:;5:6,3;5"/></labellayer>
      <variables><variable id="3"/><variable id="4"/></variables></labelform></r>)"));
  EXPECT_EQ(CLabelLayer::WriteObjectLinks(doc.m_layers[0]->m_objects), u":1,3,4:2:;5:6,3;5");
}

TEST(TemplateReader, LayersVariablesAndNamesFollowTheirCaseRules) {
  CMVDocument doc;
  ASSERT_TRUE(
      doc.LoadFromXmlText(uR"(<mirovaddocument docid="d"><labelform>
      <Paper name="ignored"/>
      <labelLayer><labelobjects><DRAWOBJ type="DrawText" id="1"/><drawobj type="drawcircle" id="2"/>
        <drawobj id="3"/><drawobj type="drawline" id="4"/></labelobjects></labelLayer>
      <LABELLAYER/>
      <variables><variable id="1" name="A"/><Variable id="2" name="B"/><var id="3"/></variables>
      </labelform></mirovaddocument>)"));
  ASSERT_EQ(doc.m_layers.size(), 2u);
  EXPECT_EQ(doc.m_layers[0]->m_objects.size(), 2u);  // unknown and missing types skipped
  EXPECT_EQ(doc.m_variables.size(), 2u);             // read once, for the first layer
  EXPECT_EQ(doc.m_pageFormat.m_name, u"未命名");     // "Paper" is not "paper"
  EXPECT_EQ(doc.m_layers[0]->FindVariable(u"B"), doc.m_variables[1].get());
  EXPECT_EQ(doc.m_layers[0]->FindVariable(u"b"), nullptr);
  EXPECT_EQ(doc.m_layers[0]->FindVariable(u""), nullptr);
}

TEST(TemplateReader, IdsComeFromTheRootOrTheTemplateRecord) {
  CMVDocument doc;
  ASSERT_TRUE(doc.LoadFromXmlText(u"<mirovaddocument/>"));
  UString first = doc.m_docId;
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(first, platform::ToLower(first));
  EXPECT_TRUE(doc.m_parentId.empty());
  ASSERT_TRUE(doc.LoadFromXmlText(u"<mirovaddocument docid=''/>"));
  EXPECT_NE(doc.m_docId, first);  // a fresh GUID on every read

  doc.m_template.ID = u"T-1";
  doc.m_template.ParentID = u"P-1";
  ASSERT_TRUE(doc.LoadFromXmlText(u"<mirovaddocument/>"));
  EXPECT_EQ(doc.m_docId, u"T-1");
  EXPECT_EQ(doc.m_parentId, u"P-1");

  // Setting the id twice leaves the first id as parent id; an empty parent
  // is not written.
  doc.SetDocumentId(u"A");
  doc.SetDocumentId(u"B");
  EXPECT_EQ(doc.m_parentId, u"A");
  doc.m_parentId.clear();
  UString xml;
  doc.GetXml(xml);
  EXPECT_EQ(xml.find(u"parent="), UString::npos);
}

TEST(TemplateReader, MalformedTemplatesFailOrFallBackWithoutCrashing) {
  std::string full = kvztest::ReadFileBytes(kvztest::Fixture("templates/full.mvdx"));
  // Every truncation of the template either fails or reads; none crashes.
  for (std::size_t cut = 0; cut < full.size(); cut += 97) {
    CMVDocument doc;
    EXPECT_FALSE(doc.LoadFromXmlText(FromUtf8(full.substr(0, cut))));
    EXPECT_TRUE(doc.m_layers.empty());
  }
  struct {
    const char16_t* xml;
    bool opens;
  } cases[] = {
      {u"", false},
      {u"not xml at all", false},
      {u"<mirovaddocument><labelform></mirovaddocument>", false},
      {u"<a/><b/>", false},
      {u"<mirovaddocument><database><Connection type='1'/></database></mirovaddocument>",
       false},  // no fields
      {u"<mirovaddocument><database><connection type='1'><fields/></connection></database></mirovaddocument>",
       true},
      {u"<other><value/></other>", true},  // another root: an empty document
      {u"<mirovaddocument><labelform><labellayer><labelformat><label rows='0' cols='-5' width='-100' "
       u"height='0' rowgap='-2147483648' colgap='2147483647'/></labelformat></labellayer></labelform>"
       u"</mirovaddocument>",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.xml));
    CMVDocument doc;
    EXPECT_EQ(doc.LoadFromXmlText(c.xml), c.opens);
  }
}

// Groups within groups: a template nests a few; one nested deeper than
// the reader goes (31 groups around an object) would lose those objects
// and print without them, so it is refused, however deep, without
// exhausting the stack.
TEST(TemplateReader, GroupsNestedTooDeepRefuseTheTemplate) {
  const auto nested = [](int groups, const std::string& inside) {
    std::string xml = "<mirovaddocument><labelform><labellayer><labelobjects>";
    for (int i = 0; i < groups; ++i)
      xml += "<drawobj type='drawgroup' id='" + std::to_string(i + 1) + "'><objects>";
    xml += inside;
    for (int i = 0; i < groups; ++i) xml += "</objects></drawobj>";
    xml += "</labelobjects><objvarlink link='";
    for (int i = 0; i < groups; ++i) xml += ":;1";
    return xml + "'/></labellayer></labelform></mirovaddocument>";
  };
  const std::string text = "<drawobj type='drawtext' id='9999' name='Deepest'/>";
  const struct {
    int groups;
    std::string inside;
    bool opens;
  } cases[] = {
      {31, text, true},
      {32, text, false},
      // An empty group as deep as groups go holds nothing that is lost.
      {32, "", true},
      {2000, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.groups) + (c.inside.empty() ? " empty" : " around a text"));
    CMVDocument doc;
    ASSERT_EQ(doc.LoadFromXmlText(FromUtf8(nested(c.groups, c.inside))), c.opens);
    if (!c.opens) {
      EXPECT_TRUE(doc.m_layers.empty());
      continue;
    }
    UString written;
    doc.GetXml(written);
    EXPECT_EQ(written.find(u"Deepest") != UString::npos, !c.inside.empty());
  }
  // A refusal leaves nothing behind for the next read on the thread.
  CMVDocument after;
  EXPECT_TRUE(after.LoadFromXmlText(FromUtf8(nested(1, text))));

  // Plain element nesting.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  CMVDocument other;
  EXPECT_TRUE(other.LoadFromXmlText(FromUtf8(deep)));
}

TEST(TemplateOpen, ForeignRootOpensAsAnEmptyDocument) {
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(FromUtf8(kvztest::Fixture("templates/foreign_root.xml"))));
  EXPECT_TRUE(doc.m_layers.empty());
  EXPECT_EQ(doc.m_currentLayer, nullptr);
  EXPECT_EQ(doc.m_pageFormat.m_width, 21000);
}

TEST(TemplateOpen, OlderFormatsGetTheirNewPathAndDoNotOpen) {
  struct {
    const char16_t* path;
    const char16_t* newPath;
  } cases[] = {{u"/x/a.MVD", u"/x/a.MVDx"}, {u"/x/a.wbt", u"/x/a.mvdx"}, {u"b.ZVT", u"b.mvdx"}};
  for (const auto& c : cases) {
    CMVDocument doc;
    EXPECT_FALSE(doc.Open(c.path));
    EXPECT_EQ(doc.m_path, c.newPath);
  }
  CMVDocument doc;
  EXPECT_FALSE(doc.Open(u"/no/such/file.mvdx"));
  EXPECT_TRUE(doc.m_path.empty());
  EXPECT_FALSE(doc.Open(FromUtf8(kvztest::TestHome())));  // a folder
}

// A template source that records what it was asked.
class RecordingSource : public CTemplateSource {
 public:
  bool GetRecentTemplateInfo(const UString& key, LabelTemplate& out) override {
    return Answer("recent", key, out);
  }
  bool GetSharedTemplateInfo(const UString& key, LabelTemplate& out) override {
    return Answer("shared", key, out);
  }
  bool GetPrivateTemplateInfo(const UString& key, LabelTemplate& out) override {
    return Answer("private", key, out);
  }
  std::string asked;
  bool answer = true;

 private:
  bool Answer(const char* which, const UString& key, LabelTemplate& out) {
    asked = std::string(which) + " " + platform::ToUtf8(key);
    out.ID = u"id-" + key;
    out.XML = u"<mirovaddocument><labelform><labellayer/></labelform></mirovaddocument>";
    return answer;
  }
};

TEST(TemplateOpen, AddressesRouteByKind) {
  RecordingSource source;
  CTemplateSource* old = SetTemplateSource(&source);
  struct {
    const char16_t* path;
    const char* asked;
  } cases[] = {{u"mirovad:\\\\123_2.mvdx", "recent 123_2"},
               {u"mirovad:\\\\123_1.mvdx", "shared 123_1"},
               {u"mirovad:\\\\123.mvdx", "private 123"},
               {u"mirovad:\\\\abc_7_2.mvdx", "private abc_7_2"},
               {u"mirovad:\\\\x", "private "}};
  for (const auto& c : cases) {
    CMVDocument doc;
    EXPECT_TRUE(doc.Open(c.path));
    EXPECT_EQ(source.asked, c.asked);
    EXPECT_EQ(doc.m_layers.size(), 1u);
    EXPECT_EQ(doc.m_docId.rfind(u"id-", 0), 0u);
    EXPECT_TRUE(doc.m_path.empty());
  }
  source.answer = false;
  CMVDocument doc;
  EXPECT_FALSE(doc.Open(u"mirovad:\\\\123_2.mvdx"));
  SetTemplateSource(nullptr);
  // Without a source the engine's store and web service answer: here the
  // cache is empty and the service cannot be reached (nothing listens on
  // that loopback port), so the address does not open.
  GetGlobalInfo().Init();
  const UString server = GetGlobalInfo().rest_client.server();
  GetGlobalInfo().rest_client.SetServer(u"http://127.0.0.1:1", kRestBasePath);
  EXPECT_FALSE(doc.Open(u"mirovad:\\\\123_2.mvdx"));
  EXPECT_FALSE(doc.Open(u"mirovad:\\\\123_1.mvdx"));
  GetGlobalInfo().rest_client.SetServer(server, kRestBasePath);
  // The prefix anywhere else is a file path.
  EXPECT_FALSE(doc.Open(u"/tmp/mirovad:\\\\123_2.mvdx"));
  SetTemplateSource(old);
}

int CountEntries(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

TEST(TemplateSave, FailedSavesLoseNothing) {
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(FromUtf8(kvztest::Fixture("templates/minimal.mvdx"))));
  std::string dir = kvztest::MakeTempDir("savefail");

  // The target is a folder: the rename fails, the folder stays, no
  // temporary file is left behind.
  std::string folder = dir + "/taken.mvdx";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  EXPECT_FALSE(doc.Save(FromUtf8(folder)));
  EXPECT_EQ(CountEntries(dir), 1);

  // A folder that does not exist, a path below a file, an empty path.
  EXPECT_FALSE(doc.Save(FromUtf8(dir + "/missing/a.mvdx")));
  ASSERT_TRUE(kvztest::WriteFileBytes(dir + "/old.mvdx", "old content"));
  EXPECT_FALSE(doc.Save(FromUtf8(dir + "/old.mvdx/a.mvdx")));
  EXPECT_EQ(kvztest::ReadFileBytes(dir + "/old.mvdx"), "old content");
  EXPECT_FALSE(doc.Save(u""));

  // A good save replaces the old file whole and keeps the path member.
  EXPECT_TRUE(doc.Save(FromUtf8(dir + "/old.mvdx")));
  EXPECT_NE(kvztest::ReadFileBytes(dir + "/old.mvdx").find("<mirovaddocument"), std::string::npos);
  EXPECT_EQ(CountEntries(dir), 2);
  EXPECT_EQ(doc.m_path, FromUtf8(kvztest::Fixture("templates/minimal.mvdx")));
}

// A big template is written to its file as its text is made: the file
// holds the same text a save in memory gives, and a disk that fills
// midway (the text far beyond what the writer buffers) leaves the earlier
// file as it was and nothing beside it.
TEST(TemplateSave, ABigTemplateIsWrittenWholeOrNotAtAll) {
  std::string xml = "<mirovaddocument><labelform><labellayer><labelobjects>";
  for (int id = 1; id <= 3000; ++id) {
    xml += "<drawobj type='drawtext' id='" + std::to_string(id) +
           "' left='0' top='0' right='100' bottom='100'><font facename='Arial' height='900'/></drawobj>";
  }
  xml += "</labelobjects></labellayer></labelform></mirovaddocument>";
  CMVDocument doc;
  ASSERT_TRUE(doc.LoadFromXmlText(FromUtf8(xml)));
  pugi::xml_document tree;
  doc.WriteXml(tree, true);
  const std::string inMemory = XmlDocumentText(tree, true);
  constexpr std::size_t kRoomLeft = 256 * 1024;
  ASSERT_GT(inMemory.size(), 4 * kRoomLeft);

  const std::string dir = kvztest::MakeTempDir("bigsave");
  const std::string path = dir + "/big.mvdx";
  ASSERT_TRUE(doc.Save(FromUtf8(path)));
  EXPECT_EQ(Canonical(kvztest::ReadFileBytes(path)), Canonical(inMemory));

  ASSERT_TRUE(kvztest::WriteFileBytes(path, "old content"));
  {
    kvztest::ScopedFileSizeLimit full(kRoomLeft);
    ASSERT_TRUE(full.active());
    EXPECT_FALSE(doc.Save(FromUtf8(path)));
  }
  EXPECT_EQ(kvztest::ReadFileBytes(path), "old content");
  EXPECT_EQ(CountEntries(dir), 1);
}

TEST(TemplateSave, SaveThroughASymbolicLinkReplacesItsFileAndKeepsTheLink) {
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(FromUtf8(kvztest::Fixture("templates/minimal.mvdx"))));
  // The templates live in a shared folder; the user's folder links to one.
  std::string shared = kvztest::MakeTempDir("shared");
  std::string mine = kvztest::MakeTempDir("mine");
  ASSERT_TRUE(kvztest::WriteFileBytes(shared + "/labels.mvdx", "old content"));
  const std::string link_text = "../" + shared.substr(shared.rfind('/') + 1) + "/labels.mvdx";
  ASSERT_EQ(::symlink(link_text.c_str(), (mine + "/labels.mvdx").c_str()), 0);

  EXPECT_TRUE(doc.Save(FromUtf8(mine + "/labels.mvdx")));
  struct stat st {};
  ASSERT_EQ(::lstat((mine + "/labels.mvdx").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  EXPECT_NE(kvztest::ReadFileBytes(shared + "/labels.mvdx").find("<mirovaddocument"), std::string::npos);
  EXPECT_EQ(CountEntries(shared), 1);
  EXPECT_EQ(CountEntries(mine), 1);
}

TEST(TemplateClose, RemovesObjectsWithTheVariablesOnlyTheyUsed) {
  CMVDocument doc;
  ASSERT_TRUE(
      doc.LoadFromXmlText(uR"(<r><labelform><labellayer><labelobjects>
      <drawobj type="drawtext" id="1"/><drawobj type="drawtext" id="2"/></labelobjects>
      <objvarlink link=":1,1,2:2,2"/></labellayer>
      <variables><variable id="1"/><variable id="2"/><variable id="3"/></variables></labelform></r>)"));
  ASSERT_EQ(doc.m_variables.size(), 3u);
  doc.Close();
  // Variables 1 and 2 served objects only; 3 served none and stays.
  ASSERT_EQ(doc.m_variables.size(), 1u);
  EXPECT_EQ(doc.m_variables[0]->m_id, 3);
  EXPECT_TRUE(doc.m_layers.empty());
}

}  // namespace
