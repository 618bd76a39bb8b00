#include "engine/data/script_events.h"

#include <atomic>

#include "engine/core/engine_resources.h"
#include "engine/data/label_no.h"
#include "engine/data/script_engine.h"
#include "engine/data/variable.h"
#include "engine/data/variable_context.h"
#include "engine/format/page_format.h"

using platform::UString;

const char16_t kDocTypeName[] = u"MirovadDocument";

namespace {

std::atomic<platform::script::ScriptDialogs*> g_dialogs{nullptr};

// Hands each variable's value for the label to the script as a text global
// named by its share name. Script variables, and variables whose share name
// is not an identifier, are not visible to the script.
void SetVariableValues(CScriptEngine& engine, CVariableContext& doc, const CLabelNo& label) {
  for (const auto& var : doc.Variables()) {
    if (var->m_kind == CVariable::kScript || !IsIdentifierName(var->m_shareid)) continue;
    engine.SetScriptVariable(var->m_shareid, var->GetPrintValue(&label, nullptr));
  }
}

}  // namespace

bool HasScriptVariable(const CVariableContext& doc) {
  for (const auto& var : doc.Variables()) {
    if (var->m_kind == CVariable::kScript) return true;
  }
  return false;
}

int BeginScriptPrint(CScriptEngine& engine, CVariableContext& doc, ScriptPrintState state, int totalLabels,
                     int startNo, int printTotal) {
  if (!engine.StartEngine()) return -1;
  engine.m_page = engine.m_copy = engine.m_row = engine.m_column = engine.m_labelNo = 1;
  engine.m_totalLabels = totalLabels;
  engine.m_startNo = startNo;
  engine.m_printTotal = printTotal;
  engine.m_title = kDocTypeName;
  engine.m_printer = doc.PageFormat().m_printer;
  engine.SetPrintVariables();
  SetVariableValues(engine, doc, CLabelNo());
  engine.AddScript(LoadScriptResource(kScriptHelperLibrary));
  engine.AddScript(doc.PageFormat().m_script);
  UString ignored;
  engine.CallFunction(u"OnBeginPrint", ignored, state);
  return engine.GetTotalLabels();
}

void BeginScriptLabel(CScriptEngine& engine, CVariableContext& doc, const CLabelNo& label) {
  engine.SetLabelVariables();
  SetVariableValues(engine, doc, label);
  UString ignored;
  engine.CallFunction(u"OnBeginLabel", ignored, -1);
}

void EndScriptLabel(CScriptEngine& engine) {
  UString ignored;
  engine.CallFunction(u"OnEndLabel", ignored, -1);
}

void EndScriptPrint(CScriptEngine& engine) {
  UString ignored;
  engine.CallFunction(u"OnEndPrint", ignored, -1);
  engine.StopEngine();
}

void SetScriptDialogs(platform::script::ScriptDialogs* dialogs) {
  g_dialogs.store(dialogs);
}

platform::script::ScriptDialogs* GetScriptDialogs() {
  return g_dialogs.load();
}
