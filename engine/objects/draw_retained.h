// A label object whose class is not available in this build. It reads the
// common attributes (so links by id and the layer's geometry work) and keeps
// its whole element, which it writes back as it stands, so opening and
// saving a template never loses an object. A group's children are read as
// objects too, so the link text can reach them.
#pragma once

#include <pugixml.hpp>
#include <string>

#include "engine/objects/draw_obj.h"

class CDrawRetained : public CDrawObj {
 public:
  explicit CDrawRetained(int kind);

  // Reads the children too; -1 (none read) when they nest too deep.
  int LoadXml(pugi::xml_node element) override;
  int SaveXml(pugi::xml_node element) const override;
  std::vector<std::unique_ptr<CDrawObj>>* ChildObjects() override;
  // A copy keeps the element too, so it writes the same object.
  std::unique_ptr<CDrawObj> NewOfSameClass(const LabelRect& rect) const override;

 private:
  // The element as read, in compact XML text: a tree per object would cost
  // a page of memory each.
  std::string m_element;
  std::vector<std::unique_ptr<CDrawObj>> m_children;
  // The common values as read, to tell which changed since.
  int m_readId = 0;
  platform::UString m_readName;
  LabelRect m_readRect;
  int m_readRotation = 0;
  int m_readStyle = 0;
};
