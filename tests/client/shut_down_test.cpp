// The program's shut-down: a logged-in member is logged out first, then
// the settings are saved, so the saved login is the one after the logout
// (its password kept only when the user asked for the login to be kept,
// also when the logout failed).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "client/app/tamrix_app.h"
#include "client/core/login_vault.h"
#include "client/core/saved_login.h"
#include "client/ui/splash_window.h"
#include "tests/client/client_test_support.h"
#include "tests/client/client_widgets.h"

namespace {

using kvztest::kClientAccount;
using kvztest::kClientPassword;

class ShutDownTest : public kvztest::ClientServiceTest {
 protected:
  ShutDownTest() : ClientServiceTest("shutdown") {}

  // The logouts the service has seen.
  std::size_t Logouts() const {
    std::size_t logouts = 0;
    for (const Json::Value& request : m_service->Requests())
      logouts += request["path"].asString().find("/loginout/") != std::string::npos;
    return logouts;
  }
};

TEST_F(ShutDownTest, ExitLogsOutAndThenSavesTheSettings) {
  kvztest::ClientApplication();
  // No other client of this test's user runs: the runtime folder is its own.
  const std::string runtime = kvztest::MakeTempDir("runtime");
  ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
  kvztest::ScopedEnvironmentVariable runtime_dir("XDG_RUNTIME_DIR", runtime.c_str());
  StartClient(kvztest::ClientScript(), true, kvztest::kClientTimeoutSeconds, false);
  ASSERT_FALSE(HasFatalFailure());
  // A logout the service does not answer leaves the member logged in; the
  // password is still kept only for auto-login.
  const std::string down = kvztest::ScriptWith(kvztest::ClientScript(), R"("down":true)");
  struct Case {
    int auto_login;
    bool service_down;
    const char16_t* saved_password;
  } cases[] = {{0, false, u""}, {1, false, kClientPassword}, {0, true, u""}, {1, true, kClientPassword}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.auto_login) + (c.service_down ? " service down" : ""));
    m_service->stand_in().SetScript(kvztest::ClientScript());
    const std::size_t logouts_before = Logouts();
    CTamrixPrintApp app(m_machine.Sources());
    ASSERT_TRUE(app.Start());
    CSplashWnd::DestroySplash();
    app.info().CreateProviders();
    ASSERT_TRUE(app.info().LoginToService(kClientAccount, kClientPassword));
    app.info().m_autoLogin = c.auto_login;
    if (c.service_down) m_service->stand_in().SetScript(down);
    EXPECT_EQ(app.ExitInstance(), 0);

    EXPECT_EQ(Logouts(), logouts_before + 1);
    EXPECT_EQ(app.info().IsLoggedIn(), c.service_down);
    const CTqzSavedLogin saved = ParseSavedLoginText(CTqzLoginVault(m_machine.profile, true).Load());
    EXPECT_EQ(saved.account, kClientAccount);
    EXPECT_EQ(saved.password, c.saved_password);
    EXPECT_EQ(m_machine.profile.GetInt(u"Settings", u"autologin", -1), c.auto_login);
  }
}

}  // namespace
