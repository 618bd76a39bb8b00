// The object factory: the class of a "drawobj" element by its "type", and
// the object lists of a layer or group read from and written to XML.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "engine/objects/draw_obj.h"
#include "platform/text/ustring.h"

// Kind number of a type name (compared without regard to case); 0 when the
// name is not one of the seven object types.
int DrawObjKindOfType(platform::UStringView type);

// A new, empty object of the class named by `type`; null for an unknown
// type. Barcode and picture objects come as CDrawRetained of the right
// kind until their classes are in.
std::unique_ptr<CDrawObj> CreateDrawObject(platform::UStringView type);

// Reads every "drawobj" child (name without regard to case) into the list;
// unknown types are skipped. Objects get `layer` as their owner. Nesting of
// groups is bounded: when objects stand in lists nested deeper than 32
// (the element's own list the first), nothing is read and the answer is
// false.
[[nodiscard]] bool ReadDrawObjectsXml(pugi::xml_node element, std::vector<std::unique_ptr<CDrawObj>>& objects,
                                      CLabelLayer* layer);
// Writes one "drawobj" child per object.
void WriteDrawObjectsXml(pugi::xml_node element, const std::vector<std::unique_ptr<CDrawObj>>& objects);
