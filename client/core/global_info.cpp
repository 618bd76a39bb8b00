#include "client/core/global_info.h"

#include <unistd.h>

#include <utility>

#include "client/core/login_vault.h"
#include "client/core/saved_login.h"
#include "engine/core/machine_identity.h"
#include "engine/service/http_rest.h"
#include "engine/service/rest_provider.h"
#include "platform/folders/folders.h"
#include "platform/profile/profile.h"

namespace {

using platform::UString;

constexpr char16_t kSettingsSection[] = u"Settings";
constexpr char16_t kAutoLoginValue[] = u"autologin";
constexpr int kDefaultAutoLogin = 1;
// The member the saved login belongs to, so that the client can work for
// that member offline (its id keys the member's template cache and recent
// list). Neither is a secret.
constexpr char16_t kMemberIdValue[] = u"MemberId";
constexpr char16_t kMemberNameValue[] = u"MemberName";
constexpr char16_t kMachineIdSection[] = u"settings";
constexpr char16_t kMachineIdValue[] = u"mid";
constexpr char16_t kTemplateFolder[] = u"TemplateFile";
constexpr char16_t kTemplateCacheFile[] = u"TqzTemplate.db";
// The web site's folder of start-page files; a setting so that a test or
// an installation can point it elsewhere.
constexpr char16_t kWebServiceSection[] = u"WebService";
constexpr char16_t kStartPageFolderValue[] = u"StartPageFolder";
constexpr char16_t kDefaultStartPageFolder[] = u"https://www.mirovad.cn\\Mirovad\\Data";
// The computer name is cut as a 16-character buffer with its terminator
// would cut it.
constexpr size_t kComputerNameLength = 15;
constexpr size_t kHostNameBuffer = 256;

UString SystemComputerName() {
  char name[kHostNameBuffer] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  UString text = platform::FromUtf8(name);
  if (text.size() > kComputerNameLength) text.resize(kComputerNameLength);
  return text;
}

// The sources with the system's own behind every empty member.
CTqzIdentitySources WithSystemDefaults(CTqzIdentitySources sources) {
  if (!sources.machine_uuid) sources.machine_uuid = QueryMachineUuid;
  if (!sources.machine_wide_id) sources.machine_wide_id = GetMachineWideId;
  if (!sources.os_text) sources.os_text = GetOsDescription;
  if (!sources.computer_name) sources.computer_name = SystemComputerName;
  return sources;
}

}  // namespace

CTqzGlobalInfo::CTqzGlobalInfo() : CTqzGlobalInfo(CTqzIdentitySources{}) {}

CTqzGlobalInfo::CTqzGlobalInfo(CTqzIdentitySources sources)
    : m_startPageWebFolder(kDefaultStartPageFolder), m_sources(WithSystemDefaults(std::move(sources))) {
  m_versionText = platform::Format(u"%d.%02d.%d", kTqzVersionMajor, kTqzVersionMinor, kTqzVersionBuild);
}

CTqzGlobalInfo::~CTqzGlobalInfo() {
  // No entry may be freed while its thread still sends it.
  JoinLogThreads();
  m_activeProvider = nullptr;
  m_localProvider = nullptr;
  m_ownedActive.reset();
  m_ownedLocal.reset();
  m_restClient.reset();
}

platform::Profile& CTqzGlobalInfo::profile() const {
  return m_sources.profile != nullptr ? *m_sources.profile : platform::Profile::User();
}

void CTqzGlobalInfo::Init() {
  m_providerMode = kWebProviderMode;
  const std::string app_data = m_sources.app_data_folder.empty()
                                   ? platform::GetSpecialFolder(platform::SpecialFolder::kAppData)
                                   : m_sources.app_data_folder;
  m_dataFolder = platform::FromUtf8(app_data) + u"/" + m_registryWord + u"/" + m_programName;
  m_logStore.SetPath(platform::ToUtf8(m_dataFolder) + "/PrintLogs.jsonl");

  m_machineId = m_sources.machine_uuid();
  if (m_machineId.empty() || IsInvalidMachineUuid(m_machineId)) m_machineId = GetMachineFallbackId();
  m_osText = m_sources.os_text();
  m_computerName = m_sources.computer_name();

  platform::Profile& settings = profile();
  m_autoLogin = settings.GetInt(kSettingsSection, kAutoLoginValue, kDefaultAutoLogin);
  CTqzLoginVault vault(settings, m_sources.use_keyring);
  bool old_form = false;
  const UString saved = vault.Load(&old_form);
  if (!saved.empty()) {
    CTqzSavedLogin login = ParseSavedLoginText(saved);
    // Without auto-login no password is kept: one that a login saved by an
    // older version holds is dropped as that login moves to its new place,
    // and so is one a store left there.
    const bool drop_password = m_autoLogin != 1 && !login.password.empty();
    if (drop_password) login.password.clear();
    if (old_form || drop_password) vault.Store(ComposeSavedLoginText(login));
    m_account = login.account;
    // The password is restored only on the machine it was saved on.
    m_password = platform::EqualsNoCase(login.machine_id, m_machineId) ? login.password : UString();
  }
  const int member = settings.GetInt(kSettingsSection, kMemberIdValue, kNoUser);
  m_savedUserId = member > 0 ? member : kNoUser;
  m_savedUserName = settings.GetString(kSettingsSection, kMemberNameValue);
  m_startPageWebFolder =
      settings.GetString(kWebServiceSection, kStartPageFolderValue, kDefaultStartPageFolder);

  const UString template_folder = m_dataFolder + u"/" + kTemplateFolder;
  m_templateCachePath = template_folder + u"/" + kTemplateCacheFile;
  platform::CreateFolders(platform::ToUtf8(template_folder));
}

void CTqzGlobalInfo::SaveSettings() {
  // The password is kept only for the auto-login the user asked for,
  // whatever the session left in memory (a logout that failed keeps it).
  const UString password = m_autoLogin == 1 ? m_password : UString();
  const UString text = ComposeSavedLoginText(CTqzSavedLogin{m_account, m_machineId, password});
  platform::Profile& settings = profile();
  CTqzLoginVault(settings, m_sources.use_keyring).Store(text);
  settings.WriteInt(kSettingsSection, kAutoLoginValue, m_autoLogin);
  if (m_savedUserId != kNoUser) {
    settings.WriteInt(kSettingsSection, kMemberIdValue, m_savedUserId);
    settings.WriteString(kSettingsSection, kMemberNameValue, m_savedUserName);
  }
}

UString CTqzGlobalInfo::GetMachineFallbackId() {
  UString id = m_sources.machine_wide_id();
  if (!id.empty()) return id;
  platform::Profile& settings = profile();
  id = settings.GetString(kMachineIdSection, kMachineIdValue);
  if (!id.empty()) return id;
  id = NewGuidString();
  settings.WriteString(kMachineIdSection, kMachineIdValue, id);
  return id;
}

bool CTqzGlobalInfo::SavedMember(std::int32_t& user_id, UString& user_name) const {
  if (m_account.empty() || m_password.empty() || m_savedUserId == kNoUser) return false;
  user_id = m_savedUserId;
  user_name = m_savedUserName;
  return true;
}

bool CTqzGlobalInfo::WorkOffline() {
  std::int32_t user_id = kNoUser;
  UString user_name;
  if (m_loggedIn || !SavedMember(user_id, user_name)) return false;
  m_offline = true;
  m_userId = user_id;
  m_userName = user_name;
  return true;
}

void CTqzGlobalInfo::EndOfflineWork() {
  if (!m_offline) return;
  m_offline = false;
  m_userId = kNoUser;
  m_userName.clear();
}

void CTqzGlobalInfo::CreateProviders() {
  auto lock = LockProvider();
  if (m_localProvider == nullptr) {
    m_ownedLocal = std::make_unique<CMVLocalProvider>();
    m_localProvider = m_ownedLocal.get();
  }
  if (m_activeProvider != nullptr || m_providerMode < 0) return;
  if (m_providerMode != kWebProviderMode) {
    m_activeProvider = m_localProvider;
    return;
  }
  auto provider = std::make_unique<CMVRestProvider>();
  provider->SetClientTexts(m_productCode, m_machineId);
  const UString texts[4] = {ConfiguredServerAddress(), kRestBasePath, UString(), ConfiguredAppKey()};
  provider->SetConnectionTexts(texts);
  m_restClient = std::make_unique<CTqzRestClient>(m_providerMutex);
  // Every exchange has a time limit, so a service that stops answering
  // never hangs a window or keeps a log thread from ending.
  m_restClient->SetCaFile(ConfiguredCaFile());
  m_restClient->SetTimeouts(kRestConnectTimeoutSeconds, ConfiguredTotalTimeout(), ConfiguredStallTimeout());
  provider->AttachRestClient(m_restClient.get());
  m_activeProvider = provider.get();
  m_ownedActive = std::move(provider);
}

void CTqzGlobalInfo::SetActiveProvider(std::unique_ptr<CMVDataProvider> provider) {
  auto lock = LockProvider();
  m_activeProvider = provider.get();
  m_ownedActive = std::move(provider);
}
