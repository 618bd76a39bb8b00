// The login dialog: account and password of the member's web-service
// account, the auto-login box, and the buttons to log in, open the web
// site's forgotten-password and registration pages, and cancel.
//
// CTqzLoginHelper does the work: it fills the dialog from the global state,
// decides what Enter does in each field and logs in. Enter anywhere and
// the "登录" button both go through CTqzLoginHelper::OnEnter.
#pragma once

#include <QDialog>
#include <memory>

#include "client/common/background_calls.h"
#include "engine/service/data_provider.h"

class CTqzGlobalInfo;
class CTqzLoginDlg;
struct CTqzLoginOutcome;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CTqzLoginHelper : public CMVDataProviderContext {
 public:
  // Command ids of the dialog's controls.
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  static constexpr int kIdAutoLogin = 1002;
  static constexpr int kIdAccount = 1003;
  static constexpr int kIdPassword = 1004;

  // info is not owned and outlives the helper.
  explicit CTqzLoginHelper(CTqzGlobalInfo* info);
  // Gives up a login still running.
  ~CTqzLoginHelper() override;
  CTqzLoginHelper(const CTqzLoginHelper&) = delete;
  CTqzLoginHelper& operator=(const CTqzLoginHelper&) = delete;

  // Puts the saved account and password into the edits and checks the
  // auto-login box when the flag is 1.
  void Attach(CTqzLoginDlg* dialog);
  // The OK command runs OnEnter, the cancel command ends the dialog; true
  // for those two (the command is consumed), false for any other.
  bool HandleCommand(int id);
  // What Enter (or the "登录" button) does, by the control with the focus:
  // the account field moves on to the password field when it holds text;
  // the password field logs in when it holds text (going back to the
  // account field first when that is empty); anywhere else logs in.
  void OnEnter();
  // Checks both fields (a warning for the first empty one), then logs in:
  // success ends the dialog, failure says why (LoginFailureText). The
  // login runs off the user-interface thread while the dialog shows it is
  // busy. 取消 (or Escape, or the close box) still ends the dialog at once
  // and gives the login up: its late answer is dropped, and a session it
  // made on the service is logged out there.
  void DoLogin();
  // Where the login runs: the window's calls (not owned), or null for the
  // helper's own.
  void SetBackgroundCalls(CTqzBackgroundCalls* calls) { m_calls = calls != nullptr ? calls : &m_ownCalls; }
  // Whether the dialog waits for the answer of its login (not once the
  // user gave the login up).
  bool Busy() const { return m_busy; }

 private:
  // The answer of a login: ends the dialog or warns why.
  void LoginDone(const CTqzLoginOutcome& outcome);
  // The user no longer waits for the login running (if any).
  void GiveUp();
  // Shows the dialog busy (controls off, busy cursor) or ready.
  void ShowBusy(bool busy);

  CTqzGlobalInfo* m_info;
  CTqzLoginDlg* m_dialog = nullptr;
  bool m_busy = false;
  // Whether the user still waits for the login running; shared with its
  // answer, which may come after the helper has gone.
  std::shared_ptr<bool> m_waited;
  // Declared late, so that a login still running ends before the rest goes.
  CTqzBackgroundCalls m_ownCalls;
  CTqzBackgroundCalls* m_calls = &m_ownCalls;
};

class CTqzLoginDlg : public QDialog {
 public:
  CTqzLoginDlg(CTqzLoginHelper* helper, QWidget* parent = nullptr);

  QLineEdit* account_edit() const { return m_account; }
  QLineEdit* password_edit() const { return m_password; }
  QCheckBox* auto_login_box() const { return m_autoLogin; }
  QPushButton* login_button() const { return m_login; }
  QPushButton* forgot_button() const { return m_forgot; }
  QPushButton* register_button() const { return m_register; }
  QPushButton* cancel_button() const { return m_cancel; }

 protected:
  // Enter and Escape go to the helper as the OK and cancel commands.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Opens one of the web site's member pages; the dialog stays open.
  void OpenSitePage(const char* path);

  CTqzLoginHelper* m_helper;
  QLineEdit* m_account;
  QLineEdit* m_password;
  QCheckBox* m_autoLogin;
  QPushButton* m_login;
  QPushButton* m_forgot;
  QPushButton* m_register;
  QPushButton* m_cancel;
};
