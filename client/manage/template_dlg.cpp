#include "client/manage/template_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>

#include "client/common/ui_services.h"
#include "client/core/global_info.h"
#include "client/document/label_document.h"
#include "client/document/preview_bitmap.h"
#include "client/grid/list_ctrl.h"
#include "client/groups/preview_area.h"
#include "client/groups/share_template_dialog.h"
#include "client/groups/template_calls.h"
#include "client/manage/form_disign_dlg.h"
#include "client/templates/template_messages.h"
#include "engine/api/korvane.h"
#include "engine/core/machine_identity.h"
#include "engine/core/path_helpers.h"
#include "engine/dialogs/dialog_host.h"
#include "engine/service/field_table.h"
#include "engine/service/http_rest.h"
#include "platform/profile/profile.h"

namespace {

using platform::UString;

// The size of the dialog before it is maximised, in dialog units.
constexpr int kDialogWidth = 600;
constexpr int kDialogHeight = 340;
// The template state of an unchecked "停用此模板" box.
constexpr int kTemplateInUse = 1;
// The thumbnail sent with a template's data, in pixels.
constexpr int kServiceThumbnailSize = 200;
// Profile place of the folder the last template file came from.
constexpr char16_t kProfileSection[] = u"settings";
constexpr char16_t kLastFolderValue[] = u"mvdxsavepath";

// How one edit state sets the controls: the ones it disables and enables,
// the control that a read-only entry disables instead of enabling (0 for
// none), and the captions of the save and input buttons (null: unchanged).
struct EditStateRule {
  int state;
  std::array<int, 9> disabled;
  std::array<int, 8> enabled;
  int read_only_disables;
  const char16_t* save_caption;
  const char16_t* input_caption;
  const char16_t* input_caption_read_only;
};

using Dlg = CTqzTemplateDlg;
constexpr EditStateRule kEditStateRules[] = {
    {Dlg::kStateNone,
     {Dlg::kIdDelete, Dlg::kIdEditTemplate, Dlg::kIdInputVariables, Dlg::kIdSave, Dlg::kIdShare, Dlg::kIdName,
      Dlg::kIdRemark, Dlg::kIdKeywords, Dlg::kIdNotInUse},
     {},
     0,
     u"修改",
     u"打印时输入变量",
     u"打印时输入变量"},
    {Dlg::kStateShown,
     {Dlg::kIdDelete, Dlg::kIdEditTemplate, Dlg::kIdName, Dlg::kIdRemark, Dlg::kIdKeywords, Dlg::kIdNotInUse},
     {Dlg::kIdInputVariables, Dlg::kIdSave, Dlg::kIdShare},
     Dlg::kIdShare,
     u"修改",
     u"查看打印时输入变量",
     u"查看打印时输入变量"},
    {Dlg::kStateEditTexts,
     {Dlg::kIdDelete, Dlg::kIdShare, Dlg::kIdName},
     {Dlg::kIdEditTemplate, Dlg::kIdInputVariables, Dlg::kIdSave, Dlg::kIdRemark, Dlg::kIdKeywords,
      Dlg::kIdNotInUse},
     Dlg::kIdEditTemplate,
     u"保存更新",
     u"编辑打印时输入变量",
     u"查看打印时输入变量"},
    {Dlg::kStateNewFromFile,
     {},
     {Dlg::kIdInputVariables, Dlg::kIdSave, Dlg::kIdEditTemplate, Dlg::kIdName, Dlg::kIdRemark,
      Dlg::kIdKeywords, Dlg::kIdNotInUse},
     0,
     u"提交",
     nullptr,
     nullptr},
};

// Control places and anchors, in dialog units.
struct ControlPlace {
  int x, y, width, height;
  CResizeDialog::Anchors anchors;
};
constexpr ControlPlace kListPlace{7, 7, 290, 326, {0, 0, 50, 100}};
constexpr ControlPlace kPreviewPlace{303, 7, 290, 160, {50, 0, 100, 100}};
constexpr ControlPlace kSizePlace{303, 171, 290, 8, {50, 100, 100, 100}};
constexpr ControlPlace kFramePlace{303, 182, 290, 126, {50, 100, 100, 100}};
constexpr ControlPlace kNameLabelPlace{311, 199, 36, 8, {50, 100, 50, 100}};
constexpr ControlPlace kNamePlace{350, 197, 235, 14, {50, 100, 100, 100}};
constexpr ControlPlace kRemarkLabelPlace{311, 219, 36, 8, {50, 100, 50, 100}};
constexpr ControlPlace kRemarkPlace{350, 217, 235, 44, {50, 100, 100, 100}};
constexpr ControlPlace kKeywordsLabelPlace{311, 270, 36, 8, {50, 100, 50, 100}};
constexpr ControlPlace kKeywordsPlace{350, 268, 235, 14, {50, 100, 100, 100}};
constexpr ControlPlace kNotInUsePlace{520, 290, 65, 10, {100, 100, 100, 100}};
constexpr ControlPlace kDeletePlace{303, 315, 36, 18, {50, 100, 60, 100}};
constexpr ControlPlace kEditTemplatePlace{342, 315, 48, 18, {60, 100, 70, 100}};
constexpr ControlPlace kInputVariablesPlace{393, 315, 78, 18, {70, 100, 80, 100}};
constexpr ControlPlace kSavePlace{474, 315, 40, 18, {80, 100, 90, 100}};
constexpr ControlPlace kSharePlace{517, 315, 36, 18, {90, 100, 100, 100}};
constexpr ControlPlace kClosePlace{556, 315, 37, 18, {100, 100, 100, 100}};

QString Text(const UString& text) {
  return QString::fromStdU16String(text);
}

QString Message(const char16_t* text) {
  return QString::fromUtf16(text);
}

}  // namespace

CTqzTemplateDlg::CTqzTemplateDlg(CTqzGlobalInfo* info, QWidget* parent, CTqzBackgroundCalls* calls)
    : CResizeDialog(parent), m_info(info), m_calls(calls != nullptr ? calls : &m_ownCalls) {
  setWindowTitle(QString::fromUtf16(u"模板管理"));
  resize(DialogUnitsX(kDialogWidth), DialogUnitsY(kDialogHeight));
  CreateControls();
  InitResizing();
  if (m_info != nullptr) m_helper.OpenCache(*m_info);
  ResetView();
  SetEditState(m_editState);
  setWindowState(windowState() | Qt::WindowMaximized);
  FillTemplateList();
}

CTqzTemplateDlg::~CTqzTemplateDlg() {
  if (m_document > 0) KVZCloseDocument(m_document);
}

void CTqzTemplateDlg::CreateControls() {
  // Every control moves with the dialog by its anchors.
  auto place = [this](QWidget* control, const ControlPlace& at) {
    PlaceInDialogUnits(control, at.x, at.y, at.width, at.height);
    AddItem(control, at.anchors);
  };
  auto button = [&](int id, const char16_t* text, const ControlPlace& at) {
    auto* made = new QPushButton(QString::fromUtf16(text), this);
    made->setObjectName(QString::number(id));
    made->setAutoDefault(false);
    place(made, at);
    return made;
  };

  m_list = new CMVListCtrl(this);
  m_list->setObjectName(QString::number(kIdList));
  place(m_list, kListPlace);
  m_preview = new CTqzPreviewArea(this);
  m_preview->setObjectName(QString::number(kIdPreview));
  place(m_preview, kPreviewPlace);
  m_sizeText = new QLabel(QString::fromUtf16(u"信息"), this);
  m_sizeText->setObjectName(QString::number(kIdSizeText));
  m_sizeText->setAlignment(Qt::AlignCenter);
  place(m_sizeText, kSizePlace);
  auto* frame = new QGroupBox(QString::fromUtf16(u"模板"), this);
  place(frame, kFramePlace);
  frame->lower();
  const std::pair<const char16_t*, ControlPlace> captions[] = {
      {u"名称：", kNameLabelPlace}, {u"说明：", kRemarkLabelPlace}, {u"关键词：", kKeywordsLabelPlace}};
  for (const auto& [text, at] : captions) {
    auto* caption = new QLabel(QString::fromUtf16(text), this);
    place(caption, at);
  }
  m_name = new QLineEdit(this);
  m_name->setObjectName(QString::number(kIdName));
  place(m_name, kNamePlace);
  m_remark = new QPlainTextEdit(this);
  m_remark->setObjectName(QString::number(kIdRemark));
  m_remark->setTabChangesFocus(true);
  place(m_remark, kRemarkPlace);
  m_keywords = new QLineEdit(this);
  m_keywords->setObjectName(QString::number(kIdKeywords));
  place(m_keywords, kKeywordsPlace);
  m_notInUse = new QCheckBox(QString::fromUtf16(u"停用此模板"), this);
  m_notInUse->setObjectName(QString::number(kIdNotInUse));
  place(m_notInUse, kNotInUsePlace);
  m_delete = button(kIdDelete, u"删除", kDeletePlace);
  m_editTemplate = button(kIdEditTemplate, u"编辑模板", kEditTemplatePlace);
  m_inputVariables = button(kIdInputVariables, u"打印时输入的变量", kInputVariablesPlace);
  m_save = button(kIdSave, u"保存", kSavePlace);
  m_share = button(kIdShare, u"分享", kSharePlace);
  m_close = button(kIdCancel, u"返回", kClosePlace);

  connect(m_save, &QPushButton::clicked, this, [this] { HandleCommand(kIdSave); });
  connect(m_inputVariables, &QPushButton::clicked, this, [this] { HandleCommand(kIdInputVariables); });
  connect(m_editTemplate, &QPushButton::clicked, this, [this] { HandleCommand(kIdEditTemplate); });
  connect(m_share, &QPushButton::clicked, this, [this] { HandleCommand(kIdShare); });
  connect(m_delete, &QPushButton::clicked, this, [this] { HandleCommand(kIdDelete); });
  connect(m_close, &QPushButton::clicked, this, [this] { HandleCommand(kIdCancel); });
  // Only a row that becomes selected chooses a template; rows that lose
  // their selection (or a list being emptied) change nothing.
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection&) {
            const QModelIndexList rows = selected.indexes();
            if (!rows.isEmpty()) OnTemplateSelected(rows.front().row());
          });
}

bool CTqzTemplateDlg::HandleCommand(int id) {
  switch (id) {
    case kIdSave:
      OnBnClickedSave();
      return true;
    case kIdInputVariables:
      OnBnClickedInputVariables();
      return true;
    case kIdEditTemplate:
      OnBnClickedEditTemplate();
      return true;
    case kIdShare:
      OnBnClickedShare();
      return true;
    case kIdCancel:
      OnBnClickedCancel();
      return true;
    case kIdNewFromFile:
      OnNewTemplateFromFile();
      return true;
    case kIdDelete:
      // Deleting is not offered: the button is never enabled and does
      // nothing.
      return true;
    default:
      return false;
  }
}

std::int32_t CTqzTemplateDlg::ProviderUserId() const {
  return m_info != nullptr ? m_info->ProviderUserId() : 0;
}

template <typename T>
void CTqzTemplateDlg::RunWithHelper(std::function<T(CQvkTemplateHelper&)> work, std::function<void(T)> done) {
  RunTemplateCallWaiting<T>(
      *m_calls, this, m_info, [this](bool start) { WaitFor(start); }, std::move(work), std::move(done));
}

void CTqzTemplateDlg::WaitFor(bool start) {
  if (start && m_waiting++ == 0) {
    m_saveEnabled = m_save->isEnabled();
    m_save->setEnabled(false);
    m_list->setEnabled(false);
    setCursor(Qt::BusyCursor);
  } else if (!start && --m_waiting == 0) {
    m_save->setEnabled(m_saveEnabled);
    m_list->setEnabled(true);
    unsetCursor();
  }
}

void CTqzTemplateDlg::FillTemplateList(std::function<void()> then) {
  m_list->ResetAll();
  m_helper.Templates().clear();
  const std::int32_t user_id = ProviderUserId();
  RunWithHelper<std::pair<bool, std::vector<CTqzTemplateItem>>>(
      [user_id](CQvkTemplateHelper& helper) {
        const bool listed = helper.GetUserTemplates(user_id, kListStateAll);
        return std::make_pair(listed, std::move(helper.Templates()));
      },
      [this, then = std::move(then)](std::pair<bool, std::vector<CTqzTemplateItem>> answer) {
        // An empty list would look like a member without templates.
        if (answer.first) m_helper.Templates() = std::move(answer.second);
        ShowTemplates();
        if (!answer.first) UiServices().ShowWarning(this, Message(kTemplateListFailedText));
        if (then) then();
      });
}

void CTqzTemplateDlg::ShowTemplates() {
  CMVFieldTable table;
  for (const char16_t* name : {u"名称", u"状态", u"说明", u"最后修改时间"}) table.AddColumn(TextColumn(name));
  for (const CTqzTemplateItem& item : m_helper.Templates()) {
    CMVFieldRow* row = table.AddRow();
    AddTextField(*row, item.Name);
    AddTextField(*row, item.GetStateText());
    AddTextField(*row, item.Remark);
    AddTextField(*row, item.ModifyTime);
  }
  m_list->SetColumns(&table);
  m_list->SetRows(table);
}

void CTqzTemplateDlg::ResetView() {
  m_currentId.clear();
  m_preview->SetImage(QImage());
  if (m_document > 0) KVZCloseDocument(m_document);
  m_document = 0;
  m_documentFetched = false;
  m_name->clear();
  m_remark->clear();
  m_keywords->clear();
  m_sizeText->clear();
  m_notInUse->setChecked(false);
  m_editState = kStateNone;
  m_readOnly = false;
  m_notCreator = false;
  SetEditState(kStateNone);
}

void CTqzTemplateDlg::SetEditState(int state) {
  m_editState = state;
  for (const EditStateRule& rule : kEditStateRules) {
    if (rule.state != state) continue;
    auto control = [this](int id) { return findChild<QWidget*>(QString::number(id)); };
    for (int id : rule.disabled) {
      if (id != 0) control(id)->setEnabled(false);
    }
    for (int id : rule.enabled) {
      if (id != 0) control(id)->setEnabled(!(m_readOnly && id == rule.read_only_disables));
    }
    // The save button never comes back for a template of another creator
    // (for instance after viewing its input items).
    if (m_notCreator) m_save->setEnabled(false);
    if (rule.save_caption != nullptr) m_save->setText(QString::fromUtf16(rule.save_caption));
    const char16_t* input = m_readOnly ? rule.input_caption_read_only : rule.input_caption;
    if (input != nullptr) m_inputVariables->setText(QString::fromUtf16(input));
  }
}

void CTqzTemplateDlg::ShowDocument() {
  m_preview->SetImage(RenderDocumentPreview(m_document, m_preview->contentsRect().size(), 0));
  CTqzLabelDocument size_source;
  size_source.AdoptDocument(m_document);
  m_sizeText->setText(Text(size_source.GetSizeText()));
}

void CTqzTemplateDlg::OnTemplateSelected(int row) {
  const int index = m_list->GetItemData(row);
  if (index < 0 || index >= static_cast<int>(m_helper.Templates().size())) return;
  UString chosen_id = m_helper.Templates()[static_cast<std::size_t>(index)].ID;
  if (m_editState == kStateChanged &&
      UiServices().AskYesNo(this, Message(u"标签模板发生了更改，是否保存更改后的模板？"))) {
    const UString changed_id = m_currentId;
    SaveTemplate([this, chosen_id, changed_id](bool saved) {
      if (saved) {
        ShowChosenTemplate(chosen_id);
        return;
      }
      // The changed template stays chosen, so the edit the user wanted
      // saved is not dropped by the failure.
      SelectRowQuietly(changed_id);
    });
    return;
  }
  ShowChosenTemplate(chosen_id);
}

void CTqzTemplateDlg::ShowChosenTemplate(const UString& chosen_id) {
  ResetView();
  // A successful save refilled the list: the chosen template is found again
  // by its id.
  auto& templates = m_helper.Templates();
  const auto found = std::find_if(templates.begin(), templates.end(),
                                  [&](const CTqzTemplateItem& item) { return item.ID == chosen_id; });
  if (found == templates.end()) return;
  SelectRowQuietly(chosen_id);
  CTqzTemplateItem& entry = *found;
  m_currentId = entry.ID;
  m_readOnly = entry.Group > 0;
  // The buttons wait for the template to open: until then there is nothing
  // to view, modify or share.

  CTqzTemplateItem fetched;
  fetched.Group = entry.Group;
  fetched.Link = entry.Link;
  const int request = ++m_fetchRequest;
  const std::int32_t user_id = ProviderUserId();
  RunWithHelper<std::pair<bool, CTqzTemplateItem>>(
      [user_id, id = m_currentId, fetched](CQvkTemplateHelper& helper) mutable {
        const bool ok = helper.FetchTemplate(user_id, id, fetched, true);
        return std::make_pair(ok, std::move(fetched));
      },
      [this, request, id = m_currentId](std::pair<bool, CTqzTemplateItem> answer) {
        // Another template chosen (or the view reset) since wants its own
        // answer.
        if (request != m_fetchRequest || m_currentId != id) return;
        if (!answer.first) {
          ResetView();
          UiServices().ShowWarning(this, Message(kTemplateFetchFailedText));
          return;
        }
        ShowFetched(answer.second);
      });
}

void CTqzTemplateDlg::ShowFetched(const CTqzTemplateItem& fetched) {
  int handle = 0;
  if (KVZOpenDownloadedXMLW(fetched.XML.c_str(), &handle, 0) != KVZ_OK || handle <= 0) {
    // The name the list shows: a reply without a row names none.
    const CTqzTemplateItem* entry = FindCurrentRecord();
    const QString name = Text(entry != nullptr ? entry->Name : fetched.Name);
    ResetView();
    UiServices().ShowWarning(this, Message(kTemplateDamagedText).arg(name));
    return;
  }
  if (CTqzTemplateItem* entry = FindCurrentRecord()) entry->XML = fetched.XML;
  m_document = handle;
  m_documentFetched = true;
  SetEditState(kStateShown);
  // Only the creator may modify a template.
  m_notCreator = m_info == nullptr || fetched.CreateOpr != m_info->m_userId;
  if (m_notCreator) m_save->setEnabled(false);
  m_name->setText(Text(fetched.Name));
  m_remark->setPlainText(Text(fetched.Remark));
  m_keywords->setText(Text(fetched.Keywords));
  m_notInUse->setChecked(fetched.State == kTemplateStateDisabled);
  ShowDocument();
}

void CTqzTemplateDlg::SelectRowQuietly(const UString& id) {
  {
    const QSignalBlocker quiet(m_list->selectionModel());
    m_list->clearSelection();
    const auto& templates = m_helper.Templates();
    for (int row = 0; row < m_list->rowCount(); ++row) {
      const int index = m_list->GetItemData(row);
      if (index >= 0 && index < static_cast<int>(templates.size()) &&
          templates[static_cast<std::size_t>(index)].ID == id) {
        m_list->selectRow(row);
        break;
      }
    }
  }
  m_list->viewport()->update();
}

void CTqzTemplateDlg::OnBnClickedSave() {
  if (m_editState == kStateShown) {
    SetEditState(kStateEditTexts);
    return;
  }
  SaveTemplate();
}

void CTqzTemplateDlg::SaveTemplate(std::function<void(bool)> then) {
  auto finish = [then](bool saved) {
    if (then) then(saved);
  };
  if (Busy() ||
      (m_editState != kStateEditTexts && m_editState != kStateChanged && m_editState != kStateNewFromFile)) {
    finish(false);
    return;
  }
  CTqzTemplateItem item;
  item.Name = m_name->text().toStdU16String();
  item.Remark = m_remark->toPlainText().toStdU16String();
  // Keywords are separated by ASCII commas on the service.
  item.Keywords = m_keywords->text().replace(QString::fromUtf16(u"，"), ",").toStdU16String();
  if (item.Name.empty()) {
    UiServices().ShowInformation(this, Message(u"请输入标签模板名称"));
    m_name->setFocus();
    finish(false);
    return;
  }
  if (item.Remark.empty()) {
    UiServices().ShowInformation(this, Message(u"请输入标签模板说明"));
    m_remark->setFocus();
    finish(false);
    return;
  }
  const std::int32_t member = m_info != nullptr ? m_info->m_userId.load() : 0;
  item.State = m_notInUse->isChecked() ? kTemplateStateDisabled : kTemplateInUse;
  item.ModifyOpr = member;

  // The document's size, XML and thumbnail, for the states that send them.
  auto take_document = [this, &item](const UString& id) {
    int page_kind = 0, width = 0, height = 0, columns = 0, rows = 0;
    if (m_document <= 0 ||
        KVZGetDocumentFormat(m_document, &page_kind, &width, &height, &columns, &rows) != KVZ_OK) {
      return false;
    }
    item.Width = width;
    item.Height = height;
    KVZSetDocumentIDW(m_document, id.c_str());
    // A template whose XML cannot be built is not sent as an empty one.
    if (KVZGetDocumentXMLCPPW(m_document, item.XML) != KVZ_OK || item.XML.empty()) return false;
    KVZGetThumbnailXMLW(m_document, kServiceThumbnailSize, kServiceThumbnailSize, item.Thumbnail);
    return true;
  };

  // The document's part is taken here; only the sending runs off the
  // user-interface thread.
  std::int32_t update_type = kUpdateWithXml;
  bool ready = true;
  const char16_t* success = nullptr;
  const char16_t* failure = nullptr;
  if (m_editState == kStateEditTexts) {
    item.ID = m_currentId;
    update_type = kUpdateInfoOnly;
    success = u"修改模板信息成功！！";
    failure = u"修改模板信息时出现意外的错误，请稍后重试！！";
  } else if (m_editState == kStateChanged) {
    item.ID = m_currentId;
    success = u"更新模板信息及数据成功！！";
    failure = u"更新模板信息及数据出现意外的错误，请稍后重试！！";
    ready = take_document(m_currentId);
  } else {
    item.ID = NewGuidString();
    item.CreateOpr = member;
    item.CreateTime = FormatRestTimestamp();
    item.ModifyTime = item.CreateTime;
    success = u"保存模板成功！！";
    failure = u"保存模板出现意外的错误，请稍后重试！！";
    ready = take_document(item.ID);
  }
  if (!ready) {
    UiServices().ShowWarning(this, Message(failure));
    finish(false);
    return;
  }
  const bool adding = m_editState == kStateNewFromFile;
  RunWithHelper<bool>(
      [item, adding, update_type](CQvkTemplateHelper& helper) {
        return adding ? helper.AddUserTemplate(item) : helper.UpdateUserTemplate(update_type, item);
      },
      [this, success, failure, finish](bool saved) {
        if (!saved) {
          UiServices().ShowWarning(this, Message(failure));
          finish(false);
          return;
        }
        UiServices().ShowInformation(this, Message(success));
        ResetView();
        FillTemplateList([finish] { finish(true); });
      });
}

void CTqzTemplateDlg::OnBnClickedInputVariables() {
  CTqzFormDisignDlg design(m_document, m_readOnly || m_editState == kStateShown, this);
  if (design.exec() == QDialog::Accepted && m_editState != kStateNewFromFile) m_editState = kStateChanged;
  SetEditState(m_editState);
}

void CTqzTemplateDlg::OnBnClickedEditTemplate() {
  UString xml;
  if (m_document <= 0 || KVZGetDocumentXMLCPPW(m_document, xml) != KVZ_OK) return;
  const int result = KVZEditTemplateXMLCPPW(xml);
  switch (result) {
    case KVZ_OK: {
      if (!UiServices().AskYesNo(this, Message(u"标签模板发生了更改，是否应用更改后的模板？"))) return;
      // The edited template replaces the open one only once it opened, so
      // a template that no longer opens leaves the old one in place. The
      // designer need not keep the mark of a fetched template, so the
      // fence follows the open document.
      int handle = 0;
      const int opened = m_documentFetched ? KVZOpenDownloadedXMLW(xml.c_str(), &handle, 1)
                                           : KVZOpenDocumentXMLW(xml.c_str(), &handle, 1);
      if (opened != KVZ_OK || handle <= 0) {
        UiServices().ShowWarning(this, Message(u"编辑标签模板出现意外的错误，请稍后重试。"));
        return;
      }
      KVZCloseDocument(m_document);
      m_document = handle;
      ShowDocument();
      if (m_editState == kStateNone) SetEditState(kStateNewFromFile);
      if (m_editState == kStateEditTexts) SetEditState(kStateChanged);
      return;
    }
    case KVZ_ERR_UNCHANGED:
      return;
    case KVZ_ERR_NO_DESIGNER:
      UiServices().ShowWarning(this, Message(u"没有安装 Mirovad，请安装 Mirovad 后再编辑标签模板。"));
      return;
    case KVZ_ERR_DESIGNER_TOO_OLD:
      UiServices().ShowWarning(
          this, Message(u"Mirovad 版本太低，需要 Mirovad 5.21 或者更高的版本才可以编辑标签模板。"));
      return;
    default:
      UiServices().ShowWarning(this, Message(u"编辑标签模板出现意外的错误，请稍后重试。"));
      return;
  }
}

CTqzTemplateItem* CTqzTemplateDlg::FindCurrentRecord() {
  for (CTqzTemplateItem& item : m_helper.Templates()) {
    if (platform::CompareNoCase(item.ID, m_currentId) == 0) return &item;
  }
  return nullptr;
}

void CTqzTemplateDlg::OnBnClickedShare() {
  CShareTemplateDlg share(m_info, FindCurrentRecord(), this, m_calls);
  share.exec();
}

void CTqzTemplateDlg::AskToSaveChanges(std::function<void()> then) {
  if (m_editState == kStateChanged && !Busy() &&
      UiServices().AskYesNo(this, Message(u"标签模板发生了更改，是否保存更改后的模板？"))) {
    SaveTemplate([then](bool) { then(); });
    return;
  }
  then();
}

void CTqzTemplateDlg::OnBnClickedCancel() {
  // While the dialog waits for the service, "返回" ends it at once: the
  // answer then goes unseen.
  AskToSaveChanges([this] { QDialog::reject(); });
}

void CTqzTemplateDlg::reject() {
  OnBnClickedCancel();
}

void CTqzTemplateDlg::OnNewTemplateFromFile() {
  const QString path =
      UiServices().ChooseOpenFile(this, QString::fromUtf16(u"打开"),
                                  QString::fromUtf16(u"Mirovad 标签模板文件(*.mvdx)"), Text(m_lastFile));
  if (path.isEmpty()) return;
  m_lastFile = path.toStdU16String();
  if (m_info != nullptr)
    m_info->profile().WriteString(kProfileSection, kLastFolderValue, GetDirectoryPart(m_lastFile));
  int handle = 0;
  if (KVZOpenDocumentW(m_lastFile.c_str(), &handle) != KVZ_OK || handle <= 0) return;
  if (m_document > 0) KVZCloseDocument(m_document);
  m_document = handle;
  m_documentFetched = false;
  ShowDocument();
  if (m_editState == kStateNone) SetEditState(kStateNewFromFile);
  if (m_editState == kStateEditTexts) SetEditState(kStateChanged);
}

void CTqzTemplateDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  CResizeDialog::keyPressEvent(event);
}
