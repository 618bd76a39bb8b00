// Builds the client's record source for a template's data connection from
// its definition text (the "mvdbsfile" XML the engine gives for it).
#pragma once

#include <memory>

#include "engine/records/record_source.h"
#include "platform/text/ustring.h"

// A delimited text source for "filetype" Text, a workbook source for Excel
// (either in any letter case), with the definition's settings; null for a
// text that does not parse or names no known file type.
std::unique_ptr<CMVDatabase> CreateDatabaseFromXml(platform::UStringView definition);
