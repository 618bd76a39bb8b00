// The local template store "UserTemplate.db": the cache of the web
// service's public templates (PublicTemplate), the user's own templates
// (UserTemplate, same columns) and categorised templates (RemoteTemplate).
// It answers the store's named procedures with local SQL in which every
// value from outside is bound, never pasted: a name holding an apostrophe,
// a quote or "--" is stored and read back as it is. A table name can't be
// bound, so "@Table" must name one of the two template tables.
#pragma once

#include "engine/service/sqlite_db_base.h"

class CUserTemplateDB : public CSQLiteDBBase {
 public:
  CUserTemplateDB() = default;
  ~CUserTemplateDB() override = default;

  // The read procedures: "tqz_UserTemplate_SelectProc",
  // "tqz_UserTemplate_CountProc", "tqz_LabelTemplate_Public_ListProc",
  // "tqz_LabelTemplate_Public_SearchProc" (always false),
  // "tqz_LabelTemplate_Public_InfoProc" and
  // "tqz_LabelTemplate_Public_PrintListProc", besides the base's.
  bool ExecuteDataset(platform::UStringView procedure, CSqlProcParamArray& params, CMVDataResult& result,
                      platform::UString* error) override;
  // The write procedures: insert, update and delete of a template table,
  // "tqz_LabelTemplate_SaveLocalCacheProc" and the three of RemoteTemplate,
  // besides the base's.
  bool ExecuteValue(platform::UStringView procedure, CSqlProcParamArray& params,
                    platform::UString* error) override;
  // The four tables (config and the three template tables).
  void CreateTables() override;

 private:
  // Runs one write statement inside Open/Close: true when its code is 0.
  bool RunWrite(platform::UStringView sql, CppSQLite3Values values, platform::UString* error);
  // Runs one query into result inside Open/Close: true unless it failed.
  bool RunRead(platform::UStringView sql, CppSQLite3Values values, CMVDataResult& result,
               platform::UString* error);
  bool WriteTemplate(bool insert, CSqlProcParamArray& params, platform::UString* error);
  bool UpdatePublic(CSqlProcParamArray& params, platform::UString* error);
  bool SelectTemplates(bool count, CSqlProcParamArray& params, CMVDataResult& result,
                       platform::UString* error);
  bool PublicInfo(CSqlProcParamArray& params, CMVDataResult& result, platform::UString* error);
  // The stored ModifyTime of a RemoteTemplate row, empty without one; the
  // store is open.
  platform::UString StoredModifyTime(const platform::UString& id);
};

// The schema statements of the store, in the order they run.
inline constexpr const char16_t* kUserTemplateSchema[] = {
    u"create table config(ID ntext PRIMARY KEY, strValue ntext, intValue int);",
    u"create table UserTemplate(ID ntext PRIMARY KEY, Name ntext, Thumbnail ntext, XML ntext, Keywords "
    u"ntext, "
    u"Remark ntext, CreateOpr int, CreateTime ntext, ModifyOpr int, ModifyTime ntext, State int);",
    u"create table PublicTemplate(ID ntext PRIMARY KEY, Name ntext, Thumbnail ntext, XML ntext, Keywords "
    u"ntext, "
    u"Remark ntext, CreateOpr int, CreateTime ntext, ModifyOpr int, ModifyTime ntext, State int);",
    u"create table RemoteTemplate(ID ntext PRIMARY KEY, Cate int, Provider ntext, Name ntext, Thumbnail "
    u"ntext, "
    u"XML ntext, Width int, Height int, LabelType int, ViewCount int, OpenCount int, Keywords ntext, Remark "
    u"ntext, CreateOpr int, CreateTime ntext, ModifyOpr int, ModifyTime ntext, State int);",
};
