// Attribute names given twice in one element. A template whose element
// carries the same attribute twice is refused, wherever it stands: a DOM
// that checks its input rejects it, and which of the two a reader takes
// would be a guess. The loaders check the whole tree once at load.
#pragma once

#include <pugixml.hpp>

// Whether no element at or below `node` carries an attribute twice.
bool XmlTreeAttributesUnique(pugi::xml_node node);
