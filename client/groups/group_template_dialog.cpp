#include "client/groups/group_template_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <utility>

#include "client/common/ui_services.h"
#include "client/core/global_info.h"
#include "engine/dialogs/dialog_host.h"

namespace {

// The list starts below the group combo (dialog units).
constexpr int kListTop = 26;
// The group combo stretches with the list: left, top, right, bottom.
constexpr CResizeDialog::Anchors kComboAnchors{0, 0, 50, 0};

constexpr char16_t kGroupsFailedText[] = u"读取群组出现意外的错误，请稍后重试！！";

constexpr CTqzTemplateListIds kGroupDialogIds{
    CTqzGroupTmplDlg::kIdList, CTqzGroupTmplDlg::kIdPreview, 1090, 1091, 1092, 1093, 1095, 1096, 1097, 1094,
    CTqzGroupTmplDlg::kIdAdd};

}  // namespace

CTqzGroupTmplDlg::CTqzGroupTmplDlg(CTqzGlobalInfo* info, QWidget* parent, CTqzBackgroundCalls* calls)
    : CTqzTemplateListDlg(info, kGroupDialogIds, kListTop, parent, calls) {
  setWindowTitle(QString::fromUtf16(u"群组模板"));
  auto* caption = new QLabel(QString::fromUtf16(u"我的群组："), this);
  PlaceInDialogUnits(caption, 7, 9, 40, 8);
  m_groupCombo = new QComboBox(this);
  m_groupCombo->setObjectName(QString::number(kIdGroupCombo));
  PlaceInDialogUnits(m_groupCombo, 50, 7, 247, 14);

  BindHelper();
  connect(m_groupCombo, &QComboBox::currentIndexChanged, this, [this] { OnCbnSelchangeGroup(); });
  AddItem(m_groupCombo, kComboAnchors);
  FinishOpening();
  // The operator helper lists through the provider of the global state,
  // which outlives the dialog.
  const std::int32_t user_id = UserId();
  RunWithHelper<std::pair<bool, std::vector<CTqzMemberGroupItem>>>(
      [info, user_id](CQvkTemplateHelper&) {
        std::vector<CTqzMemberGroupItem> groups;
        CTqzOperatorHelper operators(info);
        operators.GetUserGroups(user_id, groups);
        return std::make_pair(!operators.last_call_failed(), std::move(groups));
      },
      [this](std::pair<bool, std::vector<CTqzMemberGroupItem>> answer) {
        // No groups shown because none came is not a member without groups.
        if (!answer.first) UiServices().ShowWarning(this, QString::fromUtf16(kGroupsFailedText));
        TakeGroups(std::move(answer.second));
      });
}

void CTqzGroupTmplDlg::TakeGroups(std::vector<CTqzMemberGroupItem> groups) {
  m_groups = std::move(groups);
  {
    const QSignalBlocker quiet(m_groupCombo);
    m_groupCombo->clear();
    for (size_t index = 0; index < m_groups.size(); ++index) {
      m_groupCombo->addItem(QString::fromStdU16String(m_groups[index].m_groupName), static_cast<int>(index));
    }
    if (!m_groups.empty()) m_groupCombo->setCurrentIndex(0);
  }
  if (!m_groups.empty()) OnCbnSelchangeGroup();
}

void CTqzGroupTmplDlg::WaitFor(bool start) {
  CTqzTemplateListDlg::WaitFor(start);
  m_groupCombo->setEnabled(!Busy());
}

void CTqzGroupTmplDlg::OnCbnSelchangeGroup() {
  FillTemplateList();
  ResetView();
}

void CTqzGroupTmplDlg::FillTemplateList() {
  ClearList();
  const QVariant data = m_groupCombo->currentData();
  if (!data.isValid()) return;
  const int index = data.toInt();
  if (index < 0 || static_cast<size_t>(index) >= m_groups.size()) return;
  const std::int32_t group_id = m_groups[static_cast<size_t>(index)].m_groupId;
  ReadTemplateList([group_id](CQvkTemplateHelper& helper) { return helper.GetGroupTemplates(group_id); });
}

CTqzTemplateListDlg::RecordFetch CTqzGroupTmplDlg::RecordFetcher() const {
  return [](CQvkTemplateHelper& helper, std::int32_t user_id, CTqzTemplateItem& record) {
    return helper.FetchTemplate(user_id, record.ID, record, false);
  };
}

bool CTqzGroupTmplDlg::MakePrintListEntry(CTqzTemplateItem& entry, const platform::UString& id) {
  entry.Link = entry.ID;
  entry.ID = id;
  entry.Cate = entry.Provider = entry.Type = 0;
  entry.Config.clear();
  entry.Thumbnail.clear();
  entry.XML.clear();
  return true;
}
