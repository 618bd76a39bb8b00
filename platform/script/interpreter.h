// The tree-walking interpreter behind ScriptEngine. Statements are in
// interpreter.cpp, expressions and calls in evaluator.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/script/ast.h"
#include "platform/script/builtins.h"
#include "platform/script/dialogs.h"
#include "platform/script/errors.h"
#include "platform/script/script_engine.h"
#include "platform/script/variant.h"

namespace platform::script {

class Interpreter {
 public:
  Interpreter();

  bool AddCode(UStringView source, ScriptError* error);
  bool HasProcedure(UStringView name) const;
  bool HasName(UStringView name) const;
  bool Call(UStringView name, std::optional<int32_t> argument, Variant* result, ScriptError* error);
  bool GetGlobal(UStringView name, Variant* value) const;
  bool SetGlobal(UStringView name, const Variant& value);
  void SetLimits(const ScriptLimits& limits) { limits_ = limits; }
  void SetDialogs(ScriptDialogs* dialogs) { dialogs_ = dialogs; }
  void Reset();

 private:
  struct Slot {
    Variant value;
    bool is_const = false;
  };
  using Scope = std::unordered_map<UString, Slot>;

  // One running procedure (or the top-level code of a text).
  struct Frame {
    const Procedure* procedure = nullptr;  // null at the top level
    Scope locals;
    std::unordered_map<UString, Slot*> by_ref;  // ByRef parameters
    bool resume_next = false;
    bool option_explicit = false;
    std::shared_ptr<const UString> source;
  };

  enum class Flow { kNormal, kExitFor, kExitDo, kExitProcedure };

  // A ByRef argument that is an array element: copied in, written back after
  // the call (the array may change size meanwhile, so no pointer is kept).
  struct WriteBack {
    Slot* array_slot;
    std::vector<int32_t> subscripts;
    UString parameter;
  };

  // The budget of one run. A dialog callback may call back into the engine
  // while a script waits in MsgBox; the inner run gets its own budget and the
  // outer one's is restored afterwards.
  struct RunState {
    uint64_t steps = 0;
    std::chrono::steady_clock::time_point deadline;
    bool has_deadline = false;
    uintptr_t stack_base = 0;
    int call_depth = 0;
  };
  class RunScope;

  // ---- interpreter.cpp: statements ----
  void BeginRun();
  void Step();
  void CheckStack();
  bool Fail(const ScriptException& e, UStringView source, ScriptError* error);
  Flow ExecBlock(const Block& block, Frame& frame);
  Flow ExecStatement(const Stmt& stmt, Frame& frame);
  Flow ExecInner(const Stmt& stmt, Frame& frame);
  void ExecAssign(const Stmt& stmt, Frame& frame);
  void ExecCallStatement(const Stmt& stmt, Frame& frame);
  void ExecDim(const Stmt& stmt, Frame& frame);
  void ExecReDim(const Stmt& stmt, Frame& frame);
  void ExecConst(const Stmt& stmt, Frame& frame);
  void ExecErase(const Stmt& stmt, Frame& frame);
  Flow ExecIf(const Stmt& stmt, Frame& frame);
  Flow ExecFor(const Stmt& stmt, Frame& frame);
  Flow ExecForEach(const Stmt& stmt, Frame& frame);
  Flow ExecDo(const Stmt& stmt, Frame& frame);
  Flow ExecSelect(const Stmt& stmt, Frame& frame);
  bool LoopCondition(const Stmt& stmt, Frame& frame);

  // ---- evaluator.cpp: names, expressions, calls ----
  Slot* FindVariable(Frame& frame, const UString& name);
  const Slot* FindGlobal(const UString& name) const;
  // The slot an assignment writes: an existing variable, else a new one in
  // the frame (an error under Option Explicit).
  Slot* SlotForWrite(Frame& frame, const UString& name, const UString& display);
  // Declares a name in the frame's own scope (Dim, Const, ReDim).
  Slot* Declare(Frame& frame, const UString& name);
  Variant Eval(const Expr& e, Frame& frame);
  // The value of an expression without copying it when it is a plain
  // variable: returns a reference to the variable or to `temp`.
  const Variant& EvalRef(const Expr& e, Frame& frame, Variant& temp);
  Variant EvalName(const Expr& e, Frame& frame);
  Variant EvalMember(const Expr& e, Frame& frame);
  Variant EvalBinary(const Expr& e, Frame& frame);
  std::vector<int32_t> EvalSubscripts(const std::vector<ExprPtr>& args, Frame& frame);
  const Variant& Element(const Variant& array_value, const std::vector<int32_t>& subscripts);
  Variant CallBuiltin(const BuiltinEntry& builtin, const Expr& e, Frame& frame);
  Variant CallProcedure(std::shared_ptr<const Procedure> procedure, const Expr* call, Frame& caller,
                        const Variant* single_argument);
  void CallErrMethod(const Expr& e, Frame& frame);
  bool IsSelfReference(const Frame& frame, const UString& name) const;
  // True for a literal, a Const or a built-in constant: VBScript converts
  // such a value to the type of the variable it is compared with.
  bool IsHardTyped(const Expr& e, Frame& frame);
  static bool MixedComparison(const Variant& a, const Variant& b);

  Scope globals_;
  std::unordered_map<UString, std::shared_ptr<const Procedure>> procedures_;
  // The Err object.
  int32_t err_number_ = 0;
  UString err_description_;
  UString err_source_;

  ScriptLimits limits_;
  ScriptDialogs* dialogs_ = nullptr;
  uint64_t steps_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  bool has_deadline_ = false;
  uintptr_t stack_base_ = 0;
  int call_depth_ = 0;
  int active_runs_ = 0;  // Reset waits until no run is on the stack
};

}  // namespace platform::script
