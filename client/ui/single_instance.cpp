#include "client/ui/single_instance.h"

#include <sys/stat.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

// The request a later start sends, and how long it waits for the running
// client (a client that hangs must not keep a new start from running).
constexpr char kActivateRequest[] = "activate\n";
constexpr char kTakenAnswer[] = "ok\n";
constexpr int kConnectMilliseconds = 5000;
// The socket's mode: the user's alone, whatever the umask gave it.
constexpr mode_t kSocketMode = S_IRUSR | S_IWUSR;

// Listens on the socket path and, once listening, makes the socket the
// user's alone: connecting takes write access to it, so no other user gets
// in even where the folder around it is open to them.
bool ListenOwnerOnly(QLocalServer& server) {
  if (!server.listen(CTqzSingleInstance::ServerName())) return false;
  // The runtime folder (0700) already keeps others out should this fail.
  ::chmod(QFile::encodeName(CTqzSingleInstance::ServerName()).constData(), kSocketMode);
  return true;
}

}  // namespace

QString CTqzSingleInstance::ServerName() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/TamrixPrint";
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

CTqzSingleInstance::CTqzSingleInstance(QObject* parent) : QObject(parent), m_thread(new QThread(this)) {
  m_thread->setObjectName("instance socket");
}

CTqzSingleInstance::~CTqzSingleInstance() {
  if (m_server != nullptr) {
    QMetaObject::invokeMethod(
        m_server, [server = m_server] { delete server; }, Qt::BlockingQueuedConnection);
  }
  m_thread->quit();
  m_thread->wait();
}

bool CTqzSingleInstance::Listen() {
  if (m_server != nullptr) return m_server->isListening();
  m_thread->start();
  // The socket is made the user's once it listens, not through Qt's access
  // options: with them Qt would put a new socket over a running client's
  // one.
  m_server = new QLocalServer;
  m_server->moveToThread(m_thread);
  QLocalServer* server = m_server;
  // Runs on the socket's thread: a request is read up to its line break
  // and never beyond the limit.
  connect(server, &QLocalServer::newConnection, server, [this, server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      socket->setReadBufferSize(kMaxRequestBytes);
      connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine()) {
          if (socket->bytesAvailable() >= kMaxRequestBytes) socket->abort();
          return;
        }
        if (socket->readLine(kMaxRequestBytes) == kActivateRequest) {
          socket->write(kTakenAnswer);
          socket->flush();
          emit activationRequested();
        }
        socket->disconnectFromServer();
      });
    }
  });
  bool listening = false;
  QMetaObject::invokeMethod(
      server,
      [server, &listening] {
        listening = ListenOwnerOnly(*server);
        if (listening) return;
        // A client that answers is running: its socket stays.
        QLocalSocket probe;
        probe.connectToServer(ServerName());
        if (probe.waitForConnected(kConnectMilliseconds)) return;
        // A socket file of a client that died: nobody answers on it any more.
        QLocalServer::removeServer(ServerName());
        listening = ListenOwnerOnly(*server);
      },
      Qt::BlockingQueuedConnection);
  return listening;
}
