// The instance socket inside one process: it is the user's alone, a client
// whose user-interface thread is busy still takes a later start's request,
// and a peer that sends a long text without a line break is cut off.
#include "client/ui/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLocalSocket>
#include <QTest>
#include <future>
#include <string>

#include "tests/client/client_widgets.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kWaitMs = kvztest::kLoadedMachineWaitMs;

TEST(SingleInstanceSocket, ABusyClientHandsOverAndALongRequestIsCutOff) {
  kvztest::ClientApplication();
  // A runtime folder is the user's alone; Qt takes no other.
  const std::string folder = kvztest::MakeTempDir("runtime");
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  kvztest::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", folder.c_str());
  EXPECT_EQ(CTqzSingleInstance::ServerName(), QString::fromStdString(folder + "/TamrixPrint"));
  CTqzSingleInstance instance;
  int activations = 0;
  QObject::connect(&instance, &CTqzSingleInstance::activationRequested, &instance, [&] { ++activations; });
  ASSERT_TRUE(instance.Listen());
  // Only the user may connect, even inside a folder others could enter.
  struct stat socket_stat {};
  ASSERT_EQ(stat(CTqzSingleInstance::ServerName().toStdString().c_str(), &socket_stat), 0);
  EXPECT_TRUE(S_ISSOCK(socket_stat.st_mode));
  EXPECT_EQ(socket_stat.st_mode & 07777, 0600u);

  // This thread stays busy (it runs no events) while a later start asks.
  std::future<bool> asked =
      std::async(std::launch::async, [] { return CTqzSingleInstance::ActivateRunning(); });
  EXPECT_TRUE(asked.get());
  EXPECT_EQ(activations, 0) << "delivered on this thread, once it runs events";
  QTRY_COMPARE_WITH_TIMEOUT(activations, 1, kWaitMs);

  // A megabyte without a line break: the client reads its limit and hangs
  // up.
  std::future<bool> cut = std::async(std::launch::async, [] {
    QLocalSocket socket;
    socket.connectToServer(CTqzSingleInstance::ServerName());
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write(QByteArray(1 << 20, 'x'));
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(kWaitMs);
  });
  EXPECT_TRUE(cut.get());
  QCoreApplication::processEvents();
  EXPECT_EQ(activations, 1);

  // A second listener finds the first one running and leaves its socket.
  CTqzSingleInstance second;
  EXPECT_FALSE(second.Listen());
  EXPECT_TRUE(CTqzSingleInstance::ActivateRunning());
}

}  // namespace
