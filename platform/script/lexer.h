// Splits VBScript source into tokens. Keywords come out as identifiers
// (folded to lower case; the parser knows which words are reserved); line
// continuations (" _" at the end of a line) and comments (' and Rem) are
// dropped here, and a line end becomes a kNewLine token.
#pragma once

#include <vector>

#include "platform/script/errors.h"
#include "platform/script/variant.h"
#include "platform/text/ustring.h"

namespace platform::script {

enum class TokenKind {
  kIdentifier,
  kNumber,    // value holds Integer, Long or Double
  kString,    // value holds the text
  kDate,      // #...# literal, value holds the Date
  kOperator,  // text holds the operator: & + - * / \ ^ = <> < > <= >= ( ) , .
  kColon,
  kNewLine,
  kEnd,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  UString text;      // identifiers: lower case; operators: the operator
  UString original;  // identifiers as written, for messages
  Variant value;
  int line = 1;
  int column = 1;
  // True when white space (or a line start) comes right before the token;
  // tells "Foo (a)" from "Foo(a)" and "a.b" from "a .b".
  bool space_before = false;
};

// Tokenizes the whole source. On a lexical error returns false and fills
// `error` (number, line, column); `tokens` then holds what came before.
bool Tokenize(UStringView source, std::vector<Token>* tokens, ScriptError* error);

}  // namespace platform::script
