// Builds the syntax tree of one script text. The parser is the part that
// meets untrusted text first: it checks every token, limits nesting so that
// neither it nor the interpreter can exhaust the stack, and reports the first
// error with its line and position.
#pragma once

#include <memory>

#include "platform/script/ast.h"
#include "platform/script/errors.h"
#include "platform/text/ustring.h"

namespace platform::script {

// Deepest nesting of blocks (If in For in ...) and of expressions.
inline constexpr int kMaxBlockDepth = 64;
inline constexpr int kMaxExpressionDepth = 200;

// Parses `source`. Returns null and fills `error` (syntax = true, the line
// and position of the offending token, the text of its line) on failure.
std::unique_ptr<Program> ParseProgram(UStringView source, ScriptError* error);

// The text of line `line` (1-based) of `source`, without its line break;
// empty when there is no such line.
UString SourceLine(UStringView source, int line);

}  // namespace platform::script
