// The line object's XML: its stored settings in the "line" child of its
// "drawobj" element, one table row each.
#include "engine/core/xml_fields.h"
#include "engine/objects/draw_line.h"

namespace {

using F = DrawLineFields;

// The attributes in the order they are written.
constexpr XmlField<F> kDrawLineFields[] = {
    {"line", "way", XmlInt<&F::m_way>{}},
    {"line", "linewidth", XmlInt<&F::m_lineWidth>{}},
    {"line", "linecolor", XmlColour<&F::m_color>{}},
};

}  // namespace

int CDrawLine::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);
  ReadXmlFields<kDrawLineFields>(element, *this);
  return 0;
}

int CDrawLine::SaveXml(pugi::xml_node element) const {
  CDrawObj::SaveXml(element);
  XmlSetAttr(element, "type", u"drawline");
  WriteXmlFields(element, *this, kDrawLineFields);
  return 0;
}
