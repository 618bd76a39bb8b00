// The TamrixPrint program: start-up (one client per user, the splash, the
// global state) and shut-down (logout, saved settings, log threads joined)
// around the main window.
#pragma once

#include "client/core/global_info.h"

class CTamrixPrintApp {
 public:
  CTamrixPrintApp() = default;
  CTamrixPrintApp(const CTamrixPrintApp&) = delete;
  CTamrixPrintApp& operator=(const CTamrixPrintApp&) = delete;

  // Brings a running client of this user to the front and returns false
  // when there is one; otherwise shows the splash, fills the global state
  // and runs the main window to its end, then returns false (the program
  // ends without a further event loop).
  bool InitInstance();
  // After a start that ran: logs out when logged in, saves the settings
  // and waits for the log threads. The program's exit code.
  int ExitInstance();

 private:
  CTqzGlobalInfo m_info;
  // Whether the global state was filled (a start that only woke another
  // client must not overwrite that client's saved login).
  bool m_started = false;
};
