#include "tests/support/database_servers.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/child_program.h"
#include "tests/support/loopback_port.h"
#include "tests/support/test_env.h"

namespace kvztest {
namespace {

constexpr char kMariaDbServer[] = "/usr/sbin/mariadbd";
constexpr char kMariaDbInstall[] = "/usr/bin/mariadb-install-db";
// The PostgreSQL administrator initdb makes; it signs in over the local
// socket without a password, while every loopback connection needs one.
constexpr char kPostgresAdmin[] = "kvz";
// The exit status of a child that could not become the program it was to
// run.
constexpr int kNotStarted = 127;
constexpr std::chrono::milliseconds kPoll{50};
// How long a server may take to end once asked to.
constexpr std::chrono::seconds kStopWait{30};

// Ends the shared servers after the last test, before static destruction.
class DatabaseServerEnvironment : public ::testing::Environment {
 public:
  void TearDown() override;
};

std::map<DatabaseServer::Kind, std::unique_ptr<DatabaseServer>>& SharedServers() {
  static std::map<DatabaseServer::Kind, std::unique_ptr<DatabaseServer>> servers;
  return servers;
}

void DatabaseServerEnvironment::TearDown() {
  for (auto& [kind, server] : SharedServers()) server->Stop();
}

[[maybe_unused]] auto* const g_database_environment =
    ::testing::AddGlobalTestEnvironment(new DatabaseServerEnvironment);

// The user the servers run as: none to change to unless the tests run as
// root, which neither server accepts.
struct ServerUser {
  bool change = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

ServerUser UserForServers() {
  ServerUser user;
  if (geteuid() != 0) return user;
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return user;
  user.change = true;
  user.uid = nobody->pw_uid;
  user.gid = nobody->pw_gid;
  return user;
}

// Starts a program (an absolute path) as the servers' user, its output
// appended to `output`, tied to the calling thread as ForkTiedChild ties
// it; the child's id, or -1.
pid_t SpawnAsServerUser(const std::string& program, const std::vector<std::string>& args,
                        const std::string& output) {
  const ServerUser user = UserForServers();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = ForkTiedChild();
  if (pid != 0) return pid;
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
  }
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null >= 0) dup2(null, STDIN_FILENO);
  if (user.change) {
    if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(kNotStarted);
    // A change of user clears the request to die with the parent: it is
    // made again.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(kNotStarted);
  }
  execv(program.c_str(), argv.data());
  _exit(kNotStarted);
}

// Runs a program as the servers' user to its end; its exit status, or -1.
int RunAsServerUser(const std::string& program, const std::vector<std::string>& args,
                    const std::string& output) {
  const pid_t pid = SpawnAsServerUser(program, args, output);
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder of the newest PostgreSQL server programs Debian installed
// (/usr/lib/postgresql/VERSION/bin); empty when there are none.
std::string PostgresPrograms() {
  std::string best;
  int bestVersion = -1;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string bin = entry.path().string() + "/bin";
    const int version = std::atoi(entry.path().filename().c_str());
    if (version > bestVersion && access((bin + "/postgres").c_str(), X_OK) == 0) {
      best = bin;
      bestVersion = version;
    }
  }
  return best;
}

}  // namespace

DatabaseServer& DatabaseServer::Shared(Kind kind) {
  std::unique_ptr<DatabaseServer>& server = SharedServers()[kind];
  if (!server) {
    server.reset(new DatabaseServer(kind));
    server->Start();
  }
  return *server;
}

DatabaseServer::DatabaseServer(Kind kind) : kind_(kind) {}

DatabaseServer::~DatabaseServer() {
  Stop();
}

bool DatabaseServer::Start() {
  if (kind_ == Kind::kPostgres && PostgresPrograms().empty()) {
    error_ = "the PostgreSQL server is missing (postgresql)";
    return false;
  }
  if (kind_ == Kind::kMariaDb && (access(kMariaDbServer, X_OK) != 0 || access(kMariaDbInstall, X_OK) != 0)) {
    error_ = "the MariaDB server is missing (mariadb-server)";
    return false;
  }
  // The server's own folder below is the servers' user's; this one only
  // has to let that user through (it is made 0755).
  if (!owned_.Make("kvzdb")) {
    error_ = "cannot make the server's folder";
    return false;
  }
  folder_ = owned_.path();
  const std::string own = folder_ + "/server";
  // The server's temporary files stay in its own folder: MariaDB names a
  // temporary table after its process id, which two servers started at once
  // in separate pid namespaces may share, and one then removes the other's.
  std::filesystem::create_directories(own + "/tmp");
  const ServerUser user = UserForServers();
  if (user.change && (chown(own.c_str(), user.uid, user.gid) != 0 ||
                      chown((own + "/tmp").c_str(), user.uid, user.gid) != 0)) {
    error_ = "cannot hand the server's folder to its user";
    return false;
  }
  if (!MakeData()) return false;
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    if (port_ != 0 && Spawn()) return true;
  }
  return false;
}

bool DatabaseServer::MakeData() {
  const std::string own = folder_ + "/server";
  const std::string log = folder_ + "/install.log";
  int status = -1;
  if (kind_ == Kind::kPostgres) {
    // Loopback connections sign in with a password (the tests' connection
    // texts carry one); the local socket is the administrator's.
    status = RunAsServerUser(PostgresPrograms() + "/initdb",
                             {"-D", own + "/data", "-U", kPostgresAdmin, "-E", "UTF8", "--no-locale",
                              "--auth-local=trust", "--auth-host=scram-sha-256", "--no-sync"},
                             log);
  } else {
    status =
        RunAsServerUser(kMariaDbInstall,
                        {"--no-defaults", "--datadir=" + own + "/data", "--tmpdir=" + own + "/tmp",
                         "--auth-root-authentication-method=normal", "--skip-test-db", "--skip-name-resolve"},
                        log);
  }
  if (status == 0) return true;
  error_ = "the server's data folder could not be made: " + ReadFileBytes(log);
  return false;
}

bool DatabaseServer::Spawn() {
  const std::string own = folder_ + "/server";
  const std::string log = folder_ + "/server.log";
  const std::string port = std::to_string(port_);
  if (kind_ == Kind::kPostgres) {
    pid_ = SpawnAsServerUser(
        PostgresPrograms() + "/postgres",
        {"-D", own + "/data", "-p", port, "-k", own, "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off",
         "-c", "full_page_writes=off", "-c", "shared_buffers=16MB", "-c", "max_connections=30"},
        log);
  } else {
    pid_ = SpawnAsServerUser(
        kMariaDbServer,
        {"--no-defaults", "--datadir=" + own + "/data", "--tmpdir=" + own + "/tmp", "--port=" + port,
         "--bind-address=127.0.0.1",
         "--socket=" + own + "/mysqld.sock", "--pid-file=" + own + "/mysqld.pid", "--skip-log-bin",
         "--skip-name-resolve", "--innodb-buffer-pool-size=16M", "--max-connections=30"},
        log);
  }
  if (pid_ <= 0) {
    pid_ = -1;
    error_ = "cannot start the server";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kLoadedMachineWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!ChildEnded(pid_).empty()) break;
    if (Answers()) {
      error_.clear();
      return true;
    }
    std::this_thread::sleep_for(kPoll);
  }
  EndProcess();
  error_ = "the server did not start: " + ReadFileBytes(log);
  return false;
}

bool DatabaseServer::Answers() {
  const std::string own = folder_ + "/server";
  const std::string out = folder_ + "/ping.log";
  if (kind_ == Kind::kPostgres)
    return RunProgram("pg_isready", {"-q", "-h", own, "-p", std::to_string(port_)}, out, nullptr) == 0;
  return RunProgram("mariadb-admin", {"--no-defaults", "-S", own + "/mysqld.sock", "-u", "root", "ping"}, out,
                    nullptr) == 0;
}

bool DatabaseServer::Run(const std::string& database, const std::string& sql) {
  if (!running()) return false;
  const std::string own = folder_ + "/server";
  const std::string script = folder_ + "/run.sql";
  // The statements are UTF-8, whatever the client would take from the
  // locale.
  const std::string encoding = kind_ == Kind::kPostgres ? "SET client_encoding TO 'UTF8';\n" : "";
  if (!WriteFileBytes(script, encoding + sql)) {
    error_ = "cannot write " + script;
    return false;
  }
  std::string output;
  int status = -1;
  if (kind_ == Kind::kPostgres) {
    status = RunProgram("psql",
                        {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", own, "-p", std::to_string(port_), "-U",
                         kPostgresAdmin, "-d", database, "-f", script},
                        folder_ + "/run.log", &output);
  } else {
    std::vector<std::string> args = {
        "--no-defaults",   "--default-character-set=utf8mb4", "-S", own + "/mysqld.sock", "-u", "root", "-e",
        "source " + script};
    if (!database.empty()) args.push_back(database);
    status = RunProgram("mariadb", args, folder_ + "/run.log", &output);
  }
  if (status == 0) return true;
  error_ = "the statements failed (" + std::to_string(status) + "): " + output;
  return false;
}

void DatabaseServer::EndProcess() {
  if (pid_ <= 0) return;
  // PostgreSQL's fast shutdown: its plain one waits for every client to go.
  kill(pid_, kind_ == Kind::kPostgres ? SIGINT : SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!ChildEnded(pid_).empty()) return;
    std::this_thread::sleep_for(kPoll);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void DatabaseServer::Stop() {
  EndProcess();
  owned_.Remove();
  folder_.clear();
}

}  // namespace kvztest
