// What variable values need from the parts of the engine around them: the
// bound records of a document, its named-variable table, the printer's clock
// commands, the script engine of a running print and the clock. Those parts
// install their implementation here; until they do, the defaults take record
// fields, the named-variable table and the running print's script engine
// from the document, answer "no printer clock" and read the system clock.
#pragma once

#include <ctime>

#include "platform/text/ustring.h"

class CScriptEngine;
class CVariableContext;
class CVariableDependent;

class CVariableServices {
 public:
  virtual ~CVariableServices();

  // The text of one field of record `record` (counted from 1) of the
  // document's bound data, found by `fieldName` or by `column` (from 0);
  // empty when there is no such record or field. The default asks the
  // document (CVariableContext::GetRecordFieldValue).
  virtual platform::UString GetRecordFieldValue(const CVariableContext& doc, int record,
                                                platform::UStringView fieldName, int column) const;

  // The column of the document's named-variable table whose name equals
  // `name` without regard to case; -1 when no table is bound or it has no
  // such column. The default asks the document.
  virtual int FindNamedVarColumn(const CVariableContext& doc, platform::UStringView name) const;
  // The text of (row, column) of that table; false when out of range.
  virtual bool GetNamedVarFieldText(const CVariableContext& doc, int row, int column,
                                    platform::UString& text) const;

  // When `obj` prints a date (or time) variable with the printer's own
  // clock, the printer's clock command for format `rtctype` and time `t` in
  // `command`, and true; false otherwise.
  virtual bool FormatPrinterClock(const CVariableContext& doc, const CVariableDependent* obj, bool date,
                                  int rtctype, std::time_t t, platform::UString& command) const;

  // The script engine of the document's running print; null when no print
  // with scripts runs.
  virtual CScriptEngine* PrintScriptEngine(const CVariableContext& doc) const;

  // Seconds since the epoch, now.
  virtual std::time_t Now() const;
};

// Installs the services (not owned; null restores the defaults).
void SetVariableServices(const CVariableServices* services);
// The services in force.
const CVariableServices& GetVariableServices();
