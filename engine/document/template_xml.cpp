#include "engine/document/template_xml.h"

#include "engine/core/xml_helpers.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"

XmlNamesCheck ReadVariablesXml(pugi::xml_node element, CMVDocument& document, bool checkNames) {
  // What a variable did not answer for, and every other child, is walked
  // here.
  bool repeated = checkNames && !XmlAttributesUnique(element);
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    XmlNamesCheck names = kXmlNamesUnchecked;
    // The name as this engine writes it is compared in place first.
    if (child.type() == pugi::node_element &&
        (XmlTextIsExactly(child.name(), "variable") || XmlNameIs(child, "variable"))) {
      std::unique_ptr<CVariable> var = CVariable::ReadXml(child, document.m_variableBlocks, &names);
      var->SetDocument(&document);
      document.m_variables.push_back(std::move(var));
    }
    if (checkNames && names != kXmlNamesUnique)
      repeated |= names == kXmlNameRepeated || !XmlTreeAttributesUnique(child);
  }
  if (!checkNames) return kXmlNamesUnchecked;
  return repeated ? kXmlNameRepeated : kXmlNamesUnique;
}

void WriteVariablesXml(pugi::xml_node element, const CMVDocument& document) {
  for (const auto& var : document.m_variables) var->SaveXml(element.append_child("variable"));
}
