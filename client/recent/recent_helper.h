// The client's door to its recent list. Requests go out as named procedures
// through a data provider with this object as their context; the local
// provider hands them back here and the store (CTqzRecentDB) answers them,
// so the list could move to another provider without a change here.
#pragma once

#include <memory>
#include <vector>

#include "client/recent/recent_db.h"
#include "client/recent/recent_item.h"
#include "engine/service/data_provider.h"

// The list key of printed templates, the only list the client keeps.
inline constexpr char16_t kRecentPrintKey[] = u"printtemplate";
// The store's file name inside the folder the client names.
inline constexpr char16_t kRecentStoreFileName[] = u"RecentDB.db";

class CTqzRecentHelper : public CMVDataProviderContext {
 public:
  CTqzRecentHelper() = default;
  ~CTqzRecentHelper() override = default;

  // Points the helper at its store: path itself when it ends in ".db" (any
  // case), else "RecentDB.db" inside the folder path. The provider is held,
  // not owned (a provider owned before is deleted).
  void Open(platform::UStringView path, CMVDataProvider* provider);
  // Refills the item list with the member's entries, the latest first, and
  // returns their number; 0 without a provider or when the query fails.
  int List(int uid);
  // Fills item with the entry of that id; false without a provider, on a
  // failure or when there is no such entry.
  bool Get(int id, CTqzRecentItem& item);
  // Records item (title, context, update time) for the member; the update
  // time defaults to now when the item has none. False without a provider
  // or when the store did not write it.
  bool Add(int uid, const CTqzRecentItem& item);

  // The entries the last List found.
  const std::vector<std::unique_ptr<CTqzRecentItem>>& Items() const { return m_items; }
  const platform::UString& GetDatabasePath() const { return m_store.GetPath(); }

  // The store answers the procedures the provider hands back.
  bool ExecuteLocalDataset(platform::UStringView procedure, CSqlProcParamArray& params, CMVDataResult& result,
                           platform::UString* error) override;
  bool ExecuteLocalValue(platform::UStringView procedure, CSqlProcParamArray& params,
                         platform::UString* error) override;

 private:
  platform::UString m_key = kRecentPrintKey;
  CTqzRecentDB m_store;
  std::vector<std::unique_ptr<CTqzRecentItem>> m_items;
};

// The client's one recent list, made on first use and kept until the
// program ends; the main window opens it and the start page reads it.
CTqzRecentHelper& TheRecentHelper();
