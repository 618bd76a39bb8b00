#include "client/groups/share_template_dialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "client/common/fixed_size.h"
#include "client/common/ui_services.h"
#include "client/core/global_info.h"
#include "client/groups/engine_document.h"
#include "client/groups/template_calls.h"
#include "client/groups/template_texts.h"
#include "engine/core/machine_identity.h"
#include "engine/dialogs/dialog_host.h"

using platform::UString;

namespace {

// The dialog's size in dialog units.
constexpr int kDialogWidth = 260;
constexpr int kDialogHeight = 120;
constexpr int kCaptionLeft = 7;
constexpr int kFieldLeft = 45;
constexpr int kButtonTop = 96;

constexpr char16_t kShareFailedText[] = u"分享模板到群组时出现意外的错误，请稍后重试！！";

}  // namespace

CShareTemplateDlg::CShareTemplateDlg(CTqzGlobalInfo* info, const CTqzTemplateItem* record, QWidget* parent,
                                     CTqzBackgroundCalls* calls)
    : QDialog(parent), m_info(info), m_record(record), m_calls(calls != nullptr ? calls : &m_ownCalls) {
  setWindowTitle(QString::fromUtf16(u"分享模板"));
  SetFixedDialogSize(this, QSize(DialogUnitsX(kDialogWidth), DialogUnitsY(kDialogHeight)));

  PlaceInDialogUnits(new QLabel(QString::fromUtf16(u"分享到："), this), kCaptionLeft, 10, 36, 8);
  m_targetCombo = new QComboBox(this);
  m_targetCombo->setObjectName(QString::number(kIdTargetKind));
  PlaceInDialogUnits(m_targetCombo, kFieldLeft, 8, 95, 14);
  m_groupCombo = new QComboBox(this);
  m_groupCombo->setObjectName(QString::number(kIdGroup));
  PlaceInDialogUnits(m_groupCombo, kFieldLeft + 100, 8, kDialogWidth - kFieldLeft - 100 - kCaptionLeft, 14);
  const struct {
    const char16_t* caption;
    int id;
    QLineEdit** edit;
  } rows[] = {
      {u"名称：", kIdName, &m_nameEdit},
      {u"说明：", kIdRemark, &m_remarkEdit},
      {u"关键词：", kIdKeywords, &m_keywordsEdit},
  };
  int top = 30;
  for (const auto& row : rows) {
    PlaceInDialogUnits(new QLabel(QString::fromUtf16(row.caption), this), kCaptionLeft, top + 3, 36, 8);
    *row.edit = new QLineEdit(this);
    (*row.edit)->setObjectName(QString::number(row.id));
    PlaceInDialogUnits(*row.edit, kFieldLeft, top, kDialogWidth - kFieldLeft - kCaptionLeft, 14);
    top += 19;
  }
  m_shareButton = new QPushButton(QString::fromUtf16(u"分享"), this);
  m_shareButton->setObjectName(QString::number(kIdShare));
  PlaceInDialogUnits(m_shareButton, kDialogWidth - kCaptionLeft - 113, kButtonTop, 55, 17);
  m_returnButton = new QPushButton(QString::fromUtf16(u"返回"), this);
  m_returnButton->setObjectName(QString::number(kIdReturn));
  PlaceInDialogUnits(m_returnButton, kDialogWidth - kCaptionLeft - 55, kButtonTop, 55, 17);
  for (QPushButton* button : {m_shareButton, m_returnButton}) button->setAutoDefault(false);
  connect(m_shareButton, &QPushButton::clicked, this, [this] { OnBnClickedShare(); });
  connect(m_returnButton, &QPushButton::clicked, this, [this] { reject(); });

  m_targetCombo->addItem(QString::fromUtf16(u"我加入的用户组"));
  m_targetCombo->setCurrentIndex(0);
  OnCbnSelchangeTarget();
  connect(m_targetCombo, &QComboBox::currentIndexChanged, this, [this] { OnCbnSelchangeTarget(); });
  if (m_record != nullptr) {
    m_nameEdit->setText(QString::fromStdU16String(m_record->Name));
    m_remarkEdit->setText(QString::fromStdU16String(m_record->Remark));
    m_keywordsEdit->setText(QString::fromStdU16String(m_record->Keywords));
  }
}

std::int32_t CShareTemplateDlg::UserId() const {
  return m_info != nullptr ? m_info->ProviderUserId() : 0;
}

template <typename T>
void CShareTemplateDlg::RunWithHelper(std::function<T(CQvkTemplateHelper&)> work,
                                      std::function<void(T)> done) {
  RunTemplateCallWaiting<T>(
      *m_calls, this, m_info, [this](bool start) { WaitFor(start); }, std::move(work), std::move(done));
}

void CShareTemplateDlg::WaitFor(bool start) {
  m_waiting += start ? 1 : -1;
  const bool busy = m_waiting > 0;
  m_groupCombo->setEnabled(!busy);
  m_shareButton->setEnabled(!busy);
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

void CShareTemplateDlg::OnCbnSelchangeTarget() {
  m_groupCombo->clear();
  m_groups.clear();
  CTqzGlobalInfo* info = m_info;
  const std::int32_t user_id = UserId();
  RunWithHelper<std::vector<CTqzMemberGroupItem>>(
      [info, user_id](CQvkTemplateHelper&) {
        std::vector<CTqzMemberGroupItem> groups;
        if (info == nullptr) return groups;
        CTqzOperatorHelper operators(info);
        operators.GetUserGroups(user_id, groups);
        return groups;
      },
      [this](std::vector<CTqzMemberGroupItem> groups) {
        m_groups = std::move(groups);
        m_groupCombo->clear();
        for (size_t index = 0; index < m_groups.size(); ++index) {
          m_groupCombo->addItem(QString::fromStdU16String(m_groups[index].m_groupName),
                                static_cast<int>(index));
        }
        if (!m_groups.empty()) m_groupCombo->setCurrentIndex(0);
      });
}

const CTqzMemberGroupItem* CShareTemplateDlg::ChosenGroup() const {
  const QVariant data = m_groupCombo->currentData();
  if (!data.isValid()) return nullptr;
  const int index = data.toInt();
  if (index < 0 || static_cast<size_t>(index) >= m_groups.size()) return nullptr;
  return &m_groups[static_cast<size_t>(index)];
}

bool CShareTemplateDlg::BuildGroupTemplate(const CTqzMemberGroupItem& group, const UString& id,
                                           CTqzTemplateItem& shared) const {
  CTqzEngineDocument document;
  std::u16string xml;
  std::int32_t width = 0;
  std::int32_t height = 0;
  if (!document.OpenXml(m_record->XML, false) || !document.SetId(id) || !document.GetXml(xml) ||
      !document.GetLabelSize(width, height)) {
    return false;
  }
  shared.ID = id;
  shared.Cate = m_record->Cate;
  shared.Group = group.m_groupId;
  shared.XML = std::move(xml);
  shared.Width = width;
  shared.Height = height;
  return true;
}

void CShareTemplateDlg::OnBnClickedShare() {
  const CTqzMemberGroupItem* group = ChosenGroup();
  if (m_record == nullptr || group == nullptr || Busy()) return;
  // Such a group takes templates from its administrator alone.
  if (group->m_groupGrade == kAdminOnlyGrade && group->m_groupAdmin != UserId()) return;
  CTqzTemplateTexts texts;
  if (!ReadTemplateTexts(this, m_nameEdit, m_remarkEdit, m_keywordsEdit, texts)) return;
  // First the name check, then (after the question) the template itself,
  // in that order, each off the user-interface thread.
  const CTqzMemberGroupItem chosen = *group;
  RunWithHelper<std::pair<CTqzNameCheck, UString>>(
      [group_id = chosen.m_groupId, name = texts.name](CQvkTemplateHelper& helper) {
        UString id = NewGuidString();
        const CTqzNameCheck check = helper.GroupTemplateExists(group_id, name, id);
        return std::make_pair(check, id);
      },
      [this, chosen, texts](std::pair<CTqzNameCheck, UString> found) {
        bool overwrite = false;
        if (!GoOnAfterNameCheck(this, found.first, overwrite)) return;
        CTqzTemplateItem shared;
        if (!BuildGroupTemplate(chosen, found.second, shared)) {
          UiServices().ShowWarning(this, QString::fromUtf16(kShareFailedText));
          return;
        }
        ApplyTemplateTexts(texts, UserId(), shared);
        RunWithHelper<bool>(
            [shared, overwrite](CQvkTemplateHelper& helper) {
              return overwrite ? helper.UpdateGroupTemplate(shared) : helper.AddGroupTemplate(shared);
            },
            [this](bool sent) {
              if (!sent) {
                UiServices().ShowWarning(this, QString::fromUtf16(kShareFailedText));
                return;
              }
              UiServices().ShowInformation(this, QString::fromUtf16(u"成功分享模板到群组！！"));
              accept();
            });
      });
}

void CShareTemplateDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
