// The template records of the local template store: CTemplateBaseItem (a
// row of UserTemplate or PublicTemplate) and CTemplatePublicItem (a row of
// RemoteTemplate). Both fill themselves from a JSON row of the web service
// or from a record-set row of the store.
#pragma once

#include <cstdint>

#include "engine/service/field_table.h"
#include "engine/service/json_records.h"
#include "platform/text/ustring.h"

// State of a template that is in use.
inline constexpr std::int32_t kTemplateStateActive = 1;

class CTemplateBaseItem : public CJsonClassBase {
 public:
  // Reads the eleven members by the JSON member rules, then writes the
  // times with a space where the service put a "T" between date and clock.
  void FromJson(Json::Value value) override;
  // Reads the columns of those names (case ignored) from one row of a
  // record set; a missing column or row leaves the field.
  virtual void FromRecordRow(const CMVFieldTable& table, int row);
  // A record-set result: FromRecordRow of that row; a JSON result: FromJson
  // of that element of the array; anything else reads nothing.
  virtual void FromResultRow(const CMVDataResult& result, int row);

  platform::UString ID;
  platform::UString Name;
  platform::UString Thumbnail;
  platform::UString XML;
  platform::UString Keywords;
  platform::UString Remark;
  std::int32_t CreateOpr = 0;
  platform::UString CreateTime;
  std::int32_t ModifyOpr = 0;
  platform::UString ModifyTime;
  std::int32_t State = kTemplateStateActive;

 protected:
  void NormaliseTimes();
};

class CTemplatePublicItem : public CTemplateBaseItem {
 public:
  void FromJson(Json::Value value) override;
  void FromRecordRow(const CMVFieldTable& table, int row) override;

  std::int32_t Cate = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t LabelType = 0;
  std::int32_t ViewCount = 0;
  std::int32_t OpenCount = 0;
  platform::UString Provider;
};
