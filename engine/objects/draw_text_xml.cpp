// The text object's XML: its stored settings in the "text" and "font"
// children of its "drawobj" element, one table row each.
#include "engine/core/xml_fields.h"
#include "engine/objects/draw_text.h"
#include "engine/objects/font_element_xml.h"

namespace {

using F = DrawTextFields;

// The attributes of the "text" element in the order they are written; the
// "font" element follows.
constexpr XmlField<F> kDrawTextFields[] = {
    {"text", "type", XmlInt<&F::m_type>{}},
    {"text", "width", XmlInt<&F::m_textWidth>{}},
    {"text", "align", XmlInt<&F::m_align>{}},
    {"text", "cut", XmlInt<&F::m_cut>{}},
    {"text", "spactype", XmlInt<&F::m_spactype>{}},
    {"text", "spacing", XmlInt<&F::m_spacing>{}},
    {"text", "charextra", XmlInt<&F::m_charextra>{}},
    {"text", "template", XmlInt<&F::m_template>{}},
    {"text", "templtestr", XmlText<&F::m_templtestr>{}},
    {"text", "circr", XmlInt<&F::m_circr>{}},
    {"text", "circradian", XmlInt<&F::m_circradian>{}},
    {"text", "circstart", XmlInt<&F::m_circstart>{}},
    {"text", "circtw", XmlInt<&F::m_circtw>{}},
    {"text", "circway", XmlInt<&F::m_circway>{}},
};

}  // namespace

int CDrawText::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);
  ReadXmlFields<kDrawTextFields>(element, *this);
  ReadXmlFields<kFontElementFields<F, &F::m_fontWidth>>(element, *this);
  return 0;
}

int CDrawText::SaveXml(pugi::xml_node element) const {
  CDrawObj::SaveXml(element);
  XmlSetAttr(element, "type", u"drawtext");
  WriteXmlFields(element, *this, kDrawTextFields);
  WriteXmlFields(element, *this, kFontElementFields<F, &F::m_fontWidth>);
  return 0;
}
