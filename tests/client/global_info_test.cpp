// The client's identity and saved login: the machine id and its fallbacks,
// the saved login restored only on its own machine, the auto-login flag,
// the folders made at start-up.
#include "client/core/global_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "client/core/login_vault.h"
#include "client/core/saved_login.h"
#include "engine/core/setting_cipher.h"
#include "tests/client/client_test_support.h"

namespace {

using kvztest::ClientMachine;
using platform::UString;

constexpr char16_t kPlaceholderUuid[] = u"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF";

class GlobalInfoTest : public ::testing::Test {
 protected:
  std::string m_folder = kvztest::MakeTempDir("identity");
};

TEST_F(GlobalInfoTest, InitFillsIdentityFoldersAndTheTemplateCachePath) {
  ClientMachine machine(m_folder);
  CTqzGlobalInfo info(machine.Sources());
  info.Init();
  EXPECT_EQ(info.m_machineId, kvztest::kClientMachineUuid);
  EXPECT_EQ(info.m_osText, kvztest::kClientOsText);
  EXPECT_EQ(info.m_computerName, kvztest::kClientComputerName);
  EXPECT_EQ(info.m_versionText, u"1.05.1208");
  EXPECT_EQ(info.m_productCode, u"3");
  EXPECT_EQ(info.m_providerMode, CTqzGlobalInfo::kWebProviderMode);
  EXPECT_EQ(info.m_userId, CTqzGlobalInfo::kNoUser);
  EXPECT_EQ(info.m_dataFolder, platform::FromUtf8(m_folder) + u"/appdata/Mirovad/TamrixPrint");
  EXPECT_EQ(info.m_templateCachePath, info.m_dataFolder + u"/TemplateFile/TqzTemplate.db");
  EXPECT_TRUE(std::filesystem::is_directory(platform::ToUtf8(info.m_dataFolder + u"/TemplateFile")));
  EXPECT_EQ(info.m_autoLogin, 1);
  EXPECT_TRUE(info.m_account.empty());
}

TEST_F(GlobalInfoTest, PlaceholderUuidFallsBackToMachineWideIdThenProfileThenAStoredGuid) {
  {
    ClientMachine machine(m_folder + "/wide", kPlaceholderUuid, u"wide-id");
    CTqzGlobalInfo info(machine.Sources());
    info.Init();
    EXPECT_EQ(info.m_machineId, u"wide-id");
  }
  {
    ClientMachine machine(m_folder + "/profile", u"", u"");
    machine.profile.WriteString(u"settings", u"mid", u"kept-id");
    CTqzGlobalInfo info(machine.Sources());
    info.Init();
    EXPECT_EQ(info.m_machineId, u"kept-id");
  }
  ClientMachine machine(m_folder + "/new", kPlaceholderUuid, u"");
  UString first;
  for (int start = 0; start < 2; ++start) {
    CTqzGlobalInfo info(machine.Sources());
    info.Init();
    EXPECT_EQ(info.m_machineId.size(), 36u);
    if (start == 0) first = info.m_machineId;
    EXPECT_EQ(info.m_machineId, first) << "a new id stays the same on later starts";
  }
  EXPECT_EQ(machine.profile.GetString(u"settings", u"mid"), first);
}

TEST_F(GlobalInfoTest, SavedLoginKeepsBarsAndRestoresThePasswordOnlyOnItsMachine) {
  ClientMachine machine(m_folder);
  {
    CTqzGlobalInfo info(machine.Sources());
    info.Init();
    info.m_account = u"acc|one";
    info.m_password = u"pa|ss\\";
    info.SaveSettings();
  }
  // Enciphered: the login is one base64 value, and neither text shows in
  // the rest of the profile file. (Inside the value a short text such as
  // "acc" turns up by chance about once in a few thousand keys.)
  std::string file = kvztest::ReadFileBytes(machine.profile.path());
  const std::string sealed_name = "ParvexLogin=sealed:";
  const std::size_t sealed_at = file.find(sealed_name);
  ASSERT_NE(sealed_at, std::string::npos) << file;
  const std::size_t value_at = sealed_at + sealed_name.size();
  const std::size_t value_end = file.find_first_of("\r\n", value_at);
  const std::string value = file.substr(value_at, value_end - value_at);
  EXPECT_GE(value.size(), 40u) << "nonce, tag and the texts";
  EXPECT_EQ(value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos)
      << value;
  file.erase(value_at, value.size());
  EXPECT_EQ(file.find("acc"), std::string::npos) << file;
  EXPECT_EQ(file.find("pa|ss"), std::string::npos) << file;
  // ... under a random key only the user may read, beside the profile.
  const std::string key_file = m_folder + "/login.key";
  struct stat key {};
  ASSERT_EQ(stat(key_file.c_str(), &key), 0);
  EXPECT_EQ(key.st_mode & 0777, 0600u);
  EXPECT_EQ(key.st_size, 32);

  CTqzGlobalInfo same(machine.Sources());
  same.Init();
  EXPECT_EQ(same.m_account, u"acc|one");
  EXPECT_EQ(same.m_password, u"pa|ss\\");

  // The same profile on another computer: the account only.
  machine.uuid = u"0A0B0C0D-0000-1111-2222-333344445555";
  CTqzGlobalInfo other(machine.Sources());
  other.Init();
  EXPECT_EQ(other.m_account, u"acc|one");
  EXPECT_TRUE(other.m_password.empty());

  // profile.ini alone gives nothing back: without the key file, or with a
  // key file others may read, no login is restored.
  machine.uuid = kvztest::kClientMachineUuid;
  ASSERT_EQ(chmod(key_file.c_str(), 0644), 0);
  CTqzGlobalInfo readable_key(machine.Sources());
  readable_key.Init();
  EXPECT_TRUE(readable_key.m_account.empty());
  std::filesystem::remove(key_file);
  CTqzGlobalInfo without_key(machine.Sources());
  without_key.Init();
  EXPECT_TRUE(without_key.m_account.empty());
  EXPECT_TRUE(without_key.m_password.empty());
}

TEST_F(GlobalInfoTest, OldSavedLoginsAndDamagedValuesAreRead) {
  struct Case {
    UString stored;
    int auto_login;
    const char16_t* account;
    const char16_t* password;
  };
  const UString old_login = EncryptSettingText(UString(u"zs|") + kvztest::kClientMachineUuid + u"|pw");
  const Case cases[] = {
      {old_login, 1, u"zs", u"pw"},
      // The machine id compares without regard to case.
      {EncryptSettingText(u"zs|4c4c4544-0042-3510-8044-b4c04f4e4d32|pw"), 1, u"zs", u"pw"},
      // Without auto-login the password does not move with the login.
      {old_login, 0, u"zs", u""},
      {u"not base64 at all!", 1, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.stored) + " autologin " + std::to_string(c.auto_login));
    ClientMachine machine(kvztest::MakeTempDir("saved"));
    machine.profile.WriteString(u"Settings", u"ParvexUID", c.stored);
    machine.profile.WriteInt(u"Settings", u"autologin", c.auto_login);
    // Read once: the old value, enciphered under the library's built-in
    // key, is gone after the first start, and the login is kept the new
    // way, which later starts read. A damaged value is left alone.
    for (int start = 0; start < 2; ++start) {
      CTqzGlobalInfo info(machine.Sources());
      info.Init();
      EXPECT_EQ(info.m_account, c.account) << start;
      EXPECT_EQ(info.m_password, c.password) << start;
      EXPECT_EQ(machine.profile.Find(u"Settings", u"ParvexUID").has_value(), c.account[0] == u'\0') << start;
      EXPECT_EQ(machine.profile.GetString(u"Settings", u"ParvexLogin").rfind(u"sealed:", 0) == 0,
                c.account[0] != u'\0')
          << start;
      const CTqzSavedLogin kept = ParseSavedLoginText(CTqzLoginVault(machine.profile, false).Load());
      EXPECT_EQ(kept.account, c.account) << start;
      EXPECT_EQ(kept.password, c.password) << start;
    }
  }
}

// A password a login kept although auto-login is off (as a quit after a
// failed logout used to leave it) is dropped at the next start.
TEST_F(GlobalInfoTest, WithoutAutoLoginAKeptPasswordIsDroppedAtStart) {
  ClientMachine machine(m_folder);
  CTqzLoginVault(machine.profile, false)
      .Store(ComposeSavedLoginText(CTqzSavedLogin{u"zs", kvztest::kClientMachineUuid, u"pw"}));
  machine.profile.WriteInt(u"Settings", u"autologin", 0);
  CTqzGlobalInfo info(machine.Sources());
  info.Init();
  EXPECT_EQ(info.m_account, u"zs");
  EXPECT_TRUE(info.m_password.empty());
  const CTqzSavedLogin kept = ParseSavedLoginText(CTqzLoginVault(machine.profile, false).Load());
  EXPECT_EQ(kept.account, u"zs");
  EXPECT_TRUE(kept.password.empty());
}

TEST_F(GlobalInfoTest, AutoLoginFlagIsWrittenBackAsItWasRead) {
  for (int stored : {-1, 0, 1}) {
    ClientMachine machine(kvztest::MakeTempDir("auto"));
    if (stored >= 0) machine.profile.WriteInt(u"Settings", u"autologin", stored);
    CTqzGlobalInfo info(machine.Sources());
    info.Init();
    const int expected = stored < 0 ? 1 : stored;
    EXPECT_EQ(info.m_autoLogin, expected);
    info.SaveSettings();
    EXPECT_EQ(machine.profile.GetInt(u"Settings", u"autologin", -5), expected);
  }
}

}  // namespace
