#include "client/core/operator_helper.h"

#include <array>

#include "client/core/global_info.h"
#include "engine/service/record_fields.h"

namespace {

const std::array<IntField<CTqzMemberGroupItem>, 3> kGroupInts = {{
    {"GroupID", &CTqzMemberGroupItem::m_groupId},
    {"GroupGrade", &CTqzMemberGroupItem::m_groupGrade},
    {"GroupAdmin", &CTqzMemberGroupItem::m_groupAdmin},
}};
const std::array<TextField<CTqzMemberGroupItem>, 1> kGroupTexts = {{
    {"GroupName", &CTqzMemberGroupItem::m_groupName},
}};

}  // namespace

void CTqzMemberGroupItem::FromJson(Json::Value value) {
  ReadJsonFields(value, *this, kGroupInts);
  ReadJsonFields(value, *this, kGroupTexts);
}

void CTqzMemberGroupItem::FromRecordRow(const CMVFieldTable& table, int row) {
  ReadRowFields(table, row, *this, kGroupInts);
  ReadRowFields(table, row, *this, kGroupTexts);
}

CTqzOperatorHelper::CTqzOperatorHelper(CTqzGlobalInfo* info) : m_info(info) {
  if (m_info != nullptr) provider = m_info->m_activeProvider;
}

int CTqzOperatorHelper::GetUserGroups(std::int32_t user_id, std::vector<CTqzMemberGroupItem>& groups) {
  groups.clear();
  m_lastCallFailed = true;
  if (m_info == nullptr) return 0;
  CMVDataResult result;
  CSqlProcParamArray params;
  params.AddInt(u"@UID", user_id);
  {
    auto lock = m_info->LockProvider();
    provider = m_info->m_activeProvider;
    if (provider == nullptr) return 0;
    if (!provider->ExecuteDataset(u"tqz_Member_UserGroupListProc", params, result, nullptr, nullptr))
      return 0;
  }
  m_lastCallFailed = false;
  if (result.kind == CMVDataResult::kRecordSet) {
    for (int row = 0; row < result.table.GetRowCount(); ++row) {
      groups.emplace_back().FromRecordRow(result.table, row);
    }
  } else if (result.kind == CMVDataResult::kJson && result.json.isArray()) {
    for (const Json::Value& element : result.json) groups.emplace_back().FromJson(element);
  }
  return static_cast<int>(groups.size());
}
