// Folders below /tmp that a test program's servers (a scheduler, a database
// server) live in. A folder is its program's while the program runs: the
// program holds a lock on the folder's "owner.lock" until it removes the
// folder, and a later program removes only folders whose lock nobody holds,
// left behind by a program that was killed. A lock rather than a process id
// tells this, as /tmp may be shared with programs in other pid namespaces
// (containers on one machine), where a running owner's id means nothing.
#pragma once

#include <string>

namespace kvztest {

class OwnedFolder {
 public:
  OwnedFolder() = default;
  ~OwnedFolder() { Remove(); }
  OwnedFolder(const OwnedFolder&) = delete;
  OwnedFolder& operator=(const OwnedFolder&) = delete;

  // Makes /tmp/PREFIX-XXXXXX (mode 0755, so that a server's unprivileged
  // user can reach into it) and takes its lock, after removing the
  // abandoned folders of that prefix; false when it cannot be made.
  bool Make(const std::string& prefix);
  // Removes the folder and gives its lock up.
  void Remove();

  // The folder, empty when none is made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int lock_ = -1;
};

}  // namespace kvztest
