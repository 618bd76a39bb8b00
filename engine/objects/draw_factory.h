// The object factory: the class of a "drawobj" element by its "type".
#pragma once

#include <memory>

#include "engine/objects/draw_obj.h"
#include "platform/text/ustring.h"

// Kind number of a type name (compared without regard to case); 0 when the
// name is not one of the seven object types.
int DrawObjKindOfType(platform::UStringView type);

// A new, empty object of the class named by `type`; null for an unknown
// type. Barcode and picture objects come as CDrawRetained of the right
// kind until their classes are in.
std::unique_ptr<CDrawObj> CreateDrawObject(platform::UStringView type);
