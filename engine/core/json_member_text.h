// A member of a JSON record read as text. The engine's variables and the
// record sets of the web service's answers both need it, so it lies in the
// layer below them.
#pragma once

#include <json/value.h>

#include "platform/text/ustring.h"

// A member of a JSON record as text: an integer in decimal, a real as
// "%.02f", a string decoded from UTF-8, where an ISO date-time (at least 19
// characters with "-" at index 4, "T" at 10 and ":" at 16) becomes its first
// 19 characters with a blank for the "T". Any other type, a missing member or
// a record that is not an object gives the empty text.
platform::UString JsonValueToText(const Json::Value& record, const char* name);
