// One running client per user. The running client listens on a local
// socket in the user's runtime folder ($XDG_RUNTIME_DIR, the login
// session's own, which only the user can enter); a second start connects to
// it, asks it to come to the front and ends. The socket is answered on a
// thread of its own, so a client whose window is busy still takes the
// request at once, and a request is read only up to a small limit.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QThread;

class CTqzSingleInstance : public QObject {
  Q_OBJECT

 public:
  // The longest request read; a peer that sends more is cut off.
  static constexpr qint64 kMaxRequestBytes = 64;

  // The socket path of this user's client.
  static QString ServerName();
  // Asks a running client of this user to come to the front; true when
  // one took the request (this process should then end).
  static bool ActivateRunning();

  explicit CTqzSingleInstance(QObject* parent = nullptr);
  // Stops answering and ends the socket's thread.
  ~CTqzSingleInstance() override;

  // Starts answering later starts; a socket left behind by a client that
  // died is replaced. False when the socket cannot be made.
  bool Listen();

 signals:
  // A later start asked this client to come to the front (delivered on
  // this object's thread).
  void activationRequested();

 private:
  QThread* m_thread;
  QLocalServer* m_server = nullptr;
};
