/*
 * Turns VBScript source into a vector of tokens in one forward pass that ends with a kEnd token.
 * Run looks at the character under pos_ and hands it to one reader per token form (name, decimal
 * number, &H/&O number, string, #date#, operator). Each reader advances pos_ and appends through
 * Push, which stamps line and column from line_ and line_start_ and records whether blanks or a
 * line start came first. On the first error, Fail fills the caller's ScriptError and the pass
 * stops.
 */
#include "platform/script/lexer.h"

#include <cmath>

#include "platform/script/conversions.h"
#include "platform/script/date_time.h"

namespace platform::script {
namespace {

bool IsLetter(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
  // Letters of other scripts (Chinese names of variables, for one); the
  // Unicode blanks and format characters are not names.
  return c >= 0x80 && c != 0xA0 && c != 0x3000 && c != 0xFEFF && !(c >= 0x2000 && c <= 0x206F);
}
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
// Blanks include no-break space, ideographic space and the byte order mark, all of which IsLetter
// refuses, so they always split names.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == 0xA0 || c == 0x3000 || c == 0xFEFF;
}

class Lexer {
 public:
  Lexer(UStringView source, std::vector<Token>* tokens, ScriptError* error)
      : src_(source), tokens_(tokens), error_(error) {}

  bool Run() {
    while (pos_ < src_.size()) {
      char16_t c = src_[pos_];
      if (IsBlank(c)) {
        ++pos_;
        space_ = true;
        continue;
      }
      if (c == u'\r' || c == u'\n') {
        NewLine();
        continue;
      }
      if (c == u'\'') {
        SkipComment();
        continue;
      }
      // Only an underscore followed by nothing but blanks on its line continues the statement; the
      // line break after it is consumed without a kNewLine, so both lines form one statement. An
      // underscore that starts any other token reaches Operator and fails as an invalid character.
      if (c == u'_' && RestOfLineBlank(pos_ + 1)) {
        // Line continuation: the statement goes on on the next line.
        ++pos_;
        while (pos_ < src_.size() && IsBlank(src_[pos_])) ++pos_;
        if (pos_ < src_.size()) SkipLineBreak();
        space_ = true;
        continue;
      }
      if (IsLetter(c)) {
        if (!Identifier()) return false;
        continue;
      }
      // A leading dot starts a number only when it cannot be member access: in "a.5" the dot
      // follows a name with no space and stays an operator, while in "x = .5" it starts 0.5.
      if (IsDigit(c) ||
          (c == u'.' && pos_ + 1 < src_.size() && IsDigit(src_[pos_ + 1]) && !AfterNameOrParen())) {
        if (!Number()) return false;
        continue;
      }
      // A digit right after & makes an octal literal ("&17" is 15), so & is read as concatenation
      // only when something else follows it.
      if (c == u'&' && pos_ + 1 < src_.size() &&
          (src_[pos_ + 1] == u'h' || src_[pos_ + 1] == u'H' || src_[pos_ + 1] == u'o' ||
           src_[pos_ + 1] == u'O' || IsDigit(src_[pos_ + 1]))) {
        if (!RadixNumber()) return false;
        continue;
      }
      if (c == u'"') {
        if (!String()) return false;
        continue;
      }
      if (c == u'#') {
        if (!DateLiteral()) return false;
        continue;
      }
      if (c == u':') {
        Push(TokenKind::kColon, u":", pos_, 1);
        ++pos_;
        continue;
      }
      if (!Operator()) return Fail(kSynInvalidCharacter, pos_);
    }
    Token end;
    end.kind = TokenKind::kEnd;
    end.line = line_;
    end.column = static_cast<int>(pos_ - line_start_) + 1;
    tokens_->push_back(std::move(end));
    return true;
  }

 private:
  // Columns are 1-based offsets from line_start_, and the error is marked as a syntax error.
  bool Fail(int32_t number, size_t at) {
    error_->number = number;
    error_->description = ErrorText(number);
    error_->line = line_;
    error_->column = static_cast<int>(at - line_start_) + 1;
    error_->syntax = true;
    return false;
  }

  Token& Push(TokenKind kind, UString text, size_t at, size_t length) {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.line = line_;
    t.column = static_cast<int>(at - line_start_) + 1;
    t.space_before = space_ || tokens_->empty() || tokens_->back().kind == TokenKind::kNewLine;
    space_ = false;
    tokens_->push_back(std::move(t));
    (void)length;
    return tokens_->back();
  }

  // True when the previous token is a name or ")" with no blank before the current character,
  // where a dot means member access.
  bool AfterNameOrParen() const {
    if (tokens_->empty() || space_) return false;
    const Token& t = tokens_->back();
    return t.kind == TokenKind::kIdentifier || (t.kind == TokenKind::kOperator && t.text == u")");
  }

  bool RestOfLineBlank(size_t from) const {
    while (from < src_.size() && IsBlank(src_[from])) ++from;
    return from >= src_.size() || src_[from] == u'\r' || src_[from] == u'\n';
  }

  // Expects pos_ on a \r or \n; CR LF counts as one break, as does a lone CR or LF.
  void SkipLineBreak() {
    if (src_[pos_] == u'\r' && pos_ + 1 < src_.size() && src_[pos_ + 1] == u'\n') ++pos_;
    ++pos_;
    ++line_;
    line_start_ = pos_;
  }

  // Consecutive breaks, blank lines and comment-only lines collapse into one kNewLine token.
  void NewLine() {
    if (tokens_->empty() || tokens_->back().kind != TokenKind::kNewLine)
      Push(TokenKind::kNewLine, u"", pos_, 0);
    SkipLineBreak();
    space_ = true;
  }

  void SkipComment() {
    while (pos_ < src_.size() && src_[pos_] != u'\r' && src_[pos_] != u'\n') ++pos_;
  }

  bool AtStatementStart() const {
    return tokens_->empty() || tokens_->back().kind == TokenKind::kNewLine ||
           tokens_->back().kind == TokenKind::kColon;
  }

  bool Identifier() {
    size_t start = pos_;
    while (pos_ < src_.size() && (IsLetter(src_[pos_]) || IsDigit(src_[pos_]) || src_[pos_] == u'_')) ++pos_;
    UString original(src_.substr(start, pos_ - start));
    UString folded = ToLower(original);
    // Rem is a comment only where a statement may begin, at the start, after a line break or after
    // a colon; elsewhere it is an ordinary name.
    if (folded == u"rem" && AtStatementStart()) {
      SkipComment();
      return true;
    }
    Token& t = Push(TokenKind::kIdentifier, std::move(folded), start, pos_ - start);
    t.original = std::move(original);
    return true;
  }

  bool Number() {
    size_t start = pos_;
    bool real = false;
    while (pos_ < src_.size() && IsDigit(src_[pos_])) ++pos_;
    if (pos_ < src_.size() && src_[pos_] == u'.') {
      real = true;
      ++pos_;
      while (pos_ < src_.size() && IsDigit(src_[pos_])) ++pos_;
    }
    // The exponent is taken only when a digit follows the optional sign; otherwise "1e" ends after
    // 1 and the e is lexed as a name.
    if (pos_ < src_.size() && (src_[pos_] == u'e' || src_[pos_] == u'E')) {
      size_t p = pos_ + 1;
      if (p < src_.size() && (src_[p] == u'+' || src_[p] == u'-')) ++p;
      if (p < src_.size() && IsDigit(src_[p])) {
        real = true;
        pos_ = p;
        while (pos_ < src_.size() && IsDigit(src_[pos_])) ++pos_;
      }
    }
    double value;
    if (!ParseNumber(src_.substr(start, pos_ - start), &value)) return Fail(kSynSyntax, start);
    Token& t = Push(TokenKind::kNumber, u"", start, pos_ - start);
    // A dot or exponent makes a Double even for whole values ("2." or "1e3"); a bare digit run
    // goes to NarrowestInteger.
    t.value = real ? Variant::Double(value) : NarrowestInteger(value);
    return true;
  }

  bool RadixNumber() {
    size_t start = pos_;
    ++pos_;  // '&'
    // With no letter after &, the digits are octal; Run only calls this when a character follows
    // &, so reading src_[pos_] stays in bounds.
    int radix = 8;
    if (src_[pos_] == u'h' || src_[pos_] == u'H')
      radix = 16, ++pos_;
    else if (src_[pos_] == u'o' || src_[pos_] == u'O')
      ++pos_;
    size_t digits_start = pos_;
    uint64_t value = 0;
    while (pos_ < src_.size()) {
      char16_t c = src_[pos_];
      int d;
      if (IsDigit(c))
        d = c - u'0';
      else if (radix == 16 && c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (radix == 16 && c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      else
        break;
      // In octal an 8 or 9 is an error at that digit rather than the end of the number.
      if (d >= radix) return Fail(kSynSyntax, pos_);
      value = value * radix + d;
      // Checked after each digit, so anything over 32 bits fails long before uint64_t could wrap.
      if (value > 0xFFFFFFFFull) return Fail(kSynSyntax, start);
      ++pos_;
    }
    if (pos_ == digits_start) return Fail(kSynSyntax, start);
    bool force_long = pos_ < src_.size() && src_[pos_] == u'&';
    if (force_long) ++pos_;
    Token& t = Push(TokenKind::kNumber, u"", start, pos_ - start);
    // Values up to 0xFFFF become an Integer by two's complement, so &HFFFF is -1; a trailing & or
    // a larger value gives a Long, so &HFFFF& is 65535 and &HFFFFFFFF is -1.
    if (value <= 0xFFFF && !force_long)
      t.value = Variant::Integer(static_cast<int16_t>(static_cast<uint16_t>(value)));
    else
      t.value = Variant::Long(static_cast<int32_t>(static_cast<uint32_t>(value)));
    return true;
  }

  bool String() {
    size_t start = pos_++;
    UString text;
    for (;;) {
      // A string cannot span lines; an unclosed one is reported at its opening quote.
      if (pos_ >= src_.size() || src_[pos_] == u'\r' || src_[pos_] == u'\n')
        return Fail(kSynUnterminatedString, start);
      if (src_[pos_] == u'"') {
        if (pos_ + 1 < src_.size() && src_[pos_ + 1] == u'"') {
          text.push_back(u'"');
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      text.push_back(src_[pos_++]);
    }
    Token& t = Push(TokenKind::kString, u"", start, pos_ - start);
    t.value = Variant::String(std::move(text));
    return true;
  }

  bool DateLiteral() {
    size_t start = pos_++;
    size_t end = pos_;
    while (end < src_.size() && src_[end] != u'#' && src_[end] != u'\r' && src_[end] != u'\n') ++end;
    if (end >= src_.size() || src_[end] != u'#') return Fail(kSynSyntax, start);
    double date;
    if (!ParseDate(src_.substr(pos_, end - pos_), &date)) return Fail(kSynSyntax, start);
    pos_ = end + 1;
    Token& t = Push(TokenKind::kDate, u"", start, pos_ - start);
    t.value = Variant::Date(date);
    return true;
  }

  bool Operator() {
    char16_t c = src_[pos_];
    char16_t n = pos_ + 1 < src_.size() ? src_[pos_ + 1] : 0;
    // Only <>, <= and >= are two-character operators; "=<" lexes as two single operators.
    if ((c == u'<' && (n == u'>' || n == u'=')) || (c == u'>' && n == u'=')) {
      Push(TokenKind::kOperator, UString{c, n}, pos_, 2);
      pos_ += 2;
      return true;
    }
    static constexpr char16_t kSingle[] = u"&+-*/\\^=<>(),.";
    for (const char16_t* p = kSingle; *p; ++p) {
      if (*p == c) {
        Push(TokenKind::kOperator, UString(1, c), pos_, 1);
        ++pos_;
        return true;
      }
    }
    return false;
  }

  UStringView src_;
  std::vector<Token>* tokens_;
  ScriptError* error_;
  size_t pos_ = 0;
  size_t line_start_ = 0;
  int line_ = 1;
  bool space_ = true;
};

}  // namespace

bool Tokenize(UStringView source, std::vector<Token>* tokens, ScriptError* error) {
  Lexer lexer(source, tokens, error);
  return lexer.Run();
}

}  // namespace platform::script
