// Texts the engine carries with it, and the small shared checks around them.
#pragma once

#include <cstdint>

#include "platform/text/ustring.h"

// Ids of the engine's script texts.
constexpr std::uint16_t kScriptHelperLibrary = 137;
constexpr std::uint16_t kScriptDefaultEvents = 138;

// The engine's script text with that id; empty when there is none.
platform::UString LoadScriptResource(std::uint16_t id);

// The engine's string-table text with that id; empty when there is none.
// Texts are registered by the subsystems that own them (see
// RegisterResString), so the table grows with the engine.
platform::UString LoadResString(std::uint16_t id);

// Adds or replaces a string-table text. For the subsystems that carry texts
// of their own (date and time formats, paper names).
void RegisterResString(std::uint16_t id, platform::UStringView text);

// True when the text can be used as a script identifier: an ASCII letter,
// then ASCII letters, digits or "_".
bool IsIdentifierName(platform::UStringView text);
