#include "client/groups/template_list_dialog.h"

#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "client/common/ui_services.h"
#include "client/core/global_info.h"
#include "client/document/preview_bitmap.h"
#include "client/grid/list_ctrl.h"
#include "client/groups/preview_area.h"
#include "client/groups/template_texts.h"
#include "client/templates/template_messages.h"
#include "engine/core/machine_identity.h"
#include "engine/dialogs/dialog_host.h"

using platform::UString;

namespace {

// The dialog's size before it is maximised, in dialog units.
constexpr int kDialogWidth = 600;
constexpr int kDialogHeight = 345;
// Where the left column (the list) and the right column (preview and
// texts) stand, in dialog units.
constexpr int kMargin = 7;
constexpr int kColumnWidth = 290;
constexpr int kRightLeft = 303;
constexpr int kFrameTop = 236;
constexpr int kFrameHeight = 68;
constexpr int kNoteTop = 309;
constexpr int kButtonTop = 321;

// The anchors of the Part's control table: left, top, right, bottom.
constexpr CResizeDialog::Anchors kListAnchors{0, 0, 50, 100};
constexpr CResizeDialog::Anchors kPreviewAnchors{50, 0, 100, 100};
constexpr CResizeDialog::Anchors kBelowPreviewAnchors{50, 100, 100, 100};
constexpr CResizeDialog::Anchors kCaptionAnchors{50, 100, 50, 100};
constexpr CResizeDialog::Anchors kCornerAnchors{100, 100, 100, 100};

constexpr char16_t kAddFailedText[] = u"加入模板到打印列表出现意外的错误，请稍后重试！！";

// Names a control by its id, so that tests find it.
template <typename Widget>
Widget* Named(Widget* control, int id) {
  control->setObjectName(QString::number(id));
  return control;
}

}  // namespace

CTqzTemplateListDlg::CTqzTemplateListDlg(CTqzGlobalInfo* info, const CTqzTemplateListIds& ids, int list_top,
                                         QWidget* parent, CTqzBackgroundCalls* calls)
    : CResizeDialog(parent), m_info(info), m_calls(calls != nullptr ? calls : &m_ownCalls) {
  resize(DialogUnitsX(kDialogWidth), DialogUnitsY(kDialogHeight));
  setSizeGripEnabled(true);

  m_list = Named(new CMVListCtrl(this), ids.list);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setShowGrid(true);
  PlaceInDialogUnits(m_list, kMargin, list_top, kColumnWidth, kDialogHeight - kMargin - list_top);
  m_preview = Named(new CTqzPreviewArea(this), ids.preview);
  PlaceInDialogUnits(m_preview, kRightLeft, kMargin, kColumnWidth, kFrameTop - kMargin - 5);

  m_frame = Named(new QGroupBox(QString::fromUtf16(u"模板信息"), this), ids.frame);
  PlaceInDialogUnits(m_frame, kRightLeft, kFrameTop, kColumnWidth, kFrameHeight);
  const struct {
    int label_id;
    const char16_t* caption;
    int edit_id;
    QLabel** label;
    QLineEdit** edit;
  } rows[] = {
      {ids.name_label, u"名称：", ids.name_edit, &m_nameLabel, &m_nameEdit},
      {ids.remark_label, u"说明：", ids.remark_edit, &m_remarkLabel, &m_remarkEdit},
      {ids.keywords_label, u"关键词：", ids.keywords_edit, &m_keywordsLabel, &m_keywordsEdit},
  };
  int top = kFrameTop + 13;
  for (const auto& row : rows) {
    *row.label = Named(new QLabel(QString::fromUtf16(row.caption), this), row.label_id);
    PlaceInDialogUnits(*row.label, kRightLeft + 8, top + 3, 36, 8);
    *row.edit = Named(new QLineEdit(this), row.edit_id);
    PlaceInDialogUnits(*row.edit, kRightLeft + 47, top, kColumnWidth - 55, 14);
    top += 18;
  }
  m_note = Named(new QLabel(QString::fromUtf16(u"标签加入到打印列表后，可以在 TamrixPrint 中打印"), this),
                 ids.note);
  PlaceInDialogUnits(m_note, kRightLeft, kNoteTop, kColumnWidth, 8);
  m_addButton = Named(new QPushButton(QString::fromUtf16(u"加入到打印列表"), this), ids.add);
  PlaceInDialogUnits(m_addButton, kRightLeft + 172, kButtonTop, 60, 17);
  m_addButton->setEnabled(false);
  m_returnButton = Named(new QPushButton(QString::fromUtf16(u"返回"), this), kIdReturn);
  PlaceInDialogUnits(m_returnButton, kRightLeft + 237, kButtonTop, 53, 17);
  for (QPushButton* button : {m_addButton, m_returnButton}) button->setAutoDefault(false);

  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection&) { OnSelectionChanged(selected); });
  connect(m_addButton, &QPushButton::clicked, this, [this] { OnBnClickedAddToPrintList(); });
  connect(m_returnButton, &QPushButton::clicked, this, [this] { reject(); });
}

CTqzTemplateListDlg::~CTqzTemplateListDlg() = default;

void CTqzTemplateListDlg::BindHelper() {
  if (m_info != nullptr) m_helper.OpenCache(*m_info);
}

void CTqzTemplateListDlg::FinishOpening() {
  AddItem(m_list, kListAnchors);
  AddItem(m_preview, kPreviewAnchors);
  AddItem(m_frame, kBelowPreviewAnchors);
  for (QWidget* caption : std::initializer_list<QWidget*>{m_nameLabel, m_remarkLabel, m_keywordsLabel})
    AddItem(caption, kCaptionAnchors);
  for (QWidget* below : std::initializer_list<QWidget*>{m_nameEdit, m_remarkEdit, m_keywordsEdit, m_note})
    AddItem(below, kBelowPreviewAnchors);
  for (QWidget* corner : {m_addButton, m_returnButton}) AddItem(corner, kCornerAnchors);
  InitResizing();
  setWindowState(windowState() | Qt::WindowMaximized);
}

std::int32_t CTqzTemplateListDlg::UserId() const {
  return m_info != nullptr ? m_info->ProviderUserId() : 0;
}

void CTqzTemplateListDlg::WaitFor(bool start) {
  m_waiting += start ? 1 : -1;
  const bool busy = m_waiting > 0;
  m_list->setEnabled(!busy);
  m_addButton->setEnabled(!busy && m_document.is_open() && m_selected != nullptr);
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

void CTqzTemplateListDlg::OnBnClickedOk() {
  accept();
}

void CTqzTemplateListDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OnBnClickedOk();
    return;
  }
  CResizeDialog::keyPressEvent(event);
}

void CTqzTemplateListDlg::ResetView() {
  m_preview->SetImage(QImage());
  m_document.Close();
  m_selected = nullptr;
  m_nameEdit->clear();
  m_remarkEdit->clear();
  m_keywordsEdit->clear();
  m_addButton->setEnabled(false);
}

void CTqzTemplateListDlg::ClearList() {
  m_selected = nullptr;
  // A fetch still running belongs to a record that is gone.
  ++m_fetchRequest;
  m_list->ResetAll();
}

void CTqzTemplateListDlg::ReadTemplateList(std::function<bool(CQvkTemplateHelper&)> list) {
  ClearList();
  m_helper.Templates().clear();
  const int request = ++m_listRequest;
  RunWithHelper<std::pair<bool, std::vector<CTqzTemplateItem>>>(
      [list = std::move(list)](CQvkTemplateHelper& helper) {
        const bool listed = list(helper);
        return std::make_pair(listed, std::move(helper.Templates()));
      },
      [this, request](std::pair<bool, std::vector<CTqzTemplateItem>> answer) {
        if (request != m_listRequest) return;
        // An empty list would look like a member without templates.
        if (!answer.first) {
          UiServices().ShowWarning(this, QString::fromUtf16(kTemplateListFailedText));
          return;
        }
        ClearList();
        m_helper.Templates() = std::move(answer.second);
        ShowTemplates();
      });
}

void CTqzTemplateListDlg::ShowTemplates() {
  CMVFieldTable table;
  for (const char16_t* caption : {u"名称", u"说明", u"创建时间", u"最后更新时间"}) {
    table.AddColumn(TextColumn(caption));
  }
  for (const CTqzTemplateItem& record : m_helper.Templates()) {
    CMVFieldRow* row = table.AddRow();
    for (const UString* text : {&record.Name, &record.Remark, &record.CreateTime, &record.ModifyTime}) {
      AddTextField(*row, *text);
    }
  }
  m_list->SetColumns(&table);
  m_list->SetRows(table);
}

void CTqzTemplateListDlg::OnSelectionChanged(const QItemSelection& selected) {
  if (selected.isEmpty() || selected.indexes().isEmpty()) return;
  OnLvnItemchangedTemplateList(selected.indexes().first().row());
}

void CTqzTemplateListDlg::OnLvnItemchangedTemplateList(int row) {
  ResetView();
  const int request = ++m_fetchRequest;
  const int index = m_list->GetItemData(row);
  std::vector<CTqzTemplateItem>& records = m_helper.Templates();
  if (index < 0 || static_cast<size_t>(index) >= records.size()) return;
  m_selected = &records[static_cast<size_t>(index)];
  if (!m_selected->XML.empty()) {
    ShowSelected();
    return;
  }
  const RecordFetch fetch = RecordFetcher();
  const std::int32_t user_id = UserId();
  RunWithHelper<std::pair<bool, CTqzTemplateItem>>(
      [fetch, user_id, record = *m_selected](CQvkTemplateHelper& helper) mutable {
        const bool fetched = fetch(helper, user_id, record);
        return std::make_pair(fetched, std::move(record));
      },
      [this, request](std::pair<bool, CTqzTemplateItem> answer) {
        // Another row chosen since (or the list read again) wants its own
        // answer; a failed fetch leaves the view reset, and says so.
        if (request != m_fetchRequest || m_selected == nullptr) return;
        if (!answer.first) {
          UiServices().ShowWarning(this, QString::fromUtf16(kTemplateFetchFailedText));
          return;
        }
        *m_selected = std::move(answer.second);
        ShowSelected();
      });
}

void CTqzTemplateListDlg::ShowSelected() {
  if (!m_document.OpenXml(m_selected->XML, true)) {
    UiServices().ShowWarning(
        this, QString::fromUtf16(kTemplateDamagedText).arg(QString::fromStdU16String(m_selected->Name)));
    return;
  }
  m_preview->SetImage(RenderDocumentPreview(m_document.handle(), m_preview->contentsRect().size(), 0));
  m_nameEdit->setText(QString::fromStdU16String(m_selected->Name));
  m_remarkEdit->setText(QString::fromStdU16String(m_selected->Remark));
  m_keywordsEdit->setText(QString::fromStdU16String(m_selected->Keywords));
  m_addButton->setEnabled(true);
}

void CTqzTemplateListDlg::OnBnClickedAddToPrintList() {
  if (!m_document.is_open() || m_selected == nullptr || Busy()) return;
  CTqzTemplateTexts texts;
  if (!ReadTemplateTexts(this, m_nameEdit, m_remarkEdit, m_keywordsEdit, texts)) return;
  const std::int32_t user_id = UserId();
  // First the name check, then (after the question) the entry itself, in
  // that order, each off the user-interface thread.
  RunWithHelper<std::pair<CTqzNameCheck, UString>>(
      [user_id, name = texts.name](CQvkTemplateHelper& helper) {
        UString id = NewGuidString();
        const CTqzNameCheck check = helper.UserTemplateExists(user_id, name, id);
        return std::make_pair(check, id);
      },
      [this, texts](std::pair<CTqzNameCheck, UString> found) {
        bool overwrite = false;
        if (!GoOnAfterNameCheck(this, found.first, overwrite)) return;
        SendPrintListEntry(texts, found.second, overwrite);
      });
}

void CTqzTemplateListDlg::SendPrintListEntry(const CTqzTemplateTexts& texts, const UString& id,
                                             bool overwrite) {
  // The dialog may have moved on to another template while it asked.
  if (!m_document.is_open() || m_selected == nullptr) return;
  // The entry is a copy: the list keeps the template as the service sent
  // it, so choosing or adding it again still works.
  CTqzTemplateItem entry = *m_selected;
  if (!MakePrintListEntry(entry, id)) {
    UiServices().ShowWarning(this, QString::fromUtf16(kAddFailedText));
    return;
  }
  ApplyTemplateTexts(texts, UserId(), entry);
  RunWithHelper<bool>(
      [entry, overwrite](CQvkTemplateHelper& helper) {
        return overwrite ? helper.UpdateUserTemplate(kUpdateWhole, entry) : helper.AddUserTemplate(entry);
      },
      [this](bool added) {
        if (added) {
          UiServices().ShowInformation(this, QString::fromUtf16(u"成功加入模板到打印列表！！"));
        } else {
          UiServices().ShowWarning(this, QString::fromUtf16(kAddFailedText));
        }
      });
}
