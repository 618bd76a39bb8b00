#include "client/ui/login_dialog.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "client/common/background_calls.h"
#include "client/common/fixed_size.h"
#include "client/common/ui_services.h"
#include "client/core/global_info.h"
#include "client/ui/service_messages.h"
#include "engine/dialogs/dialog_host.h"

namespace {

constexpr int kDialogWidth = 273;
constexpr int kDialogHeight = 142;

QPushButton* MakeButton(QWidget* parent, const char16_t* text, int x) {
  auto* button = new QPushButton(QString::fromUtf16(text), parent);
  // Enter is the helper's to handle, never a default button's.
  button->setAutoDefault(false);
  PlaceInDialogUnits(button, x, 111, 64, 22);
  return button;
}

}  // namespace

CTqzLoginHelper::CTqzLoginHelper(CTqzGlobalInfo* info) : m_info(info) {
  if (m_info != nullptr) provider = m_info->m_activeProvider;
}

CTqzLoginHelper::~CTqzLoginHelper() {
  GiveUp();
}

void CTqzLoginHelper::GiveUp() {
  if (m_waited) *m_waited = false;
  m_waited.reset();
  m_busy = false;
}

void CTqzLoginHelper::Attach(CTqzLoginDlg* dialog) {
  m_dialog = dialog;
  if (m_dialog == nullptr || m_info == nullptr) return;
  // However the dialog is closed unanswered (取消, Escape, the close box),
  // the user no longer waits for a login still running.
  QObject::connect(m_dialog, &QDialog::rejected, m_dialog, [this] { GiveUp(); });
  m_dialog->account_edit()->setText(QString::fromStdU16String(m_info->m_account));
  m_dialog->password_edit()->setText(QString::fromStdU16String(m_info->m_password));
  m_dialog->auto_login_box()->setChecked(m_info->m_autoLogin == 1);
}

bool CTqzLoginHelper::HandleCommand(int id) {
  if (m_dialog == nullptr) return false;
  if (id == kIdOk) {
    OnEnter();
    return true;
  }
  if (id == kIdCancel) {
    GiveUp();
    m_dialog->reject();
    return true;
  }
  return false;
}

void CTqzLoginHelper::OnEnter() {
  if (m_dialog == nullptr) return;
  QLineEdit* account = m_dialog->account_edit();
  QLineEdit* password = m_dialog->password_edit();
  QWidget* focus = m_dialog->focusWidget();
  if (focus == account) {
    if (!account->text().isEmpty()) password->setFocus();
    return;
  }
  if (focus == password) {
    if (account->text().isEmpty()) account->setFocus();
    if (!password->text().isEmpty()) DoLogin();
    return;
  }
  DoLogin();
}

void CTqzLoginHelper::DoLogin() {
  if (m_dialog == nullptr || m_info == nullptr) return;
  QLineEdit* account = m_dialog->account_edit();
  QLineEdit* password = m_dialog->password_edit();
  if (account->text().isEmpty()) {
    UiServices().ShowWarning(m_dialog, QString::fromUtf16(u"请输入用户名"));
    account->setFocus();
    return;
  }
  if (password->text().isEmpty()) {
    UiServices().ShowWarning(m_dialog, QString::fromUtf16(u"请输入登录密码"));
    password->setFocus();
    return;
  }
  const std::u16string name = account->text().toStdU16String();
  const std::u16string secret = password->text().toStdU16String();
  if (m_busy) return;
  ShowBusy(true);
  CTqzGlobalInfo* info = m_info;
  CTqzBackgroundCalls* calls = m_calls;
  m_waited = std::make_shared<bool>(true);
  // The login hands its member back to this thread, which keeps it only
  // while the user still waits for it. An answer that comes after the user
  // gave up is dropped, and the session it made is ended on the service:
  // the user asked to stay logged out.
  m_calls->Run<CTqzLoginOutcome>(
      nullptr, [info, name, secret] { return info->LoginOnService(name, secret); },
      [this, info, calls, waited = m_waited](CTqzLoginOutcome outcome) {
        if (!*waited) {
          if (outcome.fresh) {
            calls->Run<bool>(nullptr,
                             [info, user_id = outcome.userId, login_time = outcome.loginTime] {
                               return info->LogoutOnService(user_id, login_time);
                             },
                             {});
          }
          return;
        }
        m_waited.reset();
        info->TakeLogin(outcome);
        ShowBusy(false);
        LoginDone(outcome);
      });
}

void CTqzLoginHelper::ShowBusy(bool busy) {
  m_busy = busy;
  for (QWidget* control :
       {static_cast<QWidget*>(m_dialog->account_edit()), static_cast<QWidget*>(m_dialog->password_edit()),
        static_cast<QWidget*>(m_dialog->login_button())}) {
    control->setEnabled(!busy);
  }
  if (busy) {
    m_dialog->setCursor(Qt::BusyCursor);
    m_dialog->cancel_button()->setFocus();
  } else {
    m_dialog->unsetCursor();
  }
}

void CTqzLoginHelper::LoginDone(const CTqzLoginOutcome& outcome) {
  if (outcome.ok) {
    // The box says whether the password is kept past a logout.
    m_info->m_autoLogin = m_dialog->auto_login_box()->isChecked() ? 1 : 0;
    m_dialog->accept();
    return;
  }
  UiServices().ShowWarning(m_dialog, LoginFailureText(outcome));
  m_dialog->account_edit()->setFocus();
}

CTqzLoginDlg::CTqzLoginDlg(CTqzLoginHelper* helper, QWidget* parent) : QDialog(parent), m_helper(helper) {
  setWindowTitle(QString::fromUtf16(u"登录"));
  SetFixedDialogSize(this, QSize(DialogUnitsX(kDialogWidth), DialogUnitsY(kDialogHeight)));

  auto* invitation = new QLabel(QString::fromUtf16(u"请使用 Parvex 会员账号和密码登录"), this);
  PlaceInDialogUnits(invitation, 49, 17, 180, 8);
  auto* account_label = new QLabel(QString::fromUtf16(u"账号："), this);
  PlaceInDialogUnits(account_label, 57, 43, 25, 8);
  m_account = new QLineEdit(this);
  m_account->setObjectName("account");
  PlaceInDialogUnits(m_account, 100, 41, 128, 14);
  auto* password_label = new QLabel(QString::fromUtf16(u"密码："), this);
  PlaceInDialogUnits(password_label, 57, 67, 25, 8);
  m_password = new QLineEdit(this);
  m_password->setObjectName("password");
  m_password->setEchoMode(QLineEdit::Password);
  PlaceInDialogUnits(m_password, 100, 64, 128, 14);
  m_autoLogin = new QCheckBox(QString::fromUtf16(u"自动登录"), this);
  m_autoLogin->setObjectName("autologin");
  PlaceInDialogUnits(m_autoLogin, 100, 88, 94, 10);

  m_login = MakeButton(this, u"登录", 7);
  m_forgot = MakeButton(this, u"忘记密码", 72);
  m_register = MakeButton(this, u"注册新用户", 137);
  m_cancel = MakeButton(this, u"取消", 202);
  connect(m_login, &QPushButton::clicked, this, [this] { m_helper->HandleCommand(CTqzLoginHelper::kIdOk); });
  connect(m_cancel, &QPushButton::clicked, this,
          [this] { m_helper->HandleCommand(CTqzLoginHelper::kIdCancel); });
  connect(m_forgot, &QPushButton::clicked, this, [this] { OpenSitePage("/member/getpassword.aspx"); });
  connect(m_register, &QPushButton::clicked, this, [this] { OpenSitePage("/member/register.aspx"); });

  m_helper->Attach(this);
  m_account->setFocus();
}

void CTqzLoginDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      m_helper->HandleCommand(CTqzLoginHelper::kIdOk);
      break;
    case Qt::Key_Escape:
      m_helper->HandleCommand(CTqzLoginHelper::kIdCancel);
      break;
    default:
      QDialog::keyPressEvent(event);
      return;
  }
  event->accept();
}

void CTqzLoginDlg::OpenSitePage(const char* path) {
  UiServices().OpenWebPage(QUrl(WebSiteAddress() + QString::fromLatin1(path)));
}
