// The client's one global state: who and what the client is, where it keeps
// its files, which data providers it talks through, who is logged in, the
// saved login, the lists the start page shows and the print logs waiting
// to be sent. Every client window receives a pointer to it.
//
// Threads: the member fields (account, password, user id and name, whether
// a member is logged in or worked for offline, login time, the user
// information and news lists) belong to the user-interface thread: only it
// writes them, and it reads the member only from them. A login, a logout
// or a news fetch may run on another thread, but then it hands what it
// found back by value (LoginOnService with TakeLogin, LogoutOnService with
// TakeLogout), and the owning thread takes it over. The print log threads
// and those calls use the active provider, so every provider call (from any
// thread) holds the provider lock, a login's or logout's exchange with the
// service included; a procedure call lets it go while it waits for its
// answer, so a stalled call holds up no other. The user-interface thread
// never takes that lock. The user id, the logged-in flag and the own-service flag,
// which other threads read, are atomic. The pending log list has a lock of its
// own, held only while an entry is added or removed. The log threads are
// joined when the state is destroyed (or by JoinLogThreads), so no entry is
// freed under a running thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/core/global_items.h"
#include "client/core/print_log_store.h"
#include "client/core/provider_lock.h"
#include "engine/service/data_provider.h"
#include "engine/service/http_rest.h"
#include "platform/text/ustring.h"

namespace platform {
class Profile;
}

// The program's identity.
inline constexpr char16_t kTqzProgramName[] = u"TamrixPrint";
inline constexpr char16_t kTqzRegistryWord[] = u"Mirovad";
inline constexpr char16_t kTqzProductCode[] = u"3";
inline constexpr int kTqzVersionMajor = 1;
inline constexpr int kTqzVersionMinor = 5;
inline constexpr int kTqzVersionBuild = 1208;

// Where the client learns about the machine and keeps its settings. Every
// member left empty takes the system's own source; tests give their own.
struct CTqzIdentitySources {
  // The machine's product UUID (upper case), empty when unknown.
  std::function<platform::UString()> machine_uuid;
  // The machine-wide id that stands in for a missing or placeholder UUID.
  std::function<platform::UString()> machine_wide_id;
  // One line describing the operating system.
  std::function<platform::UString()> os_text;
  // The computer's name.
  std::function<platform::UString()> computer_name;
  // The per-user profile; null means the user's own profile.
  platform::Profile* profile = nullptr;
  // The per-user application-data folder; empty means the system's.
  std::string app_data_folder;
  // Whether the saved login may go into the desktop's Secret Service (else
  // only into the key file beside the profile).
  bool use_keyring = true;
};

// What a login found, handed from the thread it ran on to the thread that
// owns the state (CTqzGlobalInfo::TakeLogin).
struct CTqzLoginOutcome {
  // The login succeeded (or the member was logged in already).
  bool ok = false;
  // A new login whose member the state takes over; false when the login
  // failed or the member was logged in already.
  bool fresh = false;
  platform::UString account;
  platform::UString password;
  std::int32_t userId = -1;
  platform::UString userName;
  platform::UString loginTime;
  // Why a login failed, as the REST client told it (kNone: it did not, or
  // the provider is no web-service client).
  RestLoginFailure failure = RestLoginFailure::kNone;
  int failureCode = 0;
  platform::UString failureInfo;
  // The member's extended user information, when it was read.
  bool userInfoRead = false;
  std::vector<CUserInfoExItem> userInfo;
};

class CTqzGlobalInfo {
 public:
  enum ProviderMode { kLocalProviderMode = 1, kWebProviderMode = 2 };
  // The user id while nobody is logged in.
  static constexpr std::int32_t kNoUser = -1;

  CTqzGlobalInfo();
  explicit CTqzGlobalInfo(CTqzIdentitySources sources);
  // Waits for the log threads still running, then deletes the providers
  // and every list element.
  ~CTqzGlobalInfo();
  CTqzGlobalInfo(const CTqzGlobalInfo&) = delete;
  CTqzGlobalInfo& operator=(const CTqzGlobalInfo&) = delete;

  // ---- identity and saved login (global_info.cpp) ----

  // Fills the state at start-up: data folders, machine identity, OS text,
  // computer name, the saved login and the auto-login flag; creates the
  // template cache folder.
  void Init();
  // Writes the enciphered saved login and the auto-login flag to the
  // profile.
  void SaveSettings();
  // The machine-wide id, else the profile's "settings" / "mid", else a new
  // GUID text that is stored there first.
  platform::UString GetMachineFallbackId();
  // The logged-in member's name as the login answered it; empty while
  // nobody is logged in.
  platform::UString GetUserName() const { return m_loggedIn ? m_userName : platform::UString(); }
  // The name of the member the client works for: the logged-in member's,
  // or while it works offline the saved member's; empty for nobody.
  platform::UString MemberName() const { return m_loggedIn || m_offline ? m_userName : platform::UString(); }
  // The logged-in member's id as the provider has it: 0 while nobody is
  // logged in (also while the client works offline for the saved member).
  std::int32_t ProviderUserId() const { return m_loggedIn ? m_userId.load() : 0; }
  // The member of the saved login, for working offline: true (with the id
  // and name the member last logged in with) when a login is saved with
  // its password and the member's id is known from its last login.
  bool SavedMember(std::int32_t& user_id, platform::UString& user_name) const;
  // Works offline for the saved member (SavedMember): the member's cached
  // templates and recent entries are there while the service is not. False
  // (nothing changes) without a saved member or while logged in.
  bool WorkOffline();
  // Ends working offline for the saved member: nobody is the member here.
  void EndOfflineWork();
  // The profile in use.
  platform::Profile& profile() const;

  // ---- providers (global_info.cpp) ----

  // Creates the local provider when missing and, when no active provider
  // exists, makes one by the provider mode: the local one (modes 0 and 1)
  // or a web-service provider with its own REST client configured from the
  // profile's service settings (mode 2).
  void CreateProviders();
  // Replaces the active provider (the state owns it; null removes it). Tests
  // and hosts with a provider of their own use it.
  void SetActiveProvider(std::unique_ptr<CMVDataProvider> provider);
  // The REST client of the web-service provider, or null.
  CMVHttpRestBase* rest_client() const { return m_restClient.get(); }
  // Holds the provider lock: every call on the active provider, from any
  // thread, runs under it (let go while a procedure call waits for the
  // service's answer: client/core/provider_lock.h).
  CTqzProviderLock LockProvider() const { return CTqzProviderLock(m_providerMutex); }

  // ---- service calls (service_calls.cpp) ----

  // Refreshes the own-service flag from the active provider; false without
  // one.
  bool RefreshOwnService();
  // True while a member is logged in, as the last login or logout this
  // state took over left it. Asks no provider, so the user-interface thread
  // never waits on an exchange another thread runs.
  bool IsLoggedIn() const { return m_loggedIn; }
  // Whether the client works offline for the saved member.
  bool IsOffline() const { return m_offline; }
  // True when the active provider itself reports a logged-in member (under
  // the provider lock: not for the user-interface thread).
  bool ProviderLoggedIn();
  // Logs the member in (true at once when already logged in), keeps the
  // account, password, user id and login time, fetches the user
  // information and sends the login log: LoginOnService, then TakeLogin.
  bool LoginToService(platform::UStringView account, platform::UStringView password);
  // The service's part of a login, safe on any thread: the login, the user
  // information and the login log, with what the state is to keep handed
  // back instead of written into it.
  CTqzLoginOutcome LoginOnService(platform::UStringView account, platform::UStringView password);
  // On the thread that owns the state: keeps what a fresh login found (the
  // account, password, user id, login time and the user information when
  // it was read); the login's success.
  bool TakeLogin(const CTqzLoginOutcome& outcome);
  // Logs the member out and sends the logout log: LogoutOnService with the
  // state's user id and login time, then TakeLogout.
  bool LogoutFromService();
  // The service's part of a logout of the member user_id logged in at
  // login_time, safe on any thread (the state's member fields are not
  // touched); its success.
  bool LogoutOnService(std::int32_t user_id, platform::UStringView login_time);
  // On the thread that owns the state, after a successful logout: the user
  // id cleared, the user information dropped and, unless the user asked
  // for the login to be remembered (the auto-login flag), the saved
  // password forgotten. Returns logged_out.
  bool TakeLogout(bool logged_out);
  // Fills list with the member's extended user information; false (list
  // unchanged) when the call fails or answers no rows.
  bool QueryUserInfoEx(std::vector<std::unique_ptr<CUserInfoExItem>>& list);
  // Fills list with the start page's news items for the member user_id;
  // false (list unchanged) when the call fails or answers no rows.
  bool QueryInterActionInfo(std::vector<std::unique_ptr<CInterActionItem>>& list);
  bool QueryInterActionInfo(std::int32_t user_id, std::vector<std::unique_ptr<CInterActionItem>>& list);

  // The logs; each is skipped silently when its condition does not hold.
  void LogSoftInstall();
  void LogSoftLogin();
  void LogSoftLogout();
  void LogSysLogin();
  void LogSysLogout();
  // Sends the print log of the logged-in member now, on this thread.
  void LogPrint(platform::UStringView template_id, platform::UStringView printer_name, std::int32_t total);

  // ---- print log threads (log_threads.cpp) ----

  // After a successful print: queues a print log entry and, when the client
  // talks to the maker's own service, starts the thread that sends it.
  // Entries queued otherwise stay pending until exit and are dropped unsent.
  // A log the service does not take (after one more try) is kept in the
  // log store and sent after the next log that goes through.
  void QueuePrintLog(platform::UStringView template_id, platform::UStringView printer_name,
                     std::int32_t total);
  // The number of entries still pending.
  std::size_t PendingLogCount() const;
  // Waits for every log thread started so far.
  void JoinLogThreads();

  // ---- the state ----

  std::int32_t m_providerMode = kWebProviderMode;
  std::atomic<std::int32_t> m_userId = kNoUser;
  // A member is logged in (TakeLogin and TakeLogout set it).
  std::atomic<bool> m_loggedIn = false;
  // Working offline for the saved member: m_userId is that member's, and
  // nobody is logged in.
  bool m_offline = false;
  platform::UString m_userName;
  // The member the saved login last logged in as (kNoUser: unknown).
  std::int32_t m_savedUserId = kNoUser;
  platform::UString m_savedUserName;
  platform::UString m_account;
  platform::UString m_password;
  std::vector<std::unique_ptr<CUserInfoExItem>> m_userInfoList;
  std::vector<std::unique_ptr<CInterActionItem>> m_interActionList;
  std::int32_t m_autoLogin = 1;
  platform::UString m_loginTime;
  CMVDataProvider* m_activeProvider = nullptr;
  CMVDataProvider* m_localProvider = nullptr;
  platform::UString m_registryWord = kTqzRegistryWord;
  platform::UString m_programName = kTqzProgramName;
  platform::UString m_dataFolder;
  platform::UString m_startPageWebFolder;
  platform::UString m_productCode = kTqzProductCode;
  platform::UString m_machineId;
  platform::UString m_osText;
  platform::UString m_versionText;
  platform::UString m_computerName;
  platform::UString m_templateCachePath;
  std::atomic<bool> m_ownService = false;
  // Guarded by m_pendingMutex.
  std::list<std::unique_ptr<CTqzLogContext>> m_pendingLogs;
  mutable std::mutex m_pendingMutex;
  // The print logs not sent yet; its file is in the data folder (Init).
  CTqzPrintLogStore m_logStore;

 private:
  // The thread body of one print log entry: sends it, then removes it from
  // the pending list.
  static void LogThreadProc(CTqzGlobalInfo* owner, CTqzLogContext* entry);
  // Sends one print log for the given member; false when the service did
  // not take it.
  bool SendPrintLog(const CTqzPrintLogData& data);
  // Joins the threads that have finished (pending mutex held).
  void ReapFinishedThreads();
  platform::UString DefaultComputerName() const;

  struct LogThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  CTqzIdentitySources m_sources;
  std::unique_ptr<CMVDataProvider> m_ownedActive;
  std::unique_ptr<CMVDataProvider> m_ownedLocal;
  std::unique_ptr<CMVHttpRestBase> m_restClient;
  mutable std::mutex m_providerMutex;
  std::vector<LogThread> m_logThreads;  // guarded by m_pendingMutex
};
