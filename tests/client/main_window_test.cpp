// The main window: its start-up (installation log, texts, button states),
// login and logout through its button and through the start page's
// command, the recent entries the page opens, the About box and the splash,
// each window saved as a screenshot.
#include "client/ui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "client/common/background_calls.h"
#include "client/core/global_info.h"
#include "client/recent/recent_helper.h"
#include "client/startpage/html_view.h"
#include "client/ui/about_dialog.h"
#include "client/ui/login_dialog.h"
#include "client/ui/splash_window.h"
#include "engine/service/exchange_give_up.h"
#include "tests/client/client_test_support.h"
#include "tests/client/client_widgets.h"
#include "tests/support/required_tool.h"

namespace {

using kvztest::kClientAccount;
using kvztest::kClientPassword;

// Waits are generous, for a machine busy with other work; a pass ends as
// soon as what it waits for is there.
constexpr int kDialogWaitStepMs = 20;
constexpr int kDialogWaitTries = kvztest::kLoadedMachineWaitMs / kDialogWaitStepMs;
constexpr int kEventWaitMs = kvztest::kLoadedMachineWaitMs;
constexpr int kMemberButtons[] = {CTamrixPrintDlg::kIdTemplatePrint, CTamrixPrintDlg::kIdGroupTemplates,
                                  CTamrixPrintDlg::kIdMyTemplates, CTamrixPrintDlg::kIdTemplateManage};

class MainWindowTest : public kvztest::ClientServiceTest {
 protected:
  MainWindowTest() : ClientServiceTest("window") {}

  void SetUp() override {
    ClientServiceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    kvztest::ClientApplication();
    StartClient(kvztest::ClientScript(), true, kvztest::kClientTimeoutSeconds, false);
    if (HasFatalFailure()) return;
    m_window = std::make_unique<CTamrixPrintDlg>(m_info.get());
    m_window->Initialise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get(), kvztest::kLoadedMachineWaitMs));
    WaitUntilIdle();
  }

  // Waits for the window's service calls to end.
  void WaitUntilIdle() { QTRY_VERIFY_WITH_TIMEOUT(!m_window->background_calls()->Busy(), kEventWaitMs); }

  void TearDown() override {
    m_window.reset();
    m_info.reset();
  }

  // Answers the login dialog the login button opens: fills it and presses
  // Enter in the password field, or cancels it.
  void AnswerLoginDialog(bool log_in) { AnswerWhenShown(log_in, kDialogWaitTries); }

  // Looks for the dialog on each pass of the event loop (a queued command
  // opens it a little later) and answers it once it is there.
  static void AnswerWhenShown(bool log_in, int tries_left) {
    QTimer::singleShot(kDialogWaitStepMs, [log_in, tries_left] {
      auto* dialog = dynamic_cast<CTqzLoginDlg*>(QApplication::activeModalWidget());
      if (dialog == nullptr) {
        if (tries_left > 0)
          AnswerWhenShown(log_in, tries_left - 1);
        else
          ADD_FAILURE() << "no login dialog";
        return;
      }
      if (!log_in) {
        QTest::mouseClick(dialog->cancel_button(), Qt::LeftButton);
        return;
      }
      dialog->account_edit()->setText(QString::fromStdU16String(kClientAccount));
      dialog->password_edit()->setText(QString::fromStdU16String(kClientPassword));
      dialog->password_edit()->setFocus();
      QTest::keyClick(dialog->password_edit(), Qt::Key_Return);
    });
  }

  void ExpectLoggedIn(bool logged_in) {
    EXPECT_EQ(m_window->button(CTamrixPrintDlg::kIdLogin)->text(),
              QString::fromUtf16(logged_in ? u"注销" : u"登录"));
    for (int id : kMemberButtons) EXPECT_EQ(m_window->button(id)->isEnabled(), logged_in) << id;
    EXPECT_FALSE(m_window->button(CTamrixPrintDlg::kIdPublicTemplates)->isEnabled());
  }

  kvztest::ScopedProfileValue m_pageSite{u"WebService", u"StartPageFolder",
                                         u"http://127.0.0.1:9\\Mirovad\\Data"};
  std::unique_ptr<CTamrixPrintDlg> m_window;
  kvztest::RecordingUiServices m_ui;
};

TEST_F(MainWindowTest, StartsLoggedOutWithItsTextsAndSendsTheInstallationLog) {
  EXPECT_EQ(m_window->windowTitle(), QString::fromUtf16(u"TamrixPrint 标签打印程序 V1.05"));
  EXPECT_TRUE(m_window->isMaximized());
  ExpectLoggedIn(false);
  EXPECT_FALSE(m_window->button(CTamrixPrintDlg::kIdLabelPrint)->isVisible());
  EXPECT_FALSE(m_window->button(CTamrixPrintDlg::kIdFileConvert)->isVisible());
  EXPECT_EQ(m_window->button(CTamrixPrintDlg::kIdExit)->text(), QString::fromUtf16(u"退出"));
  EXPECT_EQ(m_service->CallsOf("tqz_log_SoftInstall_AddProc").size(), 1u);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  ASSERT_NE(m_window->start_page(), nullptr);
  EXPECT_GT(m_window->start_page()->geometry().left(),
            m_window->button(CTamrixPrintDlg::kIdLogin)->geometry().right());

  // Enter does not close the window.
  QTest::keyClick(m_window.get(), Qt::Key_Return);
  EXPECT_TRUE(m_window->isVisible());
  kvztest::SaveClientScreenshot(*m_window, "main_window");
}

TEST_F(MainWindowTest, AStartWithoutAServiceSaysWhereToSetItUp) {
  EXPECT_TRUE(m_ui.warnings.isEmpty()) << "the service is set up";
  kvztest::ScopedProfileValue no_service(u"WebService", u"Server", u"");
  CTamrixPrintDlg window(m_info.get());
  window.Initialise();
  QTRY_COMPARE_WITH_TIMEOUT(m_ui.warnings.size(), 1, kEventWaitMs);
  EXPECT_EQ(m_ui.warnings, QStringList{kvztest::ServiceSetupWarning()});
  EXPECT_EQ(m_ui.warning_parents.at(0), &window);
}

TEST_F(MainWindowTest, LoginButtonLogsInAndOutAndCancelChangesNothing) {
  AnswerLoginDialog(false);
  QTest::mouseClick(m_window->button(CTamrixPrintDlg::kIdLogin), Qt::LeftButton);
  ExpectLoggedIn(false);

  AnswerLoginDialog(true);
  QTest::mouseClick(m_window->button(CTamrixPrintDlg::kIdLogin), Qt::LeftButton);
  ExpectLoggedIn(true);
  EXPECT_EQ(m_info->m_userId, 7);
  kvztest::SaveClientScreenshot(*m_window, "main_window_logged_in");

  // Logged in, the button logs out without a dialog.
  QTest::mouseClick(m_window->button(CTamrixPrintDlg::kIdLogin), Qt::LeftButton);
  WaitUntilIdle();
  ExpectLoggedIn(false);
  EXPECT_EQ(m_info->m_userId, CTqzGlobalInfo::kNoUser);
  EXPECT_FALSE(m_info->IsLoggedIn());
}

// A saved login the service refuses (its password changed since) is told,
// and the client stops working offline for its member: nobody's templates
// are offered.
TEST_F(MainWindowTest, ASavedLoginTheServiceRefusesIsToldAndEndsWorkingOffline) {
  // A session before: the member logged in, then the password went stale.
  m_info->CreateProviders();
  ASSERT_TRUE(m_info->LoginToService(kClientAccount, kClientPassword));
  m_info->m_password = u"stale";
  m_info->m_autoLogin = 1;
  m_info->SaveSettings();

  CTqzGlobalInfo info(m_machine.Sources());
  info.Init();
  CTamrixPrintDlg window(&info);
  window.Initialise();
  QTRY_COMPARE_WITH_TIMEOUT(m_ui.warnings.size(), 1, kEventWaitMs);
  EXPECT_EQ(m_ui.warnings, QStringList{QString::fromUtf16(u"用户名或密码错误，请重新输入")});
  EXPECT_EQ(m_ui.warning_parents.at(0), &window);
  EXPECT_FALSE(info.IsOffline());
  EXPECT_FALSE(info.IsLoggedIn());
  EXPECT_EQ(info.m_userId, CTqzGlobalInfo::kNoUser);
  EXPECT_EQ(window.button(CTamrixPrintDlg::kIdLogin)->text(), QString::fromUtf16(u"登录"));
  for (int id : kMemberButtons) EXPECT_FALSE(window.button(id)->isEnabled()) << id;
  QTRY_VERIFY_WITH_TIMEOUT(!window.background_calls()->Busy(), kEventWaitMs);
  info.JoinLogThreads();
}

// Working offline for the saved member (the service down), the window
// shows that member and "注销" ends the work for it, with no call to the
// service: nobody is the member, and the saved login is not tried again.
TEST_F(MainWindowTest, LogoutWhileWorkingOfflineEndsItForTheSavedMember) {
  m_info->CreateProviders();
  ASSERT_TRUE(m_info->LoginToService(kClientAccount, kClientPassword));
  m_info->m_autoLogin = 1;
  m_info->SaveSettings();
  m_info->JoinLogThreads();
  m_service->stand_in().SetScript(kvztest::ScriptWith(kvztest::ClientScript(), R"("down":true)"));

  CTqzGlobalInfo info(m_machine.Sources());
  info.Init();
  CTamrixPrintDlg window(&info);
  window.Initialise();
  ASSERT_TRUE(info.IsOffline());
  EXPECT_EQ(info.MemberName(), info.m_savedUserName);
  EXPECT_FALSE(info.MemberName().empty());
  QPushButton* login = window.button(CTamrixPrintDlg::kIdLogin);
  EXPECT_EQ(login->text(), QString::fromUtf16(u"注销"));
  QTRY_VERIFY_WITH_TIMEOUT(!window.background_calls()->Busy(), kEventWaitMs);
  const std::size_t requests = m_service->Requests().size();

  QTest::mouseClick(login, Qt::LeftButton);
  EXPECT_FALSE(info.IsOffline());
  EXPECT_EQ(info.m_userId, CTqzGlobalInfo::kNoUser);
  EXPECT_TRUE(info.MemberName().empty());
  EXPECT_EQ(login->text(), QString::fromUtf16(u"登录"));
  for (int id : kMemberButtons) EXPECT_FALSE(window.button(id)->isEnabled()) << id;
  EXPECT_FALSE(window.background_calls()->Busy());
  // Nothing of a login or logout reached the service. (A request the start
  // sent may still arrive late on a busy machine: only these count.)
  const std::vector<Json::Value> seen = m_service->Requests();
  for (std::size_t i = requests; i < seen.size(); ++i) {
    const std::string path = seen[i]["path"].asString();
    const std::string proc = seen[i]["proc"].asString();
    EXPECT_EQ(path.find("/login"), std::string::npos) << path;
    EXPECT_EQ(proc.find("Logout"), std::string::npos) << proc;
  }
  EXPECT_TRUE(m_ui.warnings.isEmpty()) << m_ui.warnings.join("|").toStdString();
  info.JoinLogThreads();
}

// A logout the service does not take is told, and the member stays logged
// in; once the service answers again the logout goes through.
TEST_F(MainWindowTest, AFailedLogoutIsToldAndTheMemberStaysLoggedIn) {
  AnswerLoginDialog(true);
  QTest::mouseClick(m_window->button(CTamrixPrintDlg::kIdLogin), Qt::LeftButton);
  ExpectLoggedIn(true);
  m_service->stand_in().SetScript(kvztest::ScriptWith(kvztest::ClientScript(), R"("down":true)"));
  QTest::mouseClick(m_window->button(CTamrixPrintDlg::kIdLogin), Qt::LeftButton);
  WaitUntilIdle();
  ASSERT_EQ(m_ui.warnings, QStringList{QString::fromUtf16(u"注销出现意外的错误，请稍后重试！！")});
  EXPECT_EQ(m_ui.warning_parents.at(0), m_window.get());
  ExpectLoggedIn(true);
  EXPECT_EQ(m_info->m_userId, 7);

  m_service->stand_in().SetScript(kvztest::ClientScript());
  QTest::mouseClick(m_window->button(CTamrixPrintDlg::kIdLogin), Qt::LeftButton);
  WaitUntilIdle();
  ExpectLoggedIn(false);
  EXPECT_EQ(m_ui.warnings.size(), 1);
}

// A service that takes connections and never answers in time: the window
// shows before the installation log has its answer, and a login the user
// gives up on ends the dialog at once; the window takes its state back when
// the call has timed out.
class MainWindowStalledTest : public kvztest::ClientServiceTest {
 protected:
  MainWindowStalledTest() : ClientServiceTest("stalled") {}

  // Clicks 登录 of `window`, logs in with the client's account and, while
  // the login waits for the service, gives it up with `give_up`; answers
  // whether the login was still busy then.
  static bool GiveUpABusyLogin(CTamrixPrintDlg& window, const std::function<void(CTqzLoginDlg*)>& give_up) {
    bool busy_when_given_up = false;
    std::function<void(int)> answer = [&](int tries_left) {
      QTimer::singleShot(kDialogWaitStepMs, [&, tries_left] {
        auto* dialog = dynamic_cast<CTqzLoginDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
          if (tries_left > 0) answer(tries_left - 1);
          return;
        }
        if (dialog->login_button()->isEnabled()) {
          dialog->account_edit()->setText(QString::fromStdU16String(kClientAccount));
          dialog->password_edit()->setText(QString::fromStdU16String(kClientPassword));
          QTest::mouseClick(dialog->login_button(), Qt::LeftButton);
          answer(tries_left);
          return;
        }
        busy_when_given_up = window.background_calls()->Busy();
        give_up(dialog);
      });
    };
    answer(kDialogWaitTries);
    QTest::mouseClick(window.button(CTamrixPrintDlg::kIdLogin), Qt::LeftButton);
    return busy_when_given_up;
  }
};

TEST_F(MainWindowStalledTest, ShowsAtOnceAndALoginCanBeCancelled) {
  kvztest::ClientApplication();
  StartClient(kvztest::ScriptWith(kvztest::ClientScript(), R"("mode":"stall","login":"stall")"), true, 5,
              false);
  ASSERT_FALSE(HasFatalFailure());
  kvztest::RecordingUiServices ui;
  CTamrixPrintDlg window(m_info.get());
  window.Initialise();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.background_calls()->Busy()) << "the installation log is still waiting for its answer";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kvztest::kLoadedMachineWaitMs));

  // Busy with the login: 取消 ends the dialog while the call runs on.
  const bool cancelled_while_busy = GiveUpABusyLogin(
      window, [](CTqzLoginDlg* dialog) { QTest::mouseClick(dialog->cancel_button(), Qt::LeftButton); });
  EXPECT_TRUE(cancelled_while_busy);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(window.background_calls()->Busy());
  EXPECT_FALSE(window.button(CTamrixPrintDlg::kIdLogin)->isEnabled());
  kvztest::SaveClientScreenshot(window, "main_window_waiting");

  QTRY_VERIFY_WITH_TIMEOUT(!window.background_calls()->Busy(), kEventWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(window.button(CTamrixPrintDlg::kIdLogin)->isEnabled(), kEventWaitMs);
  EXPECT_EQ(window.button(CTamrixPrintDlg::kIdLogin)->text(), QString::fromUtf16(u"登录"));
  EXPECT_EQ(m_info->m_userId, CTqzGlobalInfo::kNoUser);
}

// A login the user gives up on (Escape while it waits for the service)
// stays given up: its late answer is dropped, the window stays logged out,
// and the session the login made is logged out on the service.
TEST_F(MainWindowStalledTest, ALoginGivenUpStaysGivenUpAndItsLateSessionEnds) {
  // Far longer than the few event-loop turns it takes the test to give the
  // login up, and well inside the client's time-out.
  constexpr int kLoginSeconds = 10;
  kvztest::ClientApplication();
  StartClient(kvztest::ScriptWith(kvztest::ClientScript(),
                                  R"("login":"stall","stall_seconds":)" + std::to_string(kLoginSeconds)),
              true, kvztest::kClientTimeoutSeconds, false);
  ASSERT_FALSE(HasFatalFailure());
  kvztest::RecordingUiServices ui;
  CTamrixPrintDlg window(m_info.get());
  window.Initialise();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kvztest::kLoadedMachineWaitMs));
  QTRY_VERIFY_WITH_TIMEOUT(!window.background_calls()->Busy(), kEventWaitMs);

  const bool escaped_while_busy = GiveUpABusyLogin(window, [](CTqzLoginDlg* dialog) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : dialog, Qt::Key_Escape);
  });
  EXPECT_TRUE(escaped_while_busy);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // The login's answer comes, and the logout of its session after it.
  QTRY_VERIFY_WITH_TIMEOUT(!window.background_calls()->Busy(), kEventWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(window.button(CTamrixPrintDlg::kIdLogin)->isEnabled(), kEventWaitMs);
  EXPECT_EQ(window.button(CTamrixPrintDlg::kIdLogin)->text(), QString::fromUtf16(u"登录"));
  for (int id : kMemberButtons) EXPECT_FALSE(window.button(id)->isEnabled()) << id;
  EXPECT_EQ(m_info->m_userId, CTqzGlobalInfo::kNoUser);
  EXPECT_FALSE(m_info->IsLoggedIn());
  EXPECT_FALSE(m_info->ProviderLoggedIn());
  std::size_t logins = 0;
  std::size_t logouts = 0;
  std::string routes;
  for (const Json::Value& request : m_service->Requests()) {
    const std::string path = request["path"].asString();
    std::string route = path.substr(0, path.find('?'));
    if (route.ends_with('/')) route.pop_back();
    routes += route + "\n";
    if (route.ends_with("/loginout")) {
      ++logouts;
    } else if (route.ends_with("/login")) {
      ++logins;
    }
  }
  EXPECT_EQ(logins, 1u) << routes;
  EXPECT_EQ(logouts, 1u) << "the session of the login given up was not ended\n" << routes;
  EXPECT_TRUE(ui.warnings.isEmpty());
}

TEST_F(MainWindowStalledTest, QuittingGivesUpWhatStillWaitsOnTheService) {
  // The service holds every answer for two minutes, within its time-out:
  // the window still waits for the installation log when the user quits.
  // Once the program gives up its exchanges, the window goes at once (one
  // waited-for answer would take the whole stall); afterwards exchanges run
  // again (the logout of the quit).
  constexpr int kStallSeconds = 120;
  constexpr int kLongTimeoutSeconds = 300;
  constexpr auto kFarBelowTheStall = std::chrono::seconds(kStallSeconds / 2);
  kvztest::ClientApplication();
  StartClient(kvztest::ScriptWith(kvztest::ClientScript(),
                                  R"("mode":"stall","stall_seconds":)" + std::to_string(kStallSeconds)),
              true, kLongTimeoutSeconds, false);
  ASSERT_FALSE(HasFatalFailure());
  kvztest::RecordingUiServices ui;
  {
    CMVExchangesGivenUp quitting;
    auto window = std::make_unique<CTamrixPrintDlg>(m_info.get());
    window->Initialise();
    ASSERT_TRUE(window->background_calls()->Busy()) << "the installation log is still waiting for its answer";
    const auto start = std::chrono::steady_clock::now();
    quitting.Begin();
    EXPECT_TRUE(ServiceExchangesGivenUp());
    window.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kFarBelowTheStall)
        << "the window waited for the installation log's answer";
    // Given up, a new exchange fails without reaching the service.
    const std::size_t requests = m_service->Requests().size();
    EXPECT_FALSE(m_info->LoginToService(kClientAccount, kClientPassword));
    EXPECT_EQ(m_service->Requests().size(), requests);
  }
  EXPECT_FALSE(ServiceExchangesGivenUp());
}

TEST_F(MainWindowTest, StartPageCommandsArriveQueuedAndUnknownRecentIdsDoNothing) {
  QSignalSpy prints(m_window.get(), &CTamrixPrintDlg::printDialogRequested);
  // Log in through the page's command.
  AnswerLoginDialog(true);
  emit m_window->start_page()->startPageCommand(CTamrixPrintDlg::kCommandLogin, 0);
  ExpectLoggedIn(false);  // the command waits for the event loop
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_info->IsLoggedIn(); }, kEventWaitMs));
  ExpectLoggedIn(true);

  // Commands run in the order they came: the unknown id before the known
  // one, so once the known one has asked for its print, the unknown one has
  // had its turn and asked for none.
  emit m_window->start_page()->startPageCommand(CTamrixPrintDlg::kCommandOpenRecent, 987654);
  CTqzRecentItem item;
  item.m_title = u"箱标";
  ASSERT_TRUE(item.SetTemplateId(u"T-42"));
  ASSERT_TRUE(TheRecentHelper().Add(m_info->m_userId, item));
  ASSERT_GT(TheRecentHelper().List(m_info->m_userId), 0);
  const qint64 id = TheRecentHelper().Items().front()->m_id;
  emit m_window->start_page()->startPageCommand(CTamrixPrintDlg::kCommandOpenRecent, id);
  ASSERT_TRUE(QTest::qWaitFor([&] { return prints.count() > 0; }, kEventWaitMs));
  ASSERT_EQ(prints.count(), 1);
  EXPECT_EQ(prints.at(0).at(0).toString(), "T-42");
}

TEST(SplashAndAbout, ShowTheirTextsAndSaveScreenshots) {
  kvztest::ClientApplication();
  CSplashWnd::ShowSplash(CSplashWnd::DefaultTexts());
  ASSERT_NE(CSplashWnd::Current(), nullptr);
  EXPECT_EQ(CSplashWnd::Current()->windowTitle(), QString::fromUtf16(u"启动 TamrixPrint"));
  EXPECT_EQ(CSplashWnd::Current()->size(), QSize(440, 250));
  kvztest::SaveClientScreenshot(*CSplashWnd::Current(), "splash");
  CSplashWnd::ShowSplash(CSplashWnd::DefaultTexts());
  CSplashWnd::DestroySplash();
  EXPECT_EQ(CSplashWnd::Current(), nullptr);

  kvztest::RecordingUiServices ui;
  kvztest::ScopedProfileValue site(u"WebService", u"Site", u"https://site.example");
  CAboutDlg about;
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about, kvztest::kLoadedMachineWaitMs));
  EXPECT_EQ(about.windowTitle(), QString::fromUtf16(u"关于 TamrixPrint"));
  EXPECT_EQ(about.version_label()->text(), QString::fromUtf16(u"TamrixPrint 标签打印程序 Ver 1.05.1208"));
  EXPECT_EQ(about.site_link()->toolTip(), QString::fromUtf16(u"转到: https://site.example"));
  emit about.site_link()->linkActivated("https://site.example");
  EXPECT_EQ(ui.pages, QStringList{"https://site.example"});
  kvztest::SaveClientScreenshot(about, "about_box");
}

}  // namespace
