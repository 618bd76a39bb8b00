#include "engine/service/json_parse.h"

#include <json/reader.h>

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

// A character that continues a number or a literal (true, false, null) once
// it has started; a run of them is one value.
bool IsScalarChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
         c == '.';
}

// The characters JSON allows between values.
bool IsJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsJsonPunctuation(char c) {
  return c == ',' || c == ':';
}

// The byte-order mark the parser skips at the start of a text.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Walks the text once, building nothing, and stops at the first value or
// the first level beyond the budget. It reads the parser's grammar as far
// as the budget depends on it: what is a string and what stands outside
// one. Outside a string only JSON's own characters may stand; anything else
// (a comment, a single quote) is damage at once, since a parser that took
// it could read as text what the walk counted as values, or the other way
// round. The rest of the syntax is left to the parser: a damaged text
// within the budget passes here and fails there.
JsonParseError CheckBudget(std::string_view text, const JsonBudget& budget) {
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  int depth = 0;
  std::size_t values = 0;
  bool in_string = false;
  bool escaped = false;
  bool in_scalar = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (IsScalarChar(c)) {
      if (!in_scalar && ++values > budget.max_values) return JsonParseError::kTooManyValues;
      in_scalar = true;
      continue;
    }
    in_scalar = false;
    if (c == '"') {
      in_string = true;
      if (++values > budget.max_values) return JsonParseError::kTooManyValues;
    } else if (c == '[' || c == '{') {
      if (++values > budget.max_values) return JsonParseError::kTooManyValues;
      if (++depth > budget.max_depth) return JsonParseError::kTooDeep;
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    } else if (!IsJsonSpace(c) && !IsJsonPunctuation(c)) {
      return JsonParseError::kDamaged;
    }
  }
  return JsonParseError::kNone;
}

}  // namespace

JsonParseError JsonParse(std::string_view text, Json::Value& value, const JsonBudget& budget) {
  if (text.empty()) return JsonParseError::kDamaged;
  const JsonParseError over = CheckBudget(text, budget);
  if (over != JsonParseError::kNone) return over;
  try {
    // The walk's grammar, strict JSON: a comment or a single quote would
    // let the parser read as text what the walk counted as values (or the
    // other way round), and no reply of the service holds them, a trailing
    // comma or a bare value as the whole text.
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = false;
    builder["allowTrailingCommas"] = false;
    builder["allowDroppedNullPlaceholders"] = false;
    builder["allowNumericKeys"] = false;
    builder["allowSingleQuotes"] = false;
    builder["allowSpecialFloats"] = false;
    builder["strictRoot"] = true;
    builder["skipBom"] = true;
    // Nothing may follow the value: a reply with trailing bytes is damaged.
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = false;
    // The walk above already refused deeper texts; the reader's own limit
    // (which it reports by throwing) stays out of reach.
    builder["stackLimit"] = budget.max_depth + 1;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors))
      return JsonParseError::kDamaged;
    value = std::move(parsed);
    return JsonParseError::kNone;
  } catch (const std::bad_alloc&) {
    return JsonParseError::kNoMemory;
  } catch (const std::exception&) {
    return JsonParseError::kDamaged;
  }
}

bool JsonParseOverBudget(JsonParseError error) {
  return error == JsonParseError::kTooDeep || error == JsonParseError::kTooManyValues ||
         error == JsonParseError::kNoMemory;
}

platform::UString JsonParseErrorText(JsonParseError error) {
  switch (error) {
    case JsonParseError::kNone:
      return {};
    case JsonParseError::kDamaged:
      return u"the reply is no complete JSON text";
    case JsonParseError::kTooDeep:
      return u"the reply nests deeper than " + platform::FromUtf8(std::to_string(kJsonMaxDepth)) +
             u" levels and is not read";
    case JsonParseError::kTooManyValues:
      return u"the reply holds more than " + platform::FromUtf8(std::to_string(kJsonMaxValues)) +
             u" values and is not read";
    case JsonParseError::kNoMemory:
      return u"the reply is too large to read into memory";
  }
  return {};
}

bool JsonParseText(std::string_view text, Json::Value& value) {
  return JsonParse(text, value) == JsonParseError::kNone;
}
