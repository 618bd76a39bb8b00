// The local store of the recent list, "RecentDB.db": one row per template a
// member printed, per member (nUid) and list key (cKey), at most ten of
// them. It answers the list's named procedures with SQL in which every
// value is bound, so a title holding quotes or SQL text is stored as it is.
//
// An entry is found again by the template it names (its context), not by
// its title alone: two templates that share a title keep an entry each, and
// a template printed under a new title refreshes its own entry.
#pragma once

#include "engine/service/sqlite_db_base.h"

// The procedures of the list.
inline constexpr char16_t kRecentListProc[] = u"tqz_base_Recent_ListProc";
inline constexpr char16_t kRecentGetProc[] = u"tqz_base_Recent_GetProc";
inline constexpr char16_t kRecentAddProc[] = u"tqz_base_Recent_AddProc";
inline constexpr char16_t kRecentDelProc[] = u"tqz_base_Recent_DelProc";

// Entries kept per member and list key.
inline constexpr int kRecentCap = 10;

class CTqzRecentDB : public CSQLiteDBBase {
 public:
  CTqzRecentDB() = default;
  ~CTqzRecentDB() override = default;

  // "tqz_base_Recent_ListProc" ("@UID", "@KEY": the member's entries, the
  // latest first) and "tqz_base_Recent_GetProc" ("@ID": one entry), besides
  // the base's config procedure. A query with no rows succeeds.
  bool ExecuteDataset(platform::UStringView procedure, CSqlProcParamArray& params, CMVDataResult& result,
                      platform::UString* error) override;
  // "tqz_base_Recent_AddProc" (AddRecent) and "tqz_base_Recent_DelProc"
  // (DeleteRecent), besides the base's config procedure.
  bool ExecuteValue(platform::UStringView procedure, CSqlProcParamArray& params,
                    platform::UString* error) override;
  // The config table and the Recent table.
  void CreateTables() override;

  // Records a print: "@UID", "@KEY", "@TITLE", "@CONTEXT", "@TIME". The
  // member's entry of the same template is refreshed (title, context,
  // time); else a new row is added while the member has fewer than the cap,
  // and otherwise the member's oldest entry is overwritten. True when the
  // row was written.
  bool AddRecent(CSqlProcParamArray& params, platform::UString* error);
  // Deletes the entry "@ID"; true when the statement ran.
  bool DeleteRecent(CSqlProcParamArray& params, platform::UString* error);

 private:
  // The id of the member's entry that names the same template: by context
  // when the entry has one, else by title; 0 when there is none. The store
  // is open.
  int FindEntry(const platform::UString& key, int uid, const platform::UString& title,
                const platform::UString& context);
  // The row a new entry goes into when the member's list is full: the id of
  // the oldest entry, 0 while the list has room. The store is open.
  int SlotToReuse(const platform::UString& key, int uid);
};

// The schema statements of the store, in the order they run.
inline constexpr const char16_t* kRecentSchema[] = {
    u"create table config(ID ntext PRIMARY KEY, strValue ntext, intValue int);",
    u"create table Recent(ID INTEGER PRIMARY KEY AUTOINCREMENT, cKey ntext, cTitle ntext, nUid int, "
    u"cContext ntext, dUpdatetime ntext);",
};
