/*
 * The group owns its children through unique_ptr and forwards most operations to each of them in
 * list order. It then recomputes its own rectangle from theirs with UnionOfChildren, so any step
 * that may move or resize a child is followed by that union. Refresh walks up the m_parentGroup
 * chain so every enclosing group is recomputed as well. Children are stored in and read from an
 * "objects" child element through the factory's list functions.
 */
#include "engine/objects/draw_group.h"

#include <stdexcept>

#include "engine/core/xml_helpers.h"
#include "engine/objects/draw_factory.h"

CDrawGroup::CDrawGroup() {
  m_kind = kGroup;
}

CDrawGroup::CDrawGroup(const LabelRect& rect) : CDrawObj(rect) {
  m_kind = kGroup;
}

CDrawGroup::~CDrawGroup() {
  // The children are moved out and the member cleared before any is deleted, so m_children is
  // already empty while each child is being deleted; clear() makes the moved-from vector certainly
  // empty.
  std::vector<std::unique_ptr<CDrawObj>> children = std::move(m_children);
  m_children.clear();
  for (auto& child : children) DeleteWithVariables(std::move(child));
}

void CDrawGroup::UnionOfChildren() {
  if (m_children.empty()) return;
  // Seeded from the first child, not from the group's previous rectangle, so the old rectangle
  // never survives into the union.
  m_rect = m_children.front()->m_rect;
  for (const auto& child : m_children) m_rect = UnionRect(m_rect, child->m_rect);
}

void CDrawGroup::Rotate(int n, int cx, int cy, const LabelRect* labelRect) {
  for (auto& child : m_children) child->Rotate(n, cx, cy, labelRect);
  // The children turn first, then the group's own rectangle turns with the same arguments.
  CDrawObj::Rotate(n, cx, cy, labelRect);
}

void CDrawGroup::Refresh() {
  UnionOfChildren();
  // Each enclosing group recomputes its union from its own children, so the outermost rectangle
  // also covers the changed child.
  if (m_parentGroup != nullptr) m_parentGroup->Refresh();
}

void CDrawGroup::FitToPrinter(int flag) {
  for (auto& child : m_children) child->FitToPrinter(flag);
  UnionOfChildren();
}

void CDrawGroup::FitLaidOutToPrinter(int layer) {
  for (auto& child : m_children) child->FitLaidOutToPrinter(layer);
  UnionOfChildren();
}

void CDrawGroup::ReloadContent() {
  for (auto& child : m_children) child->ReloadContent();
  UnionOfChildren();
}

void CDrawGroup::ReloadContentIn(TextLayoutPass& pass) {
  for (auto& child : m_children) child->ReloadContentIn(pass);
  UnionOfChildren();
}

void CDrawGroup::Draw(platform::DeviceContext& dc, const CMVViewInfo* view) {
  for (auto& child : m_children) child->Draw(dc, view);
}

void CDrawGroup::DrawTracker(const CMVViewInfo* view, platform::DeviceContext& dc, int state) {
  DrawOutlinedTracker(view, dc, state);
}

void CDrawGroup::DrawOutput(platform::DeviceContext& dc, const CLabelNo* label, platform::Point offset,
                            bool preview) {
  for (auto& child : m_children) child->DrawOutput(dc, label, offset, preview);
}

std::unique_ptr<CDrawObj> CDrawGroup::NewOfSameClass(const LabelRect& rect) const {
  return std::make_unique<CDrawGroup>(rect);
}

void CDrawGroup::CopyFrom(const CDrawObj& source) {
  CDrawObj::CopyFrom(source);
  const auto* s = dynamic_cast<const CDrawGroup*>(&source);
  if (s == nullptr || s == this) return;
  // With existing children the copy is pairwise and in order; own children beyond the source's
  // count are left as they are, and children copied before a throw stay copied.
  if (!m_children.empty()) {
    auto mine = m_children.begin();
    for (const auto& theirs : s->m_children) {
      if (mine == m_children.end()) throw std::invalid_argument("group copy: fewer children than the source");
      (*mine)->CopyFrom(*theirs);
      ++mine;
    }
    return;
  }
  for (const auto& theirs : s->m_children) {
    std::unique_ptr<CDrawObj> copy = theirs->Clone();
    // The clone's parent pointer must name this group so that Refresh can walk up from it.
    copy->m_parentGroup = this;
    m_children.push_back(std::move(copy));
  }
}

int CDrawGroup::IsEqual(const CDrawObj& other) const {
  if (&other == this) return 1;
  const auto* o = dynamic_cast<const CDrawGroup*>(&other);
  if (o == nullptr || !CDrawObj::IsEqual(other) || o->m_children.size() != m_children.size()) return 0;
  for (std::size_t i = 0; i < m_children.size(); ++i) {
    // Pointers are compared, not contents, so a group cloned by CopyFrom never equals its source
    // once either has children.
    if (m_children[i].get() != o->m_children[i].get()) return 0;
  }
  return 1;
}

int CDrawGroup::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);
  const pugi::xml_node objects = element.child("objects");
  // No "objects" child gives an empty group and 0. The children get this group's m_layer, which
  // ReadDrawObjectsXml set on the group before calling this.
  return !objects || ReadDrawObjectsXml(objects, m_children, m_layer) ? 0 : -1;
}

int CDrawGroup::SaveXml(pugi::xml_node element) const {
  CDrawObj::SaveXml(element);
  XmlSetAttr(element, "type", u"drawgroup");
  WriteDrawObjectsXml(ObjectDataElement(element, "objects"), m_children);
  return 0;
}
