// Field lists of the records the web protocol and the stores carry: each
// text and integer field with the key that names it in JSON and as a
// column, so that reading and writing walk one list instead of naming every
// field in every function.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/service/field_table.h"
#include "engine/service/json_records.h"
#include "platform/text/ustring.h"

template <typename Record>
struct TextField {
  const char* key;
  platform::UString Record::*member;
};

template <typename Record>
struct IntField {
  const char* key;
  std::int32_t Record::*member;
};

// Reads every listed field that the JSON value carries with the right kind.
template <typename Record, size_t N>
void ReadJsonFields(const Json::Value& value, Record& record,
                    const std::array<TextField<Record>, N>& fields) {
  for (const auto& f : fields) JsonReadString(value, f.key, record.*f.member);
}
template <typename Record, size_t N>
void ReadJsonFields(const Json::Value& value, Record& record, const std::array<IntField<Record>, N>& fields) {
  for (const auto& f : fields) JsonReadInt(value, f.key, record.*f.member);
}

// Writes every listed field into a JSON object.
template <typename Record, size_t N>
void WriteJsonFields(Json::Value& object, const Record& record,
                     const std::array<TextField<Record>, N>& fields) {
  for (const auto& f : fields) JsonWriteString(object, f.key, record.*f.member);
}
template <typename Record, size_t N>
void WriteJsonFields(Json::Value& object, const Record& record,
                     const std::array<IntField<Record>, N>& fields) {
  for (const auto& f : fields) JsonWriteInt(object, f.key, record.*f.member);
}

// Reads every listed field from the column of its name (case ignored) in
// one row of a record set; a missing column or row leaves the field.
template <typename Record, size_t N>
void ReadRowFields(const CMVFieldTable& table, int row, Record& record,
                   const std::array<TextField<Record>, N>& fields) {
  for (const auto& f : fields) {
    platform::UString text;
    int column = table.FindField(platform::FromUtf8(f.key));
    if (column >= 0 && table.GetFieldText(row, column, text)) record.*f.member = text;
  }
}
template <typename Record, size_t N>
void ReadRowFields(const CMVFieldTable& table, int row, Record& record,
                   const std::array<IntField<Record>, N>& fields) {
  for (const auto& f : fields) {
    std::int32_t number = 0;
    int column = table.FindField(platform::FromUtf8(f.key));
    if (column >= 0 && table.GetFieldInt(row, column, number)) record.*f.member = number;
  }
}
