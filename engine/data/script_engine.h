// The script host of a document or a print run: one script namespace that
// the script globals, the variables' values, the helper library, the event
// script and the variables' own scripts are added to, and the calls of the
// print events and of "OnGetData".
//
// Values reach the script only through the interpreter's global-variable
// interface, never as generated script source: a quote or a line break in a
// data field or a typed value cannot change what a script does. Every call
// runs under a step and time limit; a script that hits it is stopped,
// reported, and the host runs no further script code until it is started
// again, so a print or preview never hangs on a script.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/text/ustring.h"

namespace platform::script {
class ScriptEngine;
struct ScriptError;
struct ScriptLimits;
}  // namespace platform::script

class CScriptEngine {
 public:
  CScriptEngine();
  virtual ~CScriptEngine();
  CScriptEngine(const CScriptEngine&) = delete;
  CScriptEngine& operator=(const CScriptEngine&) = delete;

  // Empties the error list and starts a new, empty script namespace. False
  // (nothing held) only when no engine could be made.
  bool StartEngine();
  // Adds script text to the running namespace: its functions are defined
  // (replacing earlier ones of the same name) and its top-level code runs.
  // False when no engine runs, when the text does not parse (nothing of it
  // is added) or when its top-level code fails; the error is in the list,
  // and the namespace keeps running for the scripts that follow.
  bool ParseScriptText(platform::UStringView text);
  // The same, for a text of the caller's.
  bool AddScript(platform::UStringView text);
  // Releases the namespace.
  void StopEngine();
  // True while an engine runs.
  bool IsRunning() const;

  // True when the script knows the name (a function or a global).
  bool HasFunction(platform::UStringView name) const;
  // Calls a function by name with no argument (argument -1) or one Long.
  // 1 when it exists and ran, its result as text in `result`; 0 when it does
  // not exist or failed (`result` unchanged; a failure is in the list).
  int CallFunction(platform::UStringView name, platform::UString& result, int argument);

  // Sets the ten script globals V_PAGE ... V_PRINTTOTAL, as texts, from the
  // members. False when no engine runs.
  bool SetPrintVariables();
  // Sets the globals that change per label: V_PAGE, V_COPY, V_ROW, V_COL,
  // V_LABELNO and V_PRINTTOTAL. False when no engine runs.
  bool SetLabelVariables();
  // Sets a variable's value as a text global of the script when the name is
  // an identifier that names no function of the script; false (nothing set)
  // otherwise or when no engine runs.
  bool SetScriptVariable(platform::UStringView name, platform::UStringView value);

  // V_TOTALLABELS as the script left it: -1 when the script does not know
  // it or it is not a number, 0 for values below 1.
  int GetTotalLabels() const;

  // The error list: for each failure "Script error in line %ld, position
  // %ld" (counted from 0, as the script positions are reported), the
  // failing source line when known, and the error's description; a start
  // failure adds "COM Error: 0x%08lx\n" and its message.
  const std::vector<platform::UString>& Errors() const { return m_errors; }
  // The error list as one text, entries separated by line feeds.
  platform::UString GetErrorText() const;

  // Notes that a variable's script failed during a print: the reason names
  // the variable and holds the error entries added since entry
  // `firstError` (all of them when none were added: the namespace was
  // stopped by an earlier failure). Only the first failure is kept until
  // it is taken.
  void NoteVariableFailure(platform::UStringView variable, std::size_t firstError);
  // Takes the failure noted: true with its reason, false when none was.
  bool TakeVariableFailure(platform::UString& reason);

  // Replaces the step and time limit of every later call.
  void SetLimits(const platform::script::ScriptLimits& limits);

  // Values of the script globals.
  int m_page = 1;
  int m_copy = 1;
  int m_row = 1;
  int m_column = 1;
  int m_labelNo = 1;
  int m_totalLabels = 1;
  int m_startNo = 1;
  int m_printTotal = 0;
  platform::UString m_title;
  platform::UString m_printer;

 private:
  // Appends the entries of a script error.
  void ReportError(const platform::script::ScriptError& error);
  // Appends "COM Error: 0x%08lx\n" and the message.
  void ReportFailure(unsigned long code, const char16_t* message);
  bool SetTextGlobal(const char16_t* name, const platform::UString& value);

  std::unique_ptr<platform::script::ScriptEngine> m_engine;
  // Null while the defaults hold (as for nearly every document's host).
  std::unique_ptr<platform::script::ScriptLimits> m_limits;
  // Set when a call was stopped for running too long: nothing more runs in
  // this namespace.
  bool m_stopped = false;
  std::vector<platform::UString> m_errors;
  // Why a variable's script failed, until taken; empty when none did.
  platform::UString m_variableFailure;
};
