// What the group-template dialog (7002) and the own-template dialog (139)
// share: a resizable, maximised dialog with the list of templates on the
// left, the chosen template's preview on the right, its name, description
// and keywords below the preview, and "加入到打印列表", which copies the
// chosen template into the member's print list (asking before it replaces
// an entry of the same name). Each dialog owns one template helper whose
// template list is the dialog's list.
//
// Every service call runs off the user-interface thread, on a template
// helper of its own, and hands its answer back by value: the dialog shows
// at once, says it waits (a busy cursor, the list and the add button off)
// and "返回" ends it whenever the user likes; an answer for a closed
// dialog, or one a newer request replaced, is dropped.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>

#include "client/common/background_calls.h"
#include "client/groups/engine_document.h"
#include "client/groups/template_calls.h"
#include "client/templates/template_helper.h"
#include "engine/dialogs/resize_dialog.h"

class CMVListCtrl;
class CTqzGlobalInfo;
struct CTqzTemplateTexts;
class CTqzPreviewArea;
class QGroupBox;
class QItemSelection;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The control ids of one of the two dialogs.
struct CTqzTemplateListIds {
  int list;
  int preview;
  int frame;
  int name_label;
  int remark_label;
  int keywords_label;
  int name_edit;
  int remark_edit;
  int keywords_edit;
  int note;
  int add;
};

class CTqzTemplateListDlg : public CResizeDialog {
 public:
  // The "返回" button.
  static constexpr int kIdReturn = 2;

  ~CTqzTemplateListDlg() override;

  // Ends the dialog with IDOK.
  void OnBnClickedOk();
  // Drops the preview and the open document, forgets the chosen record,
  // empties the three edits and disables the add button.
  void ResetView();
  // A row of the list became selected: the view is reset, the row's record
  // is chosen, fetched with its XML when it has none yet, opened and
  // previewed, its texts shown and the add button enabled. A failed fetch
  // (which the user is told of) or open leaves the view reset.
  void OnLvnItemchangedTemplateList(int row);
  // Copies the chosen record into the member's print list under the name,
  // description and keywords of the edits (each required); an entry of
  // the same name is replaced only when the user says so. The dialog
  // stays open.
  void OnBnClickedAddToPrintList();
  // Whether the dialog waits for the service.
  bool Busy() const { return m_waiting > 0; }

  CMVListCtrl* list() const { return m_list; }
  CTqzPreviewArea* preview_area() const { return m_preview; }
  QLineEdit* name_edit() const { return m_nameEdit; }
  QLineEdit* remark_edit() const { return m_remarkEdit; }
  QLineEdit* keywords_edit() const { return m_keywordsEdit; }
  QPushButton* add_button() const { return m_addButton; }
  CQvkTemplateHelper& helper() { return m_helper; }
  // The chosen record (an element of the helper's list), or null.
  const CTqzTemplateItem* selected_record() const { return m_selected; }
  // The engine handle of the chosen template, 0 when none is open.
  int document_handle() const { return m_document.handle(); }

 protected:
  // Lays out the shared controls with the given ids; the list starts
  // list_top dialog units below the top (room for a dialog's own controls
  // above it). info is not owned and outlives the dialog. The service
  // calls run on calls (not owned; it may outlive the dialog, so closing
  // never waits for an answer), or on the dialog's own when it is null.
  CTqzTemplateListDlg(CTqzGlobalInfo* info, const CTqzTemplateListIds& ids, int list_top, QWidget* parent,
                      CTqzBackgroundCalls* calls);

  // Runs work off the user-interface thread with a template helper of its
  // own bound to the client's cache and providers; done gets its result
  // here while the dialog lives. The dialog shows it waits until then.
  template <typename T>
  void RunWithHelper(std::function<T(CQvkTemplateHelper&)> work, std::function<void(T)> done) {
    RunTemplateCallWaiting<T>(
        *m_calls, this, m_info, [this](bool start) { WaitFor(start); }, std::move(work), std::move(done));
  }
  // Counts the calls the dialog waits for and shows it: a busy cursor, the
  // list and the add button off while one runs.
  virtual void WaitFor(bool start);

  // Binds the helper to the client's cache and providers (the first step of
  // opening either dialog).
  void BindHelper();
  // Registers the shared controls' anchors, takes the present size as the
  // reference and asks to be shown maximised (the last step of opening).
  void FinishOpening();
  // Empties the list control and forgets the chosen record (before the
  // helper's list is refilled).
  void ClearList();
  // Replaces the template list by one read off the user-interface thread
  // by list (with a helper of its own; false: the call failed, which
  // leaves an empty list and tells the user) and shows it. Only the answer
  // of the latest request is shown.
  void ReadTemplateList(std::function<bool(CQvkTemplateHelper&)> list);
  // Shows the helper's template list: "名称", "说明", "创建时间",
  // "最后更新时间", one row per record in list order, each row's item data
  // its index in the list.
  void ShowTemplates();
  // The active provider's user id; 0 without a provider.
  std::int32_t UserId() const;
  // Enter ends the dialog (OnBnClickedOk), wherever the focus is.
  void keyPressEvent(QKeyEvent* event) override;

  // How a record is fetched with its XML: through the helper given, for
  // the member, into the record itself. Called off the user-interface
  // thread, so it is a plain function and touches no dialog.
  using RecordFetch = bool (*)(CQvkTemplateHelper& helper, std::int32_t user_id, CTqzTemplateItem& record);
  virtual RecordFetch RecordFetcher() const = 0;
  // Turns entry (a copy of the chosen record) into the print-list entry
  // with the given id; false when it cannot be built.
  virtual bool MakePrintListEntry(CTqzTemplateItem& entry, const platform::UString& id) = 0;

  CTqzGlobalInfo* m_info;
  CQvkTemplateHelper m_helper;
  CTqzEngineDocument m_document;

 private:
  // The chosen row when the list's selection grows.
  void OnSelectionChanged(const QItemSelection& selected);
  // Opens and previews the chosen record, which has its XML.
  void ShowSelected();
  // The chosen entry, built and sent: replacing the entry of that id when
  // overwrite is set, else added.
  void SendPrintListEntry(const CTqzTemplateTexts& texts, const platform::UString& id, bool overwrite);

  // The latest list and fetch requests: older answers are dropped.
  int m_listRequest = 0;
  int m_fetchRequest = 0;
  int m_waiting = 0;
  CTqzTemplateItem* m_selected = nullptr;
  CMVListCtrl* m_list;
  CTqzPreviewArea* m_preview;
  QGroupBox* m_frame;
  QLabel* m_nameLabel;
  QLabel* m_remarkLabel;
  QLabel* m_keywordsLabel;
  QLineEdit* m_nameEdit;
  QLineEdit* m_remarkEdit;
  QLineEdit* m_keywordsEdit;
  QLabel* m_note;
  QPushButton* m_addButton;
  QPushButton* m_returnButton;
  // Declared last: calls still running on the dialog's own calls end
  // before anything else goes.
  CTqzBackgroundCalls m_ownCalls;
  CTqzBackgroundCalls* m_calls;
};
