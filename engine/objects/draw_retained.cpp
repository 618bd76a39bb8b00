/*
 * Stands in for a label object whose class is not built. LoadXml reads the common values, keeps
 * the whole element as text and, for a group, reads its children too. SaveXml writes the kept
 * element back and then rewrites only those common values that changed since reading.
 */
#include "engine/objects/draw_retained.h"

#include "engine/core/xml_helpers.h"
#include "engine/objects/draw_factory.h"

CDrawRetained::CDrawRetained(int kind) {
  m_kind = kind;
}

int CDrawRetained::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);
  m_element = XmlDocumentText(element, false);
  m_readId = m_id;
  m_readName = m_name;
  m_readRect = m_rect;
  m_readRotation = m_rotation;
  m_readStyle = m_style;
  m_children.clear();
  const pugi::xml_node objects = m_kind == kGroup ? element.child("objects") : pugi::xml_node();
  // Returns 0 when there is no "objects" child or its objects were read, and -1 otherwise.
  return !objects || ReadDrawObjectsXml(objects, m_children, m_layer) ? 0 : -1;
}

int CDrawRetained::SaveXml(pugi::xml_node element) const {
  pugi::xml_document doc;
  pugi::xml_node kept;
  if (!m_element.empty() &&
      doc.load_buffer(m_element.data(), m_element.size(), pugi::parse_default, pugi::encoding_utf8)) {
    kept = doc.document_element();
  }
  // When there is no kept text, or it no longer parses, the object is written like any other.
  if (!kept) return CDrawObj::SaveXml(element);
  for (pugi::xml_attribute a = kept.first_attribute(); a; a = a.next_attribute()) element.append_copy(a);
  for (pugi::xml_node c = kept.first_child(); c; c = c.next_sibling()) element.append_copy(c);
  // The common values may have changed since reading (a turned layer, a
  // copy with a new id); those that changed are written anew in their
  // place.
  if (m_id != m_readId) XmlSetIntAttr(element, "id", m_id);
  if (m_name != m_readName) XmlSetAttr(element, "name", m_name);
  if (m_rect != m_readRect) {
    XmlSetIntAttr(element, "left", m_rect.left);
    XmlSetIntAttr(element, "top", m_rect.top);
    XmlSetIntAttr(element, "right", m_rect.right);
    XmlSetIntAttr(element, "bottom", m_rect.bottom);
  }
  if (m_rotation != m_readRotation) XmlSetAttr(element, "rotation", RotationName(m_rotation));
  if (m_style != m_readStyle) XmlSetIntAttr(element, "style", m_style);
  return 0;
}

std::vector<std::unique_ptr<CDrawObj>>* CDrawRetained::ChildObjects() {
  return m_kind == kGroup ? &m_children : nullptr;
}

std::unique_ptr<CDrawObj> CDrawRetained::NewOfSameClass(const LabelRect& rect) const {
  auto copy = std::make_unique<CDrawRetained>(m_kind);
  copy->m_rect = rect;
  // The copy also keeps the read values, so a copy with a new rectangle writes its new coordinates
  // over the kept ones.
  copy->m_element = m_element;
  copy->m_readId = m_readId;
  copy->m_readName = m_readName;
  copy->m_readRect = m_readRect;
  copy->m_readRotation = m_readRotation;
  copy->m_readStyle = m_readStyle;
  return copy;
}
