// The member's groups: CTqzMemberGroupItem is one group as the service
// sends it; CTqzOperatorHelper lists the groups of a member through a data
// provider.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/service/data_provider.h"
#include "engine/service/field_table.h"
#include "engine/service/json_records.h"
#include "platform/text/ustring.h"

class CTqzGlobalInfo;

class CTqzMemberGroupItem : public CJsonClassBase {
 public:
  // Reads "GroupID", "GroupName", "GroupGrade" and "GroupAdmin" of a JSON
  // element; a member of the wrong kind leaves its field.
  void FromJson(Json::Value value) override;
  // The same from the columns of those names in one row of a record set.
  void FromRecordRow(const CMVFieldTable& table, int row);

  std::int32_t m_groupId = 0;
  platform::UString m_groupName;
  std::int32_t m_groupGrade = 0;
  std::int32_t m_groupAdmin = 0;
};

class CTqzOperatorHelper : public CMVDataProviderContext {
 public:
  // Lists through the global state's active provider, under its provider
  // lock; info is not owned and must outlive the helper.
  explicit CTqzOperatorHelper(CTqzGlobalInfo* info);

  // Empties groups, then fills it with the member's groups; the number of
  // groups, 0 without a provider or when the call fails.
  int GetUserGroups(std::int32_t user_id, std::vector<CTqzMemberGroupItem>& groups);
  // Whether the last GetUserGroups failed (no provider, or the call
  // failed), which a member without groups is not.
  bool last_call_failed() const { return m_lastCallFailed; }

 private:
  CTqzGlobalInfo* m_info;
  bool m_lastCallFailed = false;
};
