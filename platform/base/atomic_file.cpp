#include "platform/base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Links followed before the path counts as a loop (the kernel's own limit).
constexpr int kMaxLinkHops = 40;
// Names tried for the temporary file before giving up; a name is taken only
// by a writer of this process or a leftover of a crashed one.
constexpr int kMaxTempNameAttempts = 100;
// Bytes gathered before they are written: a print job writes many small
// pieces, which should not each cost a system call.
constexpr std::size_t kBufferBytes = 64 * 1024;
// Longest link text read.
constexpr std::size_t kMaxLinkText = 4096;

// A name for the temporary file beside the target that no other writer of
// this process uses at the same time.
std::string TemporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

std::string FollowFileLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat st {};
    // Anything that is not a readable link (a file, a folder, a name that
    // does not exist yet) ends the walk; opening it reports the rest.
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> text(kMaxLinkText);
    ssize_t n = readlink(current.c_str(), text.data(), text.size());
    if (n < 0) return {};
    if (n == 0 || static_cast<std::size_t>(n) == text.size()) {
      errno = n == 0 ? ENOENT : ENAMETOOLONG;
      return {};
    }
    std::string next(text.data(), static_cast<std::size_t>(n));
    if (next[0] != '/') {
      // A relative link is read from the folder the link lies in.
      std::size_t slash = current.rfind('/');
      if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
    }
    current = std::move(next);
  }
  errno = ELOOP;
  return {};
}

AtomicFile::~AtomicFile() {
  Discard();
}

void AtomicFile::Fail(const std::string& what, int error_number) {
  m_failed = true;
  m_error = what + ": " + std::strerror(error_number);
}

bool AtomicFile::Open(const std::string& path, mode_t mode) {
  Discard();
  m_failed = false;
  m_error.clear();
  m_target.clear();
  if (path.empty()) {
    Fail("no file name", ENOENT);
    return false;
  }
  m_target = FollowFileLinks(path);
  if (m_target.empty()) {
    Fail("cannot follow the links of " + path, errno);
    return false;
  }
  struct stat st {};
  const bool replacing = stat(m_target.c_str(), &st) == 0;
  if (replacing && S_ISDIR(st.st_mode)) {
    // The rename would fail at the end; say so before any work is done.
    Fail("cannot replace " + m_target, EISDIR);
    return false;
  }
  for (int attempt = 0; attempt < kMaxTempNameAttempts && !m_fd.valid(); ++attempt) {
    std::string temp = TemporaryName(m_target);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : mode);
    if (fd >= 0) {
      m_fd.reset(fd);
      m_temp = std::move(temp);
    } else if (errno != EEXIST) {
      Fail("cannot create a file beside " + m_target, errno);
      return false;
    }
  }
  if (!m_fd.valid()) {
    Fail("cannot create a file beside " + m_target, EEXIST);
    return false;
  }
  // The file that takes the target's place keeps the target's permissions.
  if (replacing && fchmod(m_fd.get(), st.st_mode & 07777) != 0) {
    const int error_number = errno;
    Discard();
    Fail("cannot set the permissions of " + m_target, error_number);
    return false;
  }
  return true;
}

bool AtomicFile::Flush() {
  if (m_buffer.empty()) return true;
  errno = 0;
  if (!WriteAll(m_fd.get(), m_buffer.data(), m_buffer.size())) {
    Fail("writing " + m_target + " failed", errno != 0 ? errno : EIO);
    return false;
  }
  m_buffer.clear();
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (!is_open() || m_failed) return false;
  if (size == 0) return true;
  if (data == nullptr) return false;
  m_buffer.append(static_cast<const char*>(data), size);
  return m_buffer.size() < kBufferBytes || Flush();
}

bool AtomicFile::Commit() {
  if (!is_open()) {
    if (!m_failed) Fail("no file is open", EBADF);
    return false;
  }
  bool ok = !m_failed && Flush();
  if (ok && fsync(m_fd.get()) != 0) {
    Fail("flushing " + m_target + " failed", errno);
    ok = false;
  }
  if (close(m_fd.release()) != 0 && ok) {
    Fail("closing " + m_target + " failed", errno);
    ok = false;
  }
  if (ok && rename(m_temp.c_str(), m_target.c_str()) != 0) {
    Fail("cannot replace " + m_target, errno);
    ok = false;
  }
  if (!ok) unlink(m_temp.c_str());
  m_temp.clear();
  m_buffer.clear();
  return ok;
}

void AtomicFile::Discard() {
  m_fd.reset();
  if (!m_temp.empty()) unlink(m_temp.c_str());
  m_temp.clear();
  m_buffer.clear();
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, mode_t mode,
                         std::string* error) {
  AtomicFile file;
  const bool ok = file.Open(path, mode) && file.Write(data, size) && file.Commit();
  if (!ok && error != nullptr) *error = file.error();
  return ok;
}

}  // namespace platform
