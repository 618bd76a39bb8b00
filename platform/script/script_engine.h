// The script interpreter as a host sees it: one namespace that script texts
// are added to, functions called by name, and global variables read and
// written through this interface. Values the host hands in are never turned
// into script source, so no text from a data file can run as code.
//
// A script reaches nothing outside itself: there is no CreateObject,
// GetObject, Execute or Eval, and MsgBox/InputBox go to the ScriptDialogs the
// host connects (none: they return their defaults). Every run is bounded by a
// step count and a wall-clock limit, so an endless loop ends as a script
// error instead of hanging the caller.
//
// Not thread-safe: use one engine from one thread at a time. A dialog may
// call back into the engine while a script waits in MsgBox or InputBox.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/script/dialogs.h"
#include "platform/script/errors.h"
#include "platform/script/variant.h"
#include "platform/text/ustring.h"

namespace platform::script {

class Interpreter;

struct ScriptLimits {
  // Statements and loop turns one call into the engine may run (AddCode's
  // top-level code, or one Call); 0 for no limit.
  uint64_t max_steps = 50'000'000;
  // Wall-clock time one call may take, in milliseconds; 0 for no limit.
  uint32_t max_milliseconds = 10'000;
};

class ScriptEngine {
 public:
  ScriptEngine();
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Parses `source` and adds it to the namespace: its Functions and Subs are
  // defined (a name defined before is replaced), then its top-level code
  // runs. A text that does not parse adds nothing and fails with
  // error->syntax set. A run-time error in the top-level code stops it and
  // fails, but the procedures of the text stay defined.
  bool AddCode(UStringView source, ScriptError* error);

  // True when the namespace holds a Function or Sub of that name.
  bool HasProcedure(UStringView name) const;
  // True for a procedure or a global variable or constant of that name.
  bool HasName(UStringView name) const;

  // Calls a Function or Sub with no argument or with one Long. `result`
  // receives what a Function returns (Empty for a Sub). False with `error`
  // filled when there is no such procedure (number 13, as VBScript reports
  // an unknown name), when the argument count does not match, or when the
  // call raised a run-time error it did not handle.
  bool Call(UStringView name, std::optional<int32_t> argument, Variant* result, ScriptError* error);

  // Reads a global variable or constant; false when there is none.
  bool GetGlobal(UStringView name, Variant* value) const;
  // Sets (creating when needed) a global variable. False, with nothing
  // changed, when the name is not an identifier or names a constant.
  bool SetGlobal(UStringView name, const Variant& value);

  void SetLimits(const ScriptLimits& limits);
  // Connects the dialogs (not owned; null disconnects).
  void SetDialogs(ScriptDialogs* dialogs);

  // Forgets every procedure, variable and the Err state. Called from a
  // dialog while a script runs, it does nothing.
  void Reset();

 private:
  std::unique_ptr<Interpreter> interpreter_;
};

}  // namespace platform::script
