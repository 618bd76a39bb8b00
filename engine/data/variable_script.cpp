// The values of script variables: the variable's own script, added to a
// running script engine, returns the value from its function "OnGetData".
#include <utility>

#include "engine/data/script_engine.h"
#include "engine/data/variable.h"
#include "engine/data/variable_context.h"
#include "engine/data/variable_services.h"

using platform::UString;

namespace {

enum class ScriptRun { kRejected, kFailed, kDone };

// Adds the variable's script to the engine and calls "OnGetData" (a script
// without it gives an empty value). `value` is empty unless it ran.
ScriptRun RunVariableScript(CScriptEngine& engine, platform::UStringView script, UString& value) {
  value.clear();
  if (!engine.AddScript(script)) return ScriptRun::kRejected;
  if (!engine.HasFunction(u"OnGetData")) return ScriptRun::kDone;
  UString result;
  if (engine.CallFunction(u"OnGetData", result, -1) != 1) return ScriptRun::kFailed;
  value = std::move(result);
  return ScriptRun::kDone;
}

}  // namespace

UString CVariable::GetScriptValue() {
  if (m_document == nullptr) return UString();
  CScriptEngine* engine = GetVariableServices().PrintScriptEngine(*m_document);
  if (engine == nullptr) return UString();
  // A failed script would leave the field empty, or the label without its
  // barcode: the print is told which variable failed and why.
  const std::size_t errors = engine->Errors().size();
  UString value;
  if (RunVariableScript(*engine, m_scriptpriv, value) != ScriptRun::kDone)
    engine->NoteVariableFailure(m_name, errors);
  return value;
}

void CVariable::RefreshScriptValue() {
  if (m_document == nullptr || !m_document->ScriptEngine().IsRunning()) return;
  UString value;
  if (RunVariableScript(m_document->ScriptEngine(), m_scriptpriv, value) != ScriptRun::kRejected)
    m_data = value;
}
