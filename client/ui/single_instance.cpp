#include "client/ui/single_instance.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace {

// The request a later start sends, and how long it waits for the running
// client (a client that hangs must not keep a new start from running).
constexpr char kActivateRequest[] = "activate\n";
constexpr int kConnectMilliseconds = 5000;

}  // namespace

QString CTqzSingleInstance::ServerName() {
  return QString("TamrixPrint-%1").arg(getuid());
}

bool CTqzSingleInstance::ActivateRunning() {
  QLocalSocket socket;
  socket.connectToServer(ServerName());
  if (!socket.waitForConnected(kConnectMilliseconds)) return false;
  socket.write(kActivateRequest);
  if (!socket.waitForBytesWritten(kConnectMilliseconds)) return false;
  // The running client answers once it has taken the request.
  return socket.waitForReadyRead(kConnectMilliseconds) && socket.readAll().startsWith("ok");
}

CTqzSingleInstance::CTqzSingleInstance(QObject* parent) : QObject(parent), m_server(new QLocalServer(this)) {
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(m_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) return;
        if (socket->readLine() == kActivateRequest) {
          socket->write("ok\n");
          socket->flush();
          emit activationRequested();
        }
        socket->disconnectFromServer();
      });
    }
  });
}

CTqzSingleInstance::~CTqzSingleInstance() = default;

bool CTqzSingleInstance::Listen() {
  if (m_server->listen(ServerName())) return true;
  // A client that answers is running: its socket stays.
  QLocalSocket probe;
  probe.connectToServer(ServerName());
  if (probe.waitForConnected(kConnectMilliseconds)) return false;
  // A socket file of a client that died: nobody answers on it any more.
  QLocalServer::removeServer(ServerName());
  return m_server->listen(ServerName());
}
