// The client's windows on a display with a window manager while the service
// fails single calls: a saved login the gateway answers with HTTP 500 or a
// page that is no JSON keeps the member working offline and is tried again
// until the service answers, while one the service itself refuses is sent
// once and its reason shown; template management tells a list or a
// template it cannot read, as the other template windows do, and its
// buttons follow a template that is open; a call that stalls after its
// window closed holds up no later call.
#include <gtest/gtest.h>
#include <json/value.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "client/common/background_calls.h"
#include "client/grid/list_ctrl.h"
#include "client/manage/template_dlg.h"
#include "client/print/print_dialog.h"
#include "client/recent/recent_helper.h"
#include "client/ui/main_window.h"
#include "engine/service/exchange_give_up.h"
#include "tests/client/client_test_support.h"
#include "tests/client/client_widgets.h"
#include "tests/client_display/display_session.h"
#include "tests/client_print/print_templates.h"

namespace {

using Dlg = CTqzTemplateDlg;

constexpr int kMember = 7;
// A margin against a hang, far beyond the client's retry of a saved login
// (every kSavedLoginRetrySeconds) and any answer of the stand-in.
constexpr int kRetryWaitMs = 60000;
constexpr int kWaitMs = 60000;

QString Q(const char16_t* text) {
  return QString::fromUtf16(text);
}

class ServiceFailuresOnDisplayTest : public kvztest::DisplayClientTest {
 protected:
  ServiceFailuresOnDisplayTest() : DisplayClientTest("failures-display") {}

  void TearDown() override { m_info.reset(); }

  // The logins the service saw.
  std::size_t Logins() const {
    std::size_t logins = 0;
    for (const Json::Value& request : m_service->Requests()) {
      const std::string path = request["path"].asString();
      std::string route = path.substr(0, path.find('?'));
      if (route.ends_with('/')) route.pop_back();
      if (route.ends_with("/login")) ++logins;
    }
    return logins;
  }

  // A session before: the member logged in with 自动登录 and the client
  // kept the login; from now on the service answers logins as the script
  // members `login` say.
  void SaveAutoLogin(const std::string& login) {
    StartClient(kvztest::ClientScript(kMember));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(m_info->LoginToService(kvztest::kClientAccount, kvztest::kClientPassword));
    m_info->m_autoLogin = 1;
    m_info->SaveSettings();
    m_info->JoinLogThreads();
    m_service->stand_in().SetScript(kvztest::ScriptWith(kvztest::ClientScript(kMember), login));
  }

  kvztest::RecordingUiServices m_ui;
};

// The client started again on the test's machine (its start page's site out
// of reach), its window shown.
class LaterStart {
 public:
  explicit LaterStart(kvztest::ClientMachine& machine) : info(machine.Sources()), window(&info) {
    info.Init();
    window.Initialise();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

 private:
  kvztest::ScopedProfileValue m_pageSite{u"WebService", u"StartPageFolder",
                                         u"http://127.0.0.1:9\\Mirovad\\Data"};

 public:
  CTqzGlobalInfo info;
  CTamrixPrintDlg window;
};

TEST_F(ServiceFailuresOnDisplayTest,
       ASavedLoginKeepsWorkingOfflineThroughAGatewaysErrorsUntilTheServiceAnswers) {
  ASSERT_NO_FATAL_FAILURE(SaveAutoLogin(R"("login":"status500")"));
  const std::size_t before = Logins();
  LaterStart start(m_machine);
  CTqzGlobalInfo& info = start.info;
  CTamrixPrintDlg& window = start.window;
  QPushButton* print = window.button(CTamrixPrintDlg::kIdTemplatePrint);
  // Each outage of the gateway: the answer came, and the member still works
  // offline with 模板打印 on; the login is tried again.
  for (const char* outage : {"status500", "not_json"}) {
    SCOPED_TRACE(outage);
    m_service->stand_in().SetScript(
        kvztest::ScriptWith(kvztest::ClientScript(kMember), std::string(R"("login":")") + outage + "\""));
    const std::size_t tried = Logins();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logins() > tried; }, kRetryWaitMs)) << "the login was not tried";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.background_calls()->Busy(); }, kWaitMs));
    EXPECT_TRUE(info.IsOffline());
    EXPECT_FALSE(info.IsLoggedIn());
    EXPECT_EQ(info.m_userId, kMember);
    // The saved member is the member here, as the start page shows.
    EXPECT_EQ(window.button(CTamrixPrintDlg::kIdLogin)->text(), Q(u"注销"));
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(m_ui.warnings.isEmpty()) << m_ui.warnings.join("|").toStdString();
  }
  EXPECT_GE(Logins() - before, 2u);

  // The service answers again: the next try logs the member in.
  m_service->stand_in().SetScript(kvztest::ClientScript(kMember));
  ASSERT_TRUE(QTest::qWaitFor([&] { return info.IsLoggedIn(); }, kRetryWaitMs)) << "never logged in again";
  EXPECT_FALSE(info.IsOffline());
  EXPECT_EQ(window.button(CTamrixPrintDlg::kIdLogin)->text(), Q(u"注销"));
  EXPECT_TRUE(print->isEnabled());
  EXPECT_TRUE(m_ui.warnings.isEmpty()) << m_ui.warnings.join("|").toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.background_calls()->Busy(); }, kWaitMs));
  info.JoinLogThreads();
}

// The member's print list of one template, the procedure `failing` (when
// given) answering HTTP 500.
std::string ManageScript(const std::string& failing) {
  kvztest::PrintTemplateOptions options;
  options.variables = {{"Product", "SAMPLE"}};
  options.inputs = {{"产品：", "Product"}};
  return kvztest::PrintListScript({{"u1", "箱标", kvztest::PrintTemplateXml(options)}}, kMember,
                                  failing.empty() ? "" : R"("status500_procs":[")" + failing + "\"]");
}

// A saved login the service itself refuses (a well-formed reply with a code
// other than success and the expired token's) is its answer, not an
// outage: it is sent once, never again with the same password, the member
// is no longer worked for offline and the user reads why.
TEST_F(ServiceFailuresOnDisplayTest, ASavedLoginTheServiceRefusesIsSentOnceAndItsReasonShown) {
  struct Case {
    int code;
    const char* info;
    const char16_t* told;
  };
  const Case cases[] = {
      {1005, "用户名或密码错误", u"登录失败：用户名或密码错误"},
      {2, "wrong account or password", u"用户名或密码错误，请重新输入"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    m_ui.warnings.clear();
    ASSERT_NO_FATAL_FAILURE(
        SaveAutoLogin(std::string(R"("login":"raw","login_reply":{"Result":{"resultcode":)") +
                      std::to_string(c.code) + R"(,"resultinfo":")" + c.info + "\"}}"));
    const std::size_t before = Logins();
    LaterStart start(m_machine);
    CTqzGlobalInfo& info = start.info;
    CTamrixPrintDlg& window = start.window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_ui.warnings.isEmpty(); }, kWaitMs)) << "nothing was told";
    EXPECT_EQ(m_ui.warnings, QStringList{Q(c.told)});
    EXPECT_FALSE(info.IsOffline());
    EXPECT_FALSE(info.IsLoggedIn());
    EXPECT_EQ(info.m_userId, CTqzGlobalInfo::kNoUser);
    EXPECT_EQ(window.button(CTamrixPrintDlg::kIdLogin)->text(), Q(u"登录"));
    EXPECT_FALSE(window.button(CTamrixPrintDlg::kIdTemplatePrint)->isEnabled());
    // Past the time an outage's retry would have come, the refused
    // password has gone out once (waited for once: both codes take the
    // same path).
    if (&c == &cases[0]) QTest::qWait((CTamrixPrintDlg::kSavedLoginRetrySeconds + 2) * 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.background_calls()->Busy(); }, kWaitMs));
    EXPECT_EQ(Logins() - before, 1u);
    info.JoinLogThreads();
  }
}

// A call left stalled by a window that closed holds nothing the next ones
// need: the print dialog opened again lists its templates, and the logout
// goes out, while the stalled call still waits for its answer.
TEST_F(ServiceFailuresOnDisplayTest, ACallLeftStalledHoldsUpNoLaterCall) {
  // The stalled call waits far longer than the test takes, and is given up
  // at its end.
  constexpr int kStalledCallSeconds = 120;
  kvztest::ScopedProfileValue stall(u"WebService", u"StallTimeoutSeconds",
                                    platform::Format(u"%d", kStalledCallSeconds));
  const std::string script = ManageScript("");
  StartClient(script, true, kStalledCallSeconds);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(m_info->LoginToService(kvztest::kClientAccount, kvztest::kClientPassword));
  m_service->stand_in().SetScript(kvztest::ScriptWith(script, R"("mode":"stall","stall_seconds":600)"));
  const auto list_calls = [&] { return m_service->CallsOf("tqz_Qvk_Template_UserListProc").size(); };

  // The calls outlive the dialogs, as the main window's do.
  CTqzBackgroundCalls calls;
  const auto open = [&] {
    auto dialog = std::make_unique<CTqzPrintDlg>(m_info.get(), QString());
    dialog->SetBackgroundCalls(&calls);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
  };
  {
    std::unique_ptr<CTqzPrintDlg> stalled = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list_calls() == 1; }, kWaitMs));
    EXPECT_TRUE(stalled->Busy());
  }
  m_service->stand_in().SetScript(script);

  std::unique_ptr<CTqzPrintDlg> dialog = open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Busy(); }, kWaitMs)) << "the list waited";
  EXPECT_EQ(dialog->template_box()->currentText(), Q(u"箱标"));
  EXPECT_TRUE(dialog->template_box()->isEnabled());
  EXPECT_TRUE(m_ui.warnings.isEmpty()) << m_ui.warnings.join("|").toStdString();
  dialog.reset();

  EXPECT_TRUE(m_info->LogoutOnService(m_info->m_userId, m_info->m_loginTime));
  EXPECT_TRUE(calls.Busy()) << "the stalled call had ended: nothing was shown";

  CMVExchangesGivenUp give_up;
  give_up.Begin();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.Busy(); }, kWaitMs));
  m_info->JoinLogThreads();
}

TEST_F(ServiceFailuresOnDisplayTest, TemplateManagementTellsWhatItCannotReadAndOffersNothingForIt) {
  StartClient(ManageScript("tqz_Qvk_Template_UserListProc"));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(m_info->LoginToService(kvztest::kClientAccount, kvztest::kClientPassword));
  const auto open = [&] {
    auto dialog = std::make_unique<Dlg>(m_info.get());
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->Busy(); }, kWaitMs));
    return dialog;
  };
  const auto button_enabled = [](Dlg& dialog, int id) {
    return dialog.findChild<QWidget*>(QString::number(id))->isEnabled();
  };

  // The list fails: said as the other template windows say it, over a
  // list that shows its columns and no template.
  {
    std::unique_ptr<Dlg> dialog = open();
    EXPECT_EQ(m_ui.warnings, QStringList{Q(u"读取模板列表出现意外的错误，请稍后重试！！")});
    EXPECT_EQ(m_ui.warning_parents.at(0), dialog.get());
    // The row numbers' column and the four of the templates.
    EXPECT_EQ(dialog->list()->columnCount(), 5);
    EXPECT_EQ(dialog->list()->rowCount(), 0);
  }

  // The template's fetch fails: said, and nothing offered for it.
  m_ui.warnings.clear();
  m_service->stand_in().SetScript(ManageScript("tqz_Qvk_Template_UserInfoProc"));
  std::unique_ptr<Dlg> dialog = open();
  ASSERT_EQ(dialog->list()->rowCount(), 1);
  EXPECT_TRUE(m_ui.warnings.isEmpty());
  dialog->list()->selectRow(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Busy(); }, kWaitMs));
  EXPECT_EQ(m_ui.warnings, QStringList{Q(u"读取模板出现意外的错误，请稍后重试！！")});
  EXPECT_EQ(dialog->document(), 0);
  EXPECT_EQ(dialog->edit_state(), Dlg::kStateNone);
  for (int id : {Dlg::kIdInputVariables, Dlg::kIdSave, Dlg::kIdShare, Dlg::kIdEditTemplate}) {
    EXPECT_FALSE(button_enabled(*dialog, id)) << id;
  }

  // Once it comes, the template opens and the buttons follow it.
  m_service->stand_in().SetScript(ManageScript(""));
  dialog->list()->clearSelection();
  dialog->list()->selectRow(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Busy(); }, kWaitMs));
  EXPECT_GT(dialog->document(), 0);
  EXPECT_EQ(dialog->edit_state(), Dlg::kStateShown);
  for (int id : {Dlg::kIdInputVariables, Dlg::kIdSave, Dlg::kIdShare})
    EXPECT_TRUE(button_enabled(*dialog, id)) << id;
  EXPECT_EQ(m_ui.warnings.size(), 1);
}

}  // namespace
