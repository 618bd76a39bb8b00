// Globally unique identifiers.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text/ustring.h"

namespace platform {

using Guid = std::array<std::uint8_t, 16>;

// A new random GUID.
Guid NewGuid();
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in upper case; with braces when asked.
UString GuidToString(const Guid& guid, bool braces = false);
// Parses the text form above (braces optional, any case); false when malformed.
bool ParseGuid(UStringView text, Guid& out);

}  // namespace platform
