// The request object of every template dialog: the client's template
// procedures on the web service (the print list, the member's own
// templates, group templates, adding, updating, name checks, fetching one
// template with its XML) and the local template cache. The cache's
// procedures go out through the local provider with this object as their
// context; the provider hands them back here and CTqzTemplateDB answers
// them. A template's XML is downloaded again only when the server's copy is
// newer than the cached one.
#pragma once

#include <cstdint>
#include <vector>

#include "client/templates/template_db.h"
#include "client/templates/template_item.h"
#include "engine/service/data_provider.h"

class CTqzGlobalInfo;

// The web service's template procedures.
inline constexpr char16_t kUserListProc[] = u"tqz_Qvk_Template_UserListProc";
inline constexpr char16_t kPrivateListProc[] = u"tqz_Qvk_Template_PrivateListProc";
inline constexpr char16_t kGroupListProc[] = u"tqz_Qvk_Template_GroupListProc";
inline constexpr char16_t kUserAddProc[] = u"tqz_Qvk_Template_UserAddProc";
inline constexpr char16_t kUserUpdateProc[] = u"tqz_Qvk_Template_UserUpdateProc";
inline constexpr char16_t kUserExistProc[] = u"tqz_Qvk_Template_UserExistProc";
inline constexpr char16_t kGroupAddProc[] = u"tqz_Qvk_Template_GroupAddProc";
inline constexpr char16_t kGroupUpdateProc[] = u"tqz_Qvk_Template_GroupUpdateProc";
inline constexpr char16_t kGroupExistProc[] = u"tqz_Qvk_Template_GroupExistProc";
inline constexpr char16_t kPrivateInfoProc[] = u"tqz_Qvk_Template_PrivateInfoProc";
inline constexpr char16_t kGroupInfoProc[] = u"tqz_Qvk_Template_GroupInfoProc";
inline constexpr char16_t kUserInfoProc[] = u"tqz_Qvk_Template_UserInfoProc";

// The cache time of a template never cached: older than any server time.
inline constexpr char16_t kCacheFloorTime[] = u"2001-01-01";
// @STATE of the list calls: templates in use, and every state.
inline constexpr std::int32_t kListStateActive = 1;
inline constexpr std::int32_t kListStateAll = -1;
// @UPTYPE of the update calls: the template's information only; with its
// XML, thumbnail and size; every group update and overwrite.
inline constexpr std::int32_t kUpdateInfoOnly = 0;
inline constexpr std::int32_t kUpdateWithXml = 1;
inline constexpr std::int32_t kUpdateWhole = 2;
// @TYPE of the fetch of one print-list or group template.
inline constexpr std::int32_t kFetchTemplateType = 2;

// What a name check found: no template of that name, one (its ID then
// given), or nothing at all because the service gave no answer, which
// tells neither.
enum class CTqzNameCheck { kFree, kTaken, kFailed };

class CQvkTemplateHelper : public CMVDataProviderContext {
 public:
  CQvkTemplateHelper() = default;
  ~CQvkTemplateHelper() override = default;

  // Points the cache at cache_path itself when it ends in ".db" (any
  // case), else at "TqzTemplate.db" inside that folder, and keeps both
  // providers (not owned; either may be null).
  void OpenCache(platform::UStringView cache_path, CMVDataProvider* local, CMVDataProvider* web);
  // The same with the global state's template cache path, local provider
  // and active provider; every web-service call then holds the state's
  // provider lock (but for the wait for its answer), as the print log
  // threads share that provider. The state must outlive the helper.
  void OpenCache(const CTqzGlobalInfo& info);

  // ---- the local cache (through the local provider) ----

  // Fills item from the member's cached row of the template: ID as stored
  // ("<id>_<uid>"), Name, Thumbnail, XML, CreateTime = ThumbTime,
  // ModifyTime = XmlTime. False when no row is cached or the cache cannot
  // be read (item untouched).
  bool CacheGet(std::int32_t user_id, platform::UStringView template_id, CTqzTemplateItem& item);
  // Lists the member's cached templates (by name) as the template list,
  // each with its own template ID (the member suffix taken off), name,
  // thumbnail and XML: what can still be printed without the service. The
  // list is emptied first; false when the cache cannot be read.
  bool CachedTemplates(std::int32_t user_id);
  // Writes the member's row of the template (new or replacing the cached
  // one); true when it was written.
  bool CacheSave(std::int32_t user_id, platform::UStringView template_id, platform::UStringView name,
                 platform::UStringView thumbnail, platform::UStringView xml, platform::UStringView thumb_time,
                 platform::UStringView xml_time);
  // Replaces the cached XML of the member's row (the template as last
  // printed); a template never cached stays uncached and the call succeeds.
  bool CacheSaveXml(std::int32_t user_id, platform::UStringView template_id, platform::UStringView xml);

  // ---- the web service (false at once without a web-service provider) ----

  // The lists: the template list is emptied first, whatever happens, then
  // holds the reply's templates in reply order. The provider's success.
  bool GetUserTemplates(std::int32_t user_id, std::int32_t state);
  bool GetPrivateTemplates(std::int32_t user_id);
  bool GetGroupTemplates(std::int32_t group_id);
  // Adds a template to the member's print list, or to a group.
  bool AddUserTemplate(const CTqzTemplateItem& item);
  bool AddGroupTemplate(const CTqzTemplateItem& item);
  // Updates a print-list entry with the given @UPTYPE; a group template
  // always as a whole.
  bool UpdateUserTemplate(std::int32_t update_type, const CTqzTemplateItem& item);
  bool UpdateGroupTemplate(const CTqzTemplateItem& item);
  // Whether the member's print list (or the group) has a template of that
  // name: kTaken copies its ID into id; kFree and kFailed (no answer) leave
  // id untouched.
  CTqzNameCheck UserTemplateExists(std::int32_t user_id, platform::UStringView name, platform::UString& id);
  CTqzNameCheck GroupTemplateExists(std::int32_t group_id, platform::UStringView name, platform::UString& id);
  // Fetches one print-list or group template with its XML into item, which
  // carries Group and Link. The server is asked with the earlier of the
  // cached times (the floor time when nothing is cached) and sends the XML
  // only when its copy is newer; a newer copy replaces the cache row,
  // otherwise an empty XML or thumbnail is filled from the cache. With
  // linked set, a print-list entry made from a group template fetches that
  // group template (its Link) and keeps its own ID, Group and Link. False
  // when the call fails (the cache is then not used). template_id may be
  // the record's own ID.
  bool FetchTemplate(std::int32_t user_id, platform::UStringView template_id, CTqzTemplateItem& item,
                     bool linked);
  // The same for one of the member's own templates, asked with the cached
  // XML time; a newer copy replaces the cached XML and its time and keeps
  // the cached name, thumbnail and thumbnail time.
  bool FetchPrivateTemplate(std::int32_t user_id, platform::UStringView template_id, CTqzTemplateItem& item);

  // The templates the last list call found.
  std::vector<CTqzTemplateItem>& Templates() { return m_templates; }
  const platform::UString& GetCachePath() const { return m_cache.GetPath(); }
  CMVDataProvider* web_provider() const { return m_webProvider; }

  // The cache answers the procedures the local provider hands back.
  bool ExecuteLocalDataset(platform::UStringView procedure, CSqlProcParamArray& params, CMVDataResult& result,
                           platform::UString* error) override;
  bool ExecuteLocalValue(platform::UStringView procedure, CSqlProcParamArray& params,
                         platform::UString* error) override;
  // A procedure on the web-service provider with this helper as context;
  // false without that provider.
  virtual bool ExecuteRemoteDataset(platform::UStringView procedure, CSqlProcParamArray& params,
                                    CMVDataResult& result, platform::UString* error);
  virtual bool ExecuteRemoteValue(platform::UStringView procedure, CSqlProcParamArray& params,
                                  platform::UString* error);

 private:
  // One of the list calls: the template list refilled from the reply.
  bool ReadList(platform::UStringView procedure, CSqlProcParamArray& params);
  // One of the exists checks.
  CTqzNameCheck NameExists(platform::UStringView procedure, CSqlProcParamArray& params,
                           platform::UString& id);
  // Appends the template's fields, from @ID on, in the order the add and
  // update calls carry them; creator names @CREATEOPR or @MODIFYOPR.
  static void AddTemplateParams(const CTqzTemplateItem& item, const char16_t* creator,
                                CSqlProcParamArray& params);

  CTqzTemplateDB m_cache;
  CMVDataProvider* m_webProvider = nullptr;
  const CTqzGlobalInfo* m_info = nullptr;
  std::vector<CTqzTemplateItem> m_templates;
};
