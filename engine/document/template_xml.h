// The variable list of the template document, read and written. The label
// object lists are read and written by the object factory (draw_factory.h).
#pragma once

#include <pugixml.hpp>

class CMVDocument;

// Reads every "variable" child into the document's variable list.
void ReadVariablesXml(pugi::xml_node element, CMVDocument& document);
// Writes one "variable" child per document variable.
void WriteVariablesXml(pugi::xml_node element, const CMVDocument& document);
