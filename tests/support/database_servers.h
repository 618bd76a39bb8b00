// Private database servers for tests: PostgreSQL and MariaDB as Debian
// ships them, each made anew at test time (initdb, mariadb-install-db) in a
// folder of its own below /tmp and run in the foreground on a free loopback
// port and a local socket in that folder. Neither server runs as root: when
// the tests do, the servers and their set-up run as "nobody", who owns the
// data folders.
//
// One server of each kind serves a whole test program (start it from a test
// environment or the first test that needs it, on the program's main
// thread: it is tied to the thread that starts it and dies with it, also
// when the program crashes). It is stopped and its folder removed when the
// program ends.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/owned_folder.h"

namespace kvztest {

class DatabaseServer {
 public:
  enum class Kind { kPostgres, kMariaDb };

  // The program's server of that kind, started on first use. Check
  // running() and fail or skip with error() when it could not be started
  // (missing() tells whether the server's programs are not installed).
  static DatabaseServer& Shared(Kind kind);

  ~DatabaseServer();
  DatabaseServer(const DatabaseServer&) = delete;
  DatabaseServer& operator=(const DatabaseServer&) = delete;

  bool running() const { return pid_ > 0; }
  // Why the server does not run: "<program> is missing" when it is not
  // installed, else what its start said.
  const std::string& error() const { return error_; }
  Kind kind() const { return kind_; }
  int port() const { return port_; }
  const std::string& folder() const { return folder_; }

  // Runs SQL statements in a database as the server's administrator,
  // through the server's own client on the local socket; true when every
  // statement succeeded, else false with the client's output in error().
  bool Run(const std::string& database, const std::string& sql);

  // Stops the server and removes its folder (also done at program end).
  void Stop();

 private:
  explicit DatabaseServer(Kind kind);
  bool Start();
  // Makes the data folder (initdb or mariadb-install-db).
  bool MakeData();
  // Starts the server on the data folder and waits until it answers.
  bool Spawn();
  // Whether the server answers on its socket now.
  bool Answers();
  // Ends the server as its shutdown does, then by SIGKILL should it not
  // end.
  void EndProcess();

  Kind kind_;
  OwnedFolder owned_;
  std::string folder_;  // owned_.path()
  int port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace kvztest
