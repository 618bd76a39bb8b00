// What every template window tells the user when the service does not give
// a template list or a template, or a template it gave cannot be opened:
// the print dialog, template management, the group and own templates say
// it in the same words.
#pragma once

// The list of templates could not be read.
inline constexpr char16_t kTemplateListFailedText[] = u"读取模板列表出现意外的错误，请稍后重试！！";
// One template could not be fetched.
inline constexpr char16_t kTemplateFetchFailedText[] = u"读取模板出现意外的错误，请稍后重试！！";
// A template whose XML the engine cannot open (%1 its name).
inline constexpr char16_t kTemplateDamagedText[] = u"模板“%1”已损坏，无法打开。";
// Whether a template of the same name is already there could not be
// checked: nothing was added.
inline constexpr char16_t kNameCheckFailedText[] =
    u"检查模板名称时出现意外的错误，模板没有加入，请稍后重试！！";
