#include "tests/support/owned_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace kvztest {
namespace {

constexpr char kLockName[] = "/owner.lock";

// Removes the folders of that prefix whose owner ended without removing
// them (its servers died with it). A folder without a lock file is one
// being made right now, or one made before folders had locks: it is left.
void RemoveAbandonedFolders(const std::string& prefix) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
    if (!entry.path().filename().string().starts_with(prefix + "-")) continue;
    const std::string lock = entry.path().string() + kLockName;
    const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // Held while the folder is removed, so that no other program takes it
    // for its own.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code removed;
      std::filesystem::remove_all(entry.path(), removed);
    }
    close(fd);
  }
}

}  // namespace

bool OwnedFolder::Make(const std::string& prefix) {
  Remove();
  RemoveAbandonedFolders(prefix);
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;
  chmod(pattern.c_str(), 0755);
  // A child started with exec does not keep the lock.
  lock_ = open((pattern + kLockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  path_ = pattern;
  if (lock_ < 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    Remove();
    return false;
  }
  return true;
}

void OwnedFolder::Remove() {
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    path_.clear();
  }
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
}

}  // namespace kvztest
