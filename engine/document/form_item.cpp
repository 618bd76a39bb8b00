#include "engine/document/form_item.h"

#include "engine/core/xml_helpers.h"

void CFormItemBase::LoadXml(pugi::xml_node element) {
  XmlReadStringAttr(element, "prompt", m_prompt);
  XmlReadStringAttr(element, "varname", m_varName);
}

void CFormItemBase::SaveXml(pugi::xml_node element) const {
  XmlSetAttr(element, "type", u"fribase");
  XmlSetAttr(element, "prompt", m_prompt);
  XmlSetAttr(element, "varname", m_varName);
}

void CFormItemEdit::LoadXml(pugi::xml_node element) {
  CFormItemBase::LoadXml(element);
}

void CFormItemEdit::SaveXml(pugi::xml_node element) const {
  CFormItemBase::SaveXml(element);
  XmlSetAttr(element, "type", u"edit");
}
