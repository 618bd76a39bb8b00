// The ZPL printers of the print client's tests: queues of the private CUPS
// scheduler whose jobs go to loopback listeners. They are set up before the
// first test, so the engine's printer catalogue (read once, at the first
// engine call of the program) lists them.
#pragma once

#include <string>

#include "tests/support/cups_server.h"

namespace kvztest {

// The queue's name.
inline constexpr char kClientQueue[] = "client_zpl";
// A second ZPL queue, there when the engine lists its printers, which a
// test deletes to print to a printer gone since.
inline constexpr char kDeletedQueue[] = "client_zpl_deleted";

// The listener behind the queue; null when the scheduler did not start
// (the reason is then in PrintQueueError).
LoopbackListener* PrintQueueListener();
const std::string& PrintQueueError();

// Deletes the second queue from the scheduler until the object goes.
class DeletedQueue {
 public:
  DeletedQueue();
  ~DeletedQueue();
  DeletedQueue(const DeletedQueue&) = delete;
  DeletedQueue& operator=(const DeletedQueue&) = delete;
  // Whether the scheduler deleted it.
  bool deleted() const { return m_deleted; }

 private:
  bool m_deleted = false;
};

}  // namespace kvztest
