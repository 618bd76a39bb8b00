#include "engine/core/xml_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every step of the inline readers against pugixml's own accessor, at a
// node and at each of its attributes, then below it.
void ExpectSameSteps(pugi::xml_node node, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(XmlNodeType(node), node.type());
  EXPECT_STREQ(XmlNodeName(node), node.name());
  EXPECT_EQ(XmlFirstChild(node), node.first_child());
  EXPECT_EQ(XmlNextSibling(node), node.next_sibling());
  EXPECT_EQ(XmlFirstAttribute(node), node.first_attribute());
  // Found by name: every name that stands here (the first of a repeated
  // one is the answer, "" among them), names that stand elsewhere or not
  // at all, a name that only begins like one here.
  std::vector<std::string> names = {"", "a", "c", "x", "missing", "no", "pi"};
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    EXPECT_STREQ(XmlAttributeName(a), a.name());
    EXPECT_STREQ(XmlAttributeValue(a), a.value());
    EXPECT_EQ(XmlNextAttribute(a), a.next_attribute());
    names.emplace_back(a.name());
  }
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    names.emplace_back(child.name());
  for (const std::string& name : names) {
    EXPECT_EQ(XmlChild(node, name.c_str()), node.child(name.c_str())) << "child " << name;
    EXPECT_EQ(XmlAttributeNamed(node, name.c_str()), node.attribute(name.c_str())) << "attribute " << name;
  }
  int i = 0;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    ExpectSameSteps(child, where + "/" + std::to_string(i++) + ":" + child.name());
}

TEST(XmlRecords, StepsAnswerAsPugixmlDoes) {
  pugi::xml_document doc;
  ASSERT_TRUE(
      doc.load_string("<?xml version='1.0' encoding='utf-8'?><!DOCTYPE a>"
                      "<a x='1' y='' z='&#x4E2D;'><b q='2'/>text<![CDATA[c]]><!-- c --><?pi v?>"
                      "<c><d/><e r='3' s='4' t='5'/></c></a>",
                      pugi::parse_full));
  // Names and values no parse makes: an attribute and an element made by
  // hand without a name, an attribute without a value.
  pugi::xml_node a = doc.child("a");
  a.append_attribute("");
  a.append_attribute("novalue");
  a.append_child(pugi::node_element);
  a.append_child(pugi::node_pcdata);
  // Names and values set by hand are kept apart from the parsed text, and
  // a copy shares it: both leave marks in the header beside the type.
  a.child("b").set_name("renamed");
  a.append_child(pugi::node_pcdata).set_value("made");
  a.append_child(pugi::node_comment).set_value("made");
  a.append_copy(a.child("c"));
  a.attribute("y").set_value("set");
  ExpectSameSteps(doc, "document");
  a.remove_attribute("x");
  a.remove_child("renamed");
  ExpectSameSteps(doc, "after removals");
}

TEST(XmlRecords, EmptyHandlesAnswerEmpty) {
  const pugi::xml_node node;
  const pugi::xml_attribute attribute;
  EXPECT_EQ(XmlNodeType(node), pugi::node_null);
  EXPECT_STREQ(XmlNodeName(node), "");
  EXPECT_EQ(XmlFirstChild(node), pugi::xml_node());
  EXPECT_EQ(XmlNextSibling(node), pugi::xml_node());
  EXPECT_EQ(XmlFirstAttribute(node), pugi::xml_attribute());
  EXPECT_STREQ(XmlAttributeName(attribute), "");
  EXPECT_STREQ(XmlAttributeValue(attribute), "");
  EXPECT_EQ(XmlNextAttribute(attribute), pugi::xml_attribute());
  EXPECT_EQ(XmlChild(node, "a"), pugi::xml_node());
  EXPECT_EQ(XmlAttributeNamed(node, "a"), pugi::xml_attribute());
  EXPECT_EQ(XmlEmptyHandle<pugi::xml_node>(), pugi::xml_node());
  EXPECT_EQ(XmlEmptyHandle<pugi::xml_attribute>(), pugi::xml_attribute());
}

}  // namespace
