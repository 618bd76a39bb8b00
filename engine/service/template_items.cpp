/*
 * Fills template records from two sources through shared tables that pair a field name with a
 * member pointer, so JSON members and record-set columns use the same names. Each reader fills the
 * base fields first and then, for a public item, its six numbers and its provider text. Times are
 * normalised after the base fields are read. FromResultRow picks the reader by result kind;
 * because FromJson and FromRecordRow are virtual, a public item reached through it also gets its
 * own fields.
 */
#include "engine/service/template_items.h"

#include <algorithm>
#include <array>

#include "engine/service/record_fields.h"

namespace {

// Eight texts and three numbers here make up the eleven base members that the JSON reader fills.
constexpr std::array<TextField<CTemplateBaseItem>, 8> kBaseTexts{{
    {"ID", &CTemplateBaseItem::ID},
    {"Name", &CTemplateBaseItem::Name},
    {"Thumbnail", &CTemplateBaseItem::Thumbnail},
    {"XML", &CTemplateBaseItem::XML},
    {"Keywords", &CTemplateBaseItem::Keywords},
    {"Remark", &CTemplateBaseItem::Remark},
    {"CreateTime", &CTemplateBaseItem::CreateTime},
    {"ModifyTime", &CTemplateBaseItem::ModifyTime},
}};

constexpr std::array<IntField<CTemplateBaseItem>, 3> kBaseInts{{
    {"CreateOpr", &CTemplateBaseItem::CreateOpr},
    {"ModifyOpr", &CTemplateBaseItem::ModifyOpr},
    {"State", &CTemplateBaseItem::State},
}};

constexpr std::array<IntField<CTemplatePublicItem>, 6> kPublicInts{{
    {"Cate", &CTemplatePublicItem::Cate},
    {"Width", &CTemplatePublicItem::Width},
    {"Height", &CTemplatePublicItem::Height},
    {"LabelType", &CTemplatePublicItem::LabelType},
    {"ViewCount", &CTemplatePublicItem::ViewCount},
    {"OpenCount", &CTemplatePublicItem::OpenCount},
}};

constexpr std::array<TextField<CTemplatePublicItem>, 1> kPublicTexts{{
    {"Provider", &CTemplatePublicItem::Provider},
}};

}  // namespace

void CTemplateBaseItem::NormaliseTimes() {
  // Every 'T' code unit in both time texts is replaced, not only the separator between date and
  // clock.
  std::replace(CreateTime.begin(), CreateTime.end(), u'T', u' ');
  std::replace(ModifyTime.begin(), ModifyTime.end(), u'T', u' ');
}

void CTemplateBaseItem::FromJson(Json::Value value) {
  ReadJsonFields(value, *this, kBaseTexts);
  ReadJsonFields(value, *this, kBaseInts);
  NormaliseTimes();
}

void CTemplateBaseItem::FromRecordRow(const CMVFieldTable& table, int row) {
  ReadRowFields(table, row, *this, kBaseTexts);
  ReadRowFields(table, row, *this, kBaseInts);
  NormaliseTimes();
}

// For a record set, the row goes to FromRecordRow unchecked; a missing row there leaves the fields
// as they are.
void CTemplateBaseItem::FromResultRow(const CMVDataResult& result, int row) {
  if (result.kind == CMVDataResult::kRecordSet) {
    FromRecordRow(result.table, row);
  } else if (result.kind == CMVDataResult::kJson && result.json.isArray() && row >= 0 &&
             static_cast<Json::ArrayIndex>(row) < result.json.size()) {
    FromJson(result.json[static_cast<Json::ArrayIndex>(row)]);
  }
}

void CTemplatePublicItem::FromJson(Json::Value value) {
  CTemplateBaseItem::FromJson(value);
  ReadJsonFields(value, *this, kPublicInts);
  ReadJsonFields(value, *this, kPublicTexts);
}

void CTemplatePublicItem::FromRecordRow(const CMVFieldTable& table, int row) {
  CTemplateBaseItem::FromRecordRow(table, row);
  ReadRowFields(table, row, *this, kPublicInts);
  ReadRowFields(table, row, *this, kPublicTexts);
}
