#include "client/core/result_reader.h"

#include <json/value.h>

namespace {

// The member of one JSON row, or null when there is none.
const Json::Value* JsonField(const Json::Value& rows, int row, const char* field) {
  if (!rows.isArray() || row < 0 || static_cast<Json::ArrayIndex>(row) >= rows.size()) return nullptr;
  const Json::Value& element = rows[static_cast<Json::ArrayIndex>(row)];
  if (!element.isObject() || !element.isMember(field)) return nullptr;
  return &element[field];
}

}  // namespace

int CTqzResultReader::RowCount() const {
  if (m_result.kind != CMVDataResult::kRecordSet && m_result.kind != CMVDataResult::kJson) return 0;
  return m_result.GetCount();
}

platform::UString CTqzResultReader::Text(int row, const char* field) const {
  platform::UString text;
  if (m_result.kind == CMVDataResult::kRecordSet) {
    m_result.table.GetFieldText(row, m_result.table.FindField(platform::FromUtf8(field)), text);
  } else if (m_result.kind == CMVDataResult::kJson) {
    const Json::Value* value = JsonField(m_result.json, row, field);
    if (value != nullptr && (value->isString() || value->isNumeric()))
      text = platform::FromUtf8(value->asString());
  }
  return text;
}

std::int32_t CTqzResultReader::Int(int row, const char* field) const {
  std::int32_t number = 0;
  if (m_result.kind == CMVDataResult::kRecordSet) {
    m_result.table.GetFieldInt(row, m_result.table.FindField(platform::FromUtf8(field)), number);
  } else if (m_result.kind == CMVDataResult::kJson) {
    const Json::Value* value = JsonField(m_result.json, row, field);
    if (value == nullptr) return 0;
    if (value->isInt()) return value->asInt();
    if (value->isString()) return platform::Wtoi(platform::FromUtf8(value->asString()));
  }
  return number;
}
