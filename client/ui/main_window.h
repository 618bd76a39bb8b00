// The client's main window: a column of buttons on the left (login and
// logout, the template and print dialogs, About, exit) and the start page
// filling the rest. Its initialisation creates the data providers, opens the
// recent list, sends the installation log, builds the start page, starts
// the engine and ends the splash.
//
// With a saved login the window logs in by itself at start, off the
// user-interface thread. Until the service answers (and while it cannot be
// reached) the client works offline for the saved member: "模板打印" and
// the start page's recent entries use that member's local cache, and the
// login is tried again every kSavedLoginRetrySeconds.
//
// The start page talks back through its startPageCommand signal, received
// queued (after the page's own link handling has returned): 1 opens a
// recent entry, 2 acts as the login button.
#pragma once

#include <QString>
#include <map>

#include "engine/dialogs/resize_dialog.h"

class CTqzBackgroundCalls;
class CTqzGlobalInfo;
class CTqzHtmlView;
class CTqzSingleInstance;
class QPushButton;
struct CTqzLoginOutcome;

class CTamrixPrintDlg : public CResizeDialog {
  Q_OBJECT

 public:
  // Button ids.
  static constexpr int kIdLogin = 1000;
  static constexpr int kIdTemplateManage = 1001;
  static constexpr int kIdLabelPrint = 1002;
  static constexpr int kIdAbout = 1003;
  static constexpr int kIdPublicTemplates = 1004;
  static constexpr int kIdGroupTemplates = 1005;
  static constexpr int kIdMyTemplates = 1006;
  static constexpr int kIdTemplatePrint = 1007;
  static constexpr int kIdFileConvert = 1045;
  static constexpr int kIdExit = 2;
  // Start-page commands.
  static constexpr int kCommandOpenRecent = 1;
  static constexpr int kCommandLogin = 2;
  // How long the saved login waits before it tries a service that did not
  // answer again.
  static constexpr int kSavedLoginRetrySeconds = 10;

  // info is not owned and outlives the window.
  explicit CTamrixPrintDlg(CTqzGlobalInfo* info, QWidget* parent = nullptr);
  ~CTamrixPrintDlg() override;

  // Creates the providers and the start page, opens the recent list, sends
  // the installation log, starts the engine, answers later starts of the
  // program, ends the splash and shows the window maximised.
  void Initialise();

  // The login button: logs out when logged in, ends working offline for
  // the saved member, else runs the login dialog.
  void OnBnClickedLogin();
  // A start-page command.
  void OnStartPageCommand(int command, qint64 argument);
  // Opens the About box.
  void OnBnClickedAbout();

  QPushButton* button(int id) const;
  CTqzHtmlView* start_page() const { return m_startPage; }
  // The window's service calls, which run off the user-interface thread.
  CTqzBackgroundCalls* background_calls() const { return m_calls; }

 signals:
  // A button whose dialog is not part of this window was pressed.
  void dialogRequested(int button_id);
  // The print dialog is wanted for this template (a recent entry's).
  void printDialogRequested(const QString& template_id);

 protected:
  // Enter does not close the main window.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Rebuilds and shows the start page.
  void RefreshStartPage();
  // Login state as the global state has it: caption of the login button
  // ("注销" also while working offline for the saved member) and the
  // buttons enabled (offline only "模板打印").
  void ShowLoginState();
  // Logs in with the saved login off the user-interface thread, working
  // offline for its member meanwhile.
  void StartSavedLogin();
  // The answer of the saved login: logged in; the offline member given up
  // and why told when the service refused the login, with any code; else
  // (an outage of any kind) tried again later.
  void SavedLoginDone(const CTqzLoginOutcome& outcome);
  // Ends working offline for the saved member, whose login is not tried
  // again, and shows that nobody is logged in.
  void EndOfflineWork();
  // Comes to the front maximised when a later start asks.
  void Activate();
  // Once no service call runs any more: the login state as the service has
  // it, the login button usable again.
  void ShowStateWhenIdle();

  CTqzGlobalInfo* m_info;
  CTqzHtmlView* m_startPage = nullptr;
  CTqzSingleInstance* m_instance = nullptr;
  CTqzBackgroundCalls* m_calls = nullptr;
  // The login state as the last finished call left it: the login button
  // asks no provider on this thread.
  bool m_loggedIn = false;
  // The saved login is still to be tried: nobody has logged in since the
  // start.
  bool m_savedLoginWanted = false;
  std::map<int, QPushButton*> m_buttons;
};
