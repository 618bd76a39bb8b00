// One running client per user. The running client's main window listens on
// a local socket whose name carries the user's id; a second start connects
// to it, asks it to come to the front and ends. The socket lives in the
// user's temporary folder, so another user's client is never reached.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

class CTqzSingleInstance : public QObject {
  Q_OBJECT

 public:
  // The socket name of this user's client.
  static QString ServerName();
  // Asks a running client of this user to come to the front; true when
  // one took the request (this process should then end).
  static bool ActivateRunning();

  explicit CTqzSingleInstance(QObject* parent = nullptr);
  ~CTqzSingleInstance() override;

  // Starts answering later starts; a socket left behind by a client that
  // died is replaced. False when the socket cannot be made.
  bool Listen();

 signals:
  // A later start asked this client to come to the front.
  void activationRequested();

 private:
  QLocalServer* m_server;
};
