// A label object whose class is not available in this build. It reads the
// common attributes (so links by id and the layer's geometry work) and keeps
// its whole element, which it writes back as it stands, so opening and
// saving a template never loses an object. A group's children are read as
// objects too, so the link text can reach them.
#pragma once

#include <pugixml.hpp>

#include "engine/objects/draw_obj.h"

class CDrawRetained : public CDrawObj {
 public:
  explicit CDrawRetained(int kind);

  int LoadXml(pugi::xml_node element) override;
  int SaveXml(pugi::xml_node element) const override;
  std::vector<std::unique_ptr<CDrawObj>>* ChildObjects() override;

 private:
  pugi::xml_document m_element;
  std::vector<std::unique_ptr<CDrawObj>> m_children;
  LabelRect m_readRect;
  int m_readRotation = 0;
  int m_readStyle = 0;
};
