// What a variable needs of the document that owns it: the page format's
// record and copy settings, the bound records, the script engines and the
// other variables. The document implements it; the variables and the script
// events see their document only through it, so the data layer stays below
// the document.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/text/ustring.h"

class CPageFormat;
class CScriptEngine;
class CVariable;

class CVariableContext {
 public:
  virtual ~CVariableContext() = default;

  // The document's page format (start record, copies, totals, printer and
  // event script).
  virtual CPageFormat& PageFormat() = 0;
  virtual const CPageFormat& PageFormat() const = 0;
  // Every variable of the document, in template order.
  virtual const std::vector<std::unique_ptr<CVariable>>& Variables() const = 0;
  // Records of the bound data: the count read, -1 for no data, -2 when the
  // source could not be read.
  virtual int RecordCount() const = 0;
  // The text of one field of record `record` (from 1): by column index
  // (from 0) or by field name; empty when there is no such record or field.
  virtual platform::UString GetRecordFieldValue(int record, platform::UStringView fieldName,
                                                int column) const = 0;
  // The column of the document's named-variable table named `name` (case
  // ignored); -1 when no table is bound or it has no such column.
  virtual int FindNamedVarColumn(platform::UStringView name) const;
  // The text of (row, column) of that table; false when out of range.
  virtual bool GetNamedVarFieldText(int row, int column, platform::UString& text) const;
  // The script host of evaluations outside a print.
  virtual CScriptEngine& ScriptEngine() = 0;
  // The script engine of the print running for the document; null outside
  // a print with scripts.
  virtual CScriptEngine* PrintScriptEngine() const = 0;
  // Removes a variable from the document and deletes it.
  virtual void RemoveVariable(CVariable* var) = 0;

  // Where the context keeps the number of the print value pass in force
  // (CPrintValuePass; 0 outside one). Null for a context that keeps none:
  // no pass is ever in force in it.
  virtual std::uint64_t* ValuePassSlot() { return nullptr; }

  // True while the document lays out every one of its objects, as after
  // reading a template: each object that shows a variable asks for its
  // value as it is laid out, so a date or time text that changes meanwhile
  // needs no reload of the objects that show it.
  virtual bool LayingOutEveryObject() const { return false; }
};
