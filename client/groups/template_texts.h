// The name, description and keywords a member gives a template when it is
// added to the print list or shared into a group, read from the dialog's
// three edits. Name and description are required.
#pragma once

#include <cstdint>

#include "client/templates/template_helper.h"
#include "platform/text/ustring.h"

class CTqzTemplateItem;

class QLineEdit;
class QWidget;

struct CTqzTemplateTexts {
  platform::UString name;
  platform::UString remark;
  platform::UString keywords;
};

// Reads the three edits into texts. An empty name or description is asked
// for ("请输入标签模板名称", "请输入标签模板说明" in an OK box over dialog)
// with the focus put on its edit, and false is returned.
bool ReadTemplateTexts(QWidget* dialog, QLineEdit* name, QLineEdit* remark, QLineEdit* keywords,
                       CTqzTemplateTexts& texts);

// Gives item the texts, the member as its creator and modifier, and the
// active state: what an added or shared template carries.
void ApplyTemplateTexts(const CTqzTemplateTexts& texts, std::int32_t member, CTqzTemplateItem& item);

// Asks whether the template of the same name found in the target is to be
// replaced (Yes/No, No the default); true for Yes.
bool AskOverwriteSameName(QWidget* dialog);

// What an add or a share does after its name check: goes on (true) with
// overwrite telling whether the template of that name found is replaced
// (the user asked first), or stops (false) when the user keeps that one or
// when the check got no answer, which is told over dialog.
bool GoOnAfterNameCheck(QWidget* dialog, CTqzNameCheck check, bool& overwrite);
