// Group and RFID objects.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/setting_cipher.h"
#include "engine/core/xml_helpers.h"
#include "engine/objects/draw_factory.h"
#include "engine/objects/draw_group.h"
#include "engine/objects/draw_line.h"
#include "engine/objects/draw_rect.h"
#include "engine/objects/draw_rfid.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/device_context.h"
#include "tests/engine/data/variable_test_support.h"
#include "tests/engine/objects/object_test_support.h"

namespace {

using platform::UString;

// Builds a group whose own rectangle starts as {5, 5, 6, 6} and which owns one CDrawRect per given
// rectangle. The starting rectangle shows when a recalculation leaves the rectangle alone, as it
// does for a group with no children.
std::unique_ptr<CDrawGroup> GroupOf(std::initializer_list<LabelRect> rects) {
  auto group = std::make_unique<CDrawGroup>(LabelRect{5, 5, 6, 6});
  // The children go straight into m_children, so no parent link is set here, and the group
  // rectangle stays {5, 5, 6, 6} until ReloadContent or Refresh recomputes it.
  for (const LabelRect& r : rects) group->m_children.push_back(std::make_unique<CDrawRect>(r));
  return group;
}

TEST(GroupObject, RectangleIsTheUnionOfItsChildren) {
  auto group = GroupOf({{0, 0, 100, 100}, {200, 50, 300, 400}});
  // ReloadContent replaces the group rectangle with the union of its children: {0,0,100,100} and
  // {200,50,300,400} give left 0, top 0, right 300, bottom 400.
  group->ReloadContent();
  EXPECT_EQ(group->m_rect, (LabelRect{0, 0, 300, 400}));
  // The second child is reversed, because right 400 is less than left 500. The third is flat,
  // because top equals bottom at 900. Only the first child counts, so the union stays
  // {0,0,100,100}.
  auto skewed = GroupOf({{0, 0, 100, 100}, {500, 500, 400, 600}, {0, 900, 800, 900}});
  skewed->ReloadContent();
  EXPECT_EQ(skewed->m_rect, (LabelRect{0, 0, 100, 100}));  // reversed and flat children add nothing
  // With no children there is nothing to take a union of, so FitToPrinter and Refresh keep the
  // starting rectangle.
  auto empty = GroupOf({});
  empty->FitToPrinter(0);
  empty->Refresh();
  EXPECT_EQ(empty->m_rect, (LabelRect{5, 5, 6, 6}));
}

TEST(GroupObject, NeverHitOrMovedButTurnsWithItsChildren) {
  auto group = GroupOf({{0, 0, 100, 100}, {200, 50, 300, 400}});
  group->ReloadContent();
  // A group never reports a hit, even at a point inside a child's rectangle.
  EXPECT_EQ(group->HitTest({50, 50}, nullptr, false), 0);
  // MoveTo leaves the group's rectangle unchanged, so the union computed by ReloadContent is still
  // there afterwards.
  group->MoveTo({1, 1, 2, 2});
  EXPECT_EQ(group->m_rect, (LabelRect{0, 0, 300, 400}));
  // Rotating the group turns each child about the given centre (0, 0) and sets the same rotation
  // on the group and on every child.
  group->Rotate(1, 0, 0, nullptr);
  EXPECT_EQ(group->m_rotation, 1);
  for (const auto& child : group->m_children) EXPECT_EQ(child->m_rotation, 1);
  // A quarter turn about (0,0) maps (x, y) to (y, -x). The corners (200,50) and (300,400) become
  // (50,-200) and (400,-300), which normalize to {50,-300,400,-200}.
  EXPECT_EQ(group->m_children[1]->m_rect, (LabelRect{50, -300, 400, -200}));
  EXPECT_EQ(group->GetValueVariation(), 0);
  // A group reports no value variation and renders no bitmap of its own.
  EXPECT_EQ(group->RenderBitmap(nullptr, 1), nullptr);
}

TEST(GroupObject, ClonesOwnFreshChildrenAndCompareByIdentity) {
  auto group = GroupOf({{0, 0, 100, 100}, {200, 50, 300, 400}});
  // The id is set before cloning to check that Clone carries it over to the copied child.
  group->m_children[0]->m_id = 7;
  auto copy = group->Clone();
  auto& clone = static_cast<CDrawGroup&>(*copy);
  ASSERT_EQ(clone.m_children.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // Each cloned child is a distinct object, its m_parentGroup points to the clone, and it still
    // compares equal to the child it was copied from.
    EXPECT_NE(clone.m_children[i].get(), group->m_children[i].get());
    EXPECT_EQ(clone.m_children[i]->m_parentGroup, &clone);
    EXPECT_EQ(clone.m_children[i]->IsEqual(*group->m_children[i]), 1);
  }
  EXPECT_EQ(clone.m_children[0]->m_id, 7);
  // Groups compare children by identity, not by content. The clone holds new child objects, so it
  // is not equal to the source even though each child pair is equal.
  EXPECT_EQ(clone.IsEqual(*group), 0);
  // With no children there are no identities to differ, so an empty group equals its empty clone.
  EXPECT_EQ(GroupOf({})->IsEqual(*GroupOf({})->Clone()), 1);

  // Copying onto existing children pairs them; too few children is an error.
  auto target = GroupOf({{9, 9, 10, 10}, {9, 9, 10, 10}, {1, 1, 2, 2}});
  // CopyFrom copies the source's children onto the target's children in order. The target has
  // three and the source two, so the first two are overwritten.
  target->CopyFrom(*group);
  EXPECT_EQ(target->m_children[1]->m_rect, (LabelRect{200, 50, 300, 400}));
  // The target's extra child, which has no partner in the source, keeps its own rectangle.
  EXPECT_EQ(target->m_children[2]->m_rect, (LabelRect{1, 1, 2, 2}));
  auto small = GroupOf({{9, 9, 10, 10}});
  // A target with fewer children than the source makes CopyFrom throw std::invalid_argument.
  EXPECT_THROW(small->CopyFrom(*group), std::invalid_argument);
  // The target's first child was already overwritten before the throw, so a failed CopyFrom can
  // leave the target partly copied.
  EXPECT_EQ(small->m_children[0]->m_rect, (LabelRect{0, 0, 100, 100}));

  // A child's refresh reaches the group made by copying.
  clone.m_children[1]->m_rect = {0, 0, 1000, 1000};
  // The cloned child's Refresh recomputes its parent's union, which proves that Clone set
  // m_parentGroup to a working back link.
  clone.m_children[1]->Refresh();
  EXPECT_EQ(clone.m_rect, (LabelRect{0, 0, 1000, 1000}));
}

TEST(GroupObject, ChildrenGoWithTheirOnlyVariables) {
  kvztest::ObjectHost host;
  CVariable& shared = host.AddVariable(CVariable::kConstant, u"a");
  CVariable& own = host.AddVariable(CVariable::kConstant, u"b");
  auto group = GroupOf({{0, 0, 1, 1}});
  group->m_children[0]->LinkVariable(&shared);
  group->m_children[0]->LinkVariable(&own);
  // The variable named shared is also linked from an object outside the group, so two objects use
  // it.
  CDrawObj& other = host.Add(std::make_unique<CDrawObj>());
  other.LinkVariable(&shared);
  // Destroying the group deletes each variable that only its children used. Here that is own;
  // shared stays in the document because another object still links it.
  group.reset();
  ASSERT_EQ(host.doc.m_variables.size(), 1u);
  EXPECT_EQ(host.doc.m_variables[0].get(), &shared);
}

TEST(RfidObject, PackedCodes) {
  struct {
    int codes[4];
    // Each case pairs four EPC codes with their packed int, one byte per code with the first code
    // in the highest byte: {1,2,3,4} gives 0x01020304, which is 16909060.
    int value;
  } epc[] = {{{1, 2, 3, 4}, 16909060}, {{0, 0, 0, 0}, 0}, {{6, 6, 6, 6}, 101058054}, {{0, 0, 0, 6}, 6}};
  for (const auto& c : epc) {
    EXPECT_EQ(PackEpcCodes(c.codes), c.value);
    int back[4];
    // Unpacking each packed value must give back the same four codes.
    UnpackEpcCodes(c.value, back);
    EXPECT_TRUE(std::equal(back, back + 4, c.codes)) << c.value;
  }
  // Each of these values, including negative ones and 0x07070707, unpacks to all zeros. The zeros
  // overwrite the 9s placed beforehand, so the output is written even when the input is rejected.
  for (int bad : {117901063, 7, -1, 0x7F000000, -16909060}) {
    int back[4] = {9, 9, 9, 9};
    UnpackEpcCodes(bad, back);
    EXPECT_TRUE(std::all_of(back, back + 4, [](int v) { return v == 0; })) << bad;
  }
  const int kill[2] = {6, 6};
  // Two kill codes pack into the low 16 bits with the first code in the high byte: {6,6} gives
  // 0x0606, which is 1542.
  EXPECT_EQ(PackKillCodes(kill), 1542);
  struct {
    int value, k1, k2;
  } kills[] = {{1542, 6, 6}, {0x10000 + 0x0203, 2, 3}, {0x0700, 0, 0}, {-1, 0, 0}};
  // The table shows how unpacking ignores bits above the low 16: 0x10203 unpacks to 2 and 3. A
  // byte of 7, as in 0x0700, gives zeros for both codes, and so does -1.
  for (const auto& c : kills) {
    int back[2];
    UnpackKillCodes(c.value, back);
    EXPECT_EQ(back[0], c.k1) << c.value;
    EXPECT_EQ(back[1], c.k2) << c.value;
  }
}

TEST(RfidObject, XmlKeepsPasswordsEnciphered) {
  CDrawRfid rfid;
  rfid.m_readerType = 1;
  rfid.m_dataField = 2;
  rfid.m_startBlock = 3;
  rfid.m_dataType = 0;
  rfid.m_epc[0] = 1, rfid.m_epc[1] = 2, rfid.m_epc[2] = 3, rfid.m_epc[3] = 4;
  rfid.m_kill[0] = rfid.m_kill[1] = 6;
  // The passwords are stored through SetPassword, and SaveXml writes only their enciphered form.
  // The kill password is not ASCII, to check that wide characters survive the round trip.
  rfid.SetPassword(CDrawRfid::kAccessNew, u"12345678");
  rfid.SetPassword(CDrawRfid::kKill, u"口令");
  pugi::xml_document doc;
  rfid.SaveXml(doc.append_child("drawobj"));
  // The text is taken from the rfid child node written under drawobj, without formatting.
  const std::string text = XmlDocumentText(doc.first_child().first_child(), false);
  // Attributes appear in a fixed order. The EPC and kill codes are written as their packed ints,
  // and the old access password, which was never set, is written as an empty attribute.
  EXPECT_EQ(text,
            "<rfid readertype=\"1\" datafield=\"2\" startblock=\"3\" datatype=\"0\" epc=\"16909060\" "
            "kill=\"1542\" wdaccnew=\"" +
                platform::ToUtf8(EncryptSettingText(u"12345678")) + "\" wdaccold=\"\" wdkill=\"" +
                platform::ToUtf8(EncryptSettingText(u"口令")) + "\"/>");
  // The plain access password must not appear anywhere in the saved XML.
  EXPECT_EQ(text.find("12345678"), std::string::npos);

  CDrawRfid back;
  // LoadXml is given the drawobj node, not the rfid child, and finds the rfid element itself.
  back.LoadXml(doc.first_child());
  EXPECT_EQ(back.m_kind, CDrawObj::kRfid);
  EXPECT_EQ(back.GetPassword(CDrawRfid::kAccessNew), u"12345678");
  // An empty wdaccold attribute reads back as an empty password.
  EXPECT_EQ(back.GetPassword(CDrawRfid::kAccessOld), u"");
  EXPECT_EQ(back.GetPassword(CDrawRfid::kKill), u"口令");
  // IsEqual compares the loaded fields, deciphered passwords included. Changing one EPC code alone
  // makes the objects unequal.
  EXPECT_EQ(back.IsEqual(rfid), 1);
  back.m_epc[2] = 0;
  EXPECT_EQ(back.IsEqual(rfid), 0);

  // A value this installation cannot decipher reads as no password but is
  // written back as it was; a changed password is enciphered anew.
  pugi::xml_document foreign;
  // Both password attributes hold values that the setting cipher cannot turn back into text.
  ASSERT_TRUE(foreign.load_string("<drawobj><rfid wdaccnew='QUJDRA==' wdkill='###'/></drawobj>"));
  CDrawRfid kept;
  kept.LoadXml(foreign.document_element());
  // A password that cannot be deciphered reads as empty.
  EXPECT_EQ(kept.GetPassword(CDrawRfid::kAccessNew), u"");
  pugi::xml_document again;
  kept.SaveXml(again.append_child("drawobj"));
  pugi::xml_node out = again.first_child().child("rfid");
  // Unchanged passwords keep their raw attribute text on save instead of enciphering the empty
  // string they read as.
  EXPECT_STREQ(out.attribute("wdaccnew").value(), "QUJDRA==");
  EXPECT_STREQ(out.attribute("wdkill").value(), "###");
  // Setting a new password drops the kept raw text, so the next save enciphers the new value.
  kept.SetPassword(CDrawRfid::kAccessNew, u"new");
  pugi::xml_document changed;
  kept.SaveXml(changed.append_child("drawobj"));
  EXPECT_EQ(platform::FromUtf8(changed.first_child().child("rfid").attribute("wdaccnew").value()),
            EncryptSettingText(u"new"));
}

TEST(RfidObject, ShownTextSizeHandlesAndOutput) {
  kvztest::FakeVariableServices services;
  kvztest::ObjectHost host;
  CDrawRfid& rfid = host.Add(std::make_unique<CDrawRfid>(LabelRect{1000, 2000, 1001, 2001}));
  // With no linked variable the shown text is a single space, not an empty string.
  EXPECT_EQ(rfid.ShownText(), u" ");
  CVariable& value = host.AddVariable(CVariable::kConstant, u"123456789");
  rfid.LinkVariable(&value);
  // A nine-character value is cut to its first five characters followed by "...". The
  // eight-character value below is shown whole.
  EXPECT_EQ(rfid.ShownText(), u"12345...");
  value.m_data = u"12345678";
  EXPECT_EQ(rfid.ShownText(), u"12345678");

  // ReloadContent sizes the rectangle from its top-left corner to the screen-font size of the
  // shown text.
  rfid.ReloadContent();
  const LabelSize size = rfid.MeasureText(u"12345678", rfid.ScreenFont(false), 0);
  // Unrotated, the width is the text width cx and the height is the text height cy.
  EXPECT_EQ(rfid.m_rect, (LabelRect{1000, 2000, 1000 + size.cx, 2000 + size.cy}));
  EXPECT_GT(size.cx, size.cy);
  rfid.m_rect = {1000, 2000, 1001, 2001};
  rfid.m_rotation = 1;
  rfid.ReloadContent();
  // With rotation 1 the left and bottom edges stay fixed. The rectangle's width becomes the text
  // height and its height the text width, so the top is 2001 minus cx.
  EXPECT_EQ(rfid.m_rect, (LabelRect{1000, 2001 - size.cx, 1000 + size.cy, 2001}));

  // An RFID object offers no resize handles.
  EXPECT_EQ(rfid.GetHandleCount(), 0);
  // Testing with the third argument true finds nothing, while the plain test hits, even at y 1500,
  // which lies outside the rectangle.
  EXPECT_EQ(rfid.HitTest({1005, 1500}, nullptr, true), 0);
  EXPECT_EQ(rfid.HitTest({1005, 1500}, nullptr, false), 1);
  EXPECT_EQ(rfid.RenderBitmap(nullptr, 1), nullptr);
  // The device context is scoped so that it is released before the page's ink is inspected.
  platform::MonoBitmap page(400, 400);
  {
    platform::DeviceContext dc(page, 203, 203);
    rfid.DrawOutput(dc, nullptr, {0, 0}, true);
  }
  // Output drawing puts no ink on the page, because an RFID object prints nothing visible.
  EXPECT_TRUE(kvztest::InkOf(page).empty);

  auto copy = rfid.Clone();
  EXPECT_EQ(copy->m_kind, CDrawObj::kRfid);
  EXPECT_EQ(copy->IsEqual(rfid), 1);
  // The factory maps the type name drawrfid to an RFID object.
  EXPECT_EQ(CreateDrawObject(u"drawrfid")->m_kind, CDrawObj::kRfid);
}

}  // namespace
