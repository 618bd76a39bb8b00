// The TamrixPrint program: start-up (one client per user, the splash, the
// global state) and shut-down (logout, saved settings, log threads joined)
// around the main window.
#pragma once

#include <utility>

#include "client/core/global_info.h"

class CTamrixPrintApp {
 public:
  CTamrixPrintApp() = default;
  // A program whose machine, folders and profile come from these sources.
  explicit CTamrixPrintApp(CTqzIdentitySources sources) : m_info(std::move(sources)) {}
  CTamrixPrintApp(const CTamrixPrintApp&) = delete;
  CTamrixPrintApp& operator=(const CTamrixPrintApp&) = delete;

  // Brings a running client of this user to the front and returns false
  // when there is one; otherwise shows the splash, fills the global state
  // and runs the main window to its end, then returns false (the program
  // ends without a further event loop).
  bool InitInstance();
  // The start before the window: false when a running client of this user
  // took the request; else shows the splash and fills the global state.
  bool Start();
  // After a start that ran: logs out when logged in, saves the settings
  // and waits for the log threads. The program's exit code.
  int ExitInstance();

  CTqzGlobalInfo& info() { return m_info; }

 private:
  CTqzGlobalInfo m_info;
  // Whether the global state was filled (a start that only woke another
  // client must not overwrite that client's saved login).
  bool m_started = false;
};
