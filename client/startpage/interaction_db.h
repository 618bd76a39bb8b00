// The start page's memory of the news links the member has opened,
// "InterAction.db": a link not opened yet carries a red mark on the page.
// Links are bound into the statements, never pasted into them.
#pragma once

#include "engine/service/sqlite_db_base.h"

class CMVInterActionDB : public CSQLiteDBBase {
 public:
  CMVInterActionDB() = default;
  ~CMVInterActionDB() override = default;

  // The config table, the history table and its index on the link.
  void CreateTables() override;
  // Records that the link was opened, with the time now; true only when a
  // row was added (false when it was there already or the store failed).
  bool AddHistory(platform::UStringView link);
  // True when the link was opened before.
  bool IsVisited(platform::UStringView link);

 private:
  // True when the history holds the link; the store is open.
  bool HasLink(const platform::UString& link);
};

// The schema statements of the store, in the order they run.
inline constexpr const char16_t* kInterActionSchema[] = {
    u"create table config(ID ntext PRIMARY KEY, strValue ntext, intValue int);",
    u"create table history(url ntext, title ntext, viewtime ntext);",
    u"create index [lf_url] on [history]([url]);",
};
