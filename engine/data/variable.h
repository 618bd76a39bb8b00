// A variable of a label document: its kind, the settings of that kind, the
// output formatting of its values and the label objects that use it. The
// document owns its variables; objects only refer to them.
#pragma once

#include <pugixml.hpp>
#include <vector>

#include "platform/text/ustring.h"

class CLabelFormat;
class CLabelNo;
class CVariableContext;
class CVariableDependent;

class CVariable {
 public:
  // Kinds of variable.
  enum Kind { kConstant = 0, kSerial = 1, kDatabase = 2, kDate = 3, kTime = 4, kKeyboard = 5, kScript = 6 };

  // Every member at its default; not yet in a document.
  CVariable();
  virtual ~CVariable();
  CVariable(const CVariable&) = delete;
  CVariable& operator=(const CVariable&) = delete;

  // Identity text used in the identity keys of label objects: kind 1 "%d%d"
  // of kind and id; kind 2 the five length rules; kind 3 the data text;
  // other kinds empty.
  virtual platform::UString FormatKey(int keyKind) const;

  // Resets every member to its default, then reads the "variable" element.
  // Never fails: missing attributes keep the defaults. Returns 0.
  int LoadFromXml(pugi::xml_node element);

  // Writes the members as attributes and the "limit" and "cut" children of
  // the given "variable" element. Returns 0.
  int SaveXml(pugi::xml_node element) const;

  // The name by which the variable is addressed from outside: "shareid", or
  // "_VARIABLE_" and the id when that is empty.
  platform::UString AddressName() const;

  // ---- Values (variable_value.cpp) ----
  // The design-time value: date and time now, every other kind its stored
  // text; formatted.
  platform::UString GetCurrentValue(const CVariableDependent* obj);
  // The value for one label of a print run (null label: the first).
  platform::UString GetPrintValue(const CLabelNo* label, const CVariableDependent* obj);
  // The serial value for a label position (null: the first).
  platform::UString GetSerialValue(const CLabelNo* label) const;
  // The data-field value of the current record plus the label's record index.
  platform::UString GetDatabaseValue(const CLabelNo* label) const;
  // The date and time now (plus the offset); stored as the data, and the
  // dependents reload when the text changed.
  platform::UString GetDateValue(const CVariableDependent* obj);
  platform::UString GetTimeValue(const CVariableDependent* obj);
  // The script value in the running print's engine; empty without one.
  platform::UString GetScriptValue();
  // Runs the variable's script in the document's own engine outside a
  // print and stores the result as the data.
  void RefreshScriptValue();
  // The output formatting: trim, discard, keep, trim, fill, cut.
  platform::UString FormatValue(platform::UStringView text) const;
  // The serial alphabet of "serialtype"; empty for an unknown type.
  platform::UString GetSerialAlphabet() const;
  // The step of a printer-side counter for `count` labels of a layer laid
  // out by `format`.
  int GetPrinterSerialIncrement(const CLabelFormat& format, int count) const;
  // True when a bound named-variable table has a column of this name.
  bool IsBoundToRecordColumn() const;

  // Sets every member but the links to its default.
  void ResetToDefaults();

  // Links to the objects that use the variable (not owned).
  void AddDependent(CVariableDependent* obj);
  // Removes one object; true when none is left.
  bool RemoveDependent(CVariableDependent* obj);
  const std::vector<CVariableDependent*>& Dependents() const { return m_dependents; }

  CVariableContext* Document() const { return m_document; }
  void SetDocument(CVariableContext* doc) { m_document = doc; }

  // Members, named as their XML attributes.
  int m_kind = kConstant;
  int m_id = -1;
  platform::UString m_name;
  platform::UString m_shareid;
  platform::UString m_data;
  bool m_minLengthSet = false;
  bool m_maxLengthSet = false;
  int m_minlength = 1;
  int m_filled = 0;
  char16_t m_fillchar = u'0';
  int m_maxlength = 8;
  int m_cutout = 0;
  bool m_trimLeft = false;
  bool m_trimRight = false;
  bool m_discardLeftSet = false;
  bool m_discardRightSet = false;
  int m_discardleft = 0;
  int m_discardright = 0;
  bool m_keepSet = false;
  int m_keeptype = 0;
  int m_keepchars = 1;
  int m_serialtype = 0;
  int m_serialstep = 1;
  int m_serialrepeat = 1;
  int m_serealreptype = 0;
  platform::UString m_serealchars;
  platform::UString m_serealupper;
  platform::UString m_sereallower;
  platform::UString m_serealfield;
  int m_serealsrc = 0;
  platform::UString m_databasefield;
  int m_datatimetype = 0;
  int m_datatimeoffect = 0;
  platform::UString m_datatimeformat;
  int m_usertc = 0;
  int m_rtctype = 0;
  platform::UString m_keyboardprompt;
  platform::UString m_scripttext;
  int m_serealreset = 0;
  platform::UString m_scriptpriv;
  // Printer-side field number of a print run; -1 when none.
  int m_printerField = -1;

 private:
  std::vector<CVariableDependent*> m_dependents;
  CVariableContext* m_document = nullptr;
};

// The default private script of a variable.
extern const char16_t kDefaultVariableScript[];
