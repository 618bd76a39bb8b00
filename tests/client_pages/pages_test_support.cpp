#include "tests/client_pages/pages_test_support.h"

#include <json/value.h>

#include <cstdlib>

#include "platform/folders/folders.h"
#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace pagestest {

bool HasCommand(const std::string& name) {
  return kvztest::RunShell("command -v " + name + " >/dev/null 2>&1", nullptr) == 0;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool NewsProvider::ExecuteDatasetDirect(platform::UStringView procedure, CSqlProcParamArray& params,
                                        CMVDataResult& result, platform::UString* error,
                                        CMVDataProviderContext* context) {
  if (!ProcNameEquals(procedure, u"tqz_InterActionInfo_GetProc")) return false;
  ++news_calls;
  result.kind = CMVDataResult::kJson;
  result.json = Json::Value(Json::arrayValue);
  for (const NewsRow& row : news) {
    Json::Value item;
    item["Title"] = row.title;
    item["Summary"] = row.summary;
    item["Link"] = row.link;
    item["GLink"] = "";
    item["ModifyDate"] = row.date;
    result.json.append(item);
  }
  return true;
}

ClientState::ClientState(const std::string& site) : dir(kvztest::MakeTempDir("client")) {
  info.m_dataFolder = platform::FromUtf8(dir + "/Mirovad/TamrixPrint");
  info.m_startPageWebFolder = platform::FromUtf8(site + "\\Mirovad\\Data");
  auto owned = std::make_unique<NewsProvider>();
  provider = owned.get();
  info.SetActiveProvider(std::move(owned));
  recent.Open(platform::FromUtf8(dir + "/Mirovad/TamrixPrint/RecentFile"), &local);
  platform::CreateFolders(Folder());
}

void ClientState::LogIn(int uid, const std::string& name) {
  info.m_userId = uid;
  info.m_loggedIn = true;
  info.m_userName = platform::FromUtf8(name);
  provider->user_id = uid;
  provider->user_name = platform::FromUtf8(name);
  provider->logged_in = true;
}

void ClientState::LogOut() {
  info.m_userId = CTqzGlobalInfo::kNoUser;
  info.m_loggedIn = false;
  info.m_userName.clear();
  provider->user_id = 0;
  provider->user_name.clear();
  provider->logged_in = false;
}

void ClientState::AddRecent(const std::string& template_id, const std::string& title, int second) {
  CTqzRecentItem item;
  item.SetTemplateId(platform::FromUtf8(template_id));
  item.m_title = platform::FromUtf8(title);
  item.m_updateTime = platform::Format(u"2026-01-01 10:00:%02d", second);
  recent.Add(info.m_userId, item);
}

void ClientState::AddUserInfo(const std::string& name, const std::string& value) {
  auto item = std::make_unique<CUserInfoExItem>();
  item->m_name = platform::FromUtf8(name);
  item->m_type = CUserInfoExItem::kText;
  item->m_strValue = platform::FromUtf8(value);
  info.m_userInfoList.push_back(std::move(item));
}

std::string ClientState::Folder() const {
  return platform::ToUtf8(info.m_dataFolder) + "/InterAction/";
}

}  // namespace pagestest
