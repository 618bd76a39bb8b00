// The installation record: a small machine-wide SQLite file, "Mirovad.db"
// in the engine's common data folder, whose "config" table keeps values such
// as the designer's folder ("InstallPath") and version ("Version") by key.
// CRuntimeInfoDB is the store over that file; CRuntimeInfoHelper is the
// procedure context a data provider reads and writes it through.
#pragma once

#include "engine/service/data_provider.h"
#include "engine/service/sqlite_db_base.h"
#include "platform/text/ustring.h"

class CRuntimeInfoDB : public CSQLiteDBBase {
 public:
  // The base's config procedures; any failure reports "不支持此操作！" to a
  // caller that asks for an error text, whatever the base said. A read of a
  // missing file fails without creating it; without a path both fail.
  bool ExecuteDataset(platform::UStringView procedure, CSqlProcParamArray& params, CMVDataResult& result,
                      platform::UString* error) override;
  bool ExecuteValue(platform::UStringView procedure, CSqlProcParamArray& params,
                    platform::UString* error) override;
};

class CRuntimeInfoHelper : public CMVDataProviderContext {
 public:
  // The store's file is folder + "/Mirovad.db" (no file for an empty
  // folder); the provider is not owned. The store is not opened here.
  CRuntimeInfoHelper(platform::UStringView folder, CMVDataProvider* data_provider);

  // Forwards to the store.
  bool ExecuteLocalDataset(platform::UStringView procedure, CSqlProcParamArray& params, CMVDataResult& result,
                           platform::UString* error) override;
  bool ExecuteLocalValue(platform::UStringView procedure, CSqlProcParamArray& params,
                         platform::UString* error) override;

  // Reads one value of the config table through the provider: true with
  // the row's "strValue"; false (value untouched) without a row, without a
  // provider, or when the store fails.
  bool GetConfigValue(platform::UStringView key, platform::UString& value);
  // Writes one value through the provider: inserts or updates the row.
  bool SetConfigValue(platform::UStringView key, platform::UStringView value, int int_value = 0);

  CRuntimeInfoDB& store() { return store_; }

 private:
  CRuntimeInfoDB store_;
};

// File name of the installation record in the common data folder.
inline constexpr char16_t kRuntimeInfoFileName[] = u"Mirovad.db";
