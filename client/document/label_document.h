// The client's owner of one label template opened in the engine: it hides
// the engine's document handle, keeps the template's named variables and
// print-time input items as client records, fills and selects printers,
// prints, and formats the size line shown under every preview. The print
// dialog and the print-time input design each embed one.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/text/ustring.h"

class QComboBox;

// One named variable or one print-time input item of the open template.
struct CTqzTemplateInputItem {
  // Named variables have kind 0; input items the engine's input kind
  // (1, a text box, is the only kind it keeps).
  int m_kind = 0;
  // A named variable's name, or empty for "_" names; an input item's
  // prompt.
  platform::UString m_prompt;
  platform::UString m_varName;
  platform::UString m_content;
  platform::UString m_value;
  // The engine's id of the variable; 0 when no named variable matches.
  int m_varId = 0;
};

using CTqzTemplateInputList = std::vector<std::unique_ptr<CTqzTemplateInputItem>>;

// The dialog controls the input items are shown in: ten prompt texts
// (ids 1015 to 1024) and ten edits (ids 1025 to 1034), one pair per item.
// The print dialog gives its own widgets; tests give a table.
class CTqzInputControls {
 public:
  static constexpr int kFirstPromptId = 1015;
  static constexpr int kFirstEditId = 1025;
  // The most input items a dialog shows.
  static constexpr int kPairCount = 10;

  virtual ~CTqzInputControls() = default;
  // The text of control `id`; empty for an id the dialog does not have.
  virtual QString ControlText(int id) const = 0;
  // Sets the text of control `id` (ignored for an unknown id).
  virtual void SetControlText(int id, const QString& text) = 0;
  // Shows or hides control `id` (ignored for an unknown id).
  virtual void ShowControl(int id, bool shown) = 0;
};

class CTqzLabelDocument {
 public:
  // The combo box's answer when no entry matches.
  static constexpr int kNoEntry = -1;

  CTqzLabelDocument() = default;
  // Closes the document when this helper owns it.
  ~CTqzLabelDocument();
  CTqzLabelDocument(const CTqzLabelDocument&) = delete;
  CTqzLabelDocument& operator=(const CTqzLabelDocument&) = delete;

  // Keeps the id, closes the document open now (when owned) and opens the
  // XML, a template of the service or its cache, fenced in as the engine's
  // own fetches are and without the template's own data connection; then
  // reads the named variables and the input items. False, and no document,
  // when the engine gives no handle.
  bool OpenTemplate(platform::UStringView template_id, platform::UStringView xml);
  // Closes the document (when owned) and forgets its handle, its named
  // variables and its input items.
  void Close();
  // Takes a document the caller opened and keeps open (owns flag cleared:
  // this helper never closes it); the lists are read by the caller.
  void AdoptDocument(int handle);
  // Rebuilds the named-variable list from the engine's "name TAB id" lines
  // with each variable's present value. Always true.
  bool ReadNamedVariables();
  // Rebuilds the input-item list from the engine's print form, each item
  // joined to the named variable of its name (exact case; the first match
  // wins). Always true.
  bool ReadInputItems();
  // Replaces the engine's print form with the input items in list order;
  // false without a document.
  bool WriteInputItems();

  // The names of the CUPS destinations the engine takes as printers, in
  // the scheduler's order, listed on first use and kept; empty when the
  // scheduler cannot be asked.
  const std::vector<platform::UString>& GetPrinterNames();
  // Replaces the combo's entries with the printer names; their count.
  int FillPrinterCombo(QComboBox& combo);
  // Selects the first entry that begins with the document's printer name
  // (case ignored) and returns its index; kNoEntry (selection unchanged)
  // when none does; 0 without a document.
  int SelectDocumentPrinter(QComboBox& combo);
  // The document's printer name; empty without a document.
  platform::UString GetPrinterName() const;
  // The printer the template named when it is not here, so that the engine
  // opened the template on another printer (GetPrinterName); empty when
  // the template opened on its own printer or names none.
  const platform::UString& missing_printer() const { return m_missingPrinter; }

  // Prints quantity labels of copies each and moves the engine's records
  // and serials on; true only when both steps succeeded.
  bool Print(int quantity, int copies);
  // The engine's result code of the last print (KVZ_OK when it printed).
  int last_print_result() const { return m_lastPrintResult; }
  // Why the template's own data connection did not load as it opened (the
  // engine then prints nothing); empty when it loaded, was not loaded or
  // the engine gives no reason.
  platform::UString DataLoadError() const;
  // Why the engine refused the last print for a value of the template
  // (the object and the reason); empty when it did not.
  platform::UString GetPrintError() const;

  // Sets the variable of the input item behind edit `control_id` (1025 to
  // 1034) to the edit's text; false without a document, for an edit
  // without an item or when the engine refuses the value.
  bool SetVariable(const CTqzInputControls& controls, int control_id);
  // Shows the prompt and value of the first ten input items and hides the
  // remaining pairs.
  bool BuildInputControls(CTqzInputControls& controls) const;

  // "标签尺寸: W * H mm N 列" from the document's label format; empty
  // without a document or when the engine gives no format.
  platform::UString GetSizeText() const;

  // Engine handle of the open document, 0 when none.
  int handle() const { return m_handle; }
  bool is_open() const { return m_handle > 0; }
  const platform::UString& template_id() const { return m_templateId; }
  const CTqzTemplateInputList& named_variables() const { return m_namedVariables; }
  CTqzTemplateInputList& input_items() { return m_inputItems; }
  const CTqzTemplateInputList& input_items() const { return m_inputItems; }

  // Whether closing this helper closes the document; an owner that lends
  // the helper a document it opened itself clears it.
  bool m_ownsDocument = true;

 private:
  // The named variable called name, or null.
  const CTqzTemplateInputItem* FindNamedVariable(platform::UStringView name) const;

  platform::UString m_templateId;
  platform::UString m_missingPrinter;
  int m_handle = 0;
  int m_lastPrintResult = 0;
  bool m_printersListed = false;
  std::vector<platform::UString> m_printerNames;
  CTqzTemplateInputList m_namedVariables;
  CTqzTemplateInputList m_inputItems;
};
