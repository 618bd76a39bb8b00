// Expressions: name resolution, operators, array elements, the Err object,
// and calls of built-ins and of the script's own procedures.
#include "platform/script/conversions.h"
#include "platform/script/interpreter.h"
#include "platform/script/operators.h"

namespace platform::script {
namespace {

// Caps nested CallProcedure calls within one run. Exceeding the cap raises Out of stack space,
// alongside the address-based CheckStack.
constexpr int kMaxCallDepth = 1000;

// Counts a procedure call in and out of the call depth.
class CallDepthGuard {
 public:
  // The counter is incremented before the test and undone before throwing, because a destructor
  // never runs when its constructor throws. Example: with depth at 1000, a call makes it 1001, it
  // drops back to 1000, and the call fails.
  explicit CallDepthGuard(int* depth) : depth_(depth) {
    if (++*depth_ > kMaxCallDepth) {
      --*depth_;
      ThrowError(kErrOutOfStack);
    }
  }
  ~CallDepthGuard() { --*depth_; }
  CallDepthGuard(const CallDepthGuard&) = delete;
  CallDepthGuard& operator=(const CallDepthGuard&) = delete;

 private:
  int* depth_;
};

}  // namespace

// True when the expression is written as a literal or constant, possibly negated or in
// parentheses; ApplyComparison uses this to decide how text meets a number. A name with
// parentheses is a call or an element and never counts. A variable counts only when its slot is
// const.
bool Interpreter::IsHardTyped(const Expr& e, Frame& frame) {
  switch (e.kind) {
    case ExprKind::kLiteral:
      return true;
    case ExprKind::kNegate:
    case ExprKind::kParen:
      return IsHardTyped(*e.operand, frame);
    case ExprKind::kName: {
      if (e.has_parens) return false;
      if (const Slot* slot = FindVariable(frame, e.name)) return slot->is_const;
      Variant constant;
      return FindConstant(e.name, &constant);
    }
    default:
      return false;
  }
}

// True only when one side is a string and the other is a number-like value that is not Empty.
// Empty against a string is left to the ordinary comparison, so EvalBinary skips IsHardTyped in
// that case.
bool Interpreter::MixedComparison(const Variant& a, const Variant& b) {
  return (a.IsString() && b.IsNumberLike() && !b.IsEmpty()) ||
         (b.IsString() && a.IsNumberLike() && !a.IsEmpty());
}

// Inside a Function, its own name written with parentheses is a recursive call, not the local that
// holds the return value. Callers use this test to skip the variable lookup.
bool Interpreter::IsSelfReference(const Frame& frame, const UString& name) const {
  return frame.procedure && frame.procedure->is_function && frame.procedure->name == name;
}

// Inside a procedure, the lookup order is ByRef parameters (pointers to the caller's slots), then
// locals, then globals. At top level only globals are searched. Returns null when nothing matches.
Interpreter::Slot* Interpreter::FindVariable(Frame& frame, const UString& name) {
  if (frame.procedure) {
    if (!frame.by_ref.empty()) {
      auto r = frame.by_ref.find(name);
      if (r != frame.by_ref.end()) return r->second;
    }
    auto l = frame.locals.find(name);
    if (l != frame.locals.end()) return &l->second;
  }
  auto g = globals_.find(name);
  return g == globals_.end() ? nullptr : &g->second;
}

const Interpreter::Slot* Interpreter::FindGlobal(const UString& name) const {
  auto g = globals_.find(name);
  return g == globals_.end() ? nullptr : &g->second;
}

// Finds, or implicitly creates, the slot an assignment writes to. Without Option Explicit a new
// name is declared in the current scope. Names of procedures, built-ins, constants and err are
// refused with Illegal assignment rather than shadowed.
Interpreter::Slot* Interpreter::SlotForWrite(Frame& frame, const UString& name, const UString& display) {
  if (Slot* slot = FindVariable(frame, name)) return slot;
  if (frame.option_explicit) ThrowError(kErrUndefinedVariable, display);
  Variant constant;
  if (procedures_.count(name) || FindBuiltin(name) || FindConstant(name, &constant) || name == u"err")
    ThrowError(kErrIllegalAssignment, display);
  return Declare(frame, name);
}

// Declares the name in the procedure's locals, or in globals at top level. An existing slot is
// returned unchanged, so declaring a name again keeps its value.
Interpreter::Slot* Interpreter::Declare(Frame& frame, const UString& name) {
  Scope& scope = frame.procedure ? frame.locals : globals_;
  return &scope[name];
}

Variant Interpreter::Eval(const Expr& e, Frame& frame) {
  switch (e.kind) {
    case ExprKind::kLiteral:
      return e.literal;
    case ExprKind::kName:
      return EvalName(e, frame);
    case ExprKind::kMember:
      return EvalMember(e, frame);
    // Indexing on a computed base. The base must evaluate to an array, or the result is Type
    // mismatch, and this is checked before the subscripts are evaluated.
    case ExprKind::kIndex: {
      CheckStack();
      Variant base = Eval(*e.operand, frame);
      if (!base.IsArray()) ThrowError(kErrTypeMismatch);
      std::vector<int32_t> subscripts = EvalSubscripts(e.args, frame);
      return Element(base, subscripts);
    }
    case ExprKind::kParen:
      CheckStack();
      return Eval(*e.operand, frame);
    case ExprKind::kNegate:
      CheckStack();
      return Negate(Eval(*e.operand, frame));
    case ExprKind::kNot:
      CheckStack();
      return LogicalNot(Eval(*e.operand, frame));
    case ExprKind::kBinary:
      return EvalBinary(e, frame);
  }
  return Variant();
}

// For a plain variable name, returns a reference to the slot's value and avoids a copy. Anything
// else is evaluated into temp, which the caller must keep alive for as long as it uses the
// reference.
const Variant& Interpreter::EvalRef(const Expr& e, Frame& frame, Variant& temp) {
  if (e.kind == ExprKind::kName && !e.has_parens) {
    if (Slot* slot = FindVariable(frame, e.name)) return slot->value;
  }
  temp = Eval(e, frame);
  return temp;
}

// CheckStack guards the recursion through nested operators. Both operands are evaluated, left
// first, before the operator is chosen.
Variant Interpreter::EvalBinary(const Expr& e, Frame& frame) {
  CheckStack();
  Variant left_temp, right_temp;
  // VBScript evaluates both sides (And and Or do not short-circuit). The
  // left value is copied when the right side could change it through a call.
  Variant left_value = Eval(*e.lhs, frame);
  const Variant& right = EvalRef(*e.rhs, frame, right_temp);
  switch (e.op) {
    case BinaryOp::kEqual:
    case BinaryOp::kNotEqual:
    case BinaryOp::kLess:
    case BinaryOp::kGreater:
    case BinaryOp::kLessEqual:
    case BinaryOp::kGreaterEqual:
      // Whether a side was written as a literal or constant matters only
      // when text meets a number.
      if (MixedComparison(left_value, right))
        return ApplyComparison(e.op, left_value, right, IsHardTyped(*e.lhs, frame),
                               IsHardTyped(*e.rhs, frame));
      // Without text meeting a number the hard-typed flags do not matter, so IsHardTyped and its
      // name lookups are skipped.
      return ApplyComparison(e.op, left_value, right, false, false);
    case BinaryOp::kIs:
      return ApplyIs(left_value, right);
    default:
      return ApplyBinary(e.op, left_value, right);
  }
}

// Converts each subscript with ToLong, in order. An omitted argument (a null expression, as in
// a(,1)) is Subscript out of range. Example: with i = 2, a(i + 1, 0) gives {3, 0}.
std::vector<int32_t> Interpreter::EvalSubscripts(const std::vector<ExprPtr>& args, Frame& frame) {
  std::vector<int32_t> subscripts;
  subscripts.reserve(args.size());
  for (const auto& arg : args) {
    if (!arg) ThrowError(kErrSubscript);
    Variant temp;
    subscripts.push_back(ToLong(EvalRef(*arg, frame, temp)));
  }
  return subscripts;
}

// Precondition: array_value holds an array, which every caller checks first. A negative FlatIndex
// becomes Subscript out of range. The returned reference points into the array and is valid only
// while that array lives.
const Variant& Interpreter::Element(const Variant& array_value, const std::vector<int32_t>& subscripts) {
  const ScriptArray* array = array_value.array();
  ptrdiff_t index = array->FlatIndex(subscripts);
  if (index < 0) ThrowError(kErrSubscript);
  return array->at(static_cast<size_t>(index));
}

// Resolves a name in this order. First a variable, unless the name is the running Function's own
// name with parentheses. Then a user procedure, then a built-in. Without parentheses, a constant
// or the bare Err (its Number). An unknown bare name is Empty unless Option Explicit is on; with
// parentheses it is Type mismatch.
Variant Interpreter::EvalName(const Expr& e, Frame& frame) {
  const UString& name = e.name;
  const bool call_syntax = e.has_parens;
  if (!(call_syntax && IsSelfReference(frame, name))) {
    if (Slot* slot = FindVariable(frame, name)) {
      if (!call_syntax) return slot->value;
      // Parentheses on a variable that is not an array are not a call; the result is Type
      // mismatch, naming the variable.
      if (!slot->value.IsArray()) ThrowError(kErrTypeMismatch, e.display);
      std::vector<int32_t> subscripts = EvalSubscripts(e.args, frame);
      // Evaluating the subscripts may have changed the variable.
      if (!slot->value.IsArray()) ThrowError(kErrTypeMismatch, e.display);
      return Element(slot->value, subscripts);
    }
  }
  auto it = procedures_.find(name);
  if (it != procedures_.end()) return CallProcedure(it->second, &e, frame, nullptr);
  if (const BuiltinEntry* builtin = FindBuiltin(name)) return CallBuiltin(*builtin, e, frame);
  if (!call_syntax) {
    Variant constant;
    if (FindConstant(name, &constant)) return constant;
    if (name == u"err") return Variant::Long(err_number_);
  }
  if (frame.option_explicit) ThrowError(kErrUndefinedVariable, e.display);
  if (call_syntax) ThrowError(kErrTypeMismatch, e.display);
  return Variant();
}

// Only members of the Err object are served here. Any other base is still evaluated and then
// always fails with Object required.
Variant Interpreter::EvalMember(const Expr& e, Frame& frame) {
  const Expr& base = *e.operand;
  // A user variable named err hides the built-in Err object.
  if (base.kind == ExprKind::kName && base.name == u"err" && !base.has_parens &&
      !FindVariable(frame, base.name)) {
    if (e.name == u"number") return Variant::Long(err_number_);
    if (e.name == u"description") return Variant::String(err_description_);
    if (e.name == u"source") return Variant::String(err_source_);
    if (e.name == u"clear" || e.name == u"raise") {
      CallErrMethod(e, frame);
      return Variant();
    }
    ThrowError(kErrNoSuchMember, e.display);
  }
  // The base is evaluated first, so its own error, such as an undefined variable under Option
  // Explicit, is the one reported.
  CheckStack();
  Eval(base, frame);
  ThrowError(kErrObjectRequired);
}

// Err.Clear resets number, description and source and takes no arguments. Err.Raise takes 1 to 5
// arguments. Its number must be non-zero, its description defaults to the number's standard text,
// and argument 2 becomes the source. The exception is thrown like any other, so ExecStatement
// records it under On Error Resume Next.
void Interpreter::CallErrMethod(const Expr& e, Frame& frame) {
  if (e.name == u"clear") {
    if (!e.args.empty()) ThrowError(kErrWrongArguments, e.display);
    err_number_ = 0;
    err_description_.clear();
    err_source_.clear();
    return;
  }
  if (e.name != u"raise") ThrowError(kErrNoSuchMember, e.display);
  if (e.args.empty() || e.args.size() > 5 || !e.args[0]) ThrowError(kErrWrongArguments, e.display);
  int32_t number = ToLong(Eval(*e.args[0], frame));
  if (number == 0) ThrowError(kErrInvalidCall);
  ScriptException raised;
  raised.number = number;
  raised.description = ErrorText(number);
  // Argument 3 overrides the standard text. Example: Err.Raise 1000, , "Bad" throws number 1000
  // with the description Bad and an empty source.
  if (e.args.size() > 2 && e.args[2]) raised.description = ToText(Eval(*e.args[2], frame));
  if (e.args.size() > 1 && e.args[1]) raised.source = ToText(Eval(*e.args[1], frame));
  throw raised;
}

// Checks the argument count against the entry's min and max. Omitted arguments, as in f(a,,c), get
// a shared Missing value, which is allowed only at positions from min_args on. Variable arguments
// are passed as references to their slots; others go through temps, which live until the built-in
// returns.
Variant Interpreter::CallBuiltin(const BuiltinEntry& builtin, const Expr& e, Frame& frame) {
  CheckStack();
  const size_t count = e.args.size();
  if (count < static_cast<size_t>(builtin.min_args) || count > static_cast<size_t>(builtin.max_args))
    ThrowError(kErrWrongArguments, e.display);
  // Static, so the pointers stored in values stay valid; it is shared by all calls.
  static const Variant kMissing = Variant::Missing();
  std::vector<Variant> temps(count);
  std::vector<const Variant*> values(count);
  for (size_t i = 0; i < count; ++i) {
    if (!e.args[i]) {
      if (i < static_cast<size_t>(builtin.min_args)) ThrowError(kErrWrongArguments, e.display);
      values[i] = &kMissing;
      continue;
    }
    values[i] = &EvalRef(*e.args[i], frame, temps[i]);
  }
  BuiltinArgs args(values, dialogs_);
  return builtin.function(args);
}

// Runs a user Sub or Function. call gives the argument expressions written in the script; when it
// is null, single_argument (which may also be null) stands for a host-supplied argument. The count
// must equal the parameter count exactly. ByRef variables alias the caller's slot, ByRef array
// elements are copied in and written back, and everything else is passed by value. Returns the
// Function's result, or Empty for a Sub.
Variant Interpreter::CallProcedure(std::shared_ptr<const Procedure> procedure, const Expr* call,
                                   Frame& caller, const Variant* single_argument) {
  CheckStack();
  // The guard drops the depth again however the call exits, including by exception. Step counts
  // the call toward the step limit.
  CallDepthGuard depth(&call_depth_);
  Step();
  const size_t given = call ? call->args.size() : (single_argument ? 1 : 0);
  if (given != procedure->params.size()) ThrowError(kErrWrongArguments, procedure->display);
  Frame frame;
  frame.procedure = procedure.get();
  frame.option_explicit = procedure->option_explicit;
  frame.source = procedure->source;
  std::vector<WriteBack> write_backs;
  for (size_t i = 0; i < given; ++i) {
    const Parameter& param = procedure->params[i];
    if (!call) {
      frame.locals[param.name].value = *single_argument;
      continue;
    }
    const Expr* arg = call->args[i].get();
    if (!arg) ThrowError(kErrWrongArguments, procedure->display);
    // Only a ByRef argument written as a plain name gets aliasing. Any other expression falls
    // through to evaluation by value.
    if (!param.by_value && arg->kind == ExprKind::kName) {
      // ByRef (the default): a variable is shared with the caller.
      if (!arg->has_parens) {
        Slot* slot = FindVariable(caller, arg->name);
        // Without Option Explicit, an unknown variable passed ByRef is declared in the caller, so
        // the callee's writes land there. Names of procedures, built-ins, constants and err are
        // not declared and are evaluated by value.
        if (!slot && !caller.option_explicit && !procedures_.count(arg->name) && !FindBuiltin(arg->name)) {
          Variant constant;
          if (!FindConstant(arg->name, &constant) && arg->name != u"err") slot = Declare(caller, arg->name);
        }
        // Constants are passed by value, so the callee cannot change them.
        if (slot && !slot->is_const) {
          frame.by_ref[param.name] = slot;
          continue;
        }
      } else if (!IsSelfReference(caller, arg->name)) {
        Slot* slot = FindVariable(caller, arg->name);
        if (slot && slot->value.IsArray()) {
          std::vector<int32_t> subscripts = EvalSubscripts(arg->args, caller);
          if (!slot->value.IsArray()) ThrowError(kErrTypeMismatch, arg->display);
          frame.locals[param.name].value = Element(slot->value, subscripts);
          // Keeps the array slot and the subscripts, so the parameter's final value can be stored
          // back into the element after the body runs.
          write_backs.push_back(WriteBack{slot, std::move(subscripts), param.name});
          continue;
        }
      }
    }
    // By-value path. The argument is evaluated in the caller's frame.
    frame.locals[param.name].value = Eval(*arg, caller);
  }
  // The Function's own name is a local that holds the return value and stays Empty until assigned.
  // try_emplace keeps any slot already made for a parameter.
  if (procedure->is_function) frame.locals.try_emplace(procedure->name);
  for (const UString& local : procedure->locals) frame.locals.try_emplace(local);
  ExecBlock(procedure->body, frame);
  Variant result;
  if (procedure->is_function) result = std::move(frame.locals[procedure->name].value);
  // Write-backs happen only after a normal return; if the body throws, they are skipped. An
  // element whose array was replaced by a non-array, or whose subscripts no longer fit, is left
  // alone.
  for (const WriteBack& wb : write_backs) {
    if (!wb.array_slot->value.IsArray()) continue;
    ScriptArray* array = wb.array_slot->value.array();
    ptrdiff_t index = array->FlatIndex(wb.subscripts);
    if (index >= 0) array->Set(static_cast<size_t>(index), frame.locals[wb.parameter].value);
  }
  return result;
}

}  // namespace platform::script
