// The engine settings object: one-time initialisation, its defaults and
// settings, the upgrade record and the barcode font.
#include "engine/env/global_info.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "engine/api/korvane.h"
#include "platform/folders/folders.h"
#include "platform/profile/profile.h"
#include "tests/support/test_env.h"

using platform::UString;

// The provider pointer is taken before the second init call so that the later comparison can show
// the same provider object survives it.
TEST(GlobalInfo, InitialisesOnceWithItsDefaults) {
  CGlobalInfo& info = GetGlobalInfo();
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  ASSERT_TRUE(info.IsInitialised());
  const CMVLocalProvider* provider = info.local_provider.get();
  ASSERT_NE(provider, nullptr);
  info.machine_id = u"changed";  // a second init must not recompute anything
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  EXPECT_EQ(info.local_provider.get(), provider);
  EXPECT_EQ(info.machine_id, u"changed");

  // The expected data folders are built from what the platform reports as its special folders, so
  // they follow the test machine rather than fixed paths.
  const UString data = platform::FromUtf8(platform::GetSpecialFolder(platform::SpecialFolder::kAppData));
  const UString common =
      platform::FromUtf8(platform::GetSpecialFolder(platform::SpecialFolder::kCommonAppData));
  EXPECT_EQ(info.company_folder, u"Mirovad");
  EXPECT_EQ(info.program_folder, u"Mirovad");
  EXPECT_EQ(info.user_data_folder, data + u"/Mirovad/Mirovad");
  EXPECT_EQ(info.common_data_folder, common + u"/Mirovad/Mirovad");
  EXPECT_EQ(info.workspace_color, 0xEDBD22u);
  EXPECT_EQ(info.ruler_size, 14);
  EXPECT_EQ(info.screen_dpi_x, 96);
  EXPECT_EQ(info.base_path, u"/rest/qrb2c");
  EXPECT_EQ(info.rest_client.client_code(), u"1");
  // The REST client takes its server from the settings' server address, not from a value of its
  // own.
  EXPECT_EQ(info.rest_client.server(), info.server_address);
  EXPECT_EQ(info.rest_client.base_path(), u"/rest/qrb2c");
  EXPECT_EQ(info.rest_client.app_key().size(), 128u);
  EXPECT_TRUE(info.rest_client.app_id().empty());
}

// Values are written to the user profile before a fresh, uninitialised object calls Init, so Init
// must read them from there; the keys are removed at the end so that later tests see the defaults
// again.
TEST(GlobalInfo, SettingsComeFromTheProfile) {
  platform::Profile& profile = platform::Profile::User();
  ASSERT_TRUE(profile.WriteInt(u"Settings", u"WorkSpaceColor", 0x123456));
  ASSERT_TRUE(profile.WriteString(u"WebService", u"Server", u"https://127.0.0.1:8443"));
  ASSERT_TRUE(profile.WriteString(u"WebService", u"AppKey", u"k"));
  CGlobalInfo info;
  EXPECT_FALSE(info.IsInitialised());
  info.Init();
  EXPECT_EQ(info.workspace_color, 0x123456u);
  EXPECT_EQ(info.rest_client.server(), u"https://127.0.0.1:8443");
  EXPECT_EQ(info.rest_client.app_key(), u"k");
  // The machine id is the UUID or the stored fallback, never empty.
  EXPECT_FALSE(info.machine_id.empty());
  // The REST client receives the same machine id that Init stored in the settings.
  EXPECT_EQ(info.rest_client.machine_id(), info.machine_id);
  profile.Remove(u"WebService");
  profile.Remove(u"Settings", u"WorkSpaceColor");
}

// Only version and url are present in the XML, so ReadElement returns 0 and leaves every absent
// field empty instead of failing.
TEST(GlobalInfo, UpgradeRecordReadsPresentChildrenOnly) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<upgrade><version>5.2</version><url>https://x/y</url></upgrade>"));
  CUpgradeInfo info;
  EXPECT_EQ(info.ReadElement(doc.document_element()), 0);
  EXPECT_EQ(info.version, u"5.2");
  EXPECT_EQ(info.url, u"https://x/y");
  EXPECT_TRUE(info.prog.empty());
  EXPECT_TRUE(info.urlen.empty());
  EXPECT_TRUE(info.cab.empty());
}

// Installing the font must make it visible to the availability check within the same process.
TEST(GlobalInfo, BarcodeFontIsAvailable) {
  InstallBarcodeFont();
  EXPECT_TRUE(BarcodeFontAvailable());
}
