#include "client/templates/template_helper.h"

#include <algorithm>
#include <mutex>

#include "client/core/global_info.h"
#include "client/core/result_reader.h"

using platform::UString;
using platform::UStringView;

namespace {

// The reply's first template, read as the template records read it (times
// with a space between date and clock); empty fields when it has none.
CTqzTemplateItem FirstReplyRow(const CMVDataResult& result) {
  CTqzTemplateItem reply;
  reply.FromResultRow(result, 0);
  return reply;
}

}  // namespace

void CQvkTemplateHelper::OpenCache(UStringView cache_path, CMVDataProvider* local, CMVDataProvider* web) {
  m_cache.SetPath(StoreFilePath(cache_path, kTemplateCacheFileName));
  if (owns_provider) delete provider;
  owns_provider = false;
  provider = local;
  m_webProvider = web;
  m_info = nullptr;
}

void CQvkTemplateHelper::OpenCache(const CTqzGlobalInfo& info) {
  OpenCache(info.m_templateCachePath, info.m_localProvider, info.m_activeProvider);
  m_info = &info;
}

// ---- the local cache ----

bool CQvkTemplateHelper::ExecuteLocalDataset(UStringView procedure, CSqlProcParamArray& params,
                                             CMVDataResult& result, UString* error) {
  return m_cache.ExecuteDataset(procedure, params, result, error);
}

bool CQvkTemplateHelper::ExecuteLocalValue(UStringView procedure, CSqlProcParamArray& params,
                                           UString* error) {
  return m_cache.ExecuteValue(procedure, params, error);
}

bool CQvkTemplateHelper::CacheGet(std::int32_t user_id, UStringView template_id, CTqzTemplateItem& item) {
  if (provider == nullptr) return false;
  CSqlProcParamArray params;
  params.AddString(u"@ID", template_id);
  params.AddInt(u"@UID", user_id);
  CMVDataResult result;
  if (!provider->ExecuteDataset(kCacheGetProc, params, result, nullptr, this) || result.GetCount() < 1)
    return false;
  item.FromResultRow(result, 0);
  return true;
}

bool CQvkTemplateHelper::CachedTemplates(std::int32_t user_id) {
  m_templates.clear();
  if (provider == nullptr) return false;
  CSqlProcParamArray params;
  params.AddInt(u"@UID", user_id);
  CMVDataResult result;
  if (!provider->ExecuteDataset(kCacheMemberProc, params, result, nullptr, this)) return false;
  const UString suffix = platform::Format(u"_%d", user_id);
  const int count = result.GetCount();
  m_templates.resize(static_cast<size_t>(count));
  for (int row = 0; row < count; ++row) {
    CTqzTemplateItem& item = m_templates[static_cast<size_t>(row)];
    item.FromResultRow(result, row);
    item.ID.resize(item.ID.size() - std::min(item.ID.size(), suffix.size()));
  }
  return true;
}

bool CQvkTemplateHelper::CacheSave(std::int32_t user_id, UStringView template_id, UStringView name,
                                   UStringView thumbnail, UStringView xml, UStringView thumb_time,
                                   UStringView xml_time) {
  if (provider == nullptr) return false;
  CSqlProcParamArray params;
  params.AddInt(u"@UID", user_id);
  params.AddString(u"@ID", template_id);
  params.AddString(u"@NAME", name);
  params.AddString(u"@THUMB", thumbnail);
  params.AddString(u"@XML", xml);
  params.AddString(u"@THUMBTIME", thumb_time);
  params.AddString(u"@XMLTIME", xml_time);
  return provider->ExecuteValue(kCacheSaveProc, params, nullptr, this);
}

bool CQvkTemplateHelper::CacheSaveXml(std::int32_t user_id, UStringView template_id, UStringView xml) {
  if (provider == nullptr) return false;
  CSqlProcParamArray params;
  params.AddInt(u"@UID", user_id);
  params.AddString(u"@ID", template_id);
  params.AddString(u"@XML", xml);
  return provider->ExecuteValue(kCacheSaveXmlProc, params, nullptr, this);
}

// ---- the web service ----

bool CQvkTemplateHelper::ExecuteRemoteDataset(UStringView procedure, CSqlProcParamArray& params,
                                              CMVDataResult& result, UString* error) {
  if (m_webProvider == nullptr) return false;
  CTqzProviderLock lock;
  if (m_info != nullptr) lock = m_info->LockProvider();
  return m_webProvider->ExecuteDataset(procedure, params, result, error, this);
}

bool CQvkTemplateHelper::ExecuteRemoteValue(UStringView procedure, CSqlProcParamArray& params,
                                            UString* error) {
  if (m_webProvider == nullptr) return false;
  CTqzProviderLock lock;
  if (m_info != nullptr) lock = m_info->LockProvider();
  return m_webProvider->ExecuteValue(procedure, params, error, this);
}

bool CQvkTemplateHelper::ReadList(UStringView procedure, CSqlProcParamArray& params) {
  m_templates.clear();
  CMVDataResult result;
  if (!ExecuteRemoteDataset(procedure, params, result, nullptr)) return false;
  // Rows of a record set or elements of a JSON array; no records from any
  // other kind.
  const int count = result.GetCount();
  m_templates.resize(static_cast<size_t>(count));
  for (int row = 0; row < count; ++row) m_templates[static_cast<size_t>(row)].FromResultRow(result, row);
  return true;
}

bool CQvkTemplateHelper::GetUserTemplates(std::int32_t user_id, std::int32_t state) {
  CSqlProcParamArray params;
  params.AddInt(u"@UID", user_id);
  params.AddInt(u"@STATE", state);
  return ReadList(kUserListProc, params);
}

bool CQvkTemplateHelper::GetPrivateTemplates(std::int32_t user_id) {
  CSqlProcParamArray params;
  params.AddInt(u"@UID", user_id);
  return ReadList(kPrivateListProc, params);
}

bool CQvkTemplateHelper::GetGroupTemplates(std::int32_t group_id) {
  CSqlProcParamArray params;
  params.AddInt(u"@GID", group_id);
  params.AddInt(u"@STATE", kListStateActive);
  return ReadList(kGroupListProc, params);
}

void CQvkTemplateHelper::AddTemplateParams(const CTqzTemplateItem& item, const char16_t* creator,
                                           CSqlProcParamArray& params) {
  params.AddString(u"@ID", item.ID);
  params.AddInt(u"@CATE", item.Cate);
  params.AddInt(u"@GROUP", item.Group);
  params.AddInt(u"@PROVIDER", item.Provider);
  params.AddInt(u"@TYPE", item.Type);
  params.AddString(u"@CONFIG", item.Config);
  params.AddString(u"@NAME", item.Name);
  params.AddString(u"@THUMB", item.Thumbnail);
  params.AddString(u"@XML", item.XML);
  params.AddString(u"@LINK", item.Link);
  params.AddInt(u"@WIDTH", item.Width);
  params.AddInt(u"@HEIGHT", item.Height);
  params.AddString(u"@KEYWORDS", item.Keywords);
  params.AddString(u"@REMARK", item.Remark);
  params.AddInt(creator, creator == UStringView(u"@CREATEOPR") ? item.CreateOpr : item.ModifyOpr);
  params.AddInt(u"@STATE", item.State);
}

bool CQvkTemplateHelper::AddUserTemplate(const CTqzTemplateItem& item) {
  CSqlProcParamArray params;
  AddTemplateParams(item, u"@CREATEOPR", params);
  return ExecuteRemoteValue(kUserAddProc, params, nullptr);
}

bool CQvkTemplateHelper::AddGroupTemplate(const CTqzTemplateItem& item) {
  CSqlProcParamArray params;
  AddTemplateParams(item, u"@CREATEOPR", params);
  return ExecuteRemoteValue(kGroupAddProc, params, nullptr);
}

bool CQvkTemplateHelper::UpdateUserTemplate(std::int32_t update_type, const CTqzTemplateItem& item) {
  CSqlProcParamArray params;
  params.AddInt(u"@UPTYPE", update_type);
  AddTemplateParams(item, u"@MODIFYOPR", params);
  return ExecuteRemoteValue(kUserUpdateProc, params, nullptr);
}

bool CQvkTemplateHelper::UpdateGroupTemplate(const CTqzTemplateItem& item) {
  CSqlProcParamArray params;
  params.AddInt(u"@UPTYPE", kUpdateWhole);
  AddTemplateParams(item, u"@MODIFYOPR", params);
  return ExecuteRemoteValue(kGroupUpdateProc, params, nullptr);
}

CTqzNameCheck CQvkTemplateHelper::NameExists(UStringView procedure, CSqlProcParamArray& params, UString& id) {
  CMVDataResult result;
  // A check that got no answer is no "free": taken for one, a second
  // template of the same name would be added.
  if (!ExecuteRemoteDataset(procedure, params, result, nullptr)) return CTqzNameCheck::kFailed;
  const CTqzResultReader reader(result);
  if (reader.RowCount() < 1) return CTqzNameCheck::kFree;
  id = reader.Text(0, "ID");
  return CTqzNameCheck::kTaken;
}

CTqzNameCheck CQvkTemplateHelper::UserTemplateExists(std::int32_t user_id, UStringView name, UString& id) {
  CSqlProcParamArray params;
  params.AddInt(u"@UID", user_id);
  params.AddString(u"@NAME", name);
  return NameExists(kUserExistProc, params, id);
}

CTqzNameCheck CQvkTemplateHelper::GroupTemplateExists(std::int32_t group_id, UStringView name, UString& id) {
  CSqlProcParamArray params;
  params.AddInt(u"@GID", group_id);
  params.AddString(u"@NAME", name);
  return NameExists(kGroupExistProc, params, id);
}

bool CQvkTemplateHelper::FetchTemplate(std::int32_t user_id, UStringView given_id, CTqzTemplateItem& item,
                                       bool linked) {
  if (m_webProvider == nullptr) return false;
  // The id may be the record's own ID, which the reply overwrites.
  const UString template_id(given_id);
  UString time = kCacheFloorTime;
  CTqzTemplateItem cached;
  const bool is_cached = CacheGet(user_id, template_id, cached);
  if (is_cached) {
    // The thumbnail and the XML may have been cached at different times:
    // the older one decides, so neither stays stale.
    time = std::min(cached.CreateTime, cached.ModifyTime);
    item.Name = cached.Name;
  }
  const std::int32_t group = item.Group;
  const UString link = item.Link;
  CSqlProcParamArray params;
  params.AddInt(u"@TYPE", kFetchTemplateType);
  params.AddString(u"@TIME", time);
  params.AddString(u"@ID", group != 0 && linked ? UStringView(link) : template_id);
  CMVDataResult result;
  if (!ExecuteRemoteDataset(group != 0 ? kGroupInfoProc : kUserInfoProc, params, result, nullptr))
    return false;
  item.FromResultRow(result, 0);
  if (linked) {
    item.ID = template_id;
    item.Group = group;
    item.Link = link;
  }
  const CTqzTemplateItem reply = FirstReplyRow(result);
  // A newer copy without its XML is not cached: the cache would otherwise
  // hold an empty template under a time the server never resends.
  if (reply.ModifyTime > time && !reply.XML.empty()) {
    CacheSave(user_id, item.ID, item.Name, item.Thumbnail, item.XML, reply.ModifyTime, reply.ModifyTime);
  } else if (is_cached) {
    if (item.XML.empty()) item.XML = cached.XML;
    if (item.Thumbnail.empty()) item.Thumbnail = cached.Thumbnail;
  }
  return true;
}

bool CQvkTemplateHelper::FetchPrivateTemplate(std::int32_t user_id, UStringView given_id,
                                              CTqzTemplateItem& item) {
  if (m_webProvider == nullptr) return false;
  // The id may be the record's own ID, which the reply overwrites.
  const UString template_id(given_id);
  UString time = kCacheFloorTime;
  CTqzTemplateItem cached;
  const bool is_cached = CacheGet(user_id, template_id, cached);
  if (is_cached) time = cached.ModifyTime;
  CSqlProcParamArray params;
  params.AddString(u"@ID", template_id);
  params.AddString(u"@TIME", time);
  CMVDataResult result;
  if (!ExecuteRemoteDataset(kPrivateInfoProc, params, result, nullptr)) return false;
  item.FromResultRow(result, 0);
  const CTqzTemplateItem reply = FirstReplyRow(result);
  if (reply.ModifyTime > time && !reply.XML.empty()) {
    if (is_cached) {
      CacheSave(user_id, template_id, cached.Name, cached.Thumbnail, reply.XML, cached.CreateTime,
                reply.ModifyTime);
    } else {
      CacheSave(user_id, template_id, reply.Name, u"", reply.XML, kCacheFloorTime, reply.ModifyTime);
    }
  } else if (is_cached && item.XML.empty()) {
    item.XML = cached.XML;
  }
  return true;
}
