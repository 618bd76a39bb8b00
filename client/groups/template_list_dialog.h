// What the group-template dialog (7002) and the own-template dialog (139)
// share: a resizable, maximised dialog with the list of templates on the
// left, the chosen template's preview on the right, its name, description
// and keywords below the preview, and "加入到打印列表", which copies the
// chosen template into the member's print list (asking before it replaces
// an entry of the same name). Each dialog owns one template helper whose
// template list is the dialog's list.
#pragma once

#include <QImage>
#include <cstdint>

#include "client/groups/engine_document.h"
#include "client/templates/template_helper.h"
#include "engine/dialogs/resize_dialog.h"

class CMVListCtrl;
class CTqzGlobalInfo;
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
  // or open leaves the view reset.
  void OnLvnItemchangedTemplateList(int row);
  // Copies the chosen record into the member's print list under the name,
  // description and keywords of the edits (each required); an entry of
  // the same name is replaced only when the user says so. The dialog
  // stays open.
  void OnBnClickedAddToPrintList();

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
  // above it). info is not owned and outlives the dialog.
  CTqzTemplateListDlg(CTqzGlobalInfo* info, const CTqzTemplateListIds& ids, int list_top, QWidget* parent);

  // Binds the helper to the client's cache and providers (the first step of
  // opening either dialog).
  void BindHelper();
  // Registers the shared controls' anchors, takes the present size as the
  // reference and asks to be shown maximised (the last step of opening).
  void FinishOpening();
  // Empties the list control and forgets the chosen record (before the
  // helper's list is refilled).
  void ClearList();
  // Shows the helper's template list: "名称", "说明", "创建时间",
  // "最后更新时间", one row per record in list order, each row's item data
  // its index in the list.
  void ShowTemplates();
  // The active provider's user id; 0 without a provider.
  std::int32_t UserId() const;
  // Enter ends the dialog (OnBnClickedOk), wherever the focus is.
  void keyPressEvent(QKeyEvent* event) override;

  // Fetches the chosen record's XML into the record itself.
  virtual bool FetchRecord(CTqzTemplateItem& record) = 0;
  // Turns entry (a copy of the chosen record) into the print-list entry
  // with the given id; false when it cannot be built.
  virtual bool MakePrintListEntry(CTqzTemplateItem& entry, const platform::UString& id) = 0;

  CTqzGlobalInfo* m_info;
  CQvkTemplateHelper m_helper;
  CTqzEngineDocument m_document;

 private:
  // The chosen row when the list's selection grows.
  void OnSelectionChanged(const QItemSelection& selected);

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
};
