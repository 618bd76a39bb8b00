/*
 * Tests how a document reads, lists and writes its variables by share name or by an _VARIABLE_<id>
 * key, first on a hand-built document and then through the exported functions over a template
 * opened from XML. NamedDoc puts three counting objects in one layer and makes each the dependent
 * of one variable, so ReloadContent counts show when a write refreshes the label. The plain
 * functions take share names only, while the Ex forms also take the id key. The export test opens
 * a handle, runs the W, CPPW and A forms, closes it and repeats calls on the dead handle.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/api/korvane.h"
#include "engine/core/xml_helpers.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/label_layer.h"

namespace {

using platform::UString;

// Draw object that only counts refreshes; the kind passed to the constructor lets the document
// treat it as a text, line or barcode.
class CountingObj : public CDrawObj {
 public:
  explicit CountingObj(int kind) { m_kind = kind; }
  void ReloadContent() override { ++reloads; }
  int reloads = 0;
};

// A document with variables A (shown by a text), B (shown by a line only)
// and an unnamed one with id 7 (shown by a barcode).
struct NamedDoc {
  // textObj is taken before the unique_ptrs are moved, then each object goes to the layer and the
  // layer to the document; m_currentLayer is set from layer.get() before the move, which stays
  // valid because moving a unique_ptr does not move the layer.
  NamedDoc() {
    auto layer = std::make_unique<CLabelLayer>(&doc);
    auto text = std::make_unique<CountingObj>(CDrawObj::kText);
    auto line = std::make_unique<CountingObj>(CDrawObj::kLine);
    auto barcode = std::make_unique<CountingObj>(CDrawObj::kBarcode);
    textObj = text.get();
    AddVariable(u"A", 1, u"a")->AddDependent(text.get());
    AddVariable(u"B", 2, u"b")->AddDependent(line.get());
    AddVariable(u"", 7, u"seven")->AddDependent(barcode.get());
    layer->m_objects.push_back(std::move(text));
    layer->m_objects.push_back(std::move(line));
    layer->m_objects.push_back(std::move(barcode));
    doc.m_currentLayer = layer.get();
    doc.m_layers.push_back(std::move(layer));
  }
  // Walks a copy of each variable's dependent list, because RemoveDependent changes that list
  // during the loop; it runs before the member doc is destroyed, so every link is undone while
  // variables and objects still exist.
  ~NamedDoc() {
    for (auto& var : doc.m_variables) {
      for (CVariableDependent* obj : std::vector<CVariableDependent*>(var->Dependents()))
        var->RemoveDependent(obj);
    }
  }
  // Links the new variable back to doc and hands ownership to doc.m_variables; the returned
  // pointer survives the vector growing, since each variable lives on the heap.
  CVariable* AddVariable(const char16_t* share, int id, const char16_t* data) {
    auto var = std::make_unique<CVariable>();
    var->m_shareid = share;
    var->m_id = id;
    var->m_data = data;
    var->SetDocument(&doc);
    doc.m_variables.push_back(std::move(var));
    return doc.m_variables.back().get();
  }
  CMVDocument doc;
  CountingObj* textObj = nullptr;
};

// The plain list joins share names with newlines and omits the unnamed variable 7; the Ex list
// gives key, tab and id per line, writes 7 as _VARIABLE_7 and drops B, whose only dependent is a
// line.
TEST(NamedVariables, ListsNamesAndLines) {
  NamedDoc d;
  EXPECT_EQ(d.doc.GetNamedVarNames(), u"A\nB");
  EXPECT_EQ(d.doc.GetNamedVarNamesEx(), u"A\t1\n_VARIABLE_7\t7");
  CMVDocument empty;
  EXPECT_EQ(empty.GetNamedVarNames(), u"");
  EXPECT_EQ(empty.GetNamedVarNamesEx(), u"");
}

TEST(NamedVariables, GetsByNameAndKey) {
  NamedDoc d;
  // A minimum length of 3 pads A's value on the left with zeros, so "a" reads as "00a" from both
  // getters.
  d.doc.m_variables[0]->m_minLengthSet = true;
  d.doc.m_variables[0]->m_minlength = 3;
  const struct {
    const char16_t* key;
    const char16_t* plain;
    const char16_t* ex;
  } cases[] = {
      {u"A", u"00a", u"00a"},
      {u"B", u"b", u"b"},
      {u"_VARIABLE_7", u"", u"seven"},
      {u"_VARIABLE_1", u"", u"00a"},
      {u"_variable_7", u"", u""},
      {u"_VARIABLE_9", u"", u""},
      {u"_X", u"", u""},
      {u"", u"", u""},
      {u"a", u"", u""},
  };
  // The plain getter finds share names only; the Ex getter also takes _VARIABLE_<id> in upper case
  // only and reaches named variables that way too, as _VARIABLE_1 gives A. Names match by exact
  // case, so "a" finds nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(d.doc.GetNamedVarValue(c.key), c.plain) << platform::ToUtf8(c.key);
    EXPECT_EQ(d.doc.GetNamedVarValueEx(c.key), c.ex) << platform::ToUtf8(c.key);
  }
}

// A plain set compares first and refreshes only on a change; a set through
// the id key always refreshes; unknown names and keys give 7.
TEST(NamedVariables, SetsAndRefreshes) {
  NamedDoc d;
  // Writing the value A already holds leaves the reload count at 0.
  EXPECT_EQ(d.doc.SetNamedVariable(u"A", u"a"), KVZ_OK);
  EXPECT_EQ(d.textObj->reloads, 0);
  EXPECT_EQ(d.doc.SetNamedVariable(u"A", u"new"), KVZ_OK);
  EXPECT_EQ(d.textObj->reloads, 1);
  EXPECT_EQ(d.doc.m_variables[0]->m_data, u"new");
  // Same value for variable 7 through its id key, yet the count of the text bound to A rises, so
  // this refresh reaches objects beyond variable 7's barcode.
  EXPECT_EQ(d.doc.SetNamedVariableEx(u"_VARIABLE_7", u"seven"), KVZ_OK);
  EXPECT_EQ(d.textObj->reloads, 2);
  // Ex with a share name compares first like the plain set: the value is already "new", so no
  // refresh.
  EXPECT_EQ(d.doc.SetNamedVariableEx(u"A", u"new"), KVZ_OK);
  EXPECT_EQ(d.textObj->reloads, 2);
  EXPECT_EQ(d.doc.SetNamedVariable(u"Z", u"v"), KVZ_ERR_NO_VARIABLE);
  EXPECT_EQ(d.doc.SetNamedVariable(u"", u"v"), KVZ_ERR_NO_VARIABLE);
  EXPECT_EQ(d.doc.SetNamedVariableEx(u"_variable_7", u"v"), KVZ_ERR_NO_VARIABLE);
  EXPECT_EQ(d.doc.SetNamedVariableEx(u"", u"v"), KVZ_ERR_NO_VARIABLE);
  EXPECT_EQ(d.doc.SetNamedVariableEx(u"_VARIABLE_8", u"v"), KVZ_ERR_NO_VARIABLE);
  // The plain setter does not accept the id key.
  EXPECT_EQ(d.doc.SetNamedVariable(u"_VARIABLE_7", u"v"), KVZ_ERR_NO_VARIABLE);
}

// Base64 of the text's UTF-8, returned as narrow UTF-8 so it can be spliced into the template
// string.
std::string B64(const char16_t* text) {
  return platform::ToUtf8(EncodeBase64Utf8(text));
}

// The exports over an opened template, their A forms and unknown handles.
TEST(NamedVariableExports, OverAnOpenedTemplate) {
  // A text and a barcode, a named constant variable and an unnamed keyboard variable with id 7;
  // the data attributes hold Base64 text.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><mirovaddocument version=\"1.2\"><labelform>"
      "<labellayer><labelobjects>"
      "<drawobj type=\"drawtext\" id=\"1\" left=\"0\" top=\"0\" right=\"100\" bottom=\"100\"/>"
      "<drawobj type=\"drawbarcode\" id=\"2\" left=\"0\" top=\"0\" right=\"100\" bottom=\"100\"/>"
      "</labelobjects><objvarlink link=\":1,1:2,7\"/></labellayer><variables>"
      "<variable type=\"constant\" id=\"1\" shareid=\"品名\" data=\"" +
      B64(u"苹果") +
      "\"/>"
      "<variable type=\"keyboard\" id=\"7\" shareid=\"\" data=\"" +
      B64(u"x") + "\"/></variables></labelform></mirovaddocument>";
  int handle = 0;
  ASSERT_EQ(KVZOpenDocumentXMLW(platform::FromUtf8(xml).c_str(), &handle, 0), KVZ_OK);

  // Seeded so the check shows the call replaced the string.
  std::u16string text = u"keep";
  EXPECT_EQ(KVZGetNamedVarNamesExCPPW(handle, text), KVZ_OK);
  EXPECT_EQ(text, u"品名\t1\n_VARIABLE_7\t7");
  EXPECT_EQ(KVZSetNamedVariableExW(handle, u"品名", u"梨"), KVZ_OK);
  EXPECT_EQ(KVZGetNamedVarValueExCPPW(handle, u"品名", text), KVZ_OK);
  EXPECT_EQ(text, u"梨");
  EXPECT_EQ(KVZSetNamedVariableW(handle, u"_VARIABLE_7", u"y"), KVZ_ERR_NO_VARIABLE);
  EXPECT_EQ(KVZSetNamedVariableExW(handle, u"_VARIABLE_7", u"y"), KVZ_OK);
  const char16_t* wide = nullptr;
  EXPECT_EQ(KVZGetNamedVarValueExW(handle, u"_VARIABLE_7", &wide), KVZ_OK);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"y");
  EXPECT_EQ(KVZGetNamedVarNamesW(handle, &wide), KVZ_OK);
  EXPECT_EQ(std::u16string(wide), u"品名");

  // ANSI forms in the code page (GBK by default).
  const std::string gbkName = "\xC6\xB7\xC3\xFB";                                // 品名
  // The narrow forms convert names and values through the code page; setting the value already
  // held still returns KVZ_OK.
  EXPECT_EQ(KVZSetNamedVariableA(handle, gbkName.c_str(), "\xC0\xE6"), KVZ_OK);  // 梨 again: unchanged
  std::string ansi;
  EXPECT_EQ(KVZGetNamedVarValueCPPA(handle, gbkName.c_str(), ansi), KVZ_OK);
  EXPECT_EQ(ansi, "\xC0\xE6");
  const char* narrow = nullptr;
  EXPECT_EQ(KVZGetNamedVarNamesExA(handle, &narrow), KVZ_OK);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(std::string(narrow), gbkName + "\t1\n_VARIABLE_7\t7");

  ASSERT_EQ(KVZCloseDocument(handle), KVZ_OK);
  text = u"keep";
  // On a missing document the W form leaves its output untouched.
  EXPECT_EQ(KVZGetNamedVarNamesCPPW(handle, text), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(text, u"keep");
  ansi = "keep";
  EXPECT_EQ(KVZGetNamedVarValueExCPPA(handle, "A", ansi), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(ansi, "");
  EXPECT_EQ(KVZSetNamedVariableW(handle, u"A", u"v"), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(KVZSetNamedVariableExW(handle, u"A", u"v"), KVZ_OK);
  // The pointer output, which held the name list, comes back null here.
  EXPECT_EQ(KVZGetNamedVarValueW(handle, u"A", &wide), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(wide, nullptr);
  EXPECT_EQ(KVZSetNamedVariableW(handle, nullptr, nullptr), KVZ_ERR_NO_DOCUMENT);
}

}  // namespace
