#include "client/groups/template_texts.h"

#include <QLineEdit>

#include "client/common/ui_services.h"
#include "client/templates/template_item.h"
#include "client/templates/template_messages.h"

bool ReadTemplateTexts(QWidget* dialog, QLineEdit* name, QLineEdit* remark, QLineEdit* keywords,
                       CTqzTemplateTexts& texts) {
  texts.name = name->text().toStdU16String();
  texts.remark = remark->text().toStdU16String();
  texts.keywords = keywords->text().toStdU16String();
  if (texts.name.empty()) {
    UiServices().ShowInformation(dialog, QString::fromUtf16(u"请输入标签模板名称"));
    name->setFocus();
    return false;
  }
  if (texts.remark.empty()) {
    UiServices().ShowInformation(dialog, QString::fromUtf16(u"请输入标签模板说明"));
    remark->setFocus();
    return false;
  }
  return true;
}

bool AskOverwriteSameName(QWidget* dialog) {
  return UiServices().AskYesNo(dialog, QString::fromUtf16(u"发现一个同名的模板存在，是否覆盖该模板？"), true);
}

bool GoOnAfterNameCheck(QWidget* dialog, CTqzNameCheck check, bool& overwrite) {
  overwrite = check == CTqzNameCheck::kTaken;
  if (check == CTqzNameCheck::kFailed) {
    UiServices().ShowWarning(dialog, QString::fromUtf16(kNameCheckFailedText));
    return false;
  }
  return !overwrite || AskOverwriteSameName(dialog);
}

void ApplyTemplateTexts(const CTqzTemplateTexts& texts, std::int32_t member, CTqzTemplateItem& item) {
  item.Name = texts.name;
  item.Keywords = texts.keywords;
  item.Remark = texts.remark;
  item.CreateOpr = item.ModifyOpr = member;
  item.State = kTemplateStateActive;
}
