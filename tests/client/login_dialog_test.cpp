// The login dialog driven with keys and clicks: what Enter does in each
// field, the three warnings, a login against the stand-in service and the
// auto-login box deciding whether the password outlives a logout.
#include "client/ui/login_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "client/core/global_info.h"
#include "tests/client/client_test_support.h"
#include "tests/client/client_widgets.h"
#include "tests/support/required_tool.h"

namespace {

// Generous, for a machine busy with other work: a wait ends as soon as the
// login has answered.
constexpr int kLoginWaitMs = kvztest::kLoadedMachineWaitMs;

using kvztest::kClientAccount;
using kvztest::kClientPassword;

const QString kNoAccount = QString::fromUtf16(u"请输入用户名");
const QString kNoPassword = QString::fromUtf16(u"请输入登录密码");
const QString kWrongPassword = QString::fromUtf16(u"用户名或密码错误，请重新输入");

class LoginDialogTest : public kvztest::ClientServiceTest {
 protected:
  LoginDialogTest() : ClientServiceTest("login") {}

  void SetUp() override {
    ClientServiceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    kvztest::ClientApplication();
    ASSERT_NO_FATAL_FAILURE(StartClient(kvztest::ClientScript()));
  }

  // A dialog over a fresh helper, shown, with the given texts typed.
  void Open(const QString& account, const QString& password) {
    m_helper = std::make_unique<CTqzLoginHelper>(m_info.get());
    m_dialog = std::make_unique<CTqzLoginDlg>(m_helper.get());
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get(), kvztest::kLoadedMachineWaitMs));
    m_dialog->account_edit()->setText(account);
    m_dialog->password_edit()->setText(password);
  }

  // The login runs off the user-interface thread: each of these waits
  // until a login it started has given its answer.
  void EnterIn(QWidget* field) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    WaitForLogin();
  }
  void ClickLogin() {
    QTest::mouseClick(m_dialog->login_button(), Qt::LeftButton);
    WaitForLogin();
  }
  void WaitForLogin() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_helper->Busy(); }, kLoginWaitMs)) << "the login never ended";
  }

  QWidget* Focus() const { return m_dialog->focusWidget(); }

  std::unique_ptr<CTqzLoginHelper> m_helper;
  std::unique_ptr<CTqzLoginDlg> m_dialog;
  kvztest::RecordingUiServices m_ui;
};

TEST_F(LoginDialogTest, ShowsTheSavedLoginAndItsTexts) {
  m_info->m_account = u"saved";
  m_info->m_password = u"pw";
  Open(QString::fromUtf16(u"saved"), QString::fromUtf16(u"pw"));
  m_helper->Attach(m_dialog.get());
  EXPECT_EQ(m_dialog->windowTitle(), QString::fromUtf16(u"登录"));
  EXPECT_EQ(m_dialog->account_edit()->text(), "saved");
  EXPECT_EQ(m_dialog->password_edit()->text(), "pw");
  EXPECT_EQ(m_dialog->password_edit()->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(m_dialog->auto_login_box()->isChecked());
  EXPECT_EQ(m_dialog->login_button()->text(), QString::fromUtf16(u"登录"));
  EXPECT_EQ(m_dialog->forgot_button()->text(), QString::fromUtf16(u"忘记密码"));
  EXPECT_EQ(m_dialog->register_button()->text(), QString::fromUtf16(u"注册新用户"));
  EXPECT_EQ(m_dialog->cancel_button()->text(), QString::fromUtf16(u"取消"));
  kvztest::SaveClientScreenshot(*m_dialog, "login_dialog");

  m_info->m_autoLogin = 0;
  m_helper->Attach(m_dialog.get());
  EXPECT_FALSE(m_dialog->auto_login_box()->isChecked());
}

TEST_F(LoginDialogTest, EnterInTheAccountFieldMovesOnOnlyWithText) {
  Open("", "");
  EnterIn(m_dialog->account_edit());
  EXPECT_EQ(Focus(), m_dialog->account_edit());
  EXPECT_TRUE(m_ui.warnings.isEmpty());

  m_dialog->account_edit()->setText("someone");
  EnterIn(m_dialog->account_edit());
  EXPECT_EQ(Focus(), m_dialog->password_edit());
  EXPECT_TRUE(m_ui.warnings.isEmpty());
  EXPECT_TRUE(m_service->Requests().empty());
  EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(LoginDialogTest, EnterInThePasswordFieldLogsInOnlyWithAPassword) {
  // Empty password: nothing happens.
  Open(QString::fromStdU16String(kClientAccount), "");
  EnterIn(m_dialog->password_edit());
  EXPECT_TRUE(m_ui.warnings.isEmpty());
  EXPECT_TRUE(m_service->Requests().empty());

  // Empty account: back to the account field, then its warning.
  m_dialog->account_edit()->clear();
  m_dialog->password_edit()->setText("x");
  EnterIn(m_dialog->password_edit());
  EXPECT_EQ(m_ui.warnings, QStringList{kNoAccount});
  EXPECT_EQ(m_ui.warning_parents.at(0), m_dialog.get());
  EXPECT_EQ(Focus(), m_dialog->account_edit());

  // Both filled: logs in and the dialog ends accepted.
  m_dialog->account_edit()->setText(QString::fromStdU16String(kClientAccount));
  m_dialog->password_edit()->setText(QString::fromStdU16String(kClientPassword));
  EnterIn(m_dialog->password_edit());
  EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(m_dialog->isVisible());
  EXPECT_EQ(m_info->m_userId, 7);
  EXPECT_EQ(m_ui.warnings.size(), 1);
}

TEST_F(LoginDialogTest, TheLoginButtonGivesTheThreeWarnings) {
  struct Case {
    const char16_t* account;
    const char16_t* password;
    QString warning;
    QLineEdit* (CTqzLoginDlg::*focus)() const;
  };
  const Case cases[] = {
      {u"", u"pw", kNoAccount, &CTqzLoginDlg::account_edit},
      {u"someone", u"", kNoPassword, &CTqzLoginDlg::password_edit},
      {kClientAccount, u"wrong", kWrongPassword, &CTqzLoginDlg::account_edit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning.toStdString());
    m_ui.warnings.clear();
    Open(QString::fromUtf16(c.account), QString::fromUtf16(c.password));
    ClickLogin();
    EXPECT_EQ(m_ui.warnings, QStringList{c.warning});
    EXPECT_EQ(Focus(), (m_dialog.get()->*c.focus)());
    EXPECT_TRUE(m_dialog->isVisible()) << "the dialog stays open";
  }
  EXPECT_EQ(m_info->m_userId, CTqzGlobalInfo::kNoUser);
}

// Each way a login fails says why: a refusal with the service's own text,
// a reply that is no login reply or names no member, a service that does
// not answer, and no service set up at all (with where to set it).
TEST_F(LoginDialogTest, EachLoginFailureSaysWhy) {
  const auto login = [&](const std::string& members) {
    m_service->stand_in().SetScript(kvztest::ScriptWith(kvztest::ClientScript(), members));
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString warning;
  } cases[] = {
      {"refused with a reason", [&] { login(R"("login":"code5")"); },
       QString::fromUtf16(u"登录失败：locked")},
      {"no login reply", [&] { login(R"("login":"not_json")"); },
       QString::fromUtf16(u"网络服务的回答无法识别，请稍后重试")},
      // Success without the member record logs nobody in: no login either.
      {"no member in the reply", [&] { login(R"("login":"raw","login_reply":{"Result":{"resultcode":0}})"); },
       QString::fromUtf16(u"网络服务的回答无法识别，请稍后重试")},
      {"no answer", [&] { m_service->stand_in().Stop(); },
       QString::fromUtf16(u"无法连接网络服务 %1，请检查网络和服务地址后重试")
           .arg(QString::fromStdString(m_service->stand_in().url()))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    m_ui.warnings.clear();
    Open(QString::fromStdU16String(kClientAccount), QString::fromStdU16String(kClientPassword));
    ClickLogin();
    EXPECT_EQ(m_ui.warnings, QStringList{c.warning});
    EXPECT_TRUE(m_dialog->isVisible());
  }
  kvztest::ScopedProfileValue no_service(u"WebService", u"Server", u"");
  m_ui.warnings.clear();
  Open(QString::fromStdU16String(kClientAccount), QString::fromStdU16String(kClientPassword));
  ClickLogin();
  EXPECT_EQ(m_ui.warnings, QStringList{kvztest::ServiceSetupWarning()})
      << m_ui.warnings.join("|").toStdString();
  EXPECT_EQ(m_info->m_userId, CTqzGlobalInfo::kNoUser);
}

TEST_F(LoginDialogTest, EscapeCancelsAndTheSitePagesOpenWithoutClosing) {
  kvztest::ScopedProfileValue site(u"WebService", u"Site", u"https://site.example");
  Open("", "");
  QTest::mouseClick(m_dialog->forgot_button(), Qt::LeftButton);
  QTest::mouseClick(m_dialog->register_button(), Qt::LeftButton);
  EXPECT_EQ(m_ui.pages, (QStringList{"https://site.example/member/getpassword.aspx",
                                     "https://site.example/member/register.aspx"}));
  EXPECT_TRUE(m_dialog->isVisible());
  QTest::keyClick(m_dialog->account_edit(), Qt::Key_Escape);
  EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(m_dialog->isVisible());
  EXPECT_TRUE(m_service->Requests().empty());
}

// The login never waits on the user-interface thread: with a service that
// holds its answer, the click returns with the dialog busy, and 取消 ends
// it at once.
TEST_F(LoginDialogTest, ALoginWaitingOnTheServiceCanBeCancelled) {
  ASSERT_NO_FATAL_FAILURE(
      StartClient(kvztest::ScriptWith(kvztest::ClientScript(), R"("login":"stall")"), true, 2));
  Open(QString::fromStdU16String(kClientAccount), QString::fromStdU16String(kClientPassword));
  QTest::mouseClick(m_dialog->login_button(), Qt::LeftButton);
  EXPECT_TRUE(m_helper->Busy());
  EXPECT_TRUE(m_dialog->isVisible());
  QTest::mouseClick(m_dialog->cancel_button(), Qt::LeftButton);
  EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(m_dialog->isVisible());
  WaitForLogin();
  EXPECT_EQ(m_info->m_userId, CTqzGlobalInfo::kNoUser);
}

TEST_F(LoginDialogTest, TheAutoLoginBoxDecidesWhetherThePasswordOutlivesLogout) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    Open(QString::fromStdU16String(kClientAccount), QString::fromStdU16String(kClientPassword));
    m_dialog->auto_login_box()->setChecked(keep);
    ClickLogin();
    ASSERT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_info->m_autoLogin, keep ? 1 : 0);
    ASSERT_TRUE(m_info->LogoutFromService());
    EXPECT_EQ(m_info->m_password.empty(), !keep);
    EXPECT_EQ(m_info->m_account, kClientAccount);
  }
}

}  // namespace
