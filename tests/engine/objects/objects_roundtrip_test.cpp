// Templates with every line, rectangle, group and RFID form open into their
// classes and save as they were read.
#include <gtest/gtest.h>

#include "engine/core/xml_helpers.h"
#include "engine/core/xml_load.h"
#include "engine/document/document.h"
#include "engine/objects/draw_group.h"
#include "engine/objects/draw_line.h"
#include "engine/objects/draw_rect.h"
#include "engine/objects/draw_rfid.h"
#include "tests/support/test_env.h"

namespace {

using platform::FromUtf8;

// Each test opens the objects template fixture and checks it two ways. The first saves it to a
// fresh temporary directory and compares the saved bytes with the fixture, then reopens the saved
// file and compares the objects one by one with IsEqual. The second checks by position that each
// object opens into its own class with its fields. Canonical parses bytes, removes the root
// element's date attribute and serialises the rest again, so both sides are compared in one text
// form. Bytes that do not parse give a fixed marker string, so the comparison fails instead of
// crashing.
std::string Canonical(const std::string& bytes) {
  pugi::xml_document doc;
  if (!XmlLoadBytes(doc, bytes)) return "<not well-formed>";
  doc.document_element().remove_attribute("date");
  return XmlDocumentText(doc, false);
}

TEST(ObjectsTemplate, EveryKindRoundTrips) {
  const std::string fixture = kvztest::Fixture("templates/objects.mvdx");
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(FromUtf8(fixture)));
  const std::string path = kvztest::MakeTempDir("objects") + "/objects.mvdx";
  ASSERT_TRUE(doc.Save(FromUtf8(path)));
  // Both files go through Canonical, so only a difference in content beyond the root's date
  // attribute fails the test.
  EXPECT_EQ(Canonical(kvztest::ReadFileBytes(path)), Canonical(kvztest::ReadFileBytes(fixture)));

  // Reading what was written gives the same objects again.
  CMVDocument again;
  ASSERT_TRUE(again.Open(FromUtf8(path)));
  const auto& a = doc.m_layers.at(0)->m_objects;
  const auto& b = again.m_layers.at(0)->m_objects;
  ASSERT_EQ(a.size(), b.size());
  // Objects are paired by index, so this relies on reading keeping the order in which objects were
  // written.
  for (std::size_t i = 0; i < a.size(); ++i) {
    b[i]->m_layer = a[i]->m_layer;  // layers are compared by identity
    // Group objects are left out of the IsEqual check; their content is covered only by the byte
    // comparison above.
    if (a[i]->m_kind != CDrawObj::kGroup) {
      EXPECT_EQ(a[i]->IsEqual(*b[i]), 1) << i;
    }
  }
}

TEST(ObjectsTemplate, ObjectsOpenIntoTheirClasses) {
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(FromUtf8(kvztest::Fixture("templates/objects.mvdx"))));
  const auto& objects = doc.m_layers.at(0)->m_objects;
  // The indices below address fixture objects by position, so changing the order or count of
  // objects in the fixture breaks this test.
  ASSERT_EQ(objects.size(), 14u);
  // Objects 0 to 4 are lines; the fifth expected way is 5, not 4.
  const int ways[] = {0, 1, 2, 3, 5};
  for (int i = 0; i < 5; ++i) {
    auto* line = dynamic_cast<CDrawLine*>(objects[i].get());
    ASSERT_NE(line, nullptr) << i;
    EXPECT_EQ(line->m_way, ways[i]);
  }
  auto* rounded = dynamic_cast<CDrawRect*>(objects[6].get());
  ASSERT_NE(rounded, nullptr);
  EXPECT_EQ(rounded->m_shape, CDrawRect::kShapeRoundRect);
  EXPECT_EQ(rounded->m_roundness[0], 300);
  EXPECT_EQ(rounded->m_fillColor, platform::Rgb(255, 255, 0));

  auto* group = dynamic_cast<CDrawGroup*>(objects[11].get());
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->m_children.size(), 2u);
  // The group's second child is itself a group, so this covers a group nested inside a group.
  auto* inner = dynamic_cast<CDrawGroup*>(group->m_children[1].get());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->m_rect, (LabelRect{2000, 3000, 5000, 4500}));
  // A child two levels down gets the document's first layer, so loading gives nested children
  // their layer too.
  EXPECT_EQ(inner->m_children[0]->m_layer, doc.m_layers[0].get());

  auto* rfid = dynamic_cast<CDrawRfid*>(objects[12].get());
  ASSERT_NE(rfid, nullptr);
  EXPECT_EQ(rfid->m_kind, CDrawObj::kRfid);
  EXPECT_EQ(rfid->ShownText(), u"E2003...");
  EXPECT_EQ(rfid->GetPassword(CDrawRfid::kAccessNew), u"12345678");
  // The kill password holds non-ASCII characters, which must come back unchanged.
  EXPECT_EQ(rfid->GetPassword(CDrawRfid::kKill), u"口令A");
  EXPECT_EQ(rfid->m_epc[3], 4);
  auto* other = dynamic_cast<CDrawRfid*>(objects[13].get());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetPassword(CDrawRfid::kAccessOld), u"");  // not ours to decipher, kept as stored
}

}  // namespace
