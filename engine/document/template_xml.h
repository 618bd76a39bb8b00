// The list readers and writers of the template document: label objects of
// a layer or group, and the document's variables.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "engine/objects/draw_obj.h"

class CLabelLayer;
class CMVDocument;

// Reads every "drawobj" child (name without regard to case) into the list;
// unknown types are skipped. Objects get `layer` as their owner. Nesting of
// groups is bounded; deeper groups are dropped.
void ReadDrawObjectsXml(pugi::xml_node element, std::vector<std::unique_ptr<CDrawObj>>& objects,
                        CLabelLayer* layer);
// Writes one "drawobj" child per object.
void WriteDrawObjectsXml(pugi::xml_node element, const std::vector<std::unique_ptr<CDrawObj>>& objects);
// Reads every "variable" child into the document's variable list.
void ReadVariablesXml(pugi::xml_node element, CMVDocument& document);
// Writes one "variable" child per document variable.
void WriteVariablesXml(pugi::xml_node element, const CMVDocument& document);
