/*
 * Turns one script text into a Program tree by recursive descent over the token list the lexer
 * produces. ParseProgram tokenizes and then runs a Parser, which walks the tokens with a single
 * cursor. The Parser puts top-level statements into the program body and each Function or Sub into
 * a Procedure, and notes names declared by Dim and Const in whichever locals list is current. The
 * first error is thrown as a ParseFailure from where it is found and caught once in ParseProgram,
 * which fills the ScriptError. Block nesting, expression recursion and tree depth are each counted
 * against the header's limits, so deeply nested input ends in a syntax error.
 */
#include "platform/script/parser.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/script/lexer.h"

namespace platform::script {
namespace {

// Thrown inside the parser to give up on the first error.
struct ParseFailure {
  // Error number, later turned into text by ErrorText; line and column are those of the token the
  // cursor was on when Fail ran.
  int32_t number;
  int line;
  int column;
};

// Words that cannot name a variable or procedure.
bool IsReserved(const UString& w) {
  // Matched against a token's text field rather than its original spelling, as every keyword test
  // in this file is. Words such as step, preserve, resume, goto and explicit are absent, so they
  // are keywords only where a parser method tests for them and stay usable as names.
  static const char16_t* const kWords[] = {
      u"and",  u"byref",  u"byval",  u"call", u"case",    u"const",  u"dim",   u"do",     u"each",
      u"else", u"elseif", u"empty",  u"end",  u"eqv",     u"exit",   u"false", u"for",    u"function",
      u"if",   u"imp",    u"in",     u"is",   u"loop",    u"mod",    u"next",  u"not",    u"nothing",
      u"null", u"on",     u"option", u"or",   u"private", u"public", u"redim", u"select", u"set",
      u"sub",  u"then",   u"to",     u"true", u"until",   u"wend",   u"while", u"xor",    u"erase",
  };
  for (const char16_t* k : kWords) {
    if (w == k) return true;
  }
  return false;
}

// Declared ahead because CheckDepth calls it; the definition follows the class.
int DepthOf(Expr* e);

// Counts of For and Do loops that enclose the statement being parsed; Exit For and Exit Do are
// accepted only while the matching count is positive.
struct LoopContext {
  int for_depth = 0;
  int do_depth = 0;
};

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  // Accepts Option Explicit only as the first statement, then alternates between procedures and
  // top-level statements until the end token.
  std::unique_ptr<Program> Run() {
    program_ = std::make_unique<Program>();
    SkipSeparators();
    if (IsWord(u"option")) {
      Next();
      ExpectWord(u"explicit", kSynExpectedIdentifier);
      program_->option_explicit = true;
      EndOfStatement();
    }
    // From here on, top-level Dim and Const names go into globals; ParseProcedure swaps this
    // pointer for each procedure body and restores it afterwards.
    locals_ = &program_->globals;
    while (!At(TokenKind::kEnd)) {
      SkipSeparators();
      if (At(TokenKind::kEnd)) break;
      // A Public or Private before Function or Sub is consumed and dropped; otherwise the cursor
      // is restored, so ParseStatement sees the word again and treats it as Dim.
      size_t save = p_;
      if (IsWord(u"public") || IsWord(u"private")) Next();
      if (IsWord(u"function") || IsWord(u"sub")) {
        ParseProcedure();
        continue;
      }
      p_ = save;
      // Option after the first statement gets its own error number instead of a generic one.
      if (IsWord(u"option")) Fail(kSynFirstStatement);
      ParseStatementInto(program_->body);
    }
    return std::move(program_);
  }

 private:
  // ---- token helpers ----
  const Token& Cur() const { return t_[p_]; }
  // Clamped to the last token, so looking past the end returns that token instead of reading out
  // of range.
  const Token& Peek(size_t ahead = 1) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
  bool At(TokenKind k) const { return Cur().kind == k; }
  // Never moves past the last token, so a loop that keeps calling Next stays on the final token
  // and its At(kEnd) test stops it.
  void Next() {
    if (p_ + 1 < t_.size()) ++p_;
  }
  bool IsWord(const char16_t* w) const { return At(TokenKind::kIdentifier) && Cur().text == w; }
  bool IsOp(const char16_t* op) const { return At(TokenKind::kOperator) && Cur().text == op; }
  // The reported position is that of the current token, which may lie well after the start of the
  // statement that failed.
  [[noreturn]] void Fail(int32_t number) const { throw ParseFailure{number, Cur().line, Cur().column}; }
  void ExpectWord(const char16_t* w, int32_t number) {
    if (!IsWord(w)) Fail(number);
    Next();
  }
  void ExpectOp(const char16_t* op, int32_t number) {
    if (!IsOp(op)) Fail(number);
    Next();
  }
  // Inside a single-line If, Else also ends a statement: in If c Then a Else b, the statement a
  // stops before Else.
  bool AtStatementEnd() const {
    return At(TokenKind::kNewLine) || At(TokenKind::kColon) || At(TokenKind::kEnd) ||
           (single_line_if_ > 0 && IsWord(u"else"));
  }
  void EndOfStatement() {
    if (!AtStatementEnd()) Fail(kSynExpectedEndOfStatement);
  }
  void SkipSeparators() {
    while (At(TokenKind::kNewLine) || At(TokenKind::kColon)) Next();
  }
  // A name for a variable, parameter or procedure.
  std::pair<UString, UString> ExpectName() {
    // Only listed reserved words are refused, so For step = 1 To 3 parses with step as the
    // variable.
    if (!At(TokenKind::kIdentifier) || IsReserved(Cur().text)) Fail(kSynExpectedIdentifier);
    // The text field is used for lookups and comparisons; the original spelling is kept only as
    // the display name.
    auto result = std::make_pair(Cur().text, Cur().original);
    Next();
    return result;
  }
  // Each name is recorded once. locals_ is null only until Run points it at the globals.
  void NoteLocal(const UString& name) {
    if (locals_ && std::find(locals_->begin(), locals_->end(), name) == locals_->end())
      locals_->push_back(name);
  }

  // ---- procedures ----
  void ParseProcedure() {
    bool is_function = IsWord(u"function");
    int line = Cur().line;
    Next();
    auto proc = std::make_shared<Procedure>();
    proc->is_function = is_function;
    proc->line = line;
    // Option is accepted only before anything else, so the setting copied here is already final.
    proc->option_explicit = program_->option_explicit;
    std::tie(proc->name, proc->display) = ExpectName();
    // Compared by text field against procedures parsed so far; a later duplicate fails at its own
    // name.
    for (const auto& other : program_->procedures) {
      if (other->name == proc->name) Fail(kSynNameRedefined);
    }
    if (IsOp(u"(")) {
      Next();
      if (!IsOp(u")")) {
        for (;;) {
          Parameter param;
          // Only ByVal sets by_value; ByRef is consumed without recording anything.
          if (IsWord(u"byval"))
            param.by_value = true, Next();
          else if (IsWord(u"byref"))
            Next();
          std::tie(param.name, param.display) = ExpectName();
          // Empty parentheses after a parameter name mark it as an array; bounds inside them are
          // rejected.
          if (IsOp(u"(")) {
            Next();
            ExpectOp(u")", kSynExpectedRParen);
            param.is_array = true;
          }
          for (const Parameter& q : proc->params) {
            if (q.name == param.name) Fail(kSynNameRedefined);
          }
          proc->params.push_back(std::move(param));
          if (!IsOp(u",")) break;
          Next();
        }
      }
      ExpectOp(u")", kSynExpectedRParen);
    }
    EndOfStatement();
    // The procedure's locals, its Function/Sub code and a fresh loop context are swapped in for
    // the body, so Dim and Exit inside it refer to this procedure; all three are put back before
    // End is read.
    std::vector<UString>* saved_locals = locals_;
    locals_ = &proc->locals;
    in_function_ = is_function ? 1 : 2;
    LoopContext saved_loops = loops_;
    loops_ = LoopContext{};
    proc->body = ParseBlock();
    loops_ = saved_loops;
    in_function_ = 0;
    locals_ = saved_locals;
    // ParseBlock stops at any block-ending word, so a stray Next or Loop here fails as a missing
    // End.
    ExpectWord(u"end", kSynExpectedEnd);
    ExpectWord(is_function ? u"function" : u"sub", is_function ? kSynExpectedFunction : kSynExpectedSub);
    EndOfStatement();
    // Added only after the whole procedure parsed, so the duplicate check above never sees a
    // half-built entry.
    program_->procedures.push_back(std::move(proc));
  }

  // ---- blocks and statements ----
  // True when the current line starts with a word that ends the enclosing block.
  bool AtBlockEnd() const {
    if (At(TokenKind::kEnd)) return true;
    if (!At(TokenKind::kIdentifier)) return false;
    const UString& w = Cur().text;
    if (w == u"else" || w == u"elseif" || w == u"next" || w == u"loop" || w == u"wend" || w == u"case")
      return true;
    // Any End counts, whatever word follows it; the caller's ExpectWord calls decide whether it
    // was the right one.
    return w == u"end";
  }

  Block ParseBlock() {
    // Shared with ParseInlineStatements: with kMaxBlockDepth at 64, the 65th nested block fails.
    // The counter is not restored when Fail throws, because the whole parse is abandoned then.
    if (++block_depth_ > kMaxBlockDepth) Fail(kSynTooComplex);
    Block block;
    for (;;) {
      SkipSeparators();
      if (AtBlockEnd()) break;
      // Procedure headers are accepted only by Run at top level; inside any block they are a
      // syntax error.
      if (IsWord(u"function") || IsWord(u"sub") || IsWord(u"public") || IsWord(u"private")) Fail(kSynSyntax);
      ParseStatementInto(block);
    }
    --block_depth_;
    return block;
  }

  // Takes its position from the current token, so callers create the node before consuming the
  // keyword.
  std::unique_ptr<Stmt> NewStmt(StmtKind kind) {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->line = Cur().line;
    s->column = Cur().column;
    return s;
  }

  void ParseStatementInto(Block& block) {
    block.push_back(ParseStatement());
    // Every statement in a block must be followed by a line break, a colon, the end of the text
    // or, inside a single-line If, Else.
    EndOfStatement();
  }

  std::unique_ptr<Stmt> ParseStatement() {
    if (!At(TokenKind::kIdentifier)) Fail(kSynExpectedStatement);
    const UString w = Cur().text;
    // Public and Private act as Dim only while locals_ points at the globals, that is, outside
    // procedures; inside a procedure they reach the reserved-word test below and fail.
    if (w == u"dim" || ((w == u"public" || w == u"private") && locals_ == &program_->globals))
      return ParseDim();
    if (w == u"redim") return ParseReDim();
    if (w == u"const") return ParseConst();
    if (w == u"if") return ParseIf();
    if (w == u"for") return ParseFor();
    if (w == u"do") return ParseDo();
    if (w == u"while") return ParseWhile();
    if (w == u"select") return ParseSelect();
    if (w == u"exit") return ParseExit();
    if (w == u"on") return ParseOnError();
    if (w == u"erase") return ParseErase();
    if (w == u"call") {
      auto s = NewStmt(StmtKind::kCall);
      Next();
      s->target = ParseCallTarget();
      return s;
    }
    if (w == u"set") {
      // Set takes a name, member chain and optional arguments on the left, and any expression on
      // the right.
      auto s = NewStmt(StmtKind::kSet);
      Next();
      s->target = ParseCallTarget();
      if (s->target->kind == ExprKind::kIndex) Fail(kSynSyntax);
      ExpectOp(u"=", kSynExpectedEquals);
      s->value = ParseExpression();
      return s;
    }
    if (IsReserved(w) && w != u"err") Fail(kSynExpectedStatement);
    return ParseAssignmentOrCall();
  }

  // name[(args)][.member]: the target of Call, Set or an assignment.
  ExprPtr ParseCallTarget() {
    // Arguments are attached directly to the Name or Member node by setting has_parens. A dot
    // counts as member access only when no space precedes it.
    if (!At(TokenKind::kIdentifier) || IsReserved(Cur().text)) Fail(kSynExpectedIdentifier);
    ExprPtr e = NameExpr();
    if (IsOp(u"(")) ParseArguments(e.get());
    while (IsOp(u".") && !Cur().space_before) {
      Next();
      e = MemberExpr(std::move(e));
      if (IsOp(u"(")) ParseArguments(e.get());
    }
    return e;
  }

  // Parses the leading name chain once. An equals sign then makes an assignment, and a statement
  // end makes a call with at most one parenthesised argument. Anything else rewinds and reparses
  // the arguments without parentheses.
  std::unique_ptr<Stmt> ParseAssignmentOrCall() {
    auto s = NewStmt(StmtKind::kCall);
    size_t start = p_;
    ExprPtr target = NameExpr();
    bool had_parens = false;
    if (IsOp(u"(")) {
      ParseArguments(target.get());
      had_parens = true;
    }
    while (IsOp(u".") && !Cur().space_before) {
      Next();
      target = MemberExpr(std::move(target));
      // Only parentheses directly after the last member count: in a(1).b the flag is cleared again
      // by .b.
      had_parens = false;
      if (IsOp(u"(")) {
        ParseArguments(target.get());
        had_parens = true;
      }
    }
    // Both Foo(1) = 2 and a.b = 3 become assignments; the target keeps its arguments as
    // subscripts.
    if (IsOp(u"=")) {
      Next();
      s->kind = StmtKind::kAssign;
      s->target = std::move(target);
      s->value = ParseExpression();
      return s;
    }
    if (AtStatementEnd()) {
      // Foo(a, b) as a statement fails; several arguments need Call or no parentheses.
      if (had_parens && target->args.size() > 1) Fail(kSynParenthesesOnSub);
      if (had_parens && target->args.size() == 1 && target->args[0]) {
        // "Foo (x)" passes x by value: the parentheses belong to the argument.
        ExprPtr arg = std::move(target->args[0]);
        auto paren = std::make_unique<Expr>();
        paren->kind = ExprKind::kParen;
        paren->line = arg->line;
        paren->column = arg->column;
        paren->operand = std::move(arg);
        target->args[0] = std::move(paren);
      }
      // Cleared so the call looks like one written without parentheses, while its single argument
      // keeps its own Paren wrapper.
      target->has_parens = false;
      s->target = std::move(target);
      return s;
    }
    // A call without parentheses whose arguments follow: "Foo a, (b) + 1".
    p_ = start;
    target = NameExpr();
    while (IsOp(u".") && !Cur().space_before) {
      Next();
      target = MemberExpr(std::move(target));
    }
    for (;;) {
      if (IsOp(u",")) {
        // An empty argument is stored as null: Foo a, , b gives args {a, null, b}.
        target->args.push_back(nullptr);
      } else {
        target->args.push_back(ParseExpression());
      }
      if (!IsOp(u",")) break;
      Next();
      // A trailing comma fails, so Foo a, is rejected.
      if (AtStatementEnd()) Fail(kSynExpectedExpression);
    }
    s->target = std::move(target);
    return s;
  }

  std::unique_ptr<Stmt> ParseDim() {
    auto s = NewStmt(StmtKind::kDim);
    Next();
    // Dim bounds must be number literals, and Dim a() declares an array with no bounds; every name
    // is noted as a local of the current scope.
    for (;;) {
      DimItem item;
      std::tie(item.name, item.display) = ExpectName();
      if (IsOp(u"(")) {
        Next();
        item.is_array = true;
        if (!IsOp(u")")) {
          for (;;) {
            if (!At(TokenKind::kNumber)) Fail(kSynExpectedInteger);
            item.bounds.push_back(LiteralExpr());
            // At most 60 dimensions; the 61st bound fails.
            if (item.bounds.size() > 60) Fail(kSynSyntax);
            if (!IsOp(u",")) break;
            Next();
          }
        }
        ExpectOp(u")", kSynExpectedRParen);
      }
      NoteLocal(item.name);
      s->items.push_back(std::move(item));
      if (!IsOp(u",")) break;
      Next();
    }
    return s;
  }

  // Unlike Dim, ReDim needs parentheses, takes any expression as a bound and does not note the
  // name as a local.
  std::unique_ptr<Stmt> ParseReDim() {
    auto s = NewStmt(StmtKind::kReDim);
    Next();
    if (IsWord(u"preserve")) s->preserve = true, Next();
    for (;;) {
      DimItem item;
      std::tie(item.name, item.display) = ExpectName();
      item.is_array = true;
      ExpectOp(u"(", kSynExpectedLParen);
      for (;;) {
        item.bounds.push_back(ParseExpression());
        if (item.bounds.size() > 60) Fail(kSynSyntax);
        if (!IsOp(u",")) break;
        Next();
      }
      ExpectOp(u")", kSynExpectedRParen);
      s->items.push_back(std::move(item));
      if (!IsOp(u",")) break;
      Next();
    }
    return s;
  }

  // The value must be a literal, optionally after one minus sign, which becomes a Negate node:
  // Const k = -5 gives Negate(Literal 5). Parenthesised or computed values fail.
  std::unique_ptr<Stmt> ParseConst() {
    auto s = NewStmt(StmtKind::kConst);
    Next();
    for (;;) {
      DimItem item;
      std::tie(item.name, item.display) = ExpectName();
      ExpectOp(u"=", kSynExpectedEquals);
      bool negative = false;
      if (IsOp(u"-")) negative = true, Next();
      if (IsOp(u"(")) Fail(kSynExpectedLiteral);
      if (At(TokenKind::kNumber) || At(TokenKind::kString) || At(TokenKind::kDate)) {
        item.value = LiteralExpr();
      } else if (IsWord(u"true") || IsWord(u"false") || IsWord(u"empty") || IsWord(u"null") ||
                 IsWord(u"nothing")) {
        // ParsePrimary turns these words into literal nodes and consumes them.
        item.value = ParsePrimary();
      } else {
        Fail(kSynExpectedLiteral);
      }
      if (negative) item.value = Unary(ExprKind::kNegate, std::move(item.value));
      NoteLocal(item.name);
      s->items.push_back(std::move(item));
      if (!IsOp(u",")) break;
      Next();
    }
    return s;
  }

  std::unique_ptr<Stmt> ParseErase() {
    // Erase records only names, as DimItems without bounds.
    auto s = NewStmt(StmtKind::kErase);
    Next();
    for (;;) {
      DimItem item;
      std::tie(item.name, item.display) = ExpectName();
      s->items.push_back(std::move(item));
      if (!IsOp(u",")) break;
      Next();
    }
    return s;
  }

  std::unique_ptr<Stmt> ParseIf() {
    auto s = NewStmt(StmtKind::kIf);
    Next();
    IfBranch first;
    first.condition = ParseExpression();
    ExpectWord(u"then", kSynExpectedThen);
    // Any token after Then other than a line break or the end of the text selects the single-line
    // form.
    if (!At(TokenKind::kNewLine) && !At(TokenKind::kEnd)) {
      // Single-line form: If c Then a : b Else d : e
      ++single_line_if_;
      first.body = ParseInlineStatements();
      s->branches.push_back(std::move(first));
      if (IsWord(u"else")) {
        Next();
        s->has_else = true;
        s->else_body = ParseInlineStatements();
      }
      --single_line_if_;
      // An End If on the same line after a single-line If is consumed and adds nothing to the
      // tree.
      if (IsWord(u"end") && Peek().kind == TokenKind::kIdentifier && Peek().text == u"if") Next(), Next();
      return s;
    }
    first.body = ParseBlock();
    s->branches.push_back(std::move(first));
    for (;;) {
      if (IsWord(u"elseif")) {
        Next();
        IfBranch branch;
        branch.condition = ParseExpression();
        ExpectWord(u"then", kSynExpectedThen);
        // When statements follow an ElseIf's Then on the same line, they are parsed inline first,
        // and the block up to the next ElseIf, Else or End is appended to the same branch.
        if (At(TokenKind::kNewLine) || At(TokenKind::kColon)) {
          branch.body = ParseBlock();
        } else {
          ++single_line_if_;
          branch.body = ParseInlineStatements();
          --single_line_if_;
          Block rest = ParseBlock();
          for (auto& r : rest) branch.body.push_back(std::move(r));
        }
        s->branches.push_back(std::move(branch));
        continue;
      }
      if (IsWord(u"else")) {
        Next();
        s->has_else = true;
        s->else_body = ParseBlock();
      }
      // Else ends the chain: an ElseIf after Else stops its block and then fails as a missing End.
      break;
    }
    ExpectWord(u"end", kSynExpectedEnd);
    ExpectWord(u"if", kSynExpectedIf);
    return s;
  }

  // Statements of a single-line If, up to Else or the end of the line.
  Block ParseInlineStatements() {
    if (++block_depth_ > kMaxBlockDepth) Fail(kSynTooComplex);
    Block block;
    for (;;) {
      while (At(TokenKind::kColon)) Next();
      if (At(TokenKind::kNewLine) || At(TokenKind::kEnd) || IsWord(u"else")) break;
      // Leaves End If for ParseIf to consume.
      if (IsWord(u"end") && Peek().kind == TokenKind::kIdentifier && Peek().text == u"if") break;
      block.push_back(ParseStatement());
      // A colon continues the list; otherwise the statement must stop at Else, the line end or an
      // End word, and the list ends there.
      if (!At(TokenKind::kColon)) {
        if (!AtStatementEnd() && !IsWord(u"end")) Fail(kSynExpectedEndOfStatement);
        if (!At(TokenKind::kColon)) break;
      }
    }
    --block_depth_;
    return block;
  }

  std::unique_ptr<Stmt> ParseFor() {
    auto s = NewStmt(StmtKind::kFor);
    Next();
    // For Each keeps the collection in value; a counted For keeps the start in value, the end in
    // limit and the optional Step in step.
    if (IsWord(u"each")) {
      Next();
      s->kind = StmtKind::kForEach;
      std::tie(s->variable, s->variable_display) = ExpectName();
      ExpectWord(u"in", kSynExpectedIn);
      s->value = ParseExpression();
    } else {
      std::tie(s->variable, s->variable_display) = ExpectName();
      ExpectOp(u"=", kSynExpectedEquals);
      s->value = ParseExpression();
      ExpectWord(u"to", kSynExpectedTo);
      s->limit = ParseExpression();
      if (IsWord(u"step")) {
        Next();
        s->step = ParseExpression();
      }
    }
    EndOfStatement();
    // Raised only while the body is parsed, so Exit For is valid inside it and nowhere after it.
    ++loops_.for_depth;
    s->body = ParseBlock();
    --loops_.for_depth;
    ExpectWord(u"next", kSynExpectedNext);
    // Next may repeat the loop variable, and For i ... Next j fails; a reserved word after Next is
    // left for the caller's end-of-statement check.
    if (At(TokenKind::kIdentifier) && !IsReserved(Cur().text)) {
      if (Cur().text != s->variable) Fail(kSynSyntax);
      Next();
    }
    return s;
  }

  std::unique_ptr<Stmt> ParseDo() {
    auto s = NewStmt(StmtKind::kDo);
    Next();
    // A While or Until condition may follow Do, tested before each pass, or follow Loop, tested
    // after; until records which keyword was used.
    if (IsWord(u"while") || IsWord(u"until")) {
      s->until = IsWord(u"until");
      Next();
      s->condition = ParseExpression();
      s->test_first = true;
    }
    EndOfStatement();
    ++loops_.do_depth;
    s->body = ParseBlock();
    --loops_.do_depth;
    ExpectWord(u"loop", kSynExpectedLoop);
    if (IsWord(u"while") || IsWord(u"until")) {
      // A condition on both Do and Loop is rejected.
      if (s->condition) Fail(kSynExpectedEndOfStatement);
      s->until = IsWord(u"until");
      Next();
      s->condition = ParseExpression();
      s->test_first = false;
    }
    return s;
  }

  std::unique_ptr<Stmt> ParseWhile() {
    // While does not change loops_, so Exit For or Exit Do inside it is accepted only when an
    // enclosing For or Do exists.
    auto s = NewStmt(StmtKind::kWhile);
    Next();
    s->condition = ParseExpression();
    EndOfStatement();
    s->body = ParseBlock();
    ExpectWord(u"wend", kSynExpectedWend);
    return s;
  }

  std::unique_ptr<Stmt> ParseSelect() {
    // Case clauses follow until End Select. Each clause holds comma-separated tests of the form Is
    // op value, a single value, or low To high.
    auto s = NewStmt(StmtKind::kSelect);
    Next();
    ExpectWord(u"case", kSynExpectedCase);
    s->value = ParseExpression();
    EndOfStatement();
    // Skips blank lines before the first Case; later Cases are reached because ParseBlock stops at
    // the word case.
    SkipSeparators();
    while (IsWord(u"case")) {
      Next();
      // Checked after the Case word is consumed, so any Case following Case Else fails with a
      // missing-End error.
      if (s->has_else) Fail(kSynExpectedEnd);
      CaseClause clause;
      if (IsWord(u"else")) {
        Next();
        s->has_else = true;
        s->else_body = ParseBlock();
        continue;
      }
      for (;;) {
        CaseClause::Test test;
        if (IsWord(u"is")) {
          Next();
          test.is_comparison = true;
          // ComparisonOp only reads the operator; the Next below consumes it.
          test.op = ComparisonOp();
          Next();
          // The value is taken from ParseConcat, below the comparisons, so it stops before any
          // further comparison operator.
          test.value = ParseConcat();
        } else {
          test.value = ParseExpression();
          if (IsWord(u"to")) {
            Next();
            test.high = ParseExpression();
          }
        }
        clause.tests.push_back(std::move(test));
        if (!IsOp(u",")) break;
        Next();
      }
      clause.body = ParseBlock();
      s->cases.push_back(std::move(clause));
    }
    ExpectWord(u"end", kSynExpectedEnd);
    ExpectWord(u"select", kSynExpectedSelect);
    return s;
  }

  BinaryOp ComparisonOp() {
    // Maps the current operator token without advancing; anything other than the six comparisons
    // fails.
    if (At(TokenKind::kOperator)) {
      const UString& o = Cur().text;
      if (o == u"=") return BinaryOp::kEqual;
      if (o == u"<>") return BinaryOp::kNotEqual;
      if (o == u"<") return BinaryOp::kLess;
      if (o == u">") return BinaryOp::kGreater;
      if (o == u"<=") return BinaryOp::kLessEqual;
      if (o == u">=") return BinaryOp::kGreaterEqual;
    }
    Fail(kSynExpectedExpression);
  }

  std::unique_ptr<Stmt> ParseExit() {
    auto s = NewStmt(StmtKind::kExit);
    Next();
    // Exit Function only inside a Function, Exit Sub only inside a Sub, Exit For or Exit Do only
    // with a positive loop count; any other pairing fails as an invalid exit.
    if (IsWord(u"function") && in_function_ == 1)
      s->exit_kind = ExitKind::kFunction;
    else if (IsWord(u"sub") && in_function_ == 2)
      s->exit_kind = ExitKind::kSub;
    else if (IsWord(u"for") && loops_.for_depth > 0)
      s->exit_kind = ExitKind::kFor;
    else if (IsWord(u"do") && loops_.do_depth > 0)
      s->exit_kind = ExitKind::kDo;
    else
      Fail(kSynInvalidExit);
    Next();
    return s;
  }

  std::unique_ptr<Stmt> ParseOnError() {
    // Accepts On Error Resume Next or On Error GoTo 0; the kind test rejects 0.0, so only an
    // integer literal zero is taken.
    auto s = NewStmt(StmtKind::kOnErrorResumeNext);
    Next();
    ExpectWord(u"error", kSynSyntax);
    if (IsWord(u"resume")) {
      Next();
      ExpectWord(u"next", kSynExpectedNext);
      return s;
    }
    ExpectWord(u"goto", kSynSyntax);
    if (!At(TokenKind::kNumber) || Cur().value.integer() != 0 || Cur().value.kind() == VarKind::kDouble)
      Fail(kSynSyntax);
    Next();
    s->kind = StmtKind::kOnErrorGoto0;
    return s;
  }

  // ---- expressions ----
  ExprPtr NewExpr(ExprKind kind) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = Cur().line;
    e->column = Cur().column;
    return e;
  }

  // Makes no reserved-word check; its callers make that check first.
  ExprPtr NameExpr() {
    ExprPtr e = NewExpr(ExprKind::kName);
    e->name = Cur().text;
    e->display = Cur().original;
    Next();
    return e;
  }

  ExprPtr MemberExpr(ExprPtr base) {
    // Only the token kind is checked, so a member name may be a reserved word, as in x.end.
    if (!At(TokenKind::kIdentifier)) Fail(kSynExpectedIdentifier);
    ExprPtr e = NewExpr(ExprKind::kMember);
    e->name = Cur().text;
    e->display = Cur().original;
    e->operand = std::move(base);
    CheckDepth(e.get());
    Next();
    return e;
  }

  ExprPtr LiteralExpr() {
    ExprPtr e = NewExpr(ExprKind::kLiteral);
    e->literal = Cur().value;
    Next();
    return e;
  }

  // "(a, , b)": arguments of a call or subscripts; an omitted one is null.
  void ParseArguments(Expr* e) {
    // Called with the cursor on the opening parenthesis. f(a, , b) gives args {a, null, b}, f(a,)
    // gives {a, null}, and f() gives has_parens with no args; the 257th argument fails.
    Next();  // '('
    e->has_parens = true;
    if (IsOp(u")")) {
      Next();
      return;
    }
    for (;;) {
      if (IsOp(u",") || IsOp(u")"))
        e->args.push_back(nullptr);
      else
        e->args.push_back(ParseExpression());
      if (e->args.size() > 256) Fail(kSynTooComplex);
      if (!IsOp(u",")) break;
      Next();
    }
    ExpectOp(u")", kSynExpectedRParen);
    // Measured once, after every argument is attached.
    CheckDepth(e);
  }

  void CheckDepth(Expr* e) {
    // Uses the children's stored depths, so a tree deeper than kMaxExpressionDepth (200) fails as
    // soon as the node that crosses the limit is built.
    if (DepthOf(e) > kMaxExpressionDepth) Fail(kSynTooComplex);
  }

  // The position comes from the operator token saved by the caller, not from the left operand.
  ExprPtr Binary(BinaryOp op, ExprPtr lhs, ExprPtr rhs, int line, int column) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::kBinary;
    e->op = op;
    e->line = line;
    e->column = column;
    e->lhs = std::move(lhs);
    e->rhs = std::move(rhs);
    CheckDepth(e.get());
    return e;
  }

  ExprPtr Unary(ExprKind kind, ExprPtr operand) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = operand->line;
    e->column = operand->column;
    e->operand = std::move(operand);
    CheckDepth(e.get());
    return e;
  }

  ExprPtr ParseExpression() {
    // expr_nesting_ limits the parser's own recursion, separately from tree depth: more than 100
    // nested entries through parentheses, arguments, Not or unary signs fail.
    if (++expr_nesting_ > kMaxExpressionDepth / 2) Fail(kSynTooComplex);
    ExprPtr e = ParseImp();
    --expr_nesting_;
    return e;
  }

  // The parameter name Next shadows the cursor method, which is why the loop spells out
  // Parser::Next. Example: a or b or c builds Or(Or(a, b), c).
  template <typename Next>
  ExprPtr LeftAssoc(Next next, const char16_t* word, BinaryOp op) {
    ExprPtr e = (this->*next)();
    while (IsWord(word)) {
      int line = Cur().line, column = Cur().column;
      Parser::Next();
      e = Binary(op, std::move(e), (this->*next)(), line, column);
    }
    return e;
  }

  // Precedence from loosest to tightest: Imp, Eqv, Xor, Or, And, Not, comparisons, &, + and -,
  // Mod, backslash, * and /, unary sign, ^.
  ExprPtr ParseImp() { return LeftAssoc(&Parser::ParseEqv, u"imp", BinaryOp::kImp); }
  ExprPtr ParseEqv() { return LeftAssoc(&Parser::ParseXor, u"eqv", BinaryOp::kEqv); }
  ExprPtr ParseXor() { return LeftAssoc(&Parser::ParseOr, u"xor", BinaryOp::kXor); }
  ExprPtr ParseOr() { return LeftAssoc(&Parser::ParseAnd, u"or", BinaryOp::kOr); }
  ExprPtr ParseAnd() { return LeftAssoc(&Parser::ParseNot, u"and", BinaryOp::kAnd); }

  ExprPtr ParseNot() {
    // Not binds looser than comparisons, so Not a = b is Not(a = b).
    if (IsWord(u"not")) {
      Next();
      if (++expr_nesting_ > kMaxExpressionDepth / 2) Fail(kSynTooComplex);
      ExprPtr e = Unary(ExprKind::kNot, ParseNot());
      --expr_nesting_;
      return e;
    }
    return ParseComparison();
  }

  ExprPtr ParseComparison() {
    // Comparisons chain to the left: a < b < c is (a < b) < c, and Is is parsed at the same level.
    ExprPtr e = ParseConcat();
    for (;;) {
      BinaryOp op;
      if (IsWord(u"is"))
        op = BinaryOp::kIs;
      else if (At(TokenKind::kOperator) && (Cur().text == u"=" || Cur().text == u"<>" || Cur().text == u"<" ||
                                            Cur().text == u">" || Cur().text == u"<=" || Cur().text == u">="))
        op = ComparisonOp();
      else
        break;
      int line = Cur().line, column = Cur().column;
      Next();
      e = Binary(op, std::move(e), ParseConcat(), line, column);
    }
    return e;
  }

  ExprPtr ParseConcat() {
    ExprPtr e = ParseAdditive();
    while (IsOp(u"&")) {
      int line = Cur().line, column = Cur().column;
      Next();
      e = Binary(BinaryOp::kConcat, std::move(e), ParseAdditive(), line, column);
    }
    return e;
  }

  ExprPtr ParseAdditive() {
    ExprPtr e = ParseMod();
    while (IsOp(u"+") || IsOp(u"-")) {
      BinaryOp op = IsOp(u"+") ? BinaryOp::kAdd : BinaryOp::kSubtract;
      int line = Cur().line, column = Cur().column;
      Next();
      e = Binary(op, std::move(e), ParseMod(), line, column);
    }
    return e;
  }

  // Mod sits between addition and integer division: a + b Mod c is a + (b Mod c).
  ExprPtr ParseMod() { return LeftAssoc(&Parser::ParseIntDivide, u"mod", BinaryOp::kMod); }

  ExprPtr ParseIntDivide() {
    ExprPtr e = ParseMultiplicative();
    while (IsOp(u"\\")) {
      int line = Cur().line, column = Cur().column;
      Next();
      e = Binary(BinaryOp::kIntDivide, std::move(e), ParseMultiplicative(), line, column);
    }
    return e;
  }

  ExprPtr ParseMultiplicative() {
    ExprPtr e = ParseUnary();
    while (IsOp(u"*") || IsOp(u"/")) {
      BinaryOp op = IsOp(u"*") ? BinaryOp::kMultiply : BinaryOp::kDivide;
      int line = Cur().line, column = Cur().column;
      Next();
      e = Binary(op, std::move(e), ParseUnary(), line, column);
    }
    return e;
  }

  ExprPtr ParseUnary() {
    // A sign binds looser than ^, so -2 ^ 2 is Negate(2 ^ 2); a unary plus adds no node.
    if (IsOp(u"-") || IsOp(u"+")) {
      bool negate = IsOp(u"-");
      Next();
      if (++expr_nesting_ > kMaxExpressionDepth / 2) Fail(kSynTooComplex);
      ExprPtr operand = ParseUnary();
      --expr_nesting_;
      return negate ? Unary(ExprKind::kNegate, std::move(operand)) : std::move(operand);
    }
    return ParsePower();
  }

  // ^ groups to the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2. Signs right after ^ belong to the exponent: in
  // 2 ^ - - 3 the 3 is wrapped in two Negate nodes, and plus signs add none.
  ExprPtr ParsePower() {
    ExprPtr e = ParsePostfix();
    while (IsOp(u"^")) {
      int line = Cur().line, column = Cur().column;
      Next();
      int negations = 0;
      while (IsOp(u"-") || IsOp(u"+")) {
        if (IsOp(u"-")) ++negations;
        Next();
        if (negations > kMaxExpressionDepth) Fail(kSynTooComplex);
      }
      ExprPtr rhs = ParsePostfix();
      for (int i = 0; i < negations; ++i) rhs = Unary(ExprKind::kNegate, std::move(rhs));
      e = Binary(BinaryOp::kPower, std::move(e), std::move(rhs), line, column);
    }
    return e;
  }

  ExprPtr ParsePostfix() {
    // The first parentheses after a bare name become that Name node's args; later ones wrap the
    // node in an Index. a(1)(2) is Index(Name a with {1}, {2}), and a.b(1) is Index(Member b,
    // {1}).
    ExprPtr e = ParsePrimary();
    for (;;) {
      if (IsOp(u"(") && e->kind == ExprKind::kName && !e->has_parens && e->args.empty()) {
        ParseArguments(e.get());
      } else if (IsOp(u"(") && (e->kind == ExprKind::kName || e->kind == ExprKind::kIndex ||
                                e->kind == ExprKind::kMember)) {
        ExprPtr index = NewExpr(ExprKind::kIndex);
        index->operand = std::move(e);
        ParseArguments(index.get());
        e = std::move(index);
      } else if (IsOp(u".") && !Cur().space_before &&
                 (e->kind == ExprKind::kName || e->kind == ExprKind::kMember ||
                  e->kind == ExprKind::kIndex)) {
        Next();
        e = MemberExpr(std::move(e));
      } else {
        break;
      }
    }
    return e;
  }

  ExprPtr ParsePrimary() {
    // Numbers, strings and dates come from the token; True, False, Empty, Null and Nothing become
    // literal nodes; ( starts a nested expression; other reserved words fail.
    switch (Cur().kind) {
      case TokenKind::kNumber:
      case TokenKind::kString:
      case TokenKind::kDate:
        return LiteralExpr();
      case TokenKind::kOperator:
        if (IsOp(u"(")) {
          ExprPtr e = NewExpr(ExprKind::kParen);
          Next();
          e->operand = ParseExpression();
          ExpectOp(u")", kSynExpectedRParen);
          CheckDepth(e.get());
          return e;
        }
        // Fail never returns, so control does not fall into the identifier case.
        Fail(kSynExpectedExpression);
      case TokenKind::kIdentifier: {
        const UString& w = Cur().text;
        if (w == u"true" || w == u"false") {
          ExprPtr e = NewExpr(ExprKind::kLiteral);
          e->literal = Variant::Boolean(w == u"true");
          Next();
          return e;
        }
        if (w == u"empty" || w == u"null" || w == u"nothing") {
          ExprPtr e = NewExpr(ExprKind::kLiteral);
          // Empty is the default-constructed Variant.
          e->literal = w == u"null" ? Variant::Null() : w == u"nothing" ? Variant::Nothing() : Variant();
          Next();
          return e;
        }
        if (IsReserved(w)) Fail(kSynExpectedExpression);
        return NameExpr();
      }
      default:
        Fail(kSynExpectedExpression);
    }
  }

  std::vector<Token> t_;
  size_t p_ = 0;
  std::unique_ptr<Program> program_;
  // Where NoteLocal records names: the program's globals or the current procedure's locals.
  std::vector<UString>* locals_ = nullptr;
  int in_function_ = 0;  // 0 top level, 1 Function, 2 Sub
  LoopContext loops_;
  // Open blocks, including single-line If bodies, checked against kMaxBlockDepth.
  int block_depth_ = 0;
  // Nested entries into the expression parser, limited to kMaxExpressionDepth / 2.
  int expr_nesting_ = 0;
  // Greater than zero while single-line If statements are parsed, which lets Else end a statement.
  int single_line_if_ = 0;
};

int DepthOf(Expr* e) {
  // The children were measured when they were built, so one level is enough.
  int d = 0;
  auto child = [&d](const Expr* c) {
    if (c) d = std::max(d, c->depth);
  };
  child(e->lhs.get());
  child(e->rhs.get());
  child(e->operand.get());
  for (const auto& a : e->args) child(a.get());
  // Stored on the node so its parent reads it without walking the subtree; children of depth 3 and
  // 5 give 6.
  e->depth = d + 1;
  return e->depth;
}

}  // namespace

UString SourceLine(UStringView source, int line) {
  int current = 1;
  size_t start = 0;
  for (size_t i = 0; i < source.size() && current < line; ++i) {
    if (source[i] == u'\n' || (source[i] == u'\r' && (i + 1 >= source.size() || source[i + 1] != u'\n'))) {
      ++current;
      start = i + 1;
    }
  }
  // Line numbers below 1 or past the last line give an empty string.
  if (current != line) return UString();
  size_t end = start;
  while (end < source.size() && source[end] != u'\r' && source[end] != u'\n') ++end;
  return UString(source.substr(start, end - start));
}

std::unique_ptr<Program> ParseProgram(UStringView source, ScriptError* error) {
  std::vector<Token> tokens;
  ScriptError scratch;
  // The caller may pass null; the details are then written to a local error that is discarded.
  ScriptError& err = error ? *error : scratch;
  // Reset first, so a successful parse leaves the caller's error in its default state.
  err = ScriptError{};
  if (!Tokenize(source, &tokens, &err)) {
    // After a lexer failure, the error's other fields come from Tokenize; only the text of the
    // line is added here.
    err.source_line = SourceLine(source, err.line);
    return nullptr;
  }
  Parser parser(std::move(tokens));
  // Only ParseFailure is caught; any other exception passes to the caller.
  try {
    return parser.Run();
  } catch (const ParseFailure& f) {
    err.number = f.number;
    err.description = ErrorText(f.number);
    err.line = f.line;
    err.column = f.column;
    err.syntax = true;
    err.source_line = SourceLine(source, f.line);
    return nullptr;
  }
}

}  // namespace platform::script
