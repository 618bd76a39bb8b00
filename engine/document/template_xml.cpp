#include "engine/document/template_xml.h"

#include "engine/core/xml_helpers.h"
#include "engine/core/xml_records.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"

XmlNamesCheck ReadVariablesXml(pugi::xml_node element, CMVDocument& document, bool checkNames) {
  XmlListNamesCheck names(element, checkNames);
  document.m_variables.reserve(document.m_variables.size() + kXmlListRoomAtFirst);
  for (pugi::xml_node child = XmlFirstChild(element); !XmlHandleIsEmpty(child);
       child = XmlNextSibling(child)) {
    XmlNamesCheck answer = kXmlNamesUnchecked;
    // The name as this engine writes it is compared in place first.
    if (XmlNodeType(child) == pugi::node_element &&
        (XmlTextIsExactly(XmlNodeName(child), "variable") || XmlNameIs(child, "variable"))) {
      std::unique_ptr<CVariable> var = CVariable::ReadXml(child, document.m_variableBlocks, &answer);
      var->SetDocument(&document);
      document.m_variables.push_back(std::move(var));
    }
    names.Child(child, answer);
  }
  return names.Answer();
}

void WriteVariablesXml(pugi::xml_node element, const CMVDocument& document) {
  for (const auto& var : document.m_variables) var->SaveXml(element.append_child("variable"));
}
