// A variable of a label document: its kind, the settings of that kind, the
// output formatting of its values and the label objects that use it. The
// document owns its variables; objects only refer to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "engine/core/defaulted_text.h"
#include "engine/core/sparse_text.h"
#include "engine/data/dependent_list.h"
#include "platform/text/ustring.h"

class CLabelFormat;
class CLabelNo;
class CVariableContext;
class CVariableDependent;

// The default private script of a variable.
extern const char16_t kDefaultVariableScript[];
// The stored value of a new variable.
inline constexpr char16_t kDefaultVariableData[] = u"12345678";

// The stored settings of a variable, named as their XML attributes
// (variable_xml.cpp): kind, identity, value, serial, data-field, date and
// time, keyboard and script settings, and the length limits and cutting
// rules of its output. The texts a variable nearly never has (names,
// serial bounds, field references, prompts, formats) are SparseText: a
// document reads thousands of variables, and each such text as a whole
// string would make a variable nearly twice its size.
struct VariableFields {
  // Every setting at its default.
  VariableFields() = default;
  // Every setting at its default but the stored value, left empty for a
  // reader that always sets it: the default value is one character too
  // long for a string's inline buffer, so making it only to replace it
  // would allocate once per variable read.
  struct DataLeftToReader {};
  explicit VariableFields(DataLeftToReader) : m_data() {}

  int m_kind = 0;                                   // CVariable::Kind
  int m_id = -1;                                    // number within the document
  SparseText m_name;                                // descriptive name
  SparseText m_shareid;                             // name from outside; see AddressName
  platform::UString m_data = kDefaultVariableData;  // stored value: constant, typed text, serial start
  int m_serialtype = 0;                             // serial alphabet; 4 m_serealchars
  int m_serialstep = 1;                             // increment; may be negative
  int m_serialrepeat = 1;                           // labels or records per increment
  int m_serealreptype = 0;                          // counts 0 records, 1 printed labels
  int m_serealreset = 0;                            // 1: each record's copies count anew
  SparseText m_serealchars;                         // alphabet of serial type 4
  SparseText m_serealupper;                         // kept and written back
  SparseText m_sereallower;                         // kept and written back
  SparseText m_serealfield;                         // "column|name" of a record-sourced start
  int m_serealsrc = 0;                              // start: 0 data, 1 typed at print, 2 record field
  SparseText m_databasefield;                       // "column|name" of a data-field variable
  SparseText m_keyboardprompt;                      // prompt for a typed value
  int m_datatimetype = 0;                           // index of the date or time format
  int m_datatimeoffect = 0;                         // seconds added to the clock
  SparseText m_datatimeformat;                      // kept and written back
  int m_usertc = 0;                                 // 1: the printer's clock prints it
  int m_rtctype = 0;                                // format number of the printer's clock
  SparseText m_scripttext;                          // kept and written back
  // The variable's own script; its OnGetData gives the value. Nearly every
  // variable keeps the default script, shared rather than copied.
  DefaultedText m_scriptpriv{kDefaultVariableScript};

  // The output rules ("limit" and "cut" elements).
  bool m_minLengthSet = false;     // shorter values are filled
  int m_minlength = 1;             // length they are filled to
  int m_filled = 0;                // fill side: 0 left, 1 right
  char16_t m_fillchar = u'0';      // fill character
  bool m_maxLengthSet = false;     // longer values are cut
  int m_maxlength = 8;             // length they are cut to
  int m_cutout = 0;                // side cut away: 0 right, 1 left
  bool m_trimLeft = false;         // leading blanks removed
  bool m_trimRight = false;        // trailing blanks removed
  bool m_discardLeftSet = false;   // characters dropped at the start
  int m_discardleft = 0;           // how many
  bool m_discardRightSet = false;  // characters dropped at the end
  int m_discardright = 0;          // how many
  bool m_keepSet = false;          // the keep rule applies
  int m_keepchars = 1;             // characters, or decimals, kept
  int m_keeptype = 0;              // 0 left, 1 right, 2 decimal, 3 integer

  bool operator==(const VariableFields&) const = default;
};

class CVariable : public VariableFields {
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

  // ---- XML (variable_xml.cpp) ----

  // Resets every member to its default, then reads the "variable" element.
  // Never fails: missing attributes keep the defaults. Returns 0.
  int LoadFromXml(pugi::xml_node element);
  // A new variable read from the "variable" element: the same as a new
  // CVariable given LoadFromXml, without first making the default value
  // that the element's value replaces.
  static std::unique_ptr<CVariable> ReadXml(pugi::xml_node element);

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
  // The design-time value when it is the stored text as it stands (neither
  // a date nor a time, no output rule), read in place; null otherwise, when
  // GetCurrentValue makes the value.
  const platform::UString* CurrentValueAsStored() const;
  // The value for one label of a print run (null label: the first).
  platform::UString GetPrintValue(const CLabelNo* label, const CVariableDependent* obj);
  // The same value without a copy: worked out once per label and kept
  // until the label, a setting or the outside text it comes from (record
  // field, date, time, script result) changes. Within a pass of its
  // document (CPrintValuePass), a value that reads no outside text is
  // handed out without checking the settings again. The reference holds
  // until the next call on this variable.
  const platform::UString& PrintValueRef(const CLabelNo* label, const CVariableDependent* obj);
  // The serial value for a label position (null: the first).
  platform::UString GetSerialValue(const CLabelNo* label) const;
  // The data-field value of the current record plus the label's record index.
  platform::UString GetDatabaseValue(const CLabelNo* label) const;
  // The name of the record field the variable takes its value from (a
  // data field, or the start of a serial read from the record); empty when
  // it reads none.
  platform::UString BoundFieldName() const;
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
  // FormatValue applied to a text in place.
  void FormatInPlace(platform::UString& text) const;
  // False when FormatInPlace leaves every text as it is: no trim, discard,
  // keep, fill or cut rule is set.
  bool HasOutputRules() const;
  // The serial alphabet of "serialtype"; empty for an unknown type.
  platform::UString GetSerialAlphabet() const;
  // The step of a printer-side counter for `count` rows of a layer laid
  // out by `format`, each row issued with its copies: the labels a row's
  // copies print that read alike are not stepped between.
  int GetPrinterSerialIncrement(const CLabelFormat& format, int count) const;
  // True when a bound named-variable table has a column of this name.
  bool IsBoundToRecordColumn() const;

  // Sets every member but the links to its default.
  void ResetToDefaults();

  // Links to the objects that use the variable (not owned).
  void AddDependent(CVariableDependent* obj) { m_dependents.push_back(obj); }
  // Removes one object; true when none is left.
  bool RemoveDependent(CVariableDependent* obj) {
    m_dependents.Remove(obj);
    return m_dependents.empty();
  }
  const DependentList& Dependents() const { return m_dependents; }

  CVariableContext* Document() const { return m_document; }
  void SetDocument(CVariableContext* doc) { m_document = doc; }

  // Printer-side field number of a print run; -1 when none.
  int m_printerField = -1;

  // Set by its document while the document closes, once the variable's
  // last object went: all such leave the document's list in one pass.
  bool m_droppedOnClose = false;

 private:
  // Every setting at its default but the stored value, left empty for
  // ReadXml to set.
  explicit CVariable(DataLeftToReader unset) : VariableFields(unset) {}
  // Sets every member but the links to `defaults`.
  void ResetTo(const VariableFields& defaults);

  // The last print value and everything it was worked out from: the label
  // position, a copy of every setting and, for the kinds that read one, the
  // outside text. Kept strings are reassigned, so that their room is reused
  // from label to label.
  struct PrintValueMemo {
    bool valid = false;
    int label = 0;
    int record = 0;
    int copy = 0;
    VariableFields settings;
    platform::UString source;
    platform::UString value;
    // A serial's text counted on by `steps` from its start, before the
    // output rules: the next label counts on from it.
    platform::UString stepped;
    long long steps = 0;
    // This call's outside text, before it is compared with `source`.
    platform::UString scratch;
    // A named-variable table's text: handed out, never kept as a value.
    platform::UString named;
    // "_VARIABLE_<id>" for `addressId`, when the variable has no share id;
    // empty until first made (a made name never is).
    platform::UString address;
    int addressId = 0;
    // The document's value pass in which `value` was last worked out or
    // found still good; 0 when it must be checked again on the next ask.
    std::uint64_t pass = 0;
  };
  // The serial alphabet without a copy (a constant or `serealchars`).
  platform::UStringView SerialAlphabetView() const;
  // True for the serial types with an alphabet of their own (0 to 3):
  // no character of those repeats, so a character's place is its only one.
  bool HasBuiltInAlphabet() const { return m_serialtype >= 0 && m_serialtype <= 3; }
  // Counts a serial's start text `s` on to the label position, in place.
  void StepSerial(platform::UString& s, const CLabelNo& position) const;
  // How many steps (signed) a serial counts from its start to the label
  // position.
  long long SerialSteps(const CLabelNo& position) const;
  // Counts a serial text on by `steps` in its alphabet, in place.
  void StepSerialBy(platform::UString& s, long long steps) const;
  // True when a text counted by `kept` steps, counted on by `wanted - kept`
  // steps, is the start text counted by `wanted` steps.
  bool StepsOnFromKept(long long kept, long long wanted) const;
  // The text a serial counts from for a label: its data, or the record
  // field it starts from.
  platform::UString SerialStart(const CLabelNo& position) const;
  // True when the kind's value comes from outside the variable's settings
  // and the label position: a record, the clock or a script.
  bool HasOutsideSource() const;
  // Reads that outside text for a label into `source`.
  void ReadOutsideSource(const CLabelNo& position, const CVariableDependent* obj, platform::UString& source);
  // The address name without a copy, kept in the memo for an id-made name.
  platform::UStringView AddressNameView(PrintValueMemo& memo) const;

  DependentList m_dependents;
  CVariableContext* m_document = nullptr;
  // Made on the first print: a variable that never prints pays nothing.
  std::unique_ptr<PrintValueMemo> m_printMemo;
};
