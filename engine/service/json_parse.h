// Reading JSON texts from outside (replies of the web service, stored rows):
// the one place where text becomes a JSON value. A reply is bounded in
// bytes by the transport, but a few bytes per value ("{}," or "1,") make a
// tree far larger than the text, and deep nesting makes the reader recurse.
// So the text is first walked once without building anything, counting its
// values and its nesting against a budget, and only a text within both is
// parsed. Nothing here throws: every failure is a result with a reason.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <string_view>

#include "platform/text/ustring.h"

// How deep arrays and objects may nest: the protocol's replies nest four
// levels (a reply, its rows, a row, a member).
inline constexpr int kJsonMaxDepth = 64;
// How many values (member names counted among them) one text may hold: a
// list of ten thousand templates of thirty members stays well inside it,
// and the tree of a full budget takes a few hundred megabytes at most.
inline constexpr std::size_t kJsonMaxValues = 1000000;

struct JsonBudget {
  int max_depth = kJsonMaxDepth;
  std::size_t max_values = kJsonMaxValues;
};

enum class JsonParseError {
  kNone,
  kDamaged,        // not one complete JSON array or object in strict JSON
                   // (the empty text, a comment, a bare value among them)
  kTooDeep,        // nesting beyond the budget
  kTooManyValues,  // more values than the budget
  kNoMemory,       // the tree did not fit in memory
};

// Parses a UTF-8 text within the budget; on any error value stays as it
// was. Never throws.
JsonParseError JsonParse(std::string_view text, Json::Value& value, const JsonBudget& budget = {});
// True for the errors that say the text was too large to read, as opposed
// to damaged.
bool JsonParseOverBudget(JsonParseError error);
// Why a text was not read, for an error message.
platform::UString JsonParseErrorText(JsonParseError error);
// Parses a UTF-8 reply body within the default budget; false (value
// untouched) for anything that is not one complete JSON array or object
// within it.
bool JsonParseText(std::string_view text, Json::Value& value);
