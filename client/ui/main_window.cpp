#include "client/ui/main_window.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "client/common/background_calls.h"
#include "client/common/program_look.h"
#include "client/common/ui_services.h"
#include "client/core/global_info.h"
#include "client/recent/recent_helper.h"
#include "client/startpage/html_view.h"
#include "client/ui/about_dialog.h"
#include "client/ui/login_dialog.h"
#include "client/ui/service_messages.h"
#include "client/ui/single_instance.h"
#include "client/ui/splash_window.h"
#include "engine/api/korvane.h"
#include "engine/dialogs/dialog_host.h"

namespace {

constexpr int kDialogWidth = 572;
constexpr int kDialogHeight = 304;
constexpr int kFullAnchor = 100;
constexpr char16_t kRecentFolder[] = u"/RecentFile";
constexpr char16_t kLogoutFailedText[] = u"注销出现意外的错误，请稍后重试！！";

struct ButtonRow {
  int id;
  const char16_t* text;
  int x, y, width, height;
  bool enabled;
  bool visible;
};

const ButtonRow kButtons[] = {
    {CTamrixPrintDlg::kIdLogin, u"登录", 7, 7, 104, 28, true, true},
    {CTamrixPrintDlg::kIdTemplatePrint, u"模板打印", 7, 38, 103, 28, false, true},
    {CTamrixPrintDlg::kIdPublicTemplates, u"公众模板", 7, 69, 103, 28, false, true},
    {CTamrixPrintDlg::kIdGroupTemplates, u"群组模板", 7, 100, 103, 28, false, true},
    {CTamrixPrintDlg::kIdMyTemplates, u"我的模板", 7, 131, 103, 28, false, true},
    {CTamrixPrintDlg::kIdTemplateManage, u"模板管理", 7, 162, 103, 28, false, true},
    {CTamrixPrintDlg::kIdAbout, u"关于", 7, 223, 103, 28, true, true},
    {CTamrixPrintDlg::kIdExit, u"退出", 7, 254, 103, 28, true, true},
    {CTamrixPrintDlg::kIdLabelPrint, u"标签打印", 492, 263, 73, 34, true, false},
    {CTamrixPrintDlg::kIdFileConvert, u"测试文件转换", 414, 266, 70, 31, true, false},
};

// The buttons a login enables; "公众模板" stays disabled.
constexpr int kMemberButtons[] = {CTamrixPrintDlg::kIdTemplatePrint, CTamrixPrintDlg::kIdGroupTemplates,
                                  CTamrixPrintDlg::kIdMyTemplates, CTamrixPrintDlg::kIdTemplateManage};

}  // namespace

CTamrixPrintDlg::CTamrixPrintDlg(CTqzGlobalInfo* info, QWidget* parent)
    : CResizeDialog(parent), m_info(info), m_calls(new CTqzBackgroundCalls(this)) {
  setWindowTitle(QString::fromUtf16(u"TamrixPrint"));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  resize(DialogUnitsX(kDialogWidth), DialogUnitsY(kDialogHeight));
  for (const ButtonRow& row : kButtons) {
    auto* button = new QPushButton(QString::fromUtf16(row.text), this);
    button->setObjectName(QString("button%1").arg(row.id));
    button->setAutoDefault(false);
    PlaceInDialogUnits(button, row.x, row.y, row.width, row.height);
    button->setEnabled(row.enabled);
    button->setVisible(row.visible);
    m_buttons[row.id] = button;
  }
  connect(button(kIdLogin), &QPushButton::clicked, this, &CTamrixPrintDlg::OnBnClickedLogin);
  connect(button(kIdAbout), &QPushButton::clicked, this, &CTamrixPrintDlg::OnBnClickedAbout);
  connect(button(kIdExit), &QPushButton::clicked, this, &QDialog::reject);
  for (int id : {kIdTemplatePrint, kIdPublicTemplates, kIdGroupTemplates, kIdMyTemplates, kIdTemplateManage,
                 kIdLabelPrint, kIdFileConvert}) {
    connect(button(id), &QPushButton::clicked, this, [this, id] { emit dialogRequested(id); });
  }
}

CTamrixPrintDlg::~CTamrixPrintDlg() {
  // The calls use the global state, which may go right after the window.
  m_calls->WaitForAll();
}

QPushButton* CTamrixPrintDlg::button(int id) const {
  auto found = m_buttons.find(id);
  return found != m_buttons.end() ? found->second : nullptr;
}

void CTamrixPrintDlg::Initialise() {
  setWindowIcon(ProgramIcon());
  m_info->CreateProviders();
  TheRecentHelper().Open(m_info->m_dataFolder + kRecentFolder, m_info->m_localProvider);
  CTqzGlobalInfo* info = m_info;
  m_calls->Run<bool>(nullptr,
                     [info] {
                       info->LogSoftInstall();
                       return true;
                     },
                     {});
  StartSavedLogin();

  // The start page fills the window right of the buttons, with the login
  // button's left margin on every side.
  const QRect login = button(kIdLogin)->geometry();
  const QRect client = rect();
  m_startPage = new CTqzHtmlView(m_info, this);
  m_startPage->setGeometry(QRect(QPoint(login.left() + login.right() + 1, login.top()),
                                 QPoint(client.right() - login.left(), client.bottom() - login.left())));
  m_startPage->show();
  connect(m_startPage, &CTqzHtmlView::startPageCommand, this, &CTamrixPrintDlg::OnStartPageCommand,
          Qt::QueuedConnection);
  m_startPage->SetFileNames("deftmplqvk.html", "topFrameQvk.html", "defaultqvk.html");
  m_startPage->RefreshStartPage();

  InitResizing();
  AddItem(m_startPage, {0, 0, kFullAnchor, kFullAnchor});
  AddItem(button(kIdAbout), {0, kFullAnchor, 0, kFullAnchor});
  AddItem(button(kIdExit), {0, kFullAnchor, 0, kFullAnchor});

  setWindowTitle(QString::fromStdU16String(
      platform::Format(u"TamrixPrint 标签打印程序 V%d.%02d", kTqzVersionMajor, kTqzVersionMinor)));
  // The engine starts whatever it answers; the window opens in every case.
  KVZInitLibrary();
  // From now on a later start of the program brings this window forward
  // (it answers at once: nothing slow is left before the window shows).
  m_instance = new CTqzSingleInstance(this);
  connect(m_instance, &CTqzSingleInstance::activationRequested, this, &CTamrixPrintDlg::Activate);
  m_instance->Listen();
  CSplashWnd::DestroySplash();
  showMaximized();
  // A first start without a service says where it is set up.
  if (!ServiceConfigured()) {
    QTimer::singleShot(0, this, [this] { UiServices().ShowWarning(this, ServiceSetupText()); });
  }
}

void CTamrixPrintDlg::OnBnClickedLogin() {
  QPushButton* login = button(kIdLogin);
  if (!login->isEnabled()) return;
  // Offline the saved member has no session on the service to end: the
  // client stops working for the member and stops trying its login.
  if (!m_loggedIn && m_info->IsOffline()) {
    EndOfflineWork();
    return;
  }
  if (m_loggedIn) {
    // A failed logout leaves everything as it was.
    login->setEnabled(false);
    CTqzGlobalInfo* info = m_info;
    // The logout runs on its own values; the state forgets its member here.
    m_calls->Run<bool>(
        this,
        [info, user_id = std::int32_t(m_info->m_userId), login_time = m_info->m_loginTime] {
          return info->LogoutOnService(user_id, login_time);
        },
        [this](bool logged_out) {
          m_info->TakeLogout(logged_out);
          ShowStateWhenIdle();
          // The member stays logged in, as the window still shows.
          if (!logged_out) UiServices().ShowWarning(this, QString::fromUtf16(kLogoutFailedText));
        });
    return;
  }
  CTqzLoginHelper helper(m_info);
  helper.SetBackgroundCalls(m_calls);
  CTqzLoginDlg dialog(&helper, this);
  dialog.exec();
  // A login the user gave up on may still be running: its end shows the
  // state it left.
  ShowStateWhenIdle();
}

void CTamrixPrintDlg::ShowStateWhenIdle() {
  QPushButton* login = button(kIdLogin);
  if (m_calls->Busy()) {
    login->setEnabled(false);
    connect(m_calls, &CTqzBackgroundCalls::idle, this, &CTamrixPrintDlg::ShowStateWhenIdle,
            Qt::SingleShotConnection);
    return;
  }
  login->setEnabled(true);
  // A login given up in the dialog leaves the client as it was (working
  // offline for the saved member too, then).
  if (m_info->IsLoggedIn() == m_loggedIn) return;
  ShowLoginState();
  RefreshStartPage();
}

void CTamrixPrintDlg::StartSavedLogin() {
  if (m_info->m_autoLogin != 1 || m_info->m_account.empty() || m_info->m_password.empty() ||
      m_info->IsLoggedIn())
    return;
  m_savedLoginWanted = true;
  // The member's cache serves until the service answers.
  if (m_info->WorkOffline()) ShowLoginState();
  CTqzGlobalInfo* info = m_info;
  m_calls->Run<CTqzLoginOutcome>(
      this,
      [info, account = m_info->m_account, password = m_info->m_password] {
        return info->LoginOnService(account, password);
      },
      [this](CTqzLoginOutcome outcome) { SavedLoginDone(outcome); });
}

void CTamrixPrintDlg::SavedLoginDone(const CTqzLoginOutcome& outcome) {
  // A login or logout through the button came first: it decides.
  if (!m_savedLoginWanted || m_info->IsLoggedIn()) return;
  if (outcome.ok && outcome.fresh && m_info->TakeLogin(outcome)) {
    m_savedLoginWanted = false;
    ShowLoginState();
    RefreshStartPage();
    return;
  }
  if (!ServiceRefusedLogin(outcome)) {
    // An outage: no answer, a reset, a certificate that failed, a gateway's
    // error page or any other reply that is no login reply. The saved
    // member keeps working offline until the service answers.
    // Without a service set up (the start said where) there is nothing to
    // try again until the next start reads the setting.
    if (outcome.failure == RestLoginFailure::kNoServer) return;
    QTimer::singleShot(std::chrono::seconds(kSavedLoginRetrySeconds), this, [this] {
      if (m_savedLoginWanted) StartSavedLogin();
    });
    return;
  }
  // The service said no to the saved login (whatever its code): sending
  // the same password again gets the same answer, so nobody is its member
  // here and the user reads the service's reason.
  EndOfflineWork();
  UiServices().ShowWarning(this, LoginFailureText(outcome));
}

void CTamrixPrintDlg::EndOfflineWork() {
  m_savedLoginWanted = false;
  m_info->EndOfflineWork();
  ShowLoginState();
  RefreshStartPage();
}

void CTamrixPrintDlg::OnStartPageCommand(int command, qint64 argument) {
  if (command == kCommandLogin) {
    OnBnClickedLogin();
    return;
  }
  if (command != kCommandOpenRecent) return;
  CTqzRecentItem item;
  if (argument < 0 || argument > INT32_MAX || !TheRecentHelper().Get(static_cast<int>(argument), item) ||
      !item.ReadTemplateId()) {
    return;
  }
  emit printDialogRequested(QString::fromStdU16String(item.m_templateId));
  RefreshStartPage();
}

void CTamrixPrintDlg::OnBnClickedAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CTamrixPrintDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  CResizeDialog::keyPressEvent(event);
}

void CTamrixPrintDlg::RefreshStartPage() {
  if (m_startPage != nullptr) m_startPage->BuildPage();
}

void CTamrixPrintDlg::ShowLoginState() {
  m_loggedIn = m_info->IsLoggedIn();
  // Once a member logged in, the saved login is not tried again: after a
  // logout the user stays logged out.
  if (m_loggedIn) m_savedLoginWanted = false;
  // Working offline, the saved member is the member here, as on the start
  // page: the button ends that.
  button(kIdLogin)->setText(QString::fromUtf16(m_loggedIn || m_info->IsOffline() ? u"注销" : u"登录"));
  for (int id : kMemberButtons) button(id)->setEnabled(m_loggedIn);
  // Offline the member prints from the local cache.
  if (m_info->IsOffline()) button(kIdTemplatePrint)->setEnabled(true);
}

void CTamrixPrintDlg::Activate() {
  showMaximized();
  raise();
  activateWindow();
}
