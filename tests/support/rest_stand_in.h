// The stand-in web service (tests/support/rest_stand_in.py) run for a test:
// started on a free loopback port in the test's own temporary folder and
// stopped when the object goes. Its script (what it answers) may be
// rewritten at any time; every raw request it saw can be read back.
//
// TestCertificates makes a throw-away CA and a server certificate for
// 127.0.0.1 signed by it, plus a second CA that signed nothing, with the
// openssl command.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kvztest {

class TestCertificates {
 public:
  // Makes the files in folder; ok() tells whether openssl succeeded.
  explicit TestCertificates(const std::string& folder);

  bool ok() const { return m_ok; }
  const std::string& ca_file() const { return m_caFile; }
  const std::string& other_ca_file() const { return m_otherCaFile; }
  const std::string& cert_file() const { return m_certFile; }
  const std::string& key_file() const { return m_keyFile; }

 private:
  bool m_ok = false;
  std::string m_caFile;
  std::string m_otherCaFile;
  std::string m_certFile;
  std::string m_keyFile;
};

class RestStandIn {
 public:
  // Starts the service with the script text (JSON) and the application key
  // it checks signatures with; over HTTPS when certificates are given.
  RestStandIn(const std::string& script, const std::string& app_key, const TestCertificates* tls = nullptr);
  ~RestStandIn();
  RestStandIn(const RestStandIn&) = delete;
  RestStandIn& operator=(const RestStandIn&) = delete;

  bool running() const { return m_port > 0; }
  // Why the service did not start (its output), for a failure message.
  const std::string& error() const { return m_error; }
  int port() const { return m_port; }
  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
  std::string url() const;
  // Replaces the script; the next request is answered by the new one.
  void SetScript(const std::string& script);
  // The raw requests so far, one JSON text each (method, path, body,
  // check).
  std::vector<std::string> Requests() const;
  // The print client's template store as the service last wrote it (JSON
  // text; empty before the first template procedure).
  std::string TemplateStore() const;
  // Stops the service; later requests find no server.
  void Stop();

 private:
  std::string m_folder;
  std::string m_scriptFile;
  std::string m_logFile;
  // What the service wrote to its standard output and error.
  std::string m_outputFile;
  std::string m_error;
  bool m_tls = false;
  pid_t m_pid = -1;
  int m_port = 0;
  int m_scriptVersion = 0;
};

}  // namespace kvztest
