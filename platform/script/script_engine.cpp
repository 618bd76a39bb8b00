/*
 * Forwards each ScriptEngine operation unchanged to an Interpreter that the engine creates in its
 * constructor and owns for its whole lifetime. The engine adds no state or checks of its own.
 */
#include "platform/script/script_engine.h"

#include "platform/script/interpreter.h"

namespace platform::script {

ScriptEngine::ScriptEngine() : interpreter_(std::make_unique<Interpreter>()) {}
// Defaulted in this file, where interpreter.h is included, so that the unique_ptr can destroy the
// Interpreter.
ScriptEngine::~ScriptEngine() = default;

bool ScriptEngine::AddCode(UStringView source, ScriptError* error) {
  return interpreter_->AddCode(source, error);
}
bool ScriptEngine::HasProcedure(UStringView name) const {
  return interpreter_->HasProcedure(name);
}
bool ScriptEngine::HasName(UStringView name) const {
  return interpreter_->HasName(name);
}

bool ScriptEngine::Call(UStringView name, std::optional<int32_t> argument, Variant* result,
                        ScriptError* error) {
  return interpreter_->Call(name, argument, result, error);
}

bool ScriptEngine::GetGlobal(UStringView name, Variant* value) const {
  return interpreter_->GetGlobal(name, value);
}
bool ScriptEngine::SetGlobal(UStringView name, const Variant& value) {
  return interpreter_->SetGlobal(name, value);
}
void ScriptEngine::SetLimits(const ScriptLimits& limits) {
  interpreter_->SetLimits(limits);
}
void ScriptEngine::SetDialogs(ScriptDialogs* dialogs) {
  interpreter_->SetDialogs(dialogs);
}
void ScriptEngine::Reset() {
  interpreter_->Reset();
}

}  // namespace platform::script
