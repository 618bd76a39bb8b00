// The client's requests to the web service: login and logout, the member's
// extended user information, the start page's news and the logs. Every
// call on the active provider holds the provider lock (a print log thread
// may use the same provider at the same moment) and an exception from a
// provider counts as a failed call.
#include <ctime>
#include <exception>

#include "client/core/global_info.h"
#include "client/core/result_reader.h"
#include "engine/service/http_rest.h"

namespace {

using platform::UString;
using platform::UStringView;

// The service's own accounts, whose logins and prints are not logged.
constexpr std::int32_t kServiceUserA = 1;
constexpr std::int32_t kServiceUserB = 2;
// The user information asked for, and how many news items.
constexpr std::int32_t kUserInfoType = 0;
constexpr std::int32_t kNewsCount = 5;

bool IsServiceUser(std::int32_t user_id) {
  return user_id == kServiceUserA || user_id == kServiceUserB;
}

}  // namespace

// Runs one call on the active provider under the provider lock; false
// without a provider or when the call throws.
template <typename Call>
static bool CallProvider(CTqzGlobalInfo& info, Call&& call) {
  auto lock = info.LockProvider();
  if (info.m_activeProvider == nullptr) return false;
  try {
    return call(*info.m_activeProvider);
  } catch (const std::exception&) {
    return false;
  }
}

bool CTqzGlobalInfo::RefreshOwnService() {
  return CallProvider(*this, [this](CMVDataProvider& provider) {
    m_ownService = provider.IsOwnServer();
    return true;
  });
}

bool CTqzGlobalInfo::ProviderLoggedIn() {
  return CallProvider(*this, [](CMVDataProvider& provider) { return provider.IsLoggedIn(); });
}

// The login logs of the own service and of other servers differ only in
// their procedure and in the machine text they report.
static void SendLoginLog(CTqzGlobalInfo& info, UStringView procedure, const UString& machine,
                         UStringView login_time) {
  CSqlProcParamArray params;
  params.AddInt(u"@SID", platform::Wtoi(info.m_productCode));
  params.AddString(u"@MID", machine);
  params.AddString(u"@VER", info.m_versionText);
  params.AddString(u"@TIME", login_time);
  CallProvider(info, [&](CMVDataProvider& provider) {
    if (!provider.IsLoggedIn()) return false;
    return provider.ExecuteValueWithUidUip(procedure, params, nullptr, nullptr);
  });
}

// The logout logs likewise; logged_in is the provider state the log wants.
static void SendLogoutLog(CTqzGlobalInfo& info, UStringView procedure, const UString& machine, bool logged_in,
                          bool direct, std::int32_t user_id, UStringView login_time) {
  CSqlProcParamArray params;
  params.AddInt(u"@UID", user_id);
  params.AddInt(u"@SID", platform::Wtoi(info.m_productCode));
  params.AddString(u"@MID", machine);
  params.AddString(u"@TIME", login_time);
  params.AddString(u"@OUT", FormatRestTimestamp());
  CallProvider(info, [&](CMVDataProvider& provider) {
    if (provider.IsLoggedIn() != logged_in) return false;
    return direct ? provider.ExecuteValueDirect(procedure, params, nullptr, nullptr)
                  : provider.ExecuteValue(procedure, params, nullptr, nullptr);
  });
}

static constexpr char16_t kSoftLoginProc[] = u"tqz_log_SoftLogin_LoginProc";
static constexpr char16_t kSysLoginProc[] = u"tqz_Sys_LogLoginProc";
static constexpr char16_t kSoftLogoutProc[] = u"tqz_log_SoftLogin_LogoutProc";
static constexpr char16_t kSysLogoutProc[] = u"tqz_Sys_LogLogoutProc";

bool CTqzGlobalInfo::LoginToService(UStringView account, UStringView password) {
  return TakeLogin(LoginOnService(account, password));
}

CTqzLoginOutcome CTqzGlobalInfo::LoginOnService(UStringView account, UStringView password) {
  CTqzLoginOutcome outcome;
  bool already = false;
  outcome.ok = CallProvider(*this, [&](CMVDataProvider& provider) {
    m_ownService = provider.IsOwnServer();
    if (provider.IsLoggedIn()) {
      already = true;
      return true;
    }
    if (!provider.Login(account, password, false) || !provider.IsLoggedIn()) {
      // Why, for the message the user gets (read here, under the lock the
      // next exchange would take).
      if (const CMVHttpRestBase* rest = rest_client()) {
        outcome.failure = rest->LastLoginFailure();
        outcome.failureCode = rest->LastLoginCode();
        outcome.failureInfo = rest->LastLoginInfo();
      }
      // A reply that names no member logs nobody in: for the user that is
      // no login, whatever its result code said.
      return false;
    }
    outcome.account = UString(account);
    outcome.password = UString(password);
    outcome.userId = provider.user_id;
    outcome.userName = provider.user_name;
    outcome.loginTime = FormatRestTimestamp();
    return true;
  });
  if (!outcome.ok || already) return outcome;
  outcome.fresh = true;
  if (m_ownService) {
    // One retry: the information fills the start page's member figures.
    std::vector<std::unique_ptr<CUserInfoExItem>> info;
    outcome.userInfoRead = QueryUserInfoEx(info) || QueryUserInfoEx(info);
    for (const auto& item : info) outcome.userInfo.push_back(*item);
    if (!IsServiceUser(outcome.userId)) SendLoginLog(*this, kSoftLoginProc, m_machineId, outcome.loginTime);
  } else {
    SendLoginLog(*this, kSysLoginProc, m_computerName, outcome.loginTime);
  }
  return outcome;
}

bool CTqzGlobalInfo::TakeLogin(const CTqzLoginOutcome& outcome) {
  if (!outcome.fresh) return outcome.ok;
  m_account = outcome.account;
  m_password = outcome.password;
  m_userId = outcome.userId;
  m_userName = outcome.userName;
  m_loggedIn = true;
  m_offline = false;
  m_savedUserId = outcome.userId;
  m_savedUserName = outcome.userName;
  m_loginTime = outcome.loginTime;
  if (outcome.userInfoRead) {
    m_userInfoList.clear();
    for (const CUserInfoExItem& item : outcome.userInfo)
      m_userInfoList.push_back(std::make_unique<CUserInfoExItem>(item));
  }
  return outcome.ok;
}

bool CTqzGlobalInfo::LogoutFromService() {
  return TakeLogout(LogoutOnService(m_userId, m_loginTime));
}

bool CTqzGlobalInfo::LogoutOnService(std::int32_t user_id, UStringView login_time) {
  RefreshOwnService();
  // Another server's logout log is sent while the member is still logged in.
  if (!m_ownService) SendLogoutLog(*this, kSysLogoutProc, m_computerName, true, false, user_id, login_time);
  if (!CallProvider(*this, [](CMVDataProvider& provider) { return provider.Logout(); })) return false;
  if (m_ownService && !IsServiceUser(user_id))
    SendLogoutLog(*this, kSoftLogoutProc, m_machineId, false, true, user_id, login_time);
  return true;
}

bool CTqzGlobalInfo::TakeLogout(bool logged_out) {
  if (!logged_out) return false;
  m_userId = kNoUser;
  m_loggedIn = false;
  m_offline = false;
  m_userName.clear();
  m_userInfoList.clear();
  // A login the user did not ask to keep is not kept past the logout.
  if (m_autoLogin != 1) m_password.clear();
  return true;
}

// Replaces the elements of list with one item per row of result, each
// filled by fill(rows, row, item); false (list unchanged) without rows.
template <typename Item, typename Fill>
static bool ReplaceFromRows(std::vector<std::unique_ptr<Item>>& list, const CMVDataResult& result,
                            Fill fill) {
  const CTqzResultReader rows(result);
  if (rows.RowCount() == 0) return false;
  list.clear();
  for (int row = 0; row < rows.RowCount(); ++row) {
    auto item = std::make_unique<Item>();
    fill(rows, row, *item);
    list.push_back(std::move(item));
  }
  return true;
}

bool CTqzGlobalInfo::QueryUserInfoEx(std::vector<std::unique_ptr<CUserInfoExItem>>& list) {
  CMVDataResult result;
  CSqlProcParamArray params;
  params.AddInt(u"@TYPE", kUserInfoType);
  if (!CallProvider(*this, [&](CMVDataProvider& provider) {
        return provider.ExecuteDatasetWithUidUip(u"Mirovad_UserInfoEx_GetProc", params, result, nullptr,
                                                 nullptr);
      }))
    return false;
  return ReplaceFromRows(list, result, [](const CTqzResultReader& rows, int row, CUserInfoExItem& item) {
    item.m_name = rows.Text(row, "Name");
    item.m_type = rows.Int(row, "Type");
    switch (item.m_type) {
      case CUserInfoExItem::kText:
        item.m_strValue = rows.Text(row, "strValue");
        break;
      case CUserInfoExItem::kInteger:
        item.m_intValue = rows.Int(row, "intValue");
        break;
      case CUserInfoExItem::kReal:
        item.m_doubleValue = platform::Wtof(rows.Text(row, "doubleValue"));
        break;
      default:
        break;
    }
  });
}

bool CTqzGlobalInfo::QueryInterActionInfo(std::vector<std::unique_ptr<CInterActionItem>>& list) {
  return QueryInterActionInfo(m_userId, list);
}

bool CTqzGlobalInfo::QueryInterActionInfo(std::int32_t user_id,
                                          std::vector<std::unique_ptr<CInterActionItem>>& list) {
  CMVDataResult result;
  CSqlProcParamArray params;
  params.AddInt(u"@SID", platform::Wtoi(m_productCode));
  params.AddInt(u"@UID", user_id);
  params.AddInt(u"@QTY", kNewsCount);
  if (!CallProvider(*this, [&](CMVDataProvider& provider) {
        return provider.ExecuteDatasetDirect(u"tqz_InterActionInfo_GetProc", params, result, nullptr,
                                             nullptr);
      }))
    return false;
  return ReplaceFromRows(list, result, [](const CTqzResultReader& rows, int row, CInterActionItem& item) {
    item.m_title = rows.Text(row, "Title");
    item.m_summary = rows.Text(row, "Summary");
    item.m_link = rows.Text(row, "Link");
    item.m_gLink = rows.Text(row, "GLink");
    item.m_modifyDate = rows.Text(row, "ModifyDate");
  });
}

void CTqzGlobalInfo::LogSoftInstall() {
  CSqlProcParamArray params;
  params.AddInt(u"@SID", platform::Wtoi(m_productCode));
  params.AddString(u"@MID", m_machineId);
  params.AddString(u"@OS", m_osText);
  params.AddString(u"@VER", m_versionText);
  CallProvider(*this, [&](CMVDataProvider& provider) {
    return provider.ExecuteValueWithUip(u"tqz_log_SoftInstall_AddProc", params, nullptr, nullptr);
  });
}

void CTqzGlobalInfo::LogSoftLogin() {
  if (IsServiceUser(m_userId)) return;
  SendLoginLog(*this, kSoftLoginProc, m_machineId, m_loginTime);
}

void CTqzGlobalInfo::LogSysLogin() {
  SendLoginLog(*this, kSysLoginProc, m_computerName, m_loginTime);
}

void CTqzGlobalInfo::LogSoftLogout() {
  if (IsServiceUser(m_userId)) return;
  SendLogoutLog(*this, kSoftLogoutProc, m_machineId, false, true, m_userId, m_loginTime);
}

void CTqzGlobalInfo::LogSysLogout() {
  SendLogoutLog(*this, kSysLogoutProc, m_computerName, true, false, m_userId, m_loginTime);
}

void CTqzGlobalInfo::LogPrint(UStringView template_id, UStringView printer_name, std::int32_t total) {
  CTqzPrintLogData data;
  data.m_templateId = UString(template_id);
  data.m_printerName = UString(printer_name);
  data.m_total = total;
  data.m_userId = m_userId;
  SendPrintLog(data);
}

bool CTqzGlobalInfo::SendPrintLog(const CTqzPrintLogData& data) {
  if (IsServiceUser(data.m_userId)) return true;
  CSqlProcParamArray params;
  params.AddString(u"@TID", data.m_templateId);
  params.AddInt(u"@UID", data.m_userId);
  params.AddString(u"@DATE", data.m_date.empty() ? PrintLogDay() : data.m_date);
  params.AddString(u"@PRN", data.m_printerName);
  params.AddInt(u"@TOTAL", data.m_total);
  return CallProvider(*this, [&](CMVDataProvider& provider) {
    return provider.ExecuteValueDirect(u"tqz_log_QvkPrint_LogProc", params, nullptr, nullptr);
  });
}
