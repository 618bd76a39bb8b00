// The syntax tree the parser builds and the interpreter walks. Names are kept
// folded to lower case (VBScript is case-insensitive) next to their spelling
// as written, which messages use.
#pragma once

#include <memory>
#include <vector>

#include "platform/script/variant.h"
#include "platform/text/ustring.h"

namespace platform::script {

enum class BinaryOp {
  kPower,
  kMultiply,
  kDivide,
  kIntDivide,
  kMod,
  kAdd,
  kSubtract,
  kConcat,
  kEqual,
  kNotEqual,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
  kIs,
  kAnd,
  kOr,
  kXor,
  kEqv,
  kImp,
};

enum class ExprKind {
  kLiteral,  // literal
  kName,     // name, optionally with (arguments): variable, array element or call
  kMember,   // base.name (only the Err object has members)
  kIndex,    // base(arguments) on the result of another expression
  kParen,    // (operand): an argument in parentheses is passed by value
  kNegate,   // -operand
  kNot,      // Not operand
  kBinary,
};

struct Expr {
  ExprKind kind = ExprKind::kLiteral;
  int line = 0;
  int column = 0;
  int depth = 1;  // height of the subtree, bounded by the parser
  Variant literal;
  UString name;             // folded
  UString display;          // as written
  bool has_parens = false;  // kName: "f()" rather than "f"
  std::vector<std::unique_ptr<Expr>> args;
  std::unique_ptr<Expr> operand;  // kMember, kIndex base; kParen, kNegate, kNot operand
  BinaryOp op = BinaryOp::kAdd;
  std::unique_ptr<Expr> lhs, rhs;
};
using ExprPtr = std::unique_ptr<Expr>;

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

enum class StmtKind {
  kAssign,  // target = value (target: kName with or without arguments, kMember)
  kSet,     // Set target = value
  kCall,    // target holds the call (kName or kMember), by statement or Call
  kDim,     // Dim a, b(3)
  kReDim,   // ReDim [Preserve] a(n, m), ...
  kConst,   // Const a = literal, ...
  kIf,
  kFor,
  kForEach,
  kDo,
  kWhile,
  kSelect,
  kExit,
  kOnErrorResumeNext,
  kOnErrorGoto0,
  kErase,
};

enum class ExitKind { kFunction, kSub, kFor, kDo };

struct DimItem {
  UString name;
  UString display;
  bool is_array = false;        // Dim a() or Dim a(3)
  std::vector<ExprPtr> bounds;  // upper bounds, empty for "a()"
  ExprPtr value;                // Const only
};

struct IfBranch {
  ExprPtr condition;
  Block body;
};

struct CaseClause {
  // Each test: value alone, value To high, or Is <op> value.
  struct Test {
    ExprPtr value;
    ExprPtr high;  // range end, null when not a range
    bool is_comparison = false;
    BinaryOp op = BinaryOp::kEqual;
  };
  std::vector<Test> tests;  // empty for Case Else
  Block body;
};

struct Stmt {
  StmtKind kind = StmtKind::kCall;
  int line = 0;
  int column = 0;
  ExprPtr target;
  ExprPtr value;
  std::vector<DimItem> items;  // Dim, ReDim, Const, Erase
  bool preserve = false;
  std::vector<IfBranch> branches;  // If / ElseIf
  Block else_body;                 // If, Select (Case Else)
  bool has_else = false;
  // For: variable (name/display), from (value), to (limit), step; ForEach: value is the group.
  UString variable;
  UString variable_display;
  ExprPtr limit;
  ExprPtr step;
  Block body;
  // Do: condition (may be null), tested before or after the body, Until or While.
  ExprPtr condition;
  bool test_first = true;
  bool until = false;
  std::vector<CaseClause> cases;
  ExitKind exit_kind = ExitKind::kSub;
};

struct Parameter {
  UString name;
  UString display;
  bool by_value = false;
  bool is_array = false;  // "a()"
};

struct Procedure {
  UString name;
  UString display;
  bool is_function = false;
  std::vector<Parameter> params;
  Block body;
  std::vector<UString> locals;  // names declared with Dim or Const anywhere in the body
  bool option_explicit = false;
  int line = 0;
  std::shared_ptr<const UString> source;  // the text it came from, for error reports
};

// One parsed text: its procedures and its top-level statements.
struct Program {
  bool option_explicit = false;
  std::vector<std::shared_ptr<Procedure>> procedures;
  Block body;
  std::vector<UString> globals;  // names declared at the top level with Dim or Const
};

}  // namespace platform::script
