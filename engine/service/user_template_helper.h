// Fetches one public template of the web service while keeping a copy of
// its XML in the local template store, so that the XML is downloaded only
// when the service's copy is newer than the cached one. It is a procedure
// context with two providers: the local one (its procedures come back to
// this object's own store) and the web-service one.
#pragma once

#include "engine/service/data_provider.h"
#include "engine/service/template_items.h"
#include "engine/service/user_template_db.h"

// The time a template never cached is asked for "since".
inline constexpr char16_t kNeverCachedTime[] = u"2001-01-01";

class CUserTemplateHelper : public CMVDataProviderContext {
 public:
  CUserTemplateHelper() = default;
  // Deletes the remote provider when it owns it; closes the store.
  ~CUserTemplateHelper() override;

  // The store's own procedures.
  bool ExecuteLocalDataset(platform::UStringView procedure, CSqlProcParamArray& params, CMVDataResult& result,
                           platform::UString* error) override;
  bool ExecuteLocalValue(platform::UStringView procedure, CSqlProcParamArray& params,
                         platform::UString* error) override;
  // The web service's procedures through the remote provider; false
  // without one.
  virtual bool ExecuteRemoteDataset(platform::UStringView procedure, CSqlProcParamArray& params,
                                    CMVDataResult& result, platform::UString* error);
  virtual bool ExecuteRemoteValue(platform::UStringView procedure, CSqlProcParamArray& params,
                                  platform::UString* error);

  // The store file: path itself when it ends in ".db" (any case), else
  // "UserTemplate.db" inside the folder path.
  void SetDatabasePath(platform::UStringView path);
  const platform::UString& GetDatabasePath() const { return m_store.GetPath(); }
  // Sets the web-service provider; owned when owns is true.
  void SetRemoteProvider(CMVDataProvider* provider, bool owns);

  // Fills item with the template: the XML from the service when its copy
  // is newer than the cache (which is then refreshed), else from the cache;
  // from the cache too when the service cannot be reached. False without a
  // remote provider, or when no XML is to be had from either.
  bool GetPublicTemplate(platform::UStringView template_id, CTemplateBaseItem& item);
  // The cached row of a template; false when there is none.
  bool LoadLocalPublicItem(platform::UStringView template_id, CTemplateBaseItem& item);
  // The number of cached rows of a template.
  bool CountLocalPublicItem(platform::UStringView template_id, int& count);
  // Inserts or updates the cached row of item.
  bool SaveLocalPublicItem(const CTemplateBaseItem& item);

 private:
  CUserTemplateDB m_store;
  bool m_ownsRemote = false;
  CMVDataProvider* m_remote = nullptr;
};
