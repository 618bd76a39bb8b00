// The print client's windows on a real X display: one Xvfb server with the
// openbox window manager for the whole test program, started before the
// program's QApplication, which then runs on the xcb platform. A window
// manager decides sizes itself (it maximises a window after showing it, in
// its own time), which the offscreen platform never does. Both programs die
// with the test program.
#pragma once

#include <QApplication>
#include <string>

#include "tests/client/client_test_support.h"

namespace kvztest {

// Why the display is not there (a tool missing, a server that did not
// start); empty when it is.
const std::string& DisplayError();
// Whether the missing piece is a tool, which KVZ_REQUIRE_TOOL decides on.
bool DisplayToolMissing();

// How the window manager ended (with its log); empty while it runs.
std::string WindowManagerEnded();

// The program's application object on the display, made on first use.
QApplication& DisplayApplication();

// A test of the client on the display with the stand-in service: it fails
// (or skips, outside the test command) without the display's tools, and
// fails when the display did not start.
class DisplayClientTest : public ClientServiceTest {
 protected:
  explicit DisplayClientTest(const std::string& folder_tag) : ClientServiceTest(folder_tag) {}
  void SetUp() override;
};

}  // namespace kvztest
