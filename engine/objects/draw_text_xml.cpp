// The text object's XML: its stored settings in the "text" and "font"
// children of its "drawobj" element, one table row each.
#include "engine/document/xml_fields.h"
#include "engine/objects/draw_text.h"

namespace {

using F = DrawTextFields;

// The attributes in the order they are written.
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
    {"font", "facename", XmlText<&F::m_facename>{}},
    {"font", "style", XmlInt<&F::m_fontStyle>{}},
    {"font", "charset", XmlInt<&F::m_charset>{}},
    {"font", "height", XmlInt<&F::m_height>{}},
    {"font", "width", XmlInt<&F::m_fontWidth>{}},
    {"font", "italic", XmlInt<&F::m_italic>{}},
    {"font", "steikeout", XmlInt<&F::m_steikeout>{}},
    {"font", "underline", XmlInt<&F::m_underline>{}},
    {"font", "family", XmlInt<&F::m_family>{}},
    {"font", "color", XmlColour<&F::m_color>{}},
    {"font", "bkcolor", XmlColourOrPrevious<&F::m_bkcolor, &F::m_color>{}},
};

}  // namespace

int CDrawText::LoadXml(pugi::xml_node element) {
  CDrawObj::LoadXml(element);
  ReadXmlFields(element, *this, kDrawTextFields);
  return 0;
}

int CDrawText::SaveXml(pugi::xml_node element) const {
  CDrawObj::SaveXml(element);
  XmlSetAttr(element, "type", u"drawtext");
  WriteXmlFields(element, *this, kDrawTextFields);
  return 0;
}
