// The values of script variables: the variable's own script, added to a
// running script engine, returns the value from its function "OnGetData".
#include "engine/data/script_engine.h"
#include "engine/data/variable.h"
#include "engine/data/variable_context.h"
#include "engine/data/variable_services.h"

using platform::UString;

namespace {

// Adds the variable's script to the engine and calls "OnGetData"; false when
// the script was not accepted.
bool RunVariableScript(CScriptEngine& engine, platform::UStringView script, UString& value) {
  if (!engine.AddScript(script)) return false;
  UString result;
  value = engine.CallFunction(u"OnGetData", result, -1) == 1 ? result : UString();
  return true;
}

}  // namespace

UString CVariable::GetScriptValue() {
  if (m_document == nullptr) return UString();
  CScriptEngine* engine = GetVariableServices().PrintScriptEngine(*m_document);
  UString value;
  if (engine == nullptr || !RunVariableScript(*engine, m_scriptpriv, value)) return UString();
  return value;
}

void CVariable::RefreshScriptValue() {
  if (m_document == nullptr || !m_document->ScriptEngine().IsRunning()) return;
  UString value;
  if (RunVariableScript(m_document->ScriptEngine(), m_scriptpriv, value)) m_data = value;
}
