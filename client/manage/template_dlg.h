// The template management dialog ("模板管理"): the member's print list with
// each template's state, its description, keywords and in-use flag, the
// print-time input design, editing the label in the designer, saving the
// changes to the web service and sharing with a group.
//
// One selected template at a time is open in the engine; a small edit
// state decides which buttons are live and what the save button does:
//   -1 nothing selected, 0 a template is shown, 1 its texts are being
//   edited, 2 a new template from a file is being prepared, 3 the
//   template's data changed (input items or the label itself).
// Service calls run off the user-interface thread, each on a template
// helper of its own that hands its answer back by value; meanwhile the
// dialog shows a busy cursor with the list and the save button off, and
// "返回" still ends it (an answer for a closed dialog is dropped).
// Failures are warnings. A list or a template the service does not give
// (or a template that does not open) leaves nothing chosen, so no button
// offers anything for it; other failures leave the dialog (and its state)
// as it was.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "client/common/background_calls.h"
#include "client/templates/template_helper.h"
#include "engine/dialogs/resize_dialog.h"
#include "platform/text/ustring.h"

class CMVListCtrl;
class CTqzGlobalInfo;
class CTqzPreviewArea;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CTqzTemplateDlg : public CResizeDialog {
 public:
  // Control ids; the controls carry them as their object names.
  static constexpr int kIdCancel = 2;
  static constexpr int kIdName = 1004;
  static constexpr int kIdRemark = 1005;
  static constexpr int kIdKeywords = 1007;
  static constexpr int kIdNotInUse = 1009;
  static constexpr int kIdSizeText = 1013;
  static constexpr int kIdList = 6001;
  static constexpr int kIdPreview = 6002;
  // The command that starts a new print-list template from a template
  // file; the dialog has no control for it.
  static constexpr int kIdNewFromFile = 6003;
  static constexpr int kIdSave = 6004;
  static constexpr int kIdInputVariables = 6005;
  static constexpr int kIdEditTemplate = 6006;
  static constexpr int kIdShare = 6007;
  static constexpr int kIdDelete = 6008;

  // The edit states.
  static constexpr int kStateNone = -1;
  static constexpr int kStateShown = 0;
  static constexpr int kStateEditTexts = 1;
  static constexpr int kStateNewFromFile = 2;
  static constexpr int kStateChanged = 3;

  // info is not owned and outlives the dialog. The dialog binds its
  // template helper, fills the list and shows itself maximised. The
  // service calls run on calls (not owned; it may outlive the dialog, so
  // closing never waits for an answer), or on the dialog's own when null.
  explicit CTqzTemplateDlg(CTqzGlobalInfo* info, QWidget* parent = nullptr,
                           CTqzBackgroundCalls* calls = nullptr);
  ~CTqzTemplateDlg() override;
  CTqzTemplateDlg(const CTqzTemplateDlg&) = delete;
  CTqzTemplateDlg& operator=(const CTqzTemplateDlg&) = delete;

  // Runs the command of a control id (the buttons and 6003); true when
  // the id is one of the dialog's commands.
  bool HandleCommand(int id);

  // The handlers. A list row (shown row) chosen by the user:
  void OnTemplateSelected(int row);
  void OnBnClickedSave();
  void OnBnClickedInputVariables();
  void OnBnClickedEditTemplate();
  void OnBnClickedShare();
  void OnBnClickedCancel();
  void OnNewTemplateFromFile();

  // Escape and closing the window run the close button's handler.
  void reject() override;

  int edit_state() const { return m_editState; }
  bool read_only() const { return m_readOnly; }
  int document() const { return m_document; }
  const platform::UString& current_id() const { return m_currentId; }
  CMVListCtrl* list() const { return m_list; }
  CQvkTemplateHelper& helper() { return m_helper; }
  // Whether the dialog waits for the service.
  bool Busy() const { return m_waiting > 0; }

 protected:
  // Enter does nothing.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Builds the controls (dialog units) with their texts and anchors.
  void CreateControls();
  // Fills the list with the print list (every state; empty on failure),
  // then runs then (when given).
  void FillTemplateList(std::function<void()> then = {});
  // Shows the helper's print list in the list control.
  void ShowTemplates();
  // Shows the fetched template of the current id: its texts, state and
  // label (the save button off for another member's template).
  void ShowFetched(const CTqzTemplateItem& fetched);
  // Back to no selection: the document closed, the fields emptied, the
  // preview gone, state -1.
  void ResetView();
  // Enables and captions the controls for that state (state 3 changes
  // nothing).
  void SetEditState(int state);
  // The preview of the open document and its size line.
  void ShowDocument();
  // In state 3, asks whether to save the changed template, and saves on
  // Yes; then runs then (after the save's answer).
  void AskToSaveChanges(std::function<void()> then);
  // The save button's save (states 1, 2 and 3): the fields checked, the
  // record filled and sent, and after a success the list read again; then
  // gets whether it was saved (when given).
  void SaveTemplate(std::function<void(bool)> then = {});
  // Shows the print-list template of that id (the list's choice): its
  // texts, state and label, fetched off the user-interface thread.
  void ShowChosenTemplate(const platform::UString& chosen_id);
  // Counts the calls the dialog waits for and shows it: a busy cursor, the
  // list and the save button off while one runs (the save button as it
  // was once none runs).
  void WaitFor(bool start);
  // Runs work off the user-interface thread (WaitFor around it); done gets
  // its result while the dialog lives.
  template <typename T>
  void RunWithHelper(std::function<T(CQvkTemplateHelper&)> work, std::function<void(T)> done);
  // Selects the list row of the template with that id (none when it is
  // not listed) without choosing it again.
  void SelectRowQuietly(const platform::UString& id);
  // The record of the print list with the current id (case ignored), or
  // null.
  CTqzTemplateItem* FindCurrentRecord();
  // The member's user id as the web-service provider knows it.
  std::int32_t ProviderUserId() const;

  CTqzGlobalInfo* m_info;
  CQvkTemplateHelper m_helper;
  platform::UString m_currentId;
  bool m_readOnly = false;
  // The shown template was made by another member: it cannot be modified.
  bool m_notCreator = false;
  int m_editState = kStateNone;
  int m_document = 0;
  // The open document is a template of the service (or its cache): it and
  // every edit of it open fenced in, as the engine's own fetches do. A
  // template the user opens from a file is the user's own.
  bool m_documentFetched = false;
  platform::UString m_lastFile;
  int m_waiting = 0;
  bool m_saveEnabled = false;
  // The latest fetch request: older answers are dropped.
  int m_fetchRequest = 0;

  CMVListCtrl* m_list = nullptr;
  CTqzPreviewArea* m_preview = nullptr;
  QLabel* m_sizeText = nullptr;
  QLineEdit* m_name = nullptr;
  QPlainTextEdit* m_remark = nullptr;
  QLineEdit* m_keywords = nullptr;
  QCheckBox* m_notInUse = nullptr;
  QPushButton* m_delete = nullptr;
  QPushButton* m_editTemplate = nullptr;
  QPushButton* m_inputVariables = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_share = nullptr;
  QPushButton* m_close = nullptr;
  // Declared last: calls still running on the dialog's own calls end
  // before anything else goes.
  CTqzBackgroundCalls m_ownCalls;
  CTqzBackgroundCalls* m_calls;
};
