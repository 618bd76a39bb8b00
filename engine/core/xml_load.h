// Loading XML strictly: the text must be a well-formed document with exactly
// one root element. pugixml alone accepts a few things a validating DOM
// rejects (several top-level elements, text beside the root); those are
// refused here so a damaged template is reported instead of half read.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "platform/text/ustring.h"

// Parses UTF-8 (or byte-order-marked UTF-16) bytes; false when malformed.
bool XmlLoadBytes(pugi::xml_document& doc, const std::string& bytes);
// Parses a file; false when it cannot be read or is malformed.
bool XmlLoadFile(pugi::xml_document& doc, const std::string& path);
// Parses text in memory; any encoding named in its declaration is ignored,
// as the text is already decoded.
bool XmlLoadText(pugi::xml_document& doc, platform::UStringView text);
// The same for text already decoded to UTF-8.
bool XmlLoadUtf8Text(pugi::xml_document& doc, std::string_view text);
