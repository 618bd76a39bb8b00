// The client's windows on a display with a window manager while the service
// fails single calls: a saved login the gateway answers with HTTP 500 or a
// page that is no JSON keeps the member working offline and is tried again
// until the service answers; template management tells a list or a
// template it cannot read, as the other template windows do, and its
// buttons follow a template that is open.
#include <gtest/gtest.h>
#include <json/value.h>

#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "client/common/background_calls.h"
#include "client/grid/list_ctrl.h"
#include "client/manage/template_dlg.h"
#include "client/recent/recent_helper.h"
#include "client/ui/main_window.h"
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

  kvztest::RecordingUiServices m_ui;
};

TEST_F(ServiceFailuresOnDisplayTest,
       ASavedLoginKeepsWorkingOfflineThroughAGatewaysErrorsUntilTheServiceAnswers) {
  // A session before: the member logged in with 自动登录, and the client
  // keeps the login.
  StartClient(kvztest::ClientScript(kMember));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(m_info->LoginToService(kvztest::kClientAccount, kvztest::kClientPassword));
  m_info->m_autoLogin = 1;
  m_info->SaveSettings();
  m_service->stand_in().SetScript(
      kvztest::ScriptWith(kvztest::ClientScript(kMember), R"("login":"status500")"));
  const std::size_t before = Logins();

  kvztest::ScopedProfileValue page_site(u"WebService", u"StartPageFolder",
                                        u"http://127.0.0.1:9\\Mirovad\\Data");
  CTqzGlobalInfo info(m_machine.Sources());
  info.Init();
  CTamrixPrintDlg window(&info);
  window.Initialise();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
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
