// The ZPL printer of the print client's tests: a queue of the private CUPS
// scheduler whose jobs go to a loopback listener. It is set up before the
// first test, so the engine's printer catalogue (read once, at the first
// engine call of the program) lists it.
#pragma once

#include <string>

#include "tests/support/cups_server.h"

namespace kvztest {

// The queue's name.
inline constexpr char kClientQueue[] = "client_zpl";

// The listener behind the queue; null when the scheduler did not start
// (the reason is then in PrintQueueError).
LoopbackListener* PrintQueueListener();
const std::string& PrintQueueError();

}  // namespace kvztest
