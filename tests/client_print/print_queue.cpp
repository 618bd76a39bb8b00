#include "tests/client_print/print_queue.h"

#include <gtest/gtest.h>

#include <memory>

namespace kvztest {
namespace {

struct QueueState {
  std::unique_ptr<LoopbackListener> listener;
  std::string error;
};

QueueState& State() {
  static QueueState state;
  return state;
}

class PrintQueueEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    CupsServer& server = CupsServer::Shared();
    if (!server.running()) {
      State().error = "cupsd did not start: " + server.error();
      return;
    }
    auto listener = std::make_unique<LoopbackListener>();
    if (!listener->listening()) {
      State().error = "no loopback listener";
      return;
    }
    if (!server.AddQueue(kClientQueue, listener->uri(), "",
                         {"mirovad-language-default=1", "printer-resolution-default=203dpi"}) ||
        !server.SetDefaultQueue(kClientQueue)) {
      State().error = "the queue was not added: " + server.error();
      return;
    }
    State().listener = std::move(listener);
  }
  void TearDown() override { State().listener.reset(); }
};

[[maybe_unused]] auto* const g_print_queue_environment =
    ::testing::AddGlobalTestEnvironment(new PrintQueueEnvironment);

}  // namespace

LoopbackListener* PrintQueueListener() {
  return State().listener.get();
}

const std::string& PrintQueueError() {
  return State().error;
}

}  // namespace kvztest
