#include "tests/support/rest_stand_in.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace kvztest {

namespace {

// Runs openssl with the arguments, its output in folder/openssl.log; true
// when it succeeds.
bool Openssl(const std::string& folder, const std::vector<std::string>& args) {
  return RunProgram("openssl", args, folder + "/openssl.log", nullptr) == 0;
}

// A self-signed CA in folder/<name>.pem with its key.
bool MakeCa(const std::string& folder, const std::string& name) {
  // The -nodes option leaves the key unencrypted, so the service can load it without a passphrase,
  // and -days 2 keeps the certificate valid through a test run.
  return Openssl(folder,
                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + name,
                  "-keyout", folder + "/" + name + ".key", "-out", folder + "/" + name + ".pem"});
}

}  // namespace

TestCertificates::TestCertificates(const std::string& folder)
    : m_caFile(folder + "/ca.pem"),
      m_otherCaFile(folder + "/other-ca.pem"),
      m_certFile(folder + "/server.pem"),
      m_keyFile(folder + "/server.key") {
  const std::string ext = folder + "/server.ext";
  WriteFileBytes(ext, "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  m_ok = MakeCa(folder, "ca") && MakeCa(folder, "other-ca") &&
         Openssl(folder, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                          m_keyFile, "-out", folder + "/server.csr"}) &&
         Openssl(folder,
                 {"x509", "-req", "-in", folder + "/server.csr", "-CA", m_caFile, "-CAkey",
                  folder + "/ca.key", "-CAcreateserial", "-days", "2", "-extfile", ext, "-out", m_certFile});
}

RestStandIn::RestStandIn(const std::string& script, const std::string& app_key, const TestCertificates* tls)
    : m_folder(MakeTempDir("rest")), m_tls(tls != nullptr) {
  m_scriptFile = m_folder + "/script.json";
  m_logFile = m_folder + "/requests.log";
  m_outputFile = m_folder + "/output.log";
  const std::string port_file = m_folder + "/port";
  SetScript(script);
  // The log is made empty before the service starts, so Requests returns no lines until a request
  // is logged.
  WriteFileBytes(m_logFile, "");
  std::vector<std::string> args{SourcePath("tests/support/rest_stand_in.py"),
                                "--port-file",
                                port_file,
                                "--log",
                                m_logFile,
                                "--script",
                                m_scriptFile,
                                "--app-key",
                                app_key};
  if (tls != nullptr) {
    args.insert(args.end(), {"--cert", tls->cert_file(), "--key", tls->key_file()});
  }
  m_pid = SpawnProgram("python3", args, m_outputFile);
  m_port = WaitForPortFile(m_pid, port_file);
  // A port of 0 or less means the service never reported one; its output goes into the error, and
  // the child is stopped.
  if (m_port <= 0) {
    m_error = "the stand-in service did not start within " + std::to_string(kLoadedMachineWait.count()) +
              " s: " + ReadFileBytes(m_outputFile);
    Stop();
  }
}

RestStandIn::~RestStandIn() {
  Stop();
  std::error_code ec;
  std::filesystem::remove_all(m_folder, ec);
}

std::string RestStandIn::url() const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

void RestStandIn::SetScript(const std::string& script) {
  // A new file each time: the service notices the change by the file.
  const std::string next = m_scriptFile + ".next" + std::to_string(m_scriptVersion++);
  WriteFileBytes(next, script);
  std::filesystem::rename(next, m_scriptFile);
}

std::vector<std::string> RestStandIn::Requests() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileBytes(m_logFile));
  for (std::string line; std::getline(in, line);) {
    // Blank lines, such as the one after a trailing newline, are skipped.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string RestStandIn::TemplateStore() const {
  const std::string path = m_folder + "/template_store.json";
  return std::filesystem::exists(path) ? ReadFileBytes(path) : std::string();
}

void RestStandIn::Stop() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    // Resetting the pid makes a second Stop do nothing, as when the destructor follows a failed
    // start.
    m_pid = -1;
  }
}

}  // namespace kvztest
