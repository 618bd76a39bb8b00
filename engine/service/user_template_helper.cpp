#include "engine/service/user_template_helper.h"

using platform::UString;
using platform::UStringView;

namespace {

constexpr char16_t kStoreFileName[] = u"UserTemplate.db";
constexpr char16_t kCacheTable[] = u"PublicTemplate";
constexpr char16_t kSelectProc[] = u"tqz_UserTemplate_SelectProc";
constexpr char16_t kCountProc[] = u"tqz_UserTemplate_CountProc";
constexpr char16_t kInsertProc[] = u"tqz_UserTemplate_InsertProc";
constexpr char16_t kUpdateProc[] = u"tqz_UserTemplate_UpdateProc";
constexpr char16_t kWebGetProc[] = u"Mirovad_Lib_Template_Get1Proc";
// "@TYPE" of the web procedure: name, XML and times, the XML only when
// newer than "@TIME".
constexpr int kWebGetXmlIfNewer = 6;

void AddCacheKey(CSqlProcParamArray& params, UStringView template_id) {
  params.AddString(u"@Table", kCacheTable);
  params.AddString(u"@ID", template_id);
  params.AddInt(u"@UID", 0);
}

}  // namespace

CUserTemplateHelper::~CUserTemplateHelper() {
  if (m_ownsRemote) delete m_remote;
  m_store.Close();
}

bool CUserTemplateHelper::ExecuteLocalDataset(UStringView procedure, CSqlProcParamArray& params,
                                              CMVDataResult& result, UString* error) {
  return m_store.ExecuteDataset(procedure, params, result, error);
}

bool CUserTemplateHelper::ExecuteLocalValue(UStringView procedure, CSqlProcParamArray& params,
                                            UString* error) {
  return m_store.ExecuteValue(procedure, params, error);
}

bool CUserTemplateHelper::ExecuteRemoteDataset(UStringView procedure, CSqlProcParamArray& params,
                                               CMVDataResult& result, UString* error) {
  return m_remote != nullptr && m_remote->ExecuteDataset(procedure, params, result, error, nullptr);
}

bool CUserTemplateHelper::ExecuteRemoteValue(UStringView procedure, CSqlProcParamArray& params,
                                             UString* error) {
  return m_remote != nullptr && m_remote->ExecuteValue(procedure, params, error, nullptr);
}

void CUserTemplateHelper::SetDatabasePath(UStringView path) {
  m_store.SetPath(StoreFilePath(path, kStoreFileName));
}

void CUserTemplateHelper::SetRemoteProvider(CMVDataProvider* provider, bool owns) {
  if (m_ownsRemote) delete m_remote;
  m_remote = provider;
  m_ownsRemote = owns;
}

bool CUserTemplateHelper::LoadLocalPublicItem(UStringView template_id, CTemplateBaseItem& item) {
  if (provider == nullptr) return false;
  CSqlProcParamArray params;
  AddCacheKey(params, template_id);
  CMVDataResult result;
  if (!provider->ExecuteDataset(kSelectProc, params, result, nullptr, this) || result.GetCount() < 1)
    return false;
  item.FromResultRow(result, 0);
  return true;
}

bool CUserTemplateHelper::CountLocalPublicItem(UStringView template_id, int& count) {
  if (provider == nullptr) return false;
  CSqlProcParamArray params;
  AddCacheKey(params, template_id);
  CMVDataResult result;
  if (!provider->ExecuteDataset(kCountProc, params, result, nullptr, this) || result.GetCount() < 1)
    return false;
  count = result.GetInt();
  return true;
}

bool CUserTemplateHelper::SaveLocalPublicItem(const CTemplateBaseItem& item) {
  int count = 0;
  if (!CountLocalPublicItem(item.ID, count)) return false;
  CSqlProcParamArray params;
  params.AddString(u"@Table", kCacheTable);
  params.AddString(u"@ID", item.ID);
  params.AddString(u"@Name", item.Name);
  params.AddString(u"@Thumbnail", item.Thumbnail);
  params.AddString(u"@XML", item.XML);
  params.AddString(u"@Keywords", item.Keywords);
  params.AddString(u"@Remark", item.Remark);
  params.AddInt(u"@CreateOpr", item.CreateOpr);
  params.AddString(u"@CreateTime", item.CreateTime);
  params.AddInt(u"@ModifyOpr", item.ModifyOpr);
  params.AddString(u"@ModifyTime", item.ModifyTime);
  params.AddInt(u"@State", item.State);
  return provider->ExecuteValue(count < 1 ? kInsertProc : kUpdateProc, params, nullptr, this);
}

bool CUserTemplateHelper::GetPublicTemplate(UStringView template_id, CTemplateBaseItem& item) {
  if (m_remote == nullptr) return false;
  bool cached = false;
  UString since = kNeverCachedTime;
  CTemplateBaseItem local;
  if (LoadLocalPublicItem(template_id, local)) {
    cached = true;
    since = local.ModifyTime;
    item.Name = local.Name;
  }
  CSqlProcParamArray params;
  params.AddInt(u"@TYPE", kWebGetXmlIfNewer);
  params.AddString(u"@ID", template_id);
  params.AddString(u"@TIME", since);
  CMVDataResult result;
  if (!m_remote->ExecuteDataset(kWebGetProc, params, result, nullptr, this)) {
    // The service cannot be reached (or refused): the cached copy still
    // opens, which is what the cache is for.
    if (!cached || local.XML.empty()) return false;
    item.ID = local.ID;
    item.ModifyTime = local.ModifyTime;
    item.XML = local.XML;
    return true;
  }
  item.FromResultRow(result, 0);
  if (item.ModifyTime > since && !item.XML.empty()) {
    if (!cached) {
      // Cached under the key it is looked up by, whatever id the service
      // calls it, so that the next open finds it.
      local.ID = UString(template_id);
      local.Name = item.Name;
      local.CreateTime = since;
    }
    local.ModifyTime = item.ModifyTime;
    local.XML = item.XML;
    // The template was delivered; a cache that cannot be written only
    // means the next open downloads it again.
    SaveLocalPublicItem(local);
  } else if (item.XML.empty()) {
    item.XML = local.XML;
  }
  // A template without XML would open as an empty document: no template.
  return !item.XML.empty();
}
