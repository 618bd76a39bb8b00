/*
 * Runs the Python file server as a child process for the life of a PageFileServer: the constructor
 * makes a scratch folder, starts the script with the served root and a port file and request log
 * inside that folder, and takes its port from the port file. The destructor ends the child and
 * removes the folder, and Requests reads the log back.
 */
#include "tests/support/page_file_server.h"

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "tests/support/child_program.h"
#include "tests/support/test_env.h"

namespace kvztest {

PageFileServer::PageFileServer(const std::string& root) : m_folder(MakeTempDir("pages")) {
  m_logFile = m_folder + "/requests.log";
  const std::string port_file = m_folder + "/port";
  WriteFileBytes(m_logFile, "");
  m_pid = SpawnProgram("python3",
                       {SourcePath("tests/support/page_file_server.py"), "--root", root, "--port-file",
                        port_file, "--log", m_logFile},
                       m_folder + "/output.log");
  m_port = WaitForPortFile(m_pid, port_file);
}

PageFileServer::~PageFileServer() {
  // The pid is checked first because kill with a pid of -1 would signal every process this program
  // may signal, not just the server.
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(m_folder, ec);
}

std::string PageFileServer::url() const {
  return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> PageFileServer::Requests() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileBytes(m_logFile));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace kvztest
