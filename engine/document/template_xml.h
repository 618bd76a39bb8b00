// The variable list of the template document, read and written. The label
// object lists are read and written by the object factory (draw_factory.h).
#pragma once

#include <pugixml.hpp>

#include "engine/core/xml_attribute_names.h"

class CMVDocument;

// Reads every "variable" child into the document's variable list. With
// `checkNames`, answers whether any element at or below `element` carries
// an attribute twice, as ReadDrawObjectsXml does; without, answers
// kXmlNamesUnchecked.
XmlNamesCheck ReadVariablesXml(pugi::xml_node element, CMVDocument& document, bool checkNames = false);
// Writes one "variable" child per document variable.
void WriteVariablesXml(pugi::xml_node element, const CMVDocument& document);
