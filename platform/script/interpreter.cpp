// Statements: the top-level entry points, the step and stack limits, and
// the execution of each kind of statement.
#include "platform/script/interpreter.h"

#include <new>

#include "platform/script/conversions.h"
#include "platform/script/operators.h"
#include "platform/script/parser.h"

namespace platform::script {
namespace {

// How much of the caller's stack one run may use before a deep recursion
// becomes an "Out of stack space" error instead of a crash.
constexpr uintptr_t kStackBudget = 1024 * 1024;

// Returns the address of a local as a measure of the current stack depth. BeginRun records it as
// the base, and CheckStack measures the distance from it.
uintptr_t StackAddress() {
  char marker = 0;
  // Launder the local's address so the compiler cannot fold the comparison.
  uintptr_t address = reinterpret_cast<uintptr_t>(&marker);
  asm volatile("" : "+r"(address));
  return address;
}

// Accepts an ASCII letter followed by letters, digits or underscores. Example: "x_1" passes; "1x"
// and "" fail. SetGlobal uses it so the host cannot create a global that script text could never
// name.
bool IsIdentifier(UStringView name) {
  if (name.empty()) return false;
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (!letter(name[0])) return false;
  for (char16_t c : name) {
    if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'_') return false;
  }
  return true;
}

// Builds the Out of memory exception used when std::bad_alloc is caught, so an allocation failure
// reaches the host as an ordinary script error.
ScriptException OutOfMemory() {
  ScriptException e;
  e.number = kErrOutOfMemory;
  e.description = ErrorText(kErrOutOfMemory);
  return e;
}

}  // namespace

// Saves the budget of an outer run (if any), starts a fresh one, and puts
// the outer one back when the inner run ends.
class Interpreter::RunScope {
 public:
  // The outer values are saved before BeginRun overwrites them. A run started while another is
  // active gets fresh limits, and the outer run later resumes with its own step count, deadline,
  // stack base and depth.
  explicit RunScope(Interpreter* interpreter) : interpreter_(interpreter) {
    saved_.steps = interpreter->steps_;
    saved_.deadline = interpreter->deadline_;
    saved_.has_deadline = interpreter->has_deadline_;
    saved_.stack_base = interpreter->stack_base_;
    saved_.call_depth = interpreter->call_depth_;
    // A non-zero active_runs_ tells Reset that slots may still be referenced.
    ++interpreter->active_runs_;
    interpreter->BeginRun();
  }
  ~RunScope() {
    interpreter_->steps_ = saved_.steps;
    interpreter_->deadline_ = saved_.deadline;
    interpreter_->has_deadline_ = saved_.has_deadline;
    interpreter_->stack_base_ = saved_.stack_base;
    interpreter_->call_depth_ = saved_.call_depth;
    --interpreter_->active_runs_;
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  Interpreter* interpreter_;
  RunState saved_;
};

Interpreter::Interpreter() = default;

// Limits and dialogs are not touched; only the script state and the Err fields are cleared.
void Interpreter::Reset() {
  // Running code holds pointers to variables: forgetting them now would
  // leave those dangling, so a Reset from inside a run does nothing.
  if (active_runs_ > 0) return;
  globals_.clear();
  procedures_.clear();
  err_number_ = 0;
  err_description_.clear();
  err_source_.clear();
}

void Interpreter::BeginRun() {
  steps_ = 0;
  call_depth_ = 0;
  // A max_milliseconds of 0 means no time limit. Example: 500 sets the deadline half a second from
  // now.
  has_deadline_ = limits_.max_milliseconds != 0;
  if (has_deadline_)
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.max_milliseconds);
  // The base is taken in the frame of AddCode or Call, so CheckStack measures only the stack this
  // run adds.
  stack_base_ = StackAddress();
}

// Called once per statement, per procedure call and per loop iteration. The step limit is exact.
// The clock is read only when the count is a multiple of 256, so the deadline can be overrun by up
// to 255 steps.
void Interpreter::Step() {
  ++steps_;
  // A max_steps of 0 disables the count limit. With 1000, the 1001st step aborts.
  if (limits_.max_steps != 0 && steps_ > limits_.max_steps) ThrowError(kErrAborted);
  if (has_deadline_ && (steps_ & 255) == 0 && std::chrono::steady_clock::now() > deadline_)
    ThrowError(kErrAborted);
}

void Interpreter::CheckStack() {
  uintptr_t here = StackAddress();
  // Takes the absolute difference, so the check holds whether the stack grows down or up. More
  // than kStackBudget bytes (1 MiB) from the base raises Out of stack space.
  uintptr_t used = here < stack_base_ ? stack_base_ - here : here - stack_base_;
  if (used > kStackBudget) ThrowError(kErrOutOfStack);
}

// Copies a caught exception into the host's record and always returns false, so callers can return
// its result directly. syntax stays false here because parse failures are reported by the parser.
bool Interpreter::Fail(const ScriptException& e, UStringView source, ScriptError* error) {
  error->number = e.number;
  error->description = e.description;
  error->line = e.line;
  error->column = e.column;
  // The source line is looked up only when the exception has a line, no text yet, and a non-empty
  // source. AddCode and Call pass an empty view, so they rely on ExecStatement having filled in
  // source_line.
  error->source_line =
      e.line > 0 && e.source_line.empty() && !source.empty() ? SourceLine(source, e.line) : e.source_line;
  error->syntax = false;
  return false;
}

// Parses the whole text first; on a syntax error nothing is registered or run. Otherwise every
// procedure is registered, replacing any of the same name, before the top-level statements run, so
// the code can call procedures defined later in the same text. A run-time error stops the
// remaining statements, but procedures and globals already added stay.
bool Interpreter::AddCode(UStringView source, ScriptError* error) {
  ScriptError scratch;
  // A scratch record lets callers pass null for error while the code below writes to the record
  // unconditionally.
  ScriptError& err = error ? *error : scratch;
  err = ScriptError{};
  std::unique_ptr<Program> program = ParseProgram(source, &err);
  if (!program) return false;
  // One shared copy of the text is referenced by each procedure and by the top-level frame, for
  // error source lines.
  auto text = std::make_shared<const UString>(source);
  for (auto& procedure : program->procedures) {
    procedure->source = text;
    procedures_[procedure->name] = procedure;
  }
  Frame frame;
  frame.option_explicit = program->option_explicit;
  frame.source = text;
  RunScope run(this);
  try {
    // try_emplace keeps the value of a global that an earlier AddCode or SetGlobal already set.
    for (const UString& name : program->globals) globals_.try_emplace(name);
    ExecBlock(program->body, frame);
  } catch (const ScriptException& e) {
    return Fail(e, UStringView(), &err);
  } catch (const std::bad_alloc&) {
    return Fail(OutOfMemory(), UStringView(), &err);
  }
  return true;
}

// Folds the name to lower case before the lookup, as every host entry point here does.
bool Interpreter::HasProcedure(UStringView name) const {
  return procedures_.count(ToLower(name)) != 0;
}

// True for a procedure, or for a global variable or constant. Built-ins and the constants found by
// FindConstant are not considered.
bool Interpreter::HasName(UStringView name) const {
  UString folded = ToLower(name);
  return procedures_.count(folded) != 0 || globals_.count(folded) != 0;
}

// Runs a procedure by name for the host, with zero or one Long argument. An unknown name reports
// Type mismatch with the name, without starting a run. The argument count must still match the
// parameters. result is written only on success; for a Sub it is Empty.
bool Interpreter::Call(UStringView name, std::optional<int32_t> argument, Variant* result,
                       ScriptError* error) {
  ScriptError scratch;
  ScriptError& err = error ? *error : scratch;
  err = ScriptError{};
  auto it = procedures_.find(ToLower(name));
  if (it == procedures_.end()) {
    err.number = kErrTypeMismatch;
    err.description = ErrorText(kErrTypeMismatch) + u": '" + UString(name) + u"'";
    return false;
  }
  std::shared_ptr<const Procedure> procedure = it->second;
  // An empty frame: no procedure, no Option Explicit and no On Error Resume Next, so any error in
  // the callee propagates to the host.
  Frame caller;
  RunScope run(this);
  try {
    Variant arg = argument ? Variant::Long(*argument) : Variant();
    Variant value = CallProcedure(procedure, nullptr, caller, argument ? &arg : nullptr);
    if (result) *result = std::move(value);
  } catch (const ScriptException& e) {
    return Fail(e, UStringView(), &err);
  } catch (const std::bad_alloc&) {
    return Fail(OutOfMemory(), UStringView(), &err);
  }
  return true;
}

// Reads only globals, never the locals of a running procedure. value may be null to test for
// existence.
bool Interpreter::GetGlobal(UStringView name, Variant* value) const {
  const Slot* slot = FindGlobal(ToLower(name));
  if (!slot) return false;
  if (value) *value = slot->value;
  return true;
}

// Creates or overwrites a global. A name that is not an identifier, or one that names a constant,
// is refused with false.
bool Interpreter::SetGlobal(UStringView name, const Variant& value) {
  if (!IsIdentifier(name)) return false;
  Slot& slot = globals_[ToLower(name)];
  if (slot.is_const) return false;
  slot.value = value;
  return true;
}

// Runs the statements in order and stops at the first that returns Exit For, Exit Do or a
// procedure exit, handing that flow up to the enclosing loop or procedure.
Interpreter::Flow Interpreter::ExecBlock(const Block& block, Frame& frame) {
  for (const auto& stmt : block) {
    Flow flow = ExecStatement(*stmt, frame);
    if (flow != Flow::kNormal) return flow;
  }
  return Flow::kNormal;
}

// Every statement passes through here and counts one step. On an error it either attaches the
// statement's position and rethrows, or, under On Error Resume Next, records the error in Err and
// carries on.
Interpreter::Flow Interpreter::ExecStatement(const Stmt& stmt, Frame& frame) {
  Step();
  ScriptException failure;
  try {
    return ExecInner(stmt, frame);
  } catch (ScriptException& e) {
    // Fatal errors always propagate. Only the innermost statement fills in line and column,
    // because outer statements see e.line already non-zero. The host therefore gets the statement
    // that actually failed, even inside a procedure.
    if (e.fatal || !frame.resume_next) {
      if (e.line == 0) {
        e.line = stmt.line;
        e.column = stmt.column;
        if (frame.source) e.source_line = SourceLine(*frame.source, stmt.line);
      }
      throw;
    }
    // Moved out of the handler so the Err fields are set after the catch ends.
    failure = std::move(e);
  } catch (const std::bad_alloc&) {
    failure = OutOfMemory();
    if (!frame.resume_next) {
      failure.line = stmt.line;
      failure.column = stmt.column;
      if (frame.source) failure.source_line = SourceLine(*frame.source, stmt.line);
      throw failure;
    }
  }
  // On Error Resume Next: note the error and go on with the next statement.
  err_number_ = failure.number;
  err_description_ = std::move(failure.description);
  // A raised error keeps its own source. The interpreter's own errors get the standard runtime
  // source text.
  err_source_ =
      failure.source.empty() ? UString(u"Microsoft VBScript runtime error") : std::move(failure.source);
  return Flow::kNormal;
}

// Dispatches on the statement kind. Control statements return their Flow so loops and procedures
// can act on Exit.
Interpreter::Flow Interpreter::ExecInner(const Stmt& stmt, Frame& frame) {
  switch (stmt.kind) {
    case StmtKind::kAssign:
    case StmtKind::kSet:
      ExecAssign(stmt, frame);
      return Flow::kNormal;
    case StmtKind::kCall:
      ExecCallStatement(stmt, frame);
      return Flow::kNormal;
    case StmtKind::kDim:
      ExecDim(stmt, frame);
      return Flow::kNormal;
    case StmtKind::kReDim:
      ExecReDim(stmt, frame);
      return Flow::kNormal;
    case StmtKind::kConst:
      ExecConst(stmt, frame);
      return Flow::kNormal;
    case StmtKind::kErase:
      ExecErase(stmt, frame);
      return Flow::kNormal;
    case StmtKind::kIf:
      return ExecIf(stmt, frame);
    case StmtKind::kFor:
      return ExecFor(stmt, frame);
    case StmtKind::kForEach:
      return ExecForEach(stmt, frame);
    case StmtKind::kDo:
    case StmtKind::kWhile:
      return ExecDo(stmt, frame);
    case StmtKind::kSelect:
      return ExecSelect(stmt, frame);
    case StmtKind::kExit:
      switch (stmt.exit_kind) {
        case ExitKind::kFor:
          return Flow::kExitFor;
        case ExitKind::kDo:
          return Flow::kExitDo;
        default:
          return Flow::kExitProcedure;
      }
    case StmtKind::kOnErrorResumeNext:
    case StmtKind::kOnErrorGoto0:
      // Both forms clear Err, so an error recorded before On Error Goto 0 is gone afterwards. The
      // setting lives in the frame, so it ends when the procedure returns.
      frame.resume_next = stmt.kind == StmtKind::kOnErrorResumeNext;
      err_number_ = 0;
      err_description_.clear();
      err_source_.clear();
      return Flow::kNormal;
  }
  return Flow::kNormal;
}

// Handles Let and Set. Err.Number, Description and Source may be assigned; any other member target
// is Object required. A plain name is assigned after its value is evaluated, and a name with
// parentheses is an array element.
void Interpreter::ExecAssign(const Stmt& stmt, Frame& frame) {
  const Expr& target = *stmt.target;
  if (target.kind == ExprKind::kMember) {
    const Expr& base = *target.operand;
    if (base.kind != ExprKind::kName || base.name != u"err" || base.has_parens)
      ThrowError(kErrObjectRequired);
    Variant value = Eval(*stmt.value, frame);
    if (target.name == u"number")
      err_number_ = ToLong(value);
    else if (target.name == u"description")
      err_description_ = ToText(value);
    else if (target.name == u"source")
      err_source_ = ToText(value);
    else
      ThrowError(kErrNoSuchMember, target.display);
    return;
  }
  if (target.kind != ExprKind::kName) ThrowError(kErrTypeMismatch);
  if (!target.has_parens) {
    Variant value = Eval(*stmt.value, frame);
    // Set requires an object value; Let accepts anything.
    if (stmt.kind == StmtKind::kSet && value.kind() != VarKind::kObject) ThrowError(kErrObjectRequired);
    Slot* slot = SlotForWrite(frame, target.name, target.display);
    if (slot->is_const) ThrowError(kErrIllegalAssignment, target.display);
    // A fixed-size array (Dim a(3)) cannot be replaced by assignment; a dynamic one can.
    if (slot->value.IsArray() && slot->value.array()->fixed())
      ThrowError(kErrIllegalAssignment, target.display);
    slot->value = std::move(value);
    return;
  }
  // An array element: a(i, j) = value.
  Slot* slot = IsSelfReference(frame, target.name) ? nullptr : FindVariable(frame, target.name);
  if (!slot) {
    // An undefined name under Option Explicit is Variable is undefined, but a procedure name is
    // reported as Type mismatch.
    if (frame.option_explicit && !procedures_.count(target.name))
      ThrowError(kErrUndefinedVariable, target.display);
    ThrowError(kErrTypeMismatch, target.display);
  }
  // The subscripts, then the value, are evaluated before the array test. If either runs code that
  // replaces the variable, the test below sees the change before the write.
  std::vector<int32_t> subscripts = EvalSubscripts(target.args, frame);
  Variant value = Eval(*stmt.value, frame);
  if (!slot->value.IsArray()) ThrowError(kErrTypeMismatch, target.display);
  ScriptArray* array = slot->value.array();
  ptrdiff_t index = array->FlatIndex(subscripts);
  if (index < 0) ThrowError(kErrSubscript);
  array->Set(static_cast<size_t>(index), std::move(value));
}

// Handles a Call statement or a bare procedure name. A user procedure wins unless a variable of
// that name is visible and it is not the running Function's own name. After that, built-ins are
// tried. Err.Clear and Err.Raise go through CallErrMethod.
void Interpreter::ExecCallStatement(const Stmt& stmt, Frame& frame) {
  const Expr& target = *stmt.target;
  if (target.kind == ExprKind::kMember) {
    const Expr& base = *target.operand;
    if (base.kind == ExprKind::kName && base.name == u"err" && !base.has_parens) {
      CallErrMethod(target, frame);
      return;
    }
    Eval(base, frame);
    ThrowError(kErrObjectRequired);
  }
  if (target.kind != ExprKind::kName) ThrowError(kErrTypeMismatch);
  auto it = procedures_.find(target.name);
  if (it != procedures_.end() &&
      !(FindVariable(frame, target.name) && !IsSelfReference(frame, target.name))) {
    CallProcedure(it->second, &target, frame, nullptr);
    return;
  }
  if (const BuiltinEntry* builtin = FindBuiltin(target.name)) {
    CallBuiltin(*builtin, target, frame);
    return;
  }
  if (frame.option_explicit && !FindVariable(frame, target.name))
    ThrowError(kErrUndefinedVariable, target.display);
  ThrowError(kErrTypeMismatch, target.display);
}

// Dim declares each name in the current scope. An existing array is left as it is. Otherwise Dim
// a() makes an empty dynamic array and Dim a(3) makes a fixed one that ReDim rejects. A scalar Dim
// of an existing name keeps its value.
void Interpreter::ExecDim(const Stmt& stmt, Frame& frame) {
  for (const DimItem& item : stmt.items) {
    Slot* slot = Declare(frame, item.name);
    if (!item.is_array || slot->value.IsArray()) continue;
    std::vector<int32_t> bounds;
    for (const auto& b : item.bounds) bounds.push_back(ToLong(Eval(*b, frame)));
    auto array = std::make_unique<ScriptArray>(std::move(bounds));
    array->set_fixed(!item.bounds.empty());
    slot->value = Variant::Array(std::move(array));
  }
}

// ReDim evaluates the bounds first, then finds the variable or declares it, even under Option
// Explicit. A dynamic array is resized, with Preserve passed on to Resize. A fixed array gives
// This array is fixed, and a constant gives Illegal assignment. Any other value is replaced by a
// new dynamic array.
void Interpreter::ExecReDim(const Stmt& stmt, Frame& frame) {
  for (const DimItem& item : stmt.items) {
    std::vector<int32_t> bounds;
    for (const auto& b : item.bounds) bounds.push_back(ToLong(Eval(*b, frame)));
    Slot* slot = FindVariable(frame, item.name);
    if (!slot) slot = Declare(frame, item.name);
    if (slot->is_const) ThrowError(kErrIllegalAssignment, item.display);
    if (slot->value.IsArray()) {
      ScriptArray* array = slot->value.array();
      if (array->fixed()) ThrowError(kErrArrayFixed);
      array->Resize(bounds, stmt.preserve);
      continue;
    }
    slot->value = Variant::Array(std::make_unique<ScriptArray>(std::move(bounds)));
  }
}

// Const evaluates the value before declaring the name, then marks the slot const. Assignment,
// ReDim, For counters and ByRef passing all refuse to change such a slot. Declaring an existing
// name again overwrites its value.
void Interpreter::ExecConst(const Stmt& stmt, Frame& frame) {
  for (const DimItem& item : stmt.items) {
    Variant value = Eval(*item.value, frame);
    Slot* slot = Declare(frame, item.name);
    slot->value = std::move(value);
    slot->is_const = true;
  }
}

// Erase resets a fixed array to a new array with the same bounds, so every element becomes Empty.
// A dynamic array is replaced with an empty array.
void Interpreter::ExecErase(const Stmt& stmt, Frame& frame) {
  for (const DimItem& item : stmt.items) {
    Slot* slot = FindVariable(frame, item.name);
    if (!slot) {
      if (frame.option_explicit) ThrowError(kErrUndefinedVariable, item.display);
      ThrowError(kErrTypeMismatch, item.display);
    }
    if (!slot->value.IsArray()) ThrowError(kErrTypeMismatch, item.display);
    ScriptArray* array = slot->value.array();
    if (array->fixed()) {
      // A fixed array keeps its size; its elements become Empty.
      auto fresh = std::make_unique<ScriptArray>(array->upper_bounds());
      fresh->set_fixed(true);
      slot->value = Variant::Array(std::move(fresh));
    } else {
      slot->value = Variant::Array(std::make_unique<ScriptArray>());
    }
  }
}

// Evaluates each branch condition in turn and runs the first true branch, or else the Else block.
// The body's Flow is returned so Exit statements reach the enclosing loop or procedure.
Interpreter::Flow Interpreter::ExecIf(const Stmt& stmt, Frame& frame) {
  for (const IfBranch& branch : stmt.branches) {
    bool take;
    try {
      take = IsTrue(Eval(*branch.condition, frame));
    } catch (ScriptException& e) {
      // Under On Error Resume Next the statement after the failed condition
      // is the first one of its branch, so VBScript runs that branch.
      if (e.fatal || !frame.resume_next) throw;
      err_number_ = e.number;
      err_description_ = std::move(e.description);
      take = true;
    }
    if (take) return ExecBlock(branch.body, frame);
  }
  if (stmt.has_else) return ExecBlock(stmt.else_body, frame);
  return Flow::kNormal;
}

// Start, limit and step are evaluated once, before the loop. The direction comes from the sign of
// the step, and a step of 0 counts as upward. The counter is reread on each pass. Example: For i =
// 1 To 3 runs with i = 1, 2, 3 and leaves i = 4; For i = 3 To 1 Step -1 ends with i = 0.
Interpreter::Flow Interpreter::ExecFor(const Stmt& stmt, Frame& frame) {
  Variant start = ToNumeric(Eval(*stmt.value, frame));
  Variant limit = ToNumeric(Eval(*stmt.limit, frame));
  Variant step = stmt.step ? ToNumeric(Eval(*stmt.step, frame)) : Variant::Integer(1);
  if (start.IsNull() || limit.IsNull() || step.IsNull()) ThrowError(kErrInvalidNull);
  double last = ToDouble(limit);
  bool upward = ToDouble(step) >= 0;
  Slot* counter = SlotForWrite(frame, stmt.variable, stmt.variable_display);
  if (counter->is_const) ThrowError(kErrIllegalAssignment, stmt.variable_display);
  counter->value = std::move(start);
  for (;;) {
    double current = ToDouble(counter->value);
    if (upward ? current > last : current < last) break;
    Flow flow = ExecBlock(stmt.body, frame);
    // Exit For ends only this loop; Exit Do or a procedure exit passes outward.
    if (flow == Flow::kExitFor) break;
    if (flow != Flow::kNormal) return flow;
    Step();
    // The counter is advanced with the interpreter's own addition, so it follows the same type
    // rules as a script addition of counter and step.
    counter->value = ApplyBinary(BinaryOp::kAdd, counter->value, step);
  }
  return Flow::kNormal;
}

// For Each accepts only arrays, and anything else is Not a collection. It walks the value
// evaluated once at the start, in flat storage order, assigning each element to the loop variable.
Interpreter::Flow Interpreter::ExecForEach(const Stmt& stmt, Frame& frame) {
  Variant group = Eval(*stmt.value, frame);
  if (!group.IsArray()) ThrowError(kErrNotCollection);
  Slot* element = SlotForWrite(frame, stmt.variable, stmt.variable_display);
  if (element->is_const) ThrowError(kErrIllegalAssignment, stmt.variable_display);
  const ScriptArray& array = *group.array();
  for (size_t i = 0; i < array.size(); ++i) {
    element->value = array.at(i);
    Flow flow = ExecBlock(stmt.body, frame);
    if (flow == Flow::kExitFor) break;
    if (flow != Flow::kNormal) return flow;
    Step();
  }
  return Flow::kNormal;
}

// Evaluates a Do or While condition and inverts it for Until. Example: Do Until x > 3 keeps
// looping while x > 3 is False.
bool Interpreter::LoopCondition(const Stmt& stmt, Frame& frame) {
  bool value;
  try {
    value = IsTrue(Eval(*stmt.condition, frame));
  } catch (ScriptException& e) {
    // Under On Error Resume Next a loop whose condition fails ends, rather
    // than spinning until the step limit stops the script.
    if (e.fatal || !frame.resume_next) throw;
    err_number_ = e.number;
    err_description_ = std::move(e.description);
    return false;
  }
  return stmt.until ? !value : value;
}

// Covers Do...Loop and While...Wend. The condition is tested before the body when test_first is
// set, after it otherwise. A loop with no condition runs until an Exit, an error or the step
// limit.
Interpreter::Flow Interpreter::ExecDo(const Stmt& stmt, Frame& frame) {
  for (;;) {
    if (stmt.test_first && stmt.condition && !LoopCondition(stmt, frame)) break;
    Flow flow = ExecBlock(stmt.body, frame);
    // Exit Do ends only a Do loop; from While...Wend it passes outward to an enclosing Do.
    if (flow == Flow::kExitDo && stmt.kind == StmtKind::kDo) break;
    if (flow != Flow::kNormal) return flow;
    if (!stmt.test_first && stmt.condition && !LoopCondition(stmt, frame)) break;
    Step();
  }
  return Flow::kNormal;
}

// Evaluates the subject once, then each test value in order; the first matching test runs its
// clause and no later ones. An Is test uses its operator, a To range needs subject >= low and <=
// high, and other tests use equality. All of them pass the literal flags, so text and numbers
// compare as they do in an If.
Interpreter::Flow Interpreter::ExecSelect(const Stmt& stmt, Frame& frame) {
  Variant subject = Eval(*stmt.value, frame);
  bool subject_literal = IsHardTyped(*stmt.value, frame);
  for (const CaseClause& clause : stmt.cases) {
    for (const CaseClause::Test& test : clause.tests) {
      Variant value = Eval(*test.value, frame);
      bool literal = IsHardTyped(*test.value, frame);
      bool match;
      if (test.is_comparison) {
        match = IsTrue(ApplyComparison(test.op, subject, value, subject_literal, literal));
      } else if (test.high) {
        Variant high = Eval(*test.high, frame);
        match = IsTrue(ApplyComparison(BinaryOp::kGreaterEqual, subject, value, subject_literal, literal)) &&
                IsTrue(ApplyComparison(BinaryOp::kLessEqual, subject, high, subject_literal,
                                       IsHardTyped(*test.high, frame)));
      } else {
        match = IsTrue(ApplyComparison(BinaryOp::kEqual, subject, value, subject_literal, literal));
      }
      if (match) return ExecBlock(clause.body, frame);
    }
  }
  if (stmt.has_else) return ExecBlock(stmt.else_body, frame);
  return Flow::kNormal;
}

}  // namespace platform::script
