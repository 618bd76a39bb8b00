#include "tests/client_print/print_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kvztest {
namespace {

struct QueueState {
  std::unique_ptr<LoopbackListener> listener;
  std::unique_ptr<LoopbackListener> deleted_listener;
  std::string error;
};

const std::vector<std::string> kZplQueueOptions = {"mirovad-language-default=1",
                                                   "printer-resolution-default=203dpi"};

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
    auto deleted_listener = std::make_unique<LoopbackListener>();
    if (!listener->listening() || !deleted_listener->listening()) {
      State().error = "no loopback listener";
      return;
    }
    if (!server.AddQueue(kClientQueue, listener->uri(), "", kZplQueueOptions) ||
        !server.AddQueue(kDeletedQueue, deleted_listener->uri(), "", kZplQueueOptions) ||
        !server.SetDefaultQueue(kClientQueue)) {
      State().error = "the queue was not added: " + server.error();
      return;
    }
    State().listener = std::move(listener);
    State().deleted_listener = std::move(deleted_listener);
  }
  void TearDown() override {
    State().listener.reset();
    State().deleted_listener.reset();
  }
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

DeletedQueue::DeletedQueue() : m_deleted(CupsServer::Shared().RemoveQueue(kDeletedQueue)) {}

DeletedQueue::~DeletedQueue() {
  // Back for the engine's catalogue, which still lists it.
  if (m_deleted && State().deleted_listener) {
    EXPECT_TRUE(
        CupsServer::Shared().AddQueue(kDeletedQueue, State().deleted_listener->uri(), "", kZplQueueOptions))
        << CupsServer::Shared().error();
  }
}

}  // namespace kvztest
