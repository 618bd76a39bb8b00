#include "client/templates/template_item.h"

#include <array>

#include "engine/service/record_fields.h"

namespace {

constexpr std::array<IntField<CTqzTemplateItem>, 6> kItemInts{{
    {"Cate", &CTqzTemplateItem::Cate},
    {"Group", &CTqzTemplateItem::Group},
    {"Provider", &CTqzTemplateItem::Provider},
    {"Type", &CTqzTemplateItem::Type},
    {"Width", &CTqzTemplateItem::Width},
    {"Height", &CTqzTemplateItem::Height},
}};

constexpr std::array<TextField<CTqzTemplateItem>, 2> kItemTexts{{
    {"Config", &CTqzTemplateItem::Config},
    {"Link", &CTqzTemplateItem::Link},
}};

}  // namespace

void CTqzTemplateItem::FromJson(Json::Value value) {
  CTemplateBaseItem::FromJson(value);
  ReadJsonFields(value, *this, kItemInts);
  ReadJsonFields(value, *this, kItemTexts);
}

void CTqzTemplateItem::FromRecordRow(const CMVFieldTable& table, int row) {
  CTemplateBaseItem::FromRecordRow(table, row);
  ReadRowFields(table, row, *this, kItemInts);
  ReadRowFields(table, row, *this, kItemTexts);
}

platform::UString CTqzTemplateItem::GetStateText() const {
  if (State == kTemplateStateDisabled) return u"停用";
  if (State == kTemplateStateActive) return u"在用";
  return u"未知";
}
