/*
 * Runs a private CUPS scheduler (cupsd) for tests, plus two loopback sockets that play a network
 * printer and a scheduler that never answers. CupsServer writes a configuration into its own
 * folder, starts cupsd as a child tied to this thread and polls its local socket until it answers.
 * Queue and job changes go through the CUPS command-line tools (lpadmin, lp, cupsaccept and the
 * like), while job listings and attributes are fetched over IPP on the local socket. The shared
 * instance lives in one function-local pointer that a gtest environment stops after the last test.
 * PausedScheduler, FullSpool and ScopedCupsServer each change one thing for their lifetime and
 * undo it in their destructor.
 */
#include "tests/support/cups_server.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/child_program.h"
#include "tests/support/loopback_port.h"
#include "tests/support/test_env.h"

namespace kvztest {
namespace {

// Ends the shared scheduler after the last test, before static destruction.
class CupsServerEnvironment : public ::testing::Environment {
 public:
  void TearDown() override;
};

// Holds the shared scheduler; Shared() fills it on first use and the environment's TearDown stops
// it, so cupsd ends and the folder goes before static destruction runs.
std::unique_ptr<CupsServer>& SharedStorage() {
  static std::unique_ptr<CupsServer> server;
  return server;
}

void CupsServerEnvironment::TearDown() {
  if (SharedStorage()) SharedStorage()->Stop();
}

// Registered during static initialisation so that gtest runs TearDown after every test; gtest
// takes ownership of the environment object.
[[maybe_unused]] auto* const g_cups_environment =
    ::testing::AddGlobalTestEnvironment(new CupsServerEnvironment);

// True when something accepts connections on the local socket.
bool SocketAnswers(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // addr is zeroed and at most size-1 bytes are copied, so the path stays nul-terminated; a longer
  // path is cut and the connect then goes elsewhere or fails.
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// LoopbackListener

LoopbackListener::LoopbackListener() {
  // The port is left at 0 so the kernel picks a free one, which getsockname then reads back. On
  // any failure listen_fd_ stays -1 (listening() is false) and no thread starts; the thread starts
  // last, once every field it reads is set.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    close(fd);
    return;
  }
  listen_fd_ = fd;
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Run(); });
}

LoopbackListener::~LoopbackListener() {
  // One byte on the stop pipe wakes Run's poll; the thread is joined before the descriptors close
  // so it never polls a closed one.
  if (stop_pipe_[1] >= 0) {
    char byte = 0;
    [[maybe_unused]] ssize_t n = write(stop_pipe_[1], &byte, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (int fd : {listen_fd_, stop_pipe_[0], stop_pipe_[1]}) {
    if (fd >= 0) close(fd);
  }
}

std::string LoopbackListener::uri() const {
  return "socket://127.0.0.1:" + std::to_string(port_);
}

// Serves one connection at a time (a queue sends its jobs one after the
// other) until the stop pipe is written.
void LoopbackListener::Run() {
  // The stop pipe is checked before the listening socket, so a stop wins even with a connection
  // waiting.
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // A failed poll (a signal, say) is simply retried.
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    int conn = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    std::string bytes;
    char buffer[65536];
    bool stopped = false;
    // Reads until the sender closes (read returns 0) or an error; only then are the bytes
    // recorded, so received_ holds finished connections. A connection cut short by the stop is
    // dropped, not recorded.
    for (;;) {
      pollfd cfds[2] = {{conn, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      if (poll(cfds, 2, -1) < 0) continue;
      if (cfds[1].revents != 0) {
        stopped = true;
        break;
      }
      ssize_t n = read(conn, buffer, sizeof(buffer));
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(conn);
    if (stopped) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      received_.push_back(std::move(bytes));
    }
    // Wakes every WaitFor* caller, whose predicate then decides.
    changed_.notify_all();
  }
}

bool LoopbackListener::WaitForConnections(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate form survives spurious wake-ups; a count of 0 is true at once.
  return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool LoopbackListener::WaitForPayload(const std::string& bytes, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    for (const std::string& received : received_) {
      // A match needs one connection's whole byte string, not a part of it.
      if (received == bytes) return true;
    }
    return false;
  });
}

std::vector<std::string> LoopbackListener::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A copy taken under the lock, so the caller never races the listener thread.
  return received_;
}

// ---------------------------------------------------------------------------
// SilentListener

namespace {

// Connections the kernel completes for the silent port before it refuses
// more: enough for every retry the CUPS client makes.
constexpr int kSilentBacklog = 64;

}  // namespace

// Never calls accept: the kernel completes up to kSilentBacklog handshakes, and the client then
// waits for an answer that never comes.
SilentListener::SilentListener() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, kSilentBacklog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
  port_ = ntohs(addr.sin_port);
}

SilentListener::~SilentListener() {
  if (fd_ >= 0) close(fd_);
}

std::string SilentListener::address() const {
  return "127.0.0.1:" + std::to_string(port_);
}

// ---------------------------------------------------------------------------
// CupsServer

CupsServer& CupsServer::Shared() {
  // Not guarded against threads. A failed start still leaves the object in place, so later calls
  // return it with running() false and error() set rather than trying again.
  std::unique_ptr<CupsServer>& server = SharedStorage();
  if (!server) {
    server.reset(new CupsServer());
    server->Start();
  }
  return *server;
}

std::unique_ptr<CupsServer> CupsServer::StartPrintServer(const std::string& configuration) {
  std::unique_ptr<CupsServer> server(new CupsServer());
  server->configuration_ = configuration;
  // Start(false) leaves this program's CUPS_SERVER, HOME and the library's server pointing at the
  // shared scheduler.
  if (!server->Start(false)) {
    ADD_FAILURE() << "the print server did not start: " << server->error();
    return nullptr;
  }
  return server;
}

std::string CupsServer::address() const {
  return "127.0.0.1:" + std::to_string(port_);
}

void CupsServer::Kill() {
  // Resume first clears paused_, so a later Pause/Resume pair does not see a stale flag; the
  // folder stays until Stop.
  Resume();
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

CupsServer::CupsServer() = default;

CupsServer::~CupsServer() {
  Stop();
}

// Rewritten on each start attempt because the Listen line carries the port just picked.
// configuration_ goes last so its directives follow the fixed ones. True when both files opened
// and took the text.
bool CupsServer::WriteConfiguration() {
  const std::string root = folder_ + "/etc";
  for (const char* sub : {"/etc", "/spool", "/spool/tmp", "/state", "/cache", "/log", "/ppd"}) {
    std::filesystem::create_directories(folder_ + sub);
  }
  std::ofstream files(root + "/cups-files.conf");
  files << "ServerRoot " << root << "\n"
        << "RequestRoot " << folder_ << "/spool\n"
        << "TempDir " << folder_ << "/spool/tmp\n"
        << "StateDir " << folder_ << "/state\n"
        << "CacheDir " << folder_ << "/cache\n"
        << "AccessLog " << folder_ << "/log/access_log\n"
        << "ErrorLog " << folder_ << "/log/error_log\n"
        << "PageLog " << folder_ << "/log/page_log\n"
        << "SystemGroup root\n";
  std::ofstream conf(root + "/cupsd.conf");
  conf << "Listen 127.0.0.1:" << port_ << "\n"
       << "Listen " << socket_path_ << "\n"
       << "LogLevel info\n"
       << "MaxLogSize 0\n"
       << "Browsing No\n"
       << "WebInterface No\n"
       << "DefaultAuthType None\n"
       << "ErrorPolicy abort-job\n"
       << "PreserveJobHistory Yes\n"
       << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
       << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
       << "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n"
       << configuration_;
  return static_cast<bool>(files) && static_cast<bool>(conf);
}

bool CupsServer::Start(bool shared) {
  shared_ = shared;
  // The scheduler runs its backends as an unprivileged user, which must be
  // able to reach the spool below this folder (it is made 0755).
  if (!owned_.Make("kvzcups")) {
    error_ = "cannot make the scheduler's folder";
    return false;
  }
  folder_ = owned_.path();
  socket_path_ = folder_ + "/cups.sock";
  if (shared) {
    // The client reads defaults and printer options of the user and the
    // machine (lpoptions, client.conf); these come from the private
    // folders too, so a developer's own printer set-up cannot change a
    // test.
    std::filesystem::create_directories(folder_ + "/home");
    // The environment reaches the tool children (lp, lpadmin), while cupsSetServer changes the
    // library inside this process; both are needed.
    setenv("HOME", (folder_ + "/home").c_str(), 1);
    setenv("CUPS_SERVERROOT", (folder_ + "/etc").c_str(), 1);
    setenv("CUPS_SERVER", socket_path_.c_str(), 1);
    cupsSetServer(socket_path_.c_str());
  }

  // The free port can be taken by someone else before cupsd binds it, so up to five tries, each
  // with a new port and new files; after five failures error_ keeps the last Spawn's message.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    if (port_ == 0 || !WriteConfiguration()) {
      error_ = "cannot prepare the scheduler's configuration";
      return false;
    }
    if (Spawn()) return true;
  }
  return false;
}

bool CupsServer::Spawn() {
  // The scheduler ignores SIGXFSZ (an ignored signal stays ignored
  // through exec), so that the file size limit FullSpool sets fails its
  // writes as a full disk does instead of killing it.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  // Restored right after the spawn, so the test program keeps its own SIGXFSZ handling.
  sigaction(SIGXFSZ, &ignore, &previous);
  pid_ =
      SpawnProgram("cupsd", {"-f", "-c", folder_ + "/etc/cupsd.conf", "-s", folder_ + "/etc/cups-files.conf"},
                   folder_ + "/log/cupsd.out");
  sigaction(SIGXFSZ, &previous, nullptr);
  if (pid_ <= 0) {
    pid_ = -1;
    error_ = "cannot start cupsd";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kLoadedMachineWait;
  // Polls every 20 ms until kLoadedMachineWait passes: an early exit of cupsd is reaped here (pid_
  // -1), and a socket that accepts a connection means it is ready.
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    if (SocketAnswers(socket_path_)) {
      error_.clear();
      return true;
    }
    usleep(20000);
  }
  if (pid_ > 0) {  // started but never answered
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Both the scheduler's error log tail and its own standard output and error, since an early exit
  // may log to either.
  error_ = "cupsd did not start: " + LogTail() + ReadFileBytes(folder_ + "/log/cupsd.out");
  return false;
}

bool CupsServer::Restart() {
  // folder_, port_ and socket_path_ survive EndProcess, so Spawn reuses the same files and cupsd
  // comes back where clients expect it; false after Stop, which clears folder_.
  if (pid_ <= 0 || folder_.empty()) return false;
  EndProcess();
  return Spawn();
}

bool CupsServer::Pause() {
  // paused_ is set only when the signal was sent, so Resume never sends SIGCONT for a pause that
  // did not happen.
  if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0) return false;
  paused_ = true;
  return true;
}

bool CupsServer::Resume() {
  if (!paused_) return true;
  if (pid_ <= 0 || kill(pid_, SIGCONT) != 0) return false;
  paused_ = false;
  return true;
}

bool CupsServer::LimitFileSize(rlim_t bytes) {
  if (pid_ <= 0) return false;
  struct rlimit limit {};
  if (prlimit(pid_, RLIMIT_FSIZE, nullptr, &limit) != 0) return false;
  // The soft limit cannot exceed a finite hard limit: with a hard limit of 1 MiB, asking for 4 MiB
  // (or for RLIM_INFINITY) sets 1 MiB.
  limit.rlim_cur = limit.rlim_max != RLIM_INFINITY && bytes > limit.rlim_max ? limit.rlim_max : bytes;
  return prlimit(pid_, RLIMIT_FSIZE, &limit, nullptr) == 0;
}

void CupsServer::EndProcess() {
  // A stopped process does not act on SIGTERM until continued, so it is resumed first.
  Resume();
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    bool ended = false;
    // Up to 250 checks 20 ms apart, about five seconds for cupsd to save its state, before
    // SIGKILL.
    for (int waited = 0; waited < 250 && !ended; ++waited) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        ended = true;
      } else {
        usleep(20000);
      }
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
}

void CupsServer::Stop() {
  EndProcess();
  // Clearing folder_ makes a later Restart refuse; pid_ is already -1, so calling Stop again sends
  // no signal.
  owned_.Remove();
  folder_.clear();
}

int CupsServer::RunTool(const std::string& program, const std::vector<std::string>& args,
                        std::string* output) {
  // The tool's output file is replaced on each run, so *output holds only this run's text.
  return RunProgram(program, args, folder_ + "/log/tool.out", output);
}

bool CupsServer::Administer(const std::string& program, const std::vector<std::string>& args) {
  std::string output;
  // A print server's tools are sent to it; the shared one is the client's.
  std::vector<std::string> sent = args;
  if (!shared_) sent.insert(sent.begin(), {"-h", address()});
  int rc = RunTool(program, sent, &output);
  // error_ is changed only on failure; rc is -1 when the tool could not run or was killed.
  if (rc != 0) error_ = program + " failed (" + std::to_string(rc) + "): " + output;
  return rc == 0;
}

bool CupsServer::Lpadmin(const std::vector<std::string>& args) {
  return Administer("lpadmin", args);
}

namespace {

// A queue tool's arguments: the reason (-r) when there is one, then the
// queue.
std::vector<std::string> WithReason(const std::string& name, const std::string& reason) {
  if (reason.empty()) return {name};
  return {"-r", reason, name};
}

}  // namespace

bool CupsServer::RejectJobs(const std::string& name, const std::string& reason) {
  return Administer("cupsreject", WithReason(name, reason));
}

bool CupsServer::StopQueue(const std::string& name, const std::string& reason) {
  return Administer("cupsdisable", WithReason(name, reason));
}

bool CupsServer::ResumeQueue(const std::string& name) {
  // cupsenable does not run when cupsaccept fails.
  return Administer("cupsaccept", {name}) && Administer("cupsenable", {name});
}

bool CupsServer::HoldJob(int job_id) {
  return Administer("lp", {"-i", std::to_string(job_id), "-H", "hold"});
}

bool CupsServer::ReleaseJob(int job_id) {
  return Administer("lp", {"-i", std::to_string(job_id), "-H", "resume"});
}

bool CupsServer::AddQueue(const std::string& name, const std::string& device_uri, const std::string& ppd,
                          const std::vector<std::string>& options) {
  // -E makes the new queue accept jobs and print at once.
  std::vector<std::string> args = {"-p", name, "-E", "-v", device_uri};
  if (!ppd.empty()) {
    args.push_back("-P");
    args.push_back(ppd);
  }
  for (const std::string& option : options) {
    args.push_back("-o");
    args.push_back(option);
  }
  return Lpadmin(args);
}

bool CupsServer::PrintFile(const std::string& name, const std::string& file,
                           const std::vector<std::string>& options) {
  std::vector<std::string> args = {"-d", name};
  for (const std::string& option : options) {
    args.push_back("-o");
    args.push_back(option);
  }
  args.push_back(file);
  return Administer("lp", args);
}

bool CupsServer::RemoveQueue(const std::string& name) {
  return Lpadmin({"-x", name});
}

bool CupsServer::SetDefaultQueue(const std::string& name) {
  return Lpadmin({"-d", name});
}

std::string CupsServer::CompilePpds(const std::string& drv_file) {
  // The folder is named after the source's stem: "/usr/share/cups/drv/sample.drv" compiles into
  // folder_/ppd/sample, so two sources with the same stem share a folder.
  std::string out = folder_ + "/ppd/" + std::filesystem::path(drv_file).stem().string();
  std::string output;
  int rc = RunTool("ppdc", {"-d", out, drv_file}, &output);
  if (rc != 0) {
    error_ = "ppdc failed (" + std::to_string(rc) + "): " + output;
    return {};
  }
  return out;
}

bool CupsServer::CompileLabelPpds(std::string& own, std::string& samples) {
  own = CompilePpds(Fixture("cups/label_languages.drv"));
  // The samples are compiled only after the project's file succeeded, so a non-empty samples
  // folder means both did.
  samples = own.empty() ? std::string() : CompilePpds("/usr/share/cups/drv/sample.drv");
  return !samples.empty();
}

std::vector<CupsJobInfo> CupsServer::Jobs(const std::string& printer) {
  std::vector<CupsJobInfo> result;
  http_t* http =
      httpConnect2(socket_path_.c_str(), port_, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  if (http == nullptr) return result;
  cups_job_t* jobs = nullptr;
  // myjobs 0 lists the jobs of every user, in all states.
  int count = cupsGetJobs2(http, &jobs, printer.c_str(), 0, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < count; ++i) {
    CupsJobInfo info;
    info.id = jobs[i].id;
    info.printer = jobs[i].dest != nullptr ? jobs[i].dest : "";
    info.title = jobs[i].title != nullptr ? jobs[i].title : "";
    info.format = jobs[i].format != nullptr ? jobs[i].format : "";
    info.state = jobs[i].state;
    result.push_back(std::move(info));
  }
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return result;
}

int CupsServer::JobState(const std::string& printer, int job_id) {
  for (const CupsJobInfo& job : Jobs(printer)) {
    if (job.id == job_id) return job.state;
  }
  // IPP job states begin at 3 (pending), so 0 never stands for a real job.
  return 0;
}

namespace {

// A request about one job, made by the current user.
ipp_t* NewJobRequest(ipp_op_t operation, int job_id) {
  ipp_t* request = ippNewRequest(operation);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "/jobs/%d", job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

}  // namespace

bool CupsServer::SetJobText(int job_id, const std::string& name, const std::string& text) {
  http_t* http =
      httpConnect2(socket_path_.c_str(), port_, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  if (http == nullptr) return false;
  ipp_t* request = NewJobRequest(IPP_OP_SET_JOB_ATTRIBUTES, job_id);
  ippAddString(request, IPP_TAG_JOB, IPP_TAG_TEXT, name.c_str(), nullptr, text.c_str());
  ippDelete(cupsDoRequest(http, request, "/jobs/"));
  httpClose(http);
  // cupsLastError is the status of the last request on this thread; successful-ok,
  // ok-ignored-or-substituted and ok-conflicting all count as taken.
  return cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
}

std::string CupsServer::JobAttribute(int job_id, const std::string& name) {
  std::string value;
  http_t* http =
      httpConnect2(socket_path_.c_str(), port_, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  if (http == nullptr) return value;
  ipp_t* request = NewJobRequest(IPP_OP_GET_JOB_ATTRIBUTES, job_id);
  ipp_t* response = cupsDoRequest(http, request, "/");
  ipp_attribute_t* attribute = ippFindAttribute(response, name.c_str(), IPP_TAG_ZERO);
  if (attribute != nullptr) {
    char text[1024];
    // ippAttributeString formats the attribute into the 1024-byte buffer; longer text is cut.
    ippAttributeString(attribute, text, sizeof(text));
    value = text;
  }
  ippDelete(response);
  httpClose(http);
  return value;
}

bool CupsServer::WaitForJobDone(const std::string& printer, int job_id, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // do-while, so the jobs are checked at least once even with a zero time-out. Stopped, canceled,
  // aborted and completed (state 6 and up) count as done; a held job (4) does not.
  do {
    for (const CupsJobInfo& job : Jobs(printer)) {
      if (job.id == job_id && job.state >= IPP_JSTATE_STOPPED) return true;
    }
    usleep(20000);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

std::string CupsServer::LogTail(std::size_t bytes) const {
  std::string log = ReadFileBytes(folder_ + "/log/error_log");
  // For a 10000-byte log and the default 4000, the text from offset 6000 on.
  return log.size() > bytes ? log.substr(log.size() - bytes) : log;
}

// ---------------------------------------------------------------------------
// PausedScheduler

PausedScheduler::PausedScheduler(CupsServer& server) : server_(server) {
  // Records whether the pause happened, so the destructor resumes only a pause this object made.
  paused_ = server_.Pause();
}

PausedScheduler::~PausedScheduler() {
  if (paused_) server_.Resume();
}

// ---------------------------------------------------------------------------
// FullSpool

FullSpool::FullSpool(CupsServer& server, std::size_t bytes) : server_(server) {
  full_ = server_.LimitFileSize(static_cast<rlim_t>(bytes));
}

FullSpool::~FullSpool() {
  // LimitFileSize turns RLIM_INFINITY into the hard limit when that is finite.
  if (full_) server_.LimitFileSize(RLIM_INFINITY);
}

// ---------------------------------------------------------------------------
// ScopedCupsServer

ScopedCupsServer::ScopedCupsServer(const std::string& server) {
  // Remembers whether CUPS_SERVER was set at all, so the destructor can unset it rather than set
  // it empty.
  if (const char* current = getenv("CUPS_SERVER")) {
    previous_ = current;
    had_previous_ = true;
  }
  setenv("CUPS_SERVER", server.c_str(), 1);
  cupsSetServer(server.c_str());
}

ScopedCupsServer::~ScopedCupsServer() {
  if (had_previous_) {
    setenv("CUPS_SERVER", previous_.c_str(), 1);
    cupsSetServer(previous_.c_str());
  } else {
    unsetenv("CUPS_SERVER");
    // A null server makes the library drop its cached choice and look it up again from the
    // environment and its configuration.
    cupsSetServer(nullptr);
  }
}

}  // namespace kvztest
