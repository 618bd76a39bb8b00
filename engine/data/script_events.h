// The script side of a print run and of the document's variable update:
// the prologue (script globals, the variables' values, the helper library,
// the event script, "OnBeginPrint"), the steps around each label and the
// end of the run. The print processor calls these in its label loop.
#pragma once

#include "platform/text/ustring.h"

class CLabelNo;
class CVariableContext;
class CScriptEngine;

namespace platform::script {
class ScriptDialogs;
}

// The states "OnBeginPrint" is called with.
enum ScriptPrintState { kScriptStateUpdate = 0, kScriptStatePreview = 1, kScriptStatePrint = 2 };

// The name of a document's job: the spooler job's name and the script's
// V_TITLE.
extern const char16_t kDocTypeName[];

// True when the document holds a variable of the script kind: only then do
// the print events run.
bool HasScriptVariable(const CVariableContext& doc);

// Starts the engine and runs the prologue of a print run: the globals
// (page, copy, row, column and label number 1; total labels, start number
// and print total as given; the job name and the document's printer), each
// variable that is not a script variable and whose share name is an
// identifier with its value for the first label, the helper library, the
// document's event script and "OnBeginPrint" with the state. Returns the
// script's V_TOTALLABELS (-1 when it has none; see
// CScriptEngine::GetTotalLabels), or -1 when the engine did not start.
int BeginScriptPrint(CScriptEngine& engine, CVariableContext& doc, ScriptPrintState state, int totalLabels,
                     int startNo, int printTotal);

// Before a label: the per-label globals from the engine's members (the
// caller sets page, copy, row, column, label number and print total for the
// label), the variables' values for this label, then "OnBeginLabel".
void BeginScriptLabel(CScriptEngine& engine, CVariableContext& doc, const CLabelNo& label);

// After a label: "OnEndLabel".
void EndScriptLabel(CScriptEngine& engine);

// After the last label: "OnEndPrint", then the engine stops.
void EndScriptPrint(CScriptEngine& engine);

// Connects the dialogs that MsgBox and InputBox of every engine started
// later use (not owned; null: none, they return their defaults). A GUI
// connects its own while it runs.
void SetScriptDialogs(platform::script::ScriptDialogs* dialogs);
platform::script::ScriptDialogs* GetScriptDialogs();
