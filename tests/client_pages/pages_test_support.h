// Helpers of the start-page and recent-list tests: the outside commands
// they check with (sqlite3, xmllint), a provider that answers the news
// procedure, and a client state in a test folder with a recent list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/core/global_info.h"
#include "client/recent/recent_helper.h"
#include "engine/service/data_provider.h"

namespace pagestest {

// True when the command is found on PATH.
bool HasCommand(const std::string& name);
// The text quoted for a POSIX shell: between single quotes, each single
// quote written as '\''.
std::string ShellQuote(const std::string& text);

// One news item as the service sends it.
struct NewsRow {
  std::string title;
  std::string summary;
  std::string link;
  std::string date;
};

// The web-service provider of a test: answers the news procedure from
// `news` (counting the calls) and reports a member as logged in while
// logged_in is set.
class NewsProvider : public CMVDataProvider {
 public:
  bool ExecuteDatasetDirect(platform::UStringView procedure, CSqlProcParamArray& params,
                            CMVDataResult& result, platform::UString* error,
                            CMVDataProviderContext* context) override;
  bool IsLoggedIn() const override { return logged_in; }

  std::vector<NewsRow> news;
  int news_calls = 0;
  bool logged_in = false;
};

// A client state whose data folder is a new test folder, with a news
// provider as its active provider and a recent list of its own.
class ClientState {
 public:
  // site: the maker's web site the start-page web folder lies on.
  explicit ClientState(const std::string& site = "https://www.example.test");

  // Logs the member in (user id, name, provider state) or out.
  void LogIn(int uid, const std::string& name);
  void LogOut();
  // Records a print of the template for the logged-in member.
  void AddRecent(const std::string& template_id, const std::string& title, int second);
  // Adds a value of the member's extended information (text type).
  void AddUserInfo(const std::string& name, const std::string& value);
  // The start page's folder ("<data folder>/InterAction/"), made.
  std::string Folder() const;

  std::string dir;
  CTqzGlobalInfo info;
  NewsProvider* provider = nullptr;  // owned by info
  CMVLocalProvider local;
  CTqzRecentHelper recent;
};

}  // namespace pagestest
