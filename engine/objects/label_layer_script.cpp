// The document's variable update outside a print: the event script and the
// variables' own scripts run once with every counter at 1, so that script
// variables follow the current record, and the objects whose values changed
// are reported for redrawing.
#include <algorithm>

#include "engine/core/engine_resources.h"
#include "engine/data/script_engine.h"
#include "engine/data/script_events.h"
#include "engine/data/variable.h"
#include "engine/format/page_format.h"
#include "engine/objects/document_context.h"
#include "engine/objects/label_layer.h"

using platform::UString;

void CLabelLayer::EvaluateScript(std::vector<CDrawObj*>* changed) {
  if (m_document == nullptr) return;
  CDocumentContext& doc = *m_document;
  CScriptEngine& engine = doc.ScriptEngine();
  if (!engine.StartEngine()) return;

  engine.m_page = engine.m_copy = engine.m_row = engine.m_column = 1;
  engine.m_labelNo = engine.m_totalLabels = engine.m_startNo = 1;
  engine.m_printTotal = doc.PageFormat().m_amount;
  engine.m_title = kDocTypeName;
  engine.m_printer = doc.PageFormat().m_printer;
  engine.SetPrintVariables();
  // The values reach the script as text globals, never as script source.
  for (const auto& var : doc.Variables()) {
    if (var->m_kind == CVariable::kScript || !IsIdentifierName(var->m_shareid)) continue;
    engine.SetScriptVariable(var->m_shareid, var->GetCurrentValue(nullptr));
  }
  engine.AddScript(LoadScriptResource(kScriptHelperLibrary));
  engine.AddScript(doc.PageFormat().m_script);

  UString ignored;
  engine.CallFunction(u"OnBeginPrint", ignored, kScriptStateUpdate);
  engine.CallFunction(u"OnBeginLabel", ignored, -1);
  for (const auto& var : doc.Variables()) {
    if (var->m_kind != CVariable::kScript) continue;
    const UString before = var->GetCurrentValue(nullptr);
    var->RefreshScriptValue();
    if (changed == nullptr || var->GetCurrentValue(nullptr) == before) continue;
    for (CVariableDependent* dependent : var->Dependents()) {
      CDrawObj* obj = DrawObjOf(dependent);
      if (std::find(changed->begin(), changed->end(), obj) == changed->end()) changed->push_back(obj);
    }
  }
  engine.CallFunction(u"OnEndLabel", ignored, -1);
  engine.CallFunction(u"OnEndPrint", ignored, -1);
  engine.StopEngine();
}
