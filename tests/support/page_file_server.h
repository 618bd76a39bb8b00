// A loopback HTTP server over one folder (tests/support/page_file_server.py)
// for tests of downloads: started on a free port when the object is made,
// stopped when it goes. Files carry Last-Modified from their file times;
// "/cut/NAME" sends half of NAME under its whole length, "/chunked/NAME"
// sends NAME without a length, a missing file is a 404 page.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kvztest {

class PageFileServer {
 public:
  // Serves the files of root.
  explicit PageFileServer(const std::string& root);
  ~PageFileServer();
  PageFileServer(const PageFileServer&) = delete;
  PageFileServer& operator=(const PageFileServer&) = delete;

  bool running() const { return m_port > 0; }
  // "http://127.0.0.1:PORT".
  std::string url() const;
  // The request lines so far ("GET /path").
  std::vector<std::string> Requests() const;

 private:
  std::string m_folder;
  std::string m_logFile;
  pid_t m_pid = -1;
  int m_port = 0;
};

}  // namespace kvztest
